// The hidden barcode listener's scan handler.

#include "screens/placeorder/place_order_state.h"

#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/plu_helper.h"
#include "screens/placeorder/billing_dialogs.h"

QCoro::Task<void> PlaceOrderState::onBarcode(QString code)
{
    QPointer<PlaceOrderState> self(this);
    if (!visible.value_or(false)) co_return;
    AppConst::printLog(code);
    if (code.isEmpty() || paymentOpen) co_return;
    // The scan bar's field has the same keys and handles the code itself.
    if (scanFieldHasFocus && scanFieldHasFocus()) co_return;
    lastScan = code;
    const QString type = PlaceOrderFields::orderType;
    QWidget *ctx = m_screen;
    const bool qrCart = PlaceOrderProvider::current() && PlaceOrderProvider::current()->qrCartItem;

    if (qrCart && code.contains(QLatin1Char('@'))) {
        std::vector<QCoro::Task<void>> parts;
        for (const QString &part : code.split(QLatin1Char(','))) {
            const int at = part.indexOf(QLatin1Char('@'));
            if (at < 0) continue;
            const QString productNo = part.left(at);
            const QString qty = part.mid(at + 1);
            std::optional<DishPojo> item;
            try {
                item = DBDishes::getItemByProductNo(ctx, productNo, type);
            } catch (const std::exception &e) {
                AppConst::printLog(QStringLiteral("product look-up failed: ") + QString::fromUtf8(e.what()));
            }
            if (!item) continue;
            std::optional<QString> prefill = qty;
            parts.push_back(BillingPunch::current().dishClick(*item, ctx, prefill));
        }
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

    std::vector<DishPojo> found;
    try {
        found = DBDishes::searchItem(ctx, code, type);
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("item search failed: ") + QString::fromUtf8(e.what()));
    }
    if (found.size() == 1) {
        BillingPunch::current().dishClick(found.front(), ctx, std::nullopt);
    } else if (found.size() > 1) {
        QVariantMap a;
        a.insert(QStringLiteral("items"), QVariant::fromValue(found));
        billingdlg::open(ctx, QStringLiteral("ChooseItemDialog"), a);
    }
    redraw();
}
