#pragma once
// The notices the outlet's back office published (route "NoticeBoard", from
// the side drawer): title, optional description and picture. Fetched on
// every visit and refresh, never stored; pictures go through the disk cache
// of the network image loader.

#include "model/notice_records.h"
#include "model/record_rules.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QToolButton;
class QVBoxLayout;

// The full notice over the list: picture at 16:9, title, description.
class NoticeDetailDialog : public QFrame {
    Q_OBJECT
public:
    explicit NoticeDetailDialog(const NoticeboardPojo &notice, QWidget *parent = nullptr);
};

class NoticeboardScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFirstLoadDelayMs = 300;

    explicit NoticeboardScreen(QWidget *parent = nullptr);

    const std::vector<NoticeboardPojo> &notices() const { return m_notices; }
    const std::optional<Json> &lastReply() const { return m_reply; }
    bool loading() const { return m_loading; }

    // Fetches the notices afresh (refresh button, pull-down, try again).
    QCoro::Task<void> load();
    // A tap on a card: the detail dialog.
    QCoro::Task<void> openNotice(int index);

protected:
    void showEvent(QShowEvent *e) override;

private:
    static QCoro::Task<void> firstLoad(QPointer<NoticeboardScreen> self);
    void redraw();
    QWidget *body();
    QWidget *emptyView();
    QWidget *card(int index);

    std::vector<NoticeboardPojo> m_notices;
    std::optional<Json> m_reply;
    bool m_loading = true;
    bool m_started = false;
    QToolButton *m_refresh = nullptr;
    QVBoxLayout *m_body = nullptr;
    QPointer<QWidget> m_content;
};
