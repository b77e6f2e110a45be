// Quick bill discount, the coupon line, the price column and the remove-tax switch.

#include "screens/placeorder/place_order_state.h"

#include "apis/cuisine_dish_api_returns.h"
#include "database/db_dishes.h"
#include "database/db_modifier.h"
#include "helper/app_const.h"
#include "rules/print_format.h"
#include "rules/entry_rules.h"
#include "flows/billing_dialogs.h"

#include <QApplication>
#include <QWidget>

QCoro::Task<void> PlaceOrderState::billDiscountClick()
{
    QPointer<PlaceOrderState> self(this);
    if (!cartHasLines()) co_return;
    QVariantMap a;
    a.insert(QStringLiteral("title"), QStringLiteral("Bill discount"));
    a.insert(QStringLiteral("showClear"), true);
    DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("QuickDiscountDialog"), a);
    // Nothing but a QVariantMap is applied, so a dialog closed without an answer leaves the bill
    // as it was.
    if (!self || !r || r->metaType() != QMetaType::fromType<QVariantMap>()) co_return;
    co_await BillingPunch::current().applyToBill(m_screen, r->toMap());
    if (self) redraw();
}

namespace {
// Reads a field as text whether it came as a string or a number: "12" and 12 both give 12. A
// dumped string would keep its quotes, hence the separate case. Missing and null fields give an
// empty string.
QString jtext(const Json &o, const char *k)
{
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}
} // namespace

QCoro::Task<void> PlaceOrderState::applyCoupon()
{
    QPointer<PlaceOrderState> self(this);
    if (couponText.isEmpty()) co_return;
    // Copied because couponText can change while the request is under way.
    const QString typed = couponText;
    Json reply = co_await cuisineDishAPI::checkCoupon(typed, m_screen);
    if (!self) co_return;
    // value() throws on anything but an object, so this test has to come first.
    if (!reply.is_object()) co_return;
    const Json success = reply.value("success", Json());
    const bool ok = (success.is_number() && success.get<double>() == 1.0) ||
                    (success.is_string() && success.get<std::string>() == "1");
    if (!ok) co_return;
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    if (!reply.contains("offer_data") || !reply["offer_data"].is_object()) co_return;
    const Json offerData = reply["offer_data"];
    const QString itemId = jtext(offerData, "item_id");
    const QString offerPrice = jtext(offerData, "offer_item_price");
    std::optional<DishPojo> item = DBDishes::getDishData(itemId, m_screen, PlaceOrderFields::orderType);
    if (!item) co_return;
    bool okPrice = false, okOffer = false;
    const double price = item->price.value_or(QString()).toDouble(&okPrice);
    // With a price of 120 and an offer price of 90, the difference taken below is 30. A missing or
    // unreadable number fails its ok flag and ends the coupon rather than counting as 0.
    const double off = offerPrice.toDouble(&okOffer);
    if (!okPrice || !okOffer) co_return;
    const PrintFormat fmt(m_screen ? static_cast<QObject *>(m_screen.data()) : static_cast<QObject *>(this));
    // A coupon priced above the item gives the item free, never more.
    item->discountAmount = fmt.setFormat(QString::number(entryrules::capToLine(price - off, price), 'f', 6));
    item->offers = QString::fromStdString(offerData.dump());
    // An item with this flag goes through the DishDetail dialog, and extraLine is left as it was.
    // Other items become a line held in extraLine.
    if (item->preflag.value_or(QString()) == QLatin1String("true")) {
        if (item->modifierCat.empty()) item->modifierCat = DBModifier::getModifierList(itemId);
        QVariantMap a;
        a.insert(QStringLiteral("item"), QVariant::fromValue(*item));
        a.insert(QStringLiteral("coupon"), true);
        DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("DishDetail"), a);
        if (!self) co_return;
        if (r && r->toString() == QLatin1String("added")) co_await cal(CalArgs{});
        co_return;
    }
    std::optional<DishOrderPojo> line = co_await BillingPunch::current().addCouponOffer(*item, m_screen);
    if (!self || !line) co_return;
    // Held apart from the cart lines; a later coupon line set here replaces it. checkOutClick
    // accepts it even when the cart has no lines.
    extraLine = line;
    co_await cal(CalArgs{});
}

QCoro::Task<void> PlaceOrderState::removeCoupon()
{
    // Drops the line that applyCoupon set; an item that went through DishDetail is not held here.
    extraLine.reset();
    co_await cal(CalArgs{});
}

std::vector<PlaceOrderState::PriceChip> PlaceOrderState::priceChips() const
{
    std::vector<PriceChip> chips;
    if (PlaceOrderFields::orderType == QLatin1String("dinein") || (!multiplePrice && !mrpPrice)) return chips;
    chips.push_back({QStringLiteral("price"), priceLabel.isEmpty() ? QStringLiteral("Price") : priceLabel});
    if (multiplePrice && priceLabel != otherPriceLabel) chips.push_back({QStringLiteral("other_price"), otherPriceLabel});
    if (mrpPrice) chips.push_back({QStringLiteral("mrp"), mrpLabel});
    // One chip offers no choice, so it is dropped: with multiplePrice on, equal labels and no
    // mrpPrice, the result is empty.
    if (chips.size() == 1) chips.clear();
    return chips;
}

void PlaceOrderState::choosePriceTag(const QString &tag)
{
    // All lines of a sale come from one column.
    if (tag == activePriceTag || cartHasLines()) return;
    activePriceTag = tag;
    refreshDishList();
    redraw();
}

QCoro::Task<void> PlaceOrderState::toggleRemoveTax()
{
    // The same value is written to three places, and all are set before modifyItems runs, so that
    // they agree during the pass over the items.
    removeTax = !removeTax;
    PlaceOrderGlobals::removeTaxActive = removeTax;
    ItemHelper::removeTaxFlag = removeTax;
    ItemHelper helper;
    co_await helper.modifyItems();
    redraw();
}
