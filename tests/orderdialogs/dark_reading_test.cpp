// The order-action dialogs read in the dark theme as in the light one.

#include "dialogs_fixture.h"
#include "support/text_contrast.h"
#include "ui/orderactions/cancel_order_dialog.h"
#include "ui/orderactions/dispatch_dialog.h"
#include "ui/orderactions/update_pm_dialog.h"

#include <QDir>

#include <memory>

using namespace dlgfix;

namespace {

// Builds three order-action dialogs from fixed data and passes them to the shared contrast check
// as builders, not as finished widgets. A builder parses its order from a literal, shows the
// dialog through one helper that keeps it alive, and brings it to the state to be read before
// returning it. The callback at the end saves a picture of the screen it is given.
class DarkReading : public OrderDialogs {};

Order_DetailPojo order(const char *json) { return Order_DetailPojo::fromJson(J(json)); }

Waiter driver(int64_t id, const char *name)
{
    Waiter w;
    w.wid = id;
    w.wnm = QString::fromLatin1(name);
    return w;
}

} // namespace

TEST_F(DarkReading, OrderActionDialogsReadInTheDarkTheme)
{
    storeModes({mode("1", "Cash", "on"), mode("2", "Card")});
    // Owns the dialogs shown, so the raw pointers the builders return stay valid until the test
    // body ends.
    std::vector<std::unique_ptr<QWidget>> kept;
    const auto shown = [&kept](std::unique_ptr<QWidget> w) {
        // Taken before the move below, which leaves w empty.
        QWidget *d = w.get();
        kept.push_back(std::move(w));
        d->resize(560, 640);
        d->show();
        return d;
    };
    const std::vector<textcontrast::Screen> cases = {
        {"update_payment", [&]() -> QWidget * {
             RepricingInput in;
             in.grand = QStringLiteral("118");
             in.sub = QStringLiteral("100");
             in.order = order(R"({"order_id":"77","grand_total":"236.00"})");
             in.orderId = QStringLiteral("77");
             auto *d = static_cast<UpdatePaymentMode *>(shown(std::make_unique<UpdatePaymentMode>(in)));
             // Without this wait the check could read the dialog while it is still loading.
             EXPECT_TRUE(testenv::waitUntil([&] { return !d->loading(); }));
             return d;
         }},
        {"dispatch", [&]() -> QWidget * {
             auto *d = static_cast<DispatchDialog *>(shown(std::make_unique<DispatchDialog>(
                 std::vector<Waiter>{driver(5, "Raju"), driver(6, "Salim")}, order(R"({"order_type":"delivery"})"))));
             d->tapDriver(0); // the chosen driver is drawn in the base colour
             return d;
         }},
        {"cancel_out_of_stock", [&]() -> QWidget * {
             orderdialogs::CancelDeliveryArgs a;
             a.order = order(R"({"order_id":"41","order_type":"zomato","payment_status":"paid","order_details":[
                 {"orderdetailid":"a","dishid":"501","dishname":"Paneer Roll"}]})");
             a.orderId = QStringLiteral("41");
             a.refundAmt = 300;
             a.rejectionList = J(R"([{"id":8,"message":"Items out of stock"}])");
             auto *d = static_cast<CancelDeliveryOrderDialog *>(shown(std::make_unique<CancelDeliveryOrderDialog>(a)));
             // Queued before pickReason() runs, which takes it as the chosen reason. The text
             // equals the message in the rejection list, and that choice brings up the outOfStock
             // part.
             DialogScript::push("ReasonDialog", QVariant(QStringLiteral("Items out of stock")));
             testenv::run(d->pickReason());
             EXPECT_NE(find<QWidget>(d, "outOfStock"), nullptr);
             return d;
         }},
    };
    textcontrast::expectScreensReadInBothThemes(cases, 2, [](QWidget *s, const QString &name) {
        // The name replaces %1, and a picture that cannot be written fails the test.
        EXPECT_TRUE(s->grab().save(QDir(testenv::outputDir()).filePath(QStringLiteral("order_action_%1.png").arg(name))));
    });
}
