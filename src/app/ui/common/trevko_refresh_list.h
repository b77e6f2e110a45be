#pragma once
// A scrolling list with pull-to-refresh: pulling past the top (the wheel
// turned up while the list is at its top) runs the refresh callback, and
// reaching the end (scrolled to the bottom, or the wheel turned down at the
// bottom) runs the load-more callback while pull-up is on. A pull does
// nothing while the previous one of its kind has not been completed.

#include <QScrollArea>

#include <functional>

class QWheelEvent;

class TrevkoRefreshList : public QScrollArea {
    Q_OBJECT
public:
    explicit TrevkoRefreshList(QWidget *parent = nullptr);

    std::function<void()> onRefresh;
    std::function<void()> onLoading;

    void setPullUpEnabled(bool on) { m_pullUp = on; }
    bool pullUpEnabled() const { return m_pullUp; }

    // What a pull does (also for keyboard and tests).
    void pullDown();
    void pullUp();
    // The owner reports that its refresh / load has been done.
    void refreshCompleted() { m_refreshing = false; }
    void loadComplete() { m_loadingMore = false; }
    bool refreshing() const { return m_refreshing; }
    bool loadingMore() const { return m_loadingMore; }

protected:
    void wheelEvent(QWheelEvent *e) override;

private:
    void onScrolled(int value);

    bool m_pullUp = true;
    bool m_refreshing = false;
    bool m_loadingMore = false;
    int m_overscroll = 0; // wheel units turned up at the top
};
