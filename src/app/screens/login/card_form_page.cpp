/*
 * Lays out an app bar over a scroll area and prepares one card for a subclass to fill. The
 * constructor creates the card and its column but leaves the card out of the page's layout; the
 * subclass fills cardColumn() and then calls placeCard(). Each resize renews the card's width
 * limits.
 */
#include "screens/login/card_form_page.h"

#include "helper/color_helper.h"
#include "helper/dimen_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

CardFormPage::CardFormPage(const QString &objectName, const QString &prefix, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    trevko::pageBackground(this);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(trevkoAppBar::trevkoAP2(QStringLiteral("VelnaPOS Retail"), this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    col->addWidget(scroll, 1);
    auto *page = new QWidget;
    const QString pageName = prefix + QStringLiteral("Page");
    page->setObjectName(pageName);
    page->setStyleSheet(QStringLiteral("#%1 { background: transparent; }").arg(pageName));
    m_page = new QVBoxLayout(page);
    m_page->setContentsMargins(10, 20, 10, 20);
    scroll->setWidget(page);

    m_card = new QFrame(page);
    const QString cardName = prefix + QStringLiteral("Card");
    m_card->setObjectName(cardName);
    m_card->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }")
                              .arg(cardName, trevko::css(trevko::theme().surface)));
    m_cardColumn = new QVBoxLayout(m_card);
    m_cardColumn->setContentsMargins(16, 16, 16, 16);
    m_cardColumn->setSpacing(10);
}

void CardFormPage::placeCard()
{
    // The alignment centres the card instead of stretching it across the page, and the stretch
    // after it keeps a short card at the top.
    m_page->addWidget(m_card, 0, Qt::AlignHCenter);
    m_page->addStretch(1);
}

void CardFormPage::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The card follows the window it is shown in.
    m_card->setMinimumWidth(int(DimenHelper::contextBoxWidth(this)) - 20);
    // Both limits are 20 below the box width, matching the page's side margins of 10 each: a box
    // of 420 gives a card of 400.
    m_card->setMaximumWidth(int(DimenHelper::contextBoxWidth(this, QStringLiteral("max"))) - 20);
}
