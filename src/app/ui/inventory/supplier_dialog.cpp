/*
 * Fills two list pickers from JSON lists, one with suppliers and one with locations, which differ
 * in the member shown, title and icons.
 */
#include "ui/inventory/supplier_dialog.h"

#include "ui/common/trevko_theme.h"

namespace {

// Gives one text per entry, even for an entry without the member, so that row n stays entry n. A
// value that is not an array gives no rows.
QStringList rowTexts(const Json &list, const char *key)
{
    QStringList out;
    if (!list.is_array()) return out;
    for (const Json &e : list) {
        // The member as text; an entry without it shows an empty row.
        const bool has = e.is_object() && e.contains(key) && !e[key].is_null();
        out << (has ? rec::textForm(e[key]) : QString());
    }
    return out;
}

} // namespace

SupplierDialog::SupplierDialog(const Json &suppliers, QWidget *parent)
    : InventoryListPicker("SupplierDialog", QStringLiteral("select_supplier"), QStringLiteral("local_shipping"),
                          QStringLiteral("person"), rowTexts(suppliers, "supplier_name"), parent)
{
}

QCoro::Task<std::optional<Json>> SupplierDialog::open(QWidget *context, Json suppliers)
{
    auto *dialog = new SupplierDialog(suppliers);
    // The constructor has already read the row texts, so the list can now be moved on to supply
    // the answer.
    return pickFrom(context, dialog, std::move(suppliers));
}

LocationDialog::LocationDialog(const Json &locations, QWidget *parent)
    : InventoryListPicker("LocationDialog", QStringLiteral("select_location"), QStringLiteral("place"),
                          QStringLiteral("warehouse"), rowTexts(locations, "name"), parent)
{
}

QCoro::Task<std::optional<Json>> LocationDialog::open(QWidget *context, Json locations)
{
    auto *dialog = new LocationDialog(locations);
    return pickFrom(context, dialog, std::move(locations));
}
