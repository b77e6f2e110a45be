#include "ui/inventory/supplier_dialog.h"

#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_dialog_theme.h"
#include "ui/inventory/outlets_dialog.h"

#include <QVBoxLayout>

namespace {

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

InventoryListPicker::InventoryListPicker(const char *name, const QString &titleKey, const QString &titleIcon,
                                         const QString &rowIcon, const QStringList &rows, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    auto *list = new QWidget;
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    for (int i = 0; i < rows.size(); ++i) {
        auto *tile = new InventoryPickerTile(rows[i], rowIcon, false, [this, i] { pick(i); }, list);
        tile->setObjectName(QStringLiteral("row%1").arg(i));
        col->addWidget(tile);
        m_tiles.append(tile);
    }
    InventoryDialogFrame::Params p;
    p.title = trevko::tr(titleKey);
    p.icon = titleIcon;
    p.child = list;
    p.width = 480;
    m_frame = InventoryDialogFrame::fill(this, std::move(p));
}

void InventoryListPicker::pick(int index)
{
    if (index < 0 || index >= m_tiles.size()) return;
    trevkoNav::closeDialog(this, QVariant(index));
}

std::optional<Json> pickedEntry(const Json &list, const DialogResult &answer)
{
    if (!answer || answer->typeId() != QMetaType::Int || !list.is_array()) return std::nullopt;
    const int i = answer->toInt();
    if (i < 0 || size_t(i) >= list.size()) return std::nullopt;
    return list[size_t(i)];
}

SupplierDialog::SupplierDialog(const Json &suppliers, QWidget *parent)
    : InventoryListPicker("SupplierDialog", QStringLiteral("select_supplier"), QStringLiteral("local_shipping"),
                          QStringLiteral("person"), rowTexts(suppliers, "supplier_name"), parent)
{
}

QCoro::Task<std::optional<Json>> SupplierDialog::open(QWidget *context, Json suppliers)
{
    auto *dialog = new SupplierDialog(suppliers);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    co_return pickedEntry(suppliers, r);
}

LocationDialog::LocationDialog(const Json &locations, QWidget *parent)
    : InventoryListPicker("LocationDialog", QStringLiteral("select_location"), QStringLiteral("place"),
                          QStringLiteral("warehouse"), rowTexts(locations, "name"), parent)
{
}

QCoro::Task<std::optional<Json>> LocationDialog::open(QWidget *context, Json locations)
{
    auto *dialog = new LocationDialog(locations);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    co_return pickedEntry(locations, r);
}

namespace {
QStringList outletNames(const std::vector<RestaurantPojo> &outlets)
{
    QStringList out;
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
    if (i < 0 || size_t(i) >= outlets.size()) co_return std::nullopt;
    co_return outlets[size_t(i)];
}
