#pragma once
// The frame both dashboards are drawn in: the page background, and a page
// drawn anew (redraw) when the window turns between portrait and landscape.

#include <QWidget>

class QVBoxLayout;

class DashboardPage : public QWidget {
    Q_OBJECT
protected:
    DashboardPage(const QString &objectName, QWidget *parent);

    virtual void redraw() = 0;
    // Drops the drawn page and gives the column of a new, empty one, taking
    // the window's orientation; the caller fills it and calls showPage().
    QVBoxLayout *newPage();
    void showPage();
    void resizeEvent(QResizeEvent *e) override;

    bool m_portrait = true;
    QWidget *m_page = nullptr;

private:
    QVBoxLayout *m_root = nullptr;
};
