/*
 * Loads the billing settings into public fields and carries the effects of a change over to an
 * open cart. getConfig remembers the old values, reads the new ones from one set of rows, sends
 * changed, and then, if a billing screen is shown, has it make a token, reset its menu or price
 * its cart again, as the differences require. The screen may go while a token is awaited, so the
 * link is fetched again after that step. The link is a plain pointer that its installer must keep
 * valid.
 */
#include "provider/place_order_provider.h"
#include "model/bounded_json.h"

#include "database/key_const.h"

#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace {

BillingScreenLink *g_link = nullptr;
QPointer<PlaceOrderProvider> g_provider;

// Surrounding blanks are allowed: " 2 " gives 2, while an empty text or "2.5" throws and so ends
// the load that asked for it.
int wholeNumber(const QString &key, const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok) throw std::invalid_argument(QStringLiteral("%1 is not a whole number: %2").arg(key, text).toStdString());
    return v;
}

// A JSON list setting; the empty text gives an empty list.
Json jsonList(const QString &key, const QString &text)
{
    if (text.isEmpty()) return Json::array();
    Json v = rec::parseBounded(text.toStdString()); // throws on a malformed text
    if (!v.is_array()) throw std::invalid_argument(QStringLiteral("%1 is not a JSON list").arg(key).toStdString());
    return v;
}

} // namespace

BillingScreenLink *BillingScreenLink::current() { return g_link; }
void BillingScreenLink::install(BillingScreenLink *link) { g_link = link; }

PlaceOrderProvider::PlaceOrderProvider(QObject *parent) : QObject(parent)
{
    // A later provider replaces an earlier one here. QPointer turns null when its object is
    // destroyed, so the destructor has nothing to clear.
    g_provider = this;
    QTimer::singleShot(0, this, [this]() -> QCoro::Task<void> {
        try {
            co_await getConfig();
        } catch (const std::exception &e) {
            // Nothing awaits this task, so a malformed setting is logged here and the fields not
            // yet read keep their defaults.
            qWarning().noquote() << "PlaceOrderProvider.getConfig:" << e.what();
        }
    });
}

PlaceOrderProvider::~PlaceOrderProvider() = default;

PlaceOrderProvider *PlaceOrderProvider::current() { return g_provider.data(); }

