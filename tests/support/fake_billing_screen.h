#pragma once
// A stand-in billing screen for tests of the parts that reach it through its
// one key: it registers itself while it lives, every operation does nothing,
// and a test overrides only the calls it watches.

#include "provider/place_order_link.h"

#include <QWidget>

class FakeBillingBase : public PlaceOrderLink {
public:
    FakeBillingBase() { setPlaceOrderGlobalKey(this); }
    ~FakeBillingBase() override
    {
        if (placeOrderGlobalKey() == this) setPlaceOrderGlobalKey(nullptr);
    }

    // What the dialogs opened for the screen cover.
    QWidget screen;
    QWidget &widget = screen;

    QCoro::Task<void> initScreen() override { co_return; }
    QCoro::Task<void> cal(CalArgs) override { co_return; }
    QCoro::Task<void> checkPrice() override { co_return; }
    void refreshDishList() override {}
    QCoro::Task<void> clearData(bool, bool) override { co_return; }
    QCoro::Task<void> createToken() override { co_return; }
    QCoro::Task<void> regenerateToken() override { co_return; }
    QCoro::Task<void> checkOutClick(bool) override { co_return; }
    QCoro::Task<void> setQueueOrder(RowMap) override { co_return; }
    QCoro::Task<void> deliveryClick() override { co_return; }
    QCoro::Task<void> onlineOrderClick() override { co_return; }
    QCoro::Task<void> cartLoading(std::optional<double>) override { co_return; }
    void scrollToLast() override {}
    void resetMenu() override {}
    void backClick() override {}
    void resetOrder() override {}
    bool checkState() override { return true; }
    QWidget *screenWidget() override { return &screen; }
};
