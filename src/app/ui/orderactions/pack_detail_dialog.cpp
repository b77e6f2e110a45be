/*
 * Lets the cashier pick items of a customer's package and puts them into the shared cart lists.
 * The package JSON doubles as the working state: the constructor writes "cart", "selQty" and "chk"
 * into each row, tapRow(), plus() and minus() change them, and childUI() redraws from them.
 * addClick() turns the ticked rows into order lines and closes with "added", which open() reports
 * as true. A row is addressed by its position in "package_item", so that array must not be
 * reordered while the dialog is open.
 */
#include "ui/orderactions/pack_detail_dialog.h"

#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "rules/order_dialog_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/dialog_surface.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Gives an empty text for a missing key, a null value or something that is not an object. The
// checks come first because a const lookup of a missing key is undefined.
QString textOf(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key) || o[key].is_null()) return QString();
    return rec::textForm(o[key]);
}
// items() returns a reference, so its fallback has to be an object that outlives the call.
const Json &emptyList()
{
    static const Json list = Json::array();
    return list;
}
} // namespace

// The package is shared, not copied, so the working keys written here are visible to whoever else
// holds it. A null pointer is replaced by an empty object, which keeps m_package valid to
// dereference throughout.
PackDetailDialog::PackDetailDialog(std::shared_ptr<Json> package, QWidget *parent)
    : AlertFrame(parent), m_package(package ? std::move(package) : std::make_shared<Json>(Json::object()))
{
    trevko::dialogSurface(this, QStringLiteral("PackDetailDialog"));
    column()->addWidget(AlertDialogStyle::title(this, textOf(*m_package, "package_name"), QStringLiteral("inventory_2")));
    // Every opening starts the working keys afresh.
    Json &pkg = *m_package;
    if (!pkg.is_object()) pkg = Json::object();
    // Missing or wrongly typed lists become an empty array, since the row methods index it
    // directly.
    if (!pkg.contains("package_item") || !pkg["package_item"].is_array()) pkg["package_item"] = Json::array();
    const QString packageId = textOf(pkg, "package_id");
    for (Json &row : pkg["package_item"]) {
        // Rows that are not objects are skipped but left in place, so positions still match the
        // array.
        if (!row.is_object()) continue;
        // The cart is counted once per opening. roomLeft() works with this figure, not with the
        // live cart.
        row["cart"] = orderdlg::packageQtyInCart(AppConst::dishorederlist, textOf(row, "item_id"), packageId);
        row["selQty"] = 0;
        row["chk"] = false;
    }
    auto *box = new QWidget;
    m_rows = new QVBoxLayout(box);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_area = orderui::scrolling(box, 420);
    column()->addWidget(m_area, 1);
    m_add = new QPushButton(orderui::tr(QStringLiteral("btn_add_to_order")).toUpper(), this);
    m_add->setObjectName(QStringLiteral("addToOrder"));
    m_add->setAutoDefault(false);
    m_add->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                        " padding: 10px; font-weight: 700; }")
                             .arg(trevko::css(trevko::baseColor())));
    connect(m_add, &QPushButton::clicked, this, [this] { addClick(); });
    column()->addWidget(m_add);
    setMinimumWidth(380);
    childUI();
}

const Json &PackDetailDialog::items() const
{
    return m_package->contains("package_item") ? (*m_package)["package_item"] : emptyList();
}

// The row must lie within the array: this access does no range check, so the callers test the
// index first.
Json &PackDetailDialog::item(int row) { return (*m_package)["package_item"][size_t(row)]; }

// What may still be taken: a remaining_qty of 5 with 2 in the cart leaves 3. The quantity chosen
// in this dialog is not subtracted, so callers compare it themselves.
int PackDetailDialog::roomLeft(int row) const
{
    const Json &r = items()[size_t(row)];
    return orderdlg::wholeOf(r.value("remaining_qty", Json(0))) - orderdlg::wholeOf(r.value("cart", Json(0)));
}

