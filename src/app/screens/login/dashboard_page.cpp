#include "screens/login/dashboard_page.h"

#include "helper/color_helper.h"

#include <QResizeEvent>
#include <QVBoxLayout>

DashboardPage::DashboardPage(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorHelper::bgClr(this));
    setPalette(pal);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
}

QVBoxLayout *DashboardPage::newPage()
{
    const QSize win = window() ? window()->size() : size();
    m_portrait = win.width() <= win.height();
    if (m_page) {
        m_page->hide();
        m_page->setParent(nullptr);
        m_page->deleteLater();
    }
    m_page = new QWidget(this);
    auto *col = new QVBoxLayout(m_page);
    col->setContentsMargins(0, 0, 0, 0);
    return col;
}

void DashboardPage::showPage() { m_root->addWidget(m_page); }

void DashboardPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QSize win = window() ? window()->size() : e->size();
    if ((win.width() <= win.height()) != m_portrait) redraw();
}