QCoro::Task<void> PlaceOrderProvider::getConfig()
{
    QPointer<PlaceOrderProvider> self(this);
    prefRows = DBSavePref::getAll();
    const SettingsRows &rows = prefRows;
    auto text = [&rows](const char *key) { return KeyConst::retriveString(QLatin1String(key), rows); };
    auto flag = [&rows](const char *key) { return KeyConst::retriveVal(QLatin1String(key), rows); };

    // Taken before the fields are overwritten, since the cart steps at the end compare old with
    // new.
    const bool oldManualRemoveTax = manualRemoveTax;
    const bool oldRemoveTaxPrice = removeTaxPrice;
    const bool oldTwoDigit = twoDigitDisplayToken;
    const bool oldDiscountWithoutTax = discountPriceWithoutTax;
    const int oldDecimals = decimals;
    const bool oldNoDecimal = noDecimal;
    // The first load has nothing of its own to compare with.
    const bool reload = m_loaded;

    allowOpenCashDrawer = flag("allow_open_cashdrawer");
    menuUi = text("menu_ui");
    listType = text("listType");
    columnListType = wholeNumber(QStringLiteral("columnlistType"), text("columnlistType"));
    mlAvatar = flag("ml_avatar");
    colorStyle = text("colorstyle");
    currency = text("currency") + QLatin1Char(' ');
    const QString dval = text("dval");
    showPriceWt = text("show_pricewt");
    decimals = wholeNumber(QStringLiteral("dval"), dval);
    noDecimal = flag("no_decimal");
    cartItemImg = flag("cart_item_img");
    quickMode = flag("quick_mode");
    businessType = text("type");
    brandId = text("brand_id");

    manualRemoveTax = flag("manual_remove_tax");
    estimateOrder = false;
    BillingScreenLink *link = BillingScreenLink::current();
    // With the setting off, no remove-tax choice may outlast it: the process-wide flag goes even
    // with no screen shown, the screen's own switch only with one.
    if (!manualRemoveTax && link) {
        link->clearRemoveTaxFlag();
        if (link->billingScreenShown()) link->clearRemoveTaxSwitch();
    }

    removeTaxPrice = flag("remove_tax_price");
    discountPriceWithoutTax = flag("discount_price_without_tax");
    qrCartItem = flag("qr_cart_item");
    twoDigitDisplayToken = flag("2digit_displaytoken");
    const bool allowDt = flag("allow_dt");

    const Json oldShowCategory = showCategory;
    showCategory = jsonList(QStringLiteral("show_category"), text("show_category"));

    lowStockPunch = flag("lowstockpunch");

    // An empty setting leaves no platform at all; the four names the field starts with hold only
    // until a load gets here.
    onlinePlatforms.clear();
    onlinePlatformSettings = Json::array();
    const QString platforms = text("online_platform");
    if (!platforms.isEmpty()) {
        for (const Json &p : jsonList(QStringLiteral("online_platform"), platforms)) {
            if (!p.is_string()) throw std::invalid_argument("online_platform holds a value that is not a text");
            onlinePlatforms << QString::fromStdString(p.get<std::string>());
        }
    }
    const QString platformSettings = text("online_pl_setting");
    if (!platformSettings.isEmpty())
        onlinePlatformSettings = jsonList(QStringLiteral("online_pl_setting"), platformSettings);

    const bool categoriesChanged = oldShowCategory != showCategory;
    m_loaded = true;
    emit changed();

    // Fetched anew because listeners of changed have run in between and may have removed the
    // screen or this provider.
    link = BillingScreenLink::current();
    if (!self || !link || !link->billingScreenShown()) co_return;
    const bool takeaway = link->orderType() == QLatin1String("takeaway");
    if (oldTwoDigit != twoDigitDisplayToken && allowDt && takeaway) {
        co_await link->createToken();
        if (!self) co_return;
        link = BillingScreenLink::current();
        if (!link || !link->billingScreenShown()) co_return;
    }
    if (categoriesChanged) link->resetMenu();
    // The open cart is priced by the rule now in force, all of it.
    if (reload && oldDiscountWithoutTax != discountPriceWithoutTax) {
        // rebaseDiscounts prices the cart itself, so repriceCart is left to the other branch; one
        // pass also covers a tax or decimals change from the same load.
        co_await link->rebaseDiscounts(oldDiscountWithoutTax, discountPriceWithoutTax);
    } else if ((link->orderType() == QLatin1String("takeaway")
                && (oldManualRemoveTax != manualRemoveTax || oldRemoveTaxPrice != removeTaxPrice))
               || (reload && (oldDecimals != decimals || oldNoDecimal != noDecimal))) {
        // The tax settings count for takeaway only; a changed number form, such as decimals going
        // from 2 to 3, reprices any order type, though not on the first load.
        co_await link->repriceCart();
    }
}

// A malformed dval throws after the first three fields are replaced and before changed is sent.
// Unlike getConfig, this leaves prefRows and the open cart alone.
QCoro::Task<void> PlaceOrderProvider::getBrandConfig()
{
    currency = KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
    businessType = KeyConst::retriveString(QStringLiteral("type"));
    brandId = KeyConst::retriveString(QStringLiteral("brand_id"));
    decimals = wholeNumber(QStringLiteral("dval"), KeyConst::retriveString(QStringLiteral("dval")));
    noDecimal = KeyConst::retriveVal(QStringLiteral("no_decimal"));
    emit changed();
    co_return;
}

void PlaceOrderProvider::setEstimateOrder(bool flag)
{
    estimateOrder = flag;
    emit changed();
}

void PlaceOrderProvider::setOnlineCnt(int) { emit changed(); }
