/*
 * Shows a list of addresses as radio rows and hands back the text of the one chosen. The row index
 * is the only link between a row and its address: choose() stores it in m_selected and rebuilds
 * the rows through redraw(), and done() uses it to look the text up. open() builds the sheet,
 * waits for it to close and turns the untyped dialog result into an optional string.
 */
#include "ui/customer/address_list_dialog.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/common/clear_layout.h"

#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

AddressListDialog::AddressListDialog(std::vector<AddressPojo> addressList, QWidget *parent)
    : QFrame(parent), m_addresses(std::move(addressList))
{
    setObjectName(QStringLiteral("AddressListDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#AddressListDialog { background: %1; }").arg(trevko::css(trevko::theme().surface)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *doneBtn = new QToolButton;
    doneBtn->setObjectName(QStringLiteral("done"));
    doneBtn->setIcon(trevko::icon(QStringLiteral("done"), 24, Qt::white));
    doneBtn->setIconSize(QSize(24, 24));
    doneBtn->setAutoRaise(true);
    doneBtn->setCursor(Qt::PointingHandCursor);
    connect(doneBtn, &QToolButton::clicked, this, [this] { done(); });
    col->addWidget(trevkoAppBar::trevkoAP2(trevko::tr(QStringLiteral("select_address")), this, {doneBtn}));
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("addresses"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(10, 10, 10, 10);
    m_listLayout->setSpacing(6);
    col->addWidget(customerui::formScroll(m_list, this), 1);
    redraw();
}

// The height is set on each show, from the screen the sheet is on: a screen 1000 high gives 750,
// while one 400 high gives 320 instead of 300.
void AddressListDialog::showEvent(QShowEvent *e)
{
    // Most of the window: the sheet is a page of its own.
    setMinimumHeight(std::max(320, int(trevko::screenSize(this).height() * 0.75)));
    QFrame::showEvent(e);
}

void AddressListDialog::redraw()
{
    // The tapped option may still be running its tap: out of the
    // list now, deleted later.
    trevko::clearLayout(m_listLayout);
    for (int i = 0; i < int(m_addresses.size()); ++i) {
        // Each row keeps its own index by value, so it must match the position in m_addresses;
        // that list is not changed after construction.
        auto *r = new TrevkoRadio(i == m_selected, m_addresses[size_t(i)].addressText(), 18, [this, i] { choose(i); });
        r->setObjectName(QStringLiteral("address%1").arg(i));
        r->setParent(m_list);
        m_listLayout->addWidget(r);
    }
    m_listLayout->addStretch(1);
}

void AddressListDialog::choose(int index)
{
    // Tapping the chosen row again does nothing, so a choice can be moved but not taken back.
    if (index < 0 || index >= int(m_addresses.size()) || index == m_selected) return;
    m_selected = index;
    redraw();
}

void AddressListDialog::done()
{
    // -1 means nothing was chosen yet and must not reach the lookup below.
    if (m_selected < 0) {
        trevkoNav::closeDialog(this);
        return;
    }
    trevkoNav::closeDialog(this, QVariant(m_addresses[size_t(m_selected)].addressText()));
}

QCoro::Task<std::optional<QString>> AddressListDialog::open(QWidget *context, std::vector<AddressPojo> addressList)
{
    auto *sheet = new AddressListDialog(std::move(addressList));
    const DialogResult r = co_await trevkoAlert::openBottomSheetDialog(context, sheet);
    // Closing without a choice carries no string, so the caller gets nullopt rather than an empty
    // text.
    if (r && r->typeId() == QMetaType::QString) co_return r->toString();
    co_return std::nullopt;
}
