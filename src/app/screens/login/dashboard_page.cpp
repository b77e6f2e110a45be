/*
 * Holds one page at a time in a root layout without margins. newPage() records the orientation
 * that resizeEvent() compares with, so redraw() has to go through it or each later resize would
 * redraw again.
 */
#include "screens/login/dashboard_page.h"

#include "helper/color_helper.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/clear_layout.h"

#include <QResizeEvent>
#include <QVBoxLayout>

DashboardPage::DashboardPage(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    trevko::pageBackground(this);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
}

QVBoxLayout *DashboardPage::newPage()
{
    const QSize win = window() ? window()->size() : size();
    m_portrait = win.width() <= win.height();
    trevko::discardWidget(m_page);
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
    // Square counts as portrait, as in newPage(); the two tests must agree.
    if ((win.width() <= win.height()) != m_portrait) redraw();
}
