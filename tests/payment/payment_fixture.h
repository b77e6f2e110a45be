/*
 * Gives the payment tests a billing screen that counts what the code under test asks of it, and
 * short builders for cart lines and payment modes. Its clearData empties the cart list held in
 * AppConst, while regenerateToken moves the screen on to the next order number and token. The cart
 * list is global, so its content outlasts a test that does not empty it.
 */
#pragma once
// Shared pieces of the payment tests: a billing screen stand-in reached
// through the one key, cart lines and payment modes.

#include "database/db_payment_type.h"
#include "helper/app_const.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "model/dish_order_pojo.h"
#include "model/master_records.h"
#include "support/fake_billing_screen.h"

#include <QWidget>

#include <vector>

class FakeBillingScreen final : public FakeBillingBase {
public:
    FakeBillingScreen()
    {
        orderNo = QStringLiteral("ORD-1");
        orderToken = QStringLiteral("5");
        displayToken = QStringLiteral("0005");
    }

    int regenerated = 0;
    int cleared = 0;

    QCoro::Task<void> clearData(bool, bool) override
    {
        ++cleared;
        AppConst::dishorederlist.clear();
        co_return;
    }
    QCoro::Task<void> regenerateToken() override
    {
        ++regenerated;
        // The count is raised first, so the first call gives ORD-2, token 6 and display token
        // 0006.
        orderNo = QStringLiteral("ORD-%1").arg(regenerated + 1);
        orderToken = QString::number(5 + regenerated);
        displayToken = QStringLiteral("000%1").arg(5 + regenerated);
        co_return;
    }
    QWidget *screenWidget() override { return &widget; }
};

inline DishOrderPojo cartLine(const char *id, const char *qty, const char *price, const char *name = nullptr)
{
    DishOrderPojo d;
    d.dishid = QString::fromLatin1(id);
    d.dishname = name ? QString::fromLatin1(name) : QStringLiteral("Item ") + QString::fromLatin1(id);
    d.qty = QString::fromLatin1(qty);
    d.price = QString::fromLatin1(price);
    // Both price fields get the same text; qty is not multiplied in.
    d.priceperdish = QString::fromLatin1(price);
    d.status = QStringLiteral("1");
    return d;
}

inline PaymentMode payMode(const char *id, const char *name, const char *charge = "")
{
    PaymentMode m;
    m.id = QString::fromLatin1(id);
    m.type = QString::fromLatin1(name);
    m.perCharge = QString::fromLatin1(charge);
    m.isRoundingOn = QStringLiteral("off");
    m.fcWalletType = QStringLiteral("no");
    return m;
}
