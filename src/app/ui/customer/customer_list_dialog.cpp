/*
 * Lets the cashier choose one customer from a list and hands the choice back to the awaiting
 * caller. A tapped row closes the dialog with that customer as its value, which open() unpacks;
 * pickOne() puts the dialog up only when there is a real choice.
 */
#include "ui/customer/customer_list_dialog.h"

#include "helper/dimen_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/customer_rows.h"
#include "ui/common/dialog_surface.h"

#include <QVBoxLayout>

CustomerListDialog::CustomerListDialog(std::vector<CustomerPojo> customers, QWidget *parent) : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("CustomerListDialog"));
    column()->addWidget(
        AlertDialogStyle::title(this, trevko::tr(QStringLiteral("select_customer")), QStringLiteral("people")));
    m_rows = new CustomerRows(this);
    m_rows->setCustomers(std::move(customers));
    connect(m_rows, &CustomerRows::picked, this,
            [this](const CustomerPojo &c) { trevkoNav::closeDialog(this, QVariant::fromValue(c)); });
    column()->addWidget(m_rows, 1);
}

void CustomerListDialog::fitToWindow(const QWidget *window)
{
    const int maxW = int(DimenHelper::contextBoxWidth(window, QStringLiteral("max")));
    // The minimum is capped by the maximum, so a narrow window cannot ask for more than it allows.
    setMinimumWidth(std::min(int(DimenHelper::minDialogWidth(window)), maxW));
    setMaximumWidth(maxW);
    // The whole dialog stays within 65 % of the screen's height.
    const int maxRows = int(trevko::screenSize(window).height() * 0.65) - 100;
    // A screen 800 high gives 520 - 100 = 420 for the rows; fewer customers make the list lower,
    // and the limit never drops below 80.
    m_rows->setFixedHeight(m_rows->heightFor(std::max(maxRows, 80)));
}

QCoro::Task<std::optional<CustomerPojo>> CustomerListDialog::open(QWidget *context, std::vector<CustomerPojo> customers)
{
    auto *dlg = new CustomerListDialog(std::move(customers));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dlg, true);
    // Closing without a choice carries no customer, so the type is checked before unpacking.
    if (r && r->metaType() == QMetaType::fromType<CustomerPojo>()) co_return r->value<CustomerPojo>();
    co_return std::nullopt;
}

QCoro::Task<std::optional<CustomerPojo>> CustomerListDialog::pickOne(QWidget *context, std::vector<CustomerPojo> found)
{
    if (found.empty()) co_return std::nullopt;
    if (found.size() == 1) co_return found.front();
    const std::optional<CustomerPojo> picked = co_await open(context, std::move(found));
    co_return picked;
}
