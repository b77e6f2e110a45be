/*
 * Lets the user pick an outlet by name, then uses the answered row index to return the matching
 * record from the list it was given.
 */
#include "ui/inventory/outlets_dialog.h"

namespace {
QStringList outletNames(const std::vector<RestaurantPojo> &outlets)
{
    QStringList out;
    // An outlet without a name still gets a row, with empty text; skipping it would shift later
    // rows against the outlets vector.
    for (const RestaurantPojo &o : outlets) out << o.name.value_or(QString());
    return out;
}
} // namespace

OutletsDialog::OutletsDialog(const std::vector<RestaurantPojo> &outlets, QWidget *parent)
    : InventoryListPicker("OutletsDialog", QStringLiteral("select_outlet"), QStringLiteral("storefront"),
                          QStringLiteral("store"), outletNames(outlets), parent)
{
}

QCoro::Task<std::optional<RestaurantPojo>> OutletsDialog::open(QWidget *context, std::vector<RestaurantPojo> outlets)
{
    auto *dialog = new OutletsDialog(outlets);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    if (!r || r->typeId() != QMetaType::Int) co_return std::nullopt;
    const int i = r->toInt();
    // outlets is the coroutine's own copy, so it is still there after the wait; with two outlets
    // only 0 and 1 pass.
    if (i < 0 || size_t(i) >= outlets.size()) co_return std::nullopt;
    co_return outlets[size_t(i)];
}