void PackDetailDialog::childUI()
{
    orderui::clear(m_rows);
    bool anyPicked = false;
    for (int i = 0; i < int(items().size()); ++i) {
        const Json &r = items()[size_t(i)];
        if (!r.is_object()) continue;
        const bool picked = r.value("chk", false);
        anyPicked = anyPicked || picked;
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("pack%1").arg(i));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 4, 0, 4);
        auto *text = new QVBoxLayout;
        auto *check = new TrevkoCheckBox(picked, textOf(r, "item_name"), 15, QFont::DemiBold, [this, i] { tapRow(i); }, false);
        check->setObjectName(QStringLiteral("check"));
        text->addWidget(check);
        auto *counts = new QLabel(QStringLiteral("R.Q.:%1 C.Q.:%2").arg(textOf(r, "remaining_qty"), textOf(r, "cart")));
        counts->setObjectName(QStringLiteral("counts"));
        text->addWidget(counts);
        h->addLayout(text, 1);
        // Without room the row stays visible with its counts but gets no quantity buttons, and
        // tapRow() refuses it as well.
        if (roomLeft(i) > 0) {
            auto *qty = new TrevkoQty(QString::number(orderdlg::wholeOf(r.value("selQty", Json(0)))), [this, i] { plus(i); },
                                      [this, i] { minus(i); });
            qty->setObjectName(QStringLiteral("qty"));
            h->addWidget(qty);
        }
        m_rows->addWidget(row);
        auto *line = new QFrame;
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::dividerColor())));
        m_rows->addWidget(line);
    }
    m_rows->addStretch(1);
    // The add button shows only while at least one row is ticked, so addClick() is normally
    // reached with something to add.
    m_add->setVisible(anyPicked);
    orderui::fitScrolling(m_area, 420);
}

void PackDetailDialog::tapRow(int row)
{
    if (row < 0 || row >= int(items().size()) || roomLeft(row) <= 0) return;
    Json &r = item(row);
    if (r.value("chk", false)) {
        // Ticking again brings the kept quantity back: a row unticked at 3 returns at 3, and only
        // one at 0 is raised to 1.
        r["chk"] = false; // the quantity stays
    } else {
        r["chk"] = true;
        if (orderdlg::wholeOf(r.value("selQty", Json(0))) == 0) r["selQty"] = 1;
    }
    childUI();
}

void PackDetailDialog::plus(int row)
{
    if (row < 0 || row >= int(items().size())) return;
    Json &r = item(row);
    const int sel = orderdlg::wholeOf(r.value("selQty", Json(0)));
    // With room for 3, a quantity of 2 rises to 3 and the next tap does nothing. Raising the
    // quantity also ticks the row.
    if (roomLeft(row) <= sel) return;
    r["selQty"] = sel + 1;
    r["chk"] = true;
    childUI();
}

void PackDetailDialog::minus(int row)
{
    if (row < 0 || row >= int(items().size())) return;
    Json &r = item(row);
    const int sel = orderdlg::wholeOf(r.value("selQty", Json(0)));
    if (sel <= 0) return;
    r["selQty"] = sel - 1;
    // Reaching zero removes the tick. Together with tapRow() and plus() this keeps a ticked row at
    // a quantity of at least 1, which addClick() relies on without checking.
    if (sel - 1 == 0) r["chk"] = false;
    childUI();
}

void PackDetailDialog::addClick()
{
    // Read once before the loop, so the lines added together carry the same time.
    const qint64 now = clockNow().toMSecsSinceEpoch();
    for (const Json &r : items()) {
        if (!r.is_object() || !r.value("chk", false)) continue;
        const QString id = textOf(r, "item_id");
        // The lookup may come back empty; the optional is handed to packageLine() as it is, so a
        // dish that is not found does not stop the loop.
        const std::optional<DishPojo> dish = DBDishes::getDishData(id, this, QStringLiteral("takeaway"));
        AppConst::dishorederlist.push_back(orderdlg::packageLine(r, *m_package, dish, now));
        // Both lists grow together, one entry each per ticked row. An id that is not a number is
        // entered as 0.
        AppConst::selidlist.push_back(id.toLongLong());
    }
    // Shown before closing, because the window under the dialog is found through the dialog's
    // host.
    orderui::toastUnder(this, orderui::tr(QStringLiteral("add_to_cart")));
    trevkoNav::closeDialog(this, QVariant(QStringLiteral("added")));
}

QCoro::Task<bool> PackDetailDialog::open(QWidget *ctx, std::shared_ptr<Json> package)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new PackDetailDialog(std::move(package)));
    co_return r && r->metaType() == QMetaType::fromType<QString>() && r->toString() == QLatin1String("added");
}
