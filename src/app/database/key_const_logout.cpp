// Sign-out resets of the settings facade and its two reply messages.

#include "database/key_const.h"

#include "database/db_customer.h"
#include "database/db_queue.h"
#include "database/db_waiter.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/offer_helper.h"
#include "platform/multi_window.h"

#include <initializer_list>

namespace {

void texts(std::initializer_list<const char *> keys, const QString &value = QString())
{
    for (const char *k : keys) KeyConst::saveString(QString::fromLatin1(k), value);
}

void switches(std::initializer_list<const char *> keys, bool value)
{
    for (const char *k : keys) KeyConst::saveVal(QString::fromLatin1(k), value);
}

// The cart and offer lists go together, so the parallel lists stay parallel;
// the bill's customer and the sale's own state go with them, so the next
// cashier's (or outlet's) first sale starts with none of them.
void (*g_cartStateReset)() = nullptr;

void emptyCart()
{
    AppConst::selidlist.clear();
    AppConst::dishorederlist.clear();
    OfferHelper::clearOffers();
    if (g_cartStateReset) g_cartStateReset();
    // The customer display mirrors the cart: it goes back to its welcome.
    // Not waited for: a display that is gone changes nothing here.
    for (int id : MultiWindow::current().subWindowIds())
        MultiWindow::current().sendMessage(id, QStringLiteral("{\"method\":\"\"}"));
}

// A display window was opened with its outlet's name, decimals and payee:
// it ends with that outlet's sign-in, and the next outlet's billing screen
// opens its own when that outlet has one.
void closeDisplays()
{
    for (int id : MultiWindow::current().subWindowIds()) MultiWindow::current().closeWindow(id);
}

} // namespace

void KeyConst::setCartStateReset(void (*reset)()) { g_cartStateReset = reset; }

void KeyConst::logoutOutlet()
{
    texts({"rest_id", "restaurant_img", "restaurant_name", "restaurant_email", "waiterid", "username", "updatetime"});
    switches({"iswaiter"}, false);
    texts({"daily_balance_id", "cash_drawer", "emails", "brandname", "brand_id", "truck_inv", "type"});
    switches({"askpin"}, false);
    saveString(QStringLiteral("dval"), QStringLiteral("2"));
    texts({"packaging_charge"});
    switches({"isRoundFmt"}, false);
    texts({"roundinfo", "outlet_pin"});
    saveString(QStringLiteral("amount_point"), QStringLiteral("0"));
    switches({"online_order", "qty_dialog", "cust_app"}, false);
    texts({"device_code"});
    switches({"print_barcode"}, false);
    emptyCart();
    switches({"checkfoc"}, false);
    saveString(QStringLiteral("foc_limit_val"), QStringLiteral("200"));
    saveString(QStringLiteral("foc_used_val"), QStringLiteral("0"));
    texts({"foc_dt", "advance_order", "max_date"});
    switches({"default_dinein"}, false);
    texts({"reseller_id", "last_quick_order", "foodcourt_id", "foodcourt_uniq_id", "business_id"});
    // The last sale's customer is that outlet's, and so is the dial code its
    // receipts and messages go out with: the next outlet chooses its own.
    texts({"last_custno", "countrycode"});
    closeDisplays();
    DBQueue::deleteAll();
    DBWaiter::deleteAll();
    DBWaiter::deleteSalesman();
    // The customer rows are a copy of the outlet's own list (a sale carries
    // its customer in its own record): the next outlet finds and charges
    // only its own customers, asked of its server.
    DBCustomer::deleteAllCust();
}

void KeyConst::logoutWaiter(bool brandLogout)
{
    texts({"waiterid", "username", "waiter_manger_access", "waiter_cardno", "role", "selview", "order_token"});
    switches({"iswaiter"}, false);
    texts({"daily_balance_id", "waiterpin"});
    switches({"cashier_per"}, true);
    saveString(QStringLiteral("allow_barcode"), QStringLiteral("false"));
    texts({"display_token", "dt_date", "topic", "Kiosk", "user_token"});
    switches({"category_tag"}, false);
    emptyCart();
    DBQueue::deleteAll();
    if (!retriveString(QStringLiteral("device_code")).isEmpty() || brandLogout) logoutOutlet();
}

QString KeyConst::noNetMsg(const QWidget *context)
{
    return AppLocalizations::of(context).translate(QStringLiteral("api_no_net_msg"));
}

QString KeyConst::apiCatchErrorMsg(const QWidget *context)
{
    return AppLocalizations::of(context).translate(QStringLiteral("api_catch_error_msg"));
}
