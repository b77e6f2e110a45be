// The hidden barcode listener's scan handler.

#include "screens/placeorder/place_order_state.h"

#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "rules/plu_helper.h"
#include "flows/billing_dialogs.h"
#include "apis/api_response.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/retail_scan_bar.h"
#include "ui/menu_cuisine_dish.h"
#include "ui/search_dish.h"

#include <QLineEdit>

namespace {

// The items of a cart code ("<product no>@<qty>,..."), each with its quantity.
std::vector<std::pair<DishPojo, QString>> cartCodeItems(QWidget *ctx, const QString &code, const QString &type)
{
    std::vector<std::pair<DishPojo, QString>> out;
    for (const QString &part : code.split(QLatin1Char(','))) {
        const qsizetype at = part.indexOf(QLatin1Char('@'));
        if (at < 0) continue;
        try {
            std::optional<DishPojo> item = DBDishes::getItemByProductNo(ctx, part.left(at), type);
            if (item) out.emplace_back(*item, part.mid(at + 1));
        } catch (const std::exception &e) {
            AppConst::printLog(QStringLiteral("product look-up failed: ") + QString::fromUtf8(e.what()));
        }
    }
    return out;
}

std::vector<DishPojo> searchCode(QWidget *ctx, const QString &code, const QString &type)
{
    try {
        return DBDishes::searchItem(ctx, code, type);
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("item search failed: ") + QString::fromUtf8(e.what()));
    }
    return {};
}

} // namespace

QCoro::Task<void> PlaceOrderState::onBarcode(QString code)
{
    QPointer<PlaceOrderState> self(this);
    // The billing screen itself on screen, not the hidden strip's last
    // reported state: that one can be stale after a redraw or a hand-over
    // of the prepared screen, and a scan would then go nowhere.
    if (!shown()) co_return;
    AppConst::printLog(code);
    if (code.isEmpty()) co_return;
    if (paymentOpen) {
        // The cashier scanned on the open payment: not lost without a word.
        ApiResponse().showMsg(m_screen, trevko::tr(QStringLiteral("txt_scan_payment_open")));
        co_return;
    }
    lastScan = code;
    const QString type = PlaceOrderFields::orderType;
    QWidget *ctx = m_screen;
    const bool qrCart = PlaceOrderProvider::current() && PlaceOrderProvider::current()->qrCartItem;

    if (qrCart && code.contains(QLatin1Char('@'))) {
        // All parts at the same time; the redraw waits for every one.
        std::vector<std::pair<DishPojo, QString>> found = cartCodeItems(ctx, code, type);
        std::vector<QCoro::Task<void>> parts;
        for (auto &f : found) parts.push_back(BillingPunch::current().dishClick(f.first, ctx, f.second));
        for (auto &p : parts) co_await std::move(p);
        if (self) redraw();
        co_return;
    }

    bool scale = code.contains(QLatin1Char('#'));
    if (!scale) {
        scale = co_await PluHelper::matches(code);
        if (!self) co_return;
    }
    if (scale) {
        BillingPunch::current().capturbarcode(code, ctx);
        redraw();
        co_return;
    }

    const std::vector<DishPojo> found = searchCode(ctx, code, type);
    if (found.size() == 1) {
        BillingPunch::current().dishClick(found.front(), ctx, std::nullopt);
    } else if (found.size() > 1) {
        QVariantMap a;
        a.insert(QStringLiteral("items"), QVariant::fromValue(found));
        billingdlg::open(ctx, QStringLiteral("ChooseItemDialog"), a);
    } else if (auto *bar = ctx ? ctx->findChild<RetailScanBar *>() : nullptr) {
        // A code no item carries goes where a typed one goes: the scan bar
        // says so or offers to add it, after the code it is handling. The
        // barcode layout's Search field it was typed into lets it go: the bar
        // keeps it to be corrected, and hand-typed keys must not join it.
        if (auto *search = ctx->findChild<SearchDish *>(); search && search->field()->text().trimmed() == code)
            search->clearSearch();
        bar->scan(code);
    } else {
        ApiResponse().showMsg(ctx, RetailScanBar::notFoundText(code));
    }
    redraw();
}
