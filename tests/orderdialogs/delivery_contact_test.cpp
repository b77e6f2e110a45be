// Dispatch, rider information, and the e-mail and phone prompts.

#include "dialogs_fixture.h"
#include "flows/order_dialogs.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_radio.h"
#include "ui/orderactions/dispatch_dialog.h"
#include "ui/orderactions/email_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/common/tap_frame.h"

#include <QLabel>

using namespace dlgfix;

namespace {

// Checks the dialogs that gather delivery and contact details: who takes the order, the rider's
// health data, an e-mail address and a phone number. Most tests start an opener as a task, wait
// for its dialog, work its controls by object name, and then compare the kept answer. A refused
// entry must leave the dialog open with its task unfinished, so those cases go on to close it or
// to submit again.
class Delivery : public OrderDialogs {};

Waiter driver(int64_t id, const char *name)
{
    Waiter w;
    w.wid = id;
    w.wnm = QString::fromLatin1(name);
    return w;
}

Order_DetailPojo order(const char *json) { return Order_DetailPojo::fromJson(J(json)); }

} // namespace

TEST_F(Delivery, DispatchChoices)
{
    // Two records share id 5, so a driver has to be told apart by position and not by id.
    const std::vector<Waiter> drivers{driver(5, "Raju"), driver(5, "Raju (bike 2)"), driver(6, "Salim")};
    struct Row {
        const char *order;
        bool withDrivers;
        bool selfRadio, viaRadio;
        // The number in the object name is the position in the list: "driver2" is Salim, whose id
        // is 6.
        const char *tapDriver; // "" none
        bool self;
        std::optional<QString> toast; // on Done
    };
    // Both radios show when the order has no delivery_type, takeaway starts on self, and home
    // needs a driver. A customer_app order shows the driver radio alone: with drivers one can be
    // tapped at once, and with an empty list Done answers self.
    const Row rows[] = {
        {R"({"order_type":"delivery","delivery_type":"takeaway"})", true, false, false, "", true, std::nullopt},
        {R"({"order_type":"delivery","delivery_type":"home"})", true, false, false, "driver2", false, std::nullopt},
        {R"({"order_type":"delivery","delivery_type":"home"})", true, false, false, "", false, tr("driver_not_select")},
        {R"({"order_type":"customer_app"})", true, false, true, "driver0", false, std::nullopt},
        {R"({"order_type":"customer_app"})", false, false, true, "", true, std::nullopt},
        {R"({"order_type":"delivery"})", true, true, true, "", false, tr("driver_not_select")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.order);
        // The fixture lives through the whole loop, so toasts of an earlier row would otherwise
        // still be recorded.
        feedback.events.clear();
        auto p = start(orderdialogs::openDispatch(&window, r.withDrivers ? drivers : std::vector<Waiter>{}, order(r.order)));
        auto *d = waitFor<DispatchDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(find<TrevkoRadio>(d, "self") != nullptr, r.selfRadio);
        EXPECT_EQ(find<TrevkoRadio>(d, "viaDriver") != nullptr, r.viaRadio);
        // An empty name starts with the terminating zero, so the row taps nobody.
        if (*r.tapDriver) tap(find<TapFrame>(d, r.tapDriver));
        auto *hint = find<QLabel>(d, "driverHint");
        ASSERT_NE(hint, nullptr);
        EXPECT_FALSE(hint->isVisible());
        press(d, "done");
        if (r.toast) {
            EXPECT_EQ(toasts().back(), *r.toast);
            // The dialog itself says it, for as long as nobody is chosen.
            EXPECT_TRUE(hint->isVisible());
            EXPECT_EQ(hint->text(), *r.toast);
            tap(find<TapFrame>(d, "driver0"));
            // Looked up again, so the check does not rely on the label surviving the tap.
            EXPECT_FALSE(find<QLabel>(d, "driverHint")->isVisible());
            // Choosing a driver does not answer by itself. The barrier tap that follows closes the
            // dialog without an answer, which is why toast rows expect an empty result.
            EXPECT_FALSE(p->done);
            DialogHost::of(d)->tapBarrier();
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        if (r.toast) {
            // There are two optionals here: the outer one is filled when the task ends, the inner
            // one is the dialog's answer.
            EXPECT_EQ(*p->result, std::nullopt);
            continue;
        }
        ASSERT_TRUE(*p->result);
        EXPECT_EQ((*p->result)->self, r.self);
        if (!r.self) {
            EXPECT_EQ((*p->result)->driver.wnm, QString::fromLatin1(r.tapDriver) == "driver2" ? "Salim" : "Raju");
        }
    }
}

TEST_F(Delivery, DispatchSwitchesKeepTheDriver)
{
    const std::vector<Waiter> drivers{driver(5, "Raju"), driver(5, "Raju (bike 2)")};
    // Built on the stack without a host, since this test calls the dialog's methods directly and
    // needs no answer.
    DispatchDialog d(drivers, order(R"({"order_type":"delivery"})"));
    d.tapDriver(1);
    // Equal ids are both marked; the record is the one tapped.
    EXPECT_TRUE(d.findChild<TapFrame *>("driver0")->property("chosen").toBool());
    EXPECT_TRUE(d.findChild<TapFrame *>("driver1")->property("chosen").toBool());
    d.tapSelf();
    // Choosing self removes the driver tiles, yet the choice must be remembered for the way back.
    EXPECT_EQ(d.findChild<TapFrame *>("driver0"), nullptr);
    d.tapViaDriver();
    EXPECT_EQ(d.chosenDriver()->wnm, "Raju (bike 2)");
    // With no drivers to offer, the switch is refused with a toast and self stays chosen.
    DispatchDialog none({}, order(R"({"order_type":"customer_app"})"));
    none.tapViaDriver();
    EXPECT_EQ(toasts().back(), tr("empty_driver_list"));
    EXPECT_TRUE(none.selfChosen());
}

TEST_F(Delivery, RiderHealthCheck)
{
    server.setReply("rider_mask_check", Reply::json(J(R"({"success":1,"message":"Noted"})")));
    // A queued reply is used up once, then the standing reply below takes over. The first
    // temperature is therefore refused and the second accepted.
    server.queueReply("rider_body_temperature", Reply::json(J(R"({"success":0,"message":"Too high"})")));
    server.setReply("rider_body_temperature", Reply::json(J(R"({"success":1})")));
    auto p = startVoid(orderdialogs::openRider(&window, QStringLiteral("D-77"), QStringLiteral("9000000020")));
    auto *d = waitFor<RiderDialog>();
    ASSERT_NE(d, nullptr);
    tap(find<TrevkoSwitch>(d, "mask"));
    EXPECT_TRUE(d->wearsMask());
    // The field drops the letter while typing, so "98.a6" becomes "98.6".
    type(d->temperatureField(), "98.a6");
    EXPECT_EQ(d->temperatureField()->text(), "98.6");
    testenv::run(d->updateData());
    EXPECT_FALSE(p->done); // the temperature was refused
    // The mask was accepted, with its own toast and the server's message, before the temperature
    // was refused.
    EXPECT_EQ(toasts(), (std::vector<QString>{tr("rider_mask_success"), "Noted", "Too high"}));
    testenv::run(d->updateData());
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ(toasts().back(), tr("rider_body_temp_success"));
    const auto masks = server.requestsTo("rider_mask_check");
    ASSERT_EQ(masks.size(), 2u); // both requests again on the second Submit
    EXPECT_EQ(masks[0].formKeys(), (std::vector<QString>{"order_id", "wearing_mask", "restaurant_id"}));
    EXPECT_EQ(masks[0].field("wearing_mask"), "true");
    const auto temps = server.requestsTo("rider_body_temperature");
    ASSERT_EQ(temps.size(), 2u);
    EXPECT_EQ(temps[1].formKeys(), (std::vector<QString>{"order_id", "temp", "phone", "restaurant_id"}));
    EXPECT_EQ(temps[1].field("temp"), "98.6");
    EXPECT_EQ(temps[1].field("phone"), "9000000020");
    // The progress covers both requests.
    EXPECT_EQ(feedback.kinds().front(), "progress");
}

TEST_F(Delivery, EmailPrompt)
{
    struct Row {
        const char *given;
        const char *typed;
        std::optional<QString> error;
        std::optional<QString> answer;
    };
    // Spaces around a given address are trimmed from the answer and blanks alone count as empty.
    // "a@b" is refused while ".@" passes, so the rule asks for less than a full address.
    const Row rows[] = {{"  shop@demo.in ", "", std::nullopt, QString("shop@demo.in")},
                        {"", "a@b", tr("invalid_email"), std::nullopt},
                        {"", "   ", tr("empty_email"), std::nullopt},
                        {"", ".@", std::nullopt, QString(".@")}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.typed);
        auto p = start(paymentdialogs::openers().email(&window, QString::fromLatin1(r.given)));
        auto *d = waitFor<EmailDialog>();
        ASSERT_NE(d, nullptr);
        if (*r.typed) type(d->field(), QString::fromLatin1(r.typed));
        press(d, "submit");
        if (r.error) {
            EXPECT_EQ(d->field()->errorText(), *r.error);
            EXPECT_FALSE(p->done);
            // The error keeps the prompt open, so closing it by its title button is what ends the
            // task, with no answer.
            press(d, "titleClose");
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        EXPECT_EQ(*p->result, r.answer);
    }
}

TEST_F(Delivery, PhonePromptWithTheDiallingCode)
{
    // Stored before the prompt opens, because the dialling code shown comes from this setting.
    KeyConst::saveString("countrycode", QStringLiteral("+91"));
    auto p = start(orderdialogs::openPhone(&window, tr("send_sms")));
    auto *d = waitFor<PhoneDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(find<QLabel>(d, "titleText")->text(), tr("send_sms"));
    EXPECT_EQ(d->dialCode(), "+91");
    press(d, "submit");
    EXPECT_EQ(d->field()->errorText(), tr("empty_phone"));
    // A single space is enough here, unlike in the e-mail prompt, where blanks are refused.
    type(d->field(), " ");
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ(*p->result, QString(" ")); // as typed, without the code

    // The checkout's opener: the messaging title, no code when none is stored.
    KeyConst::saveString("countrycode", QString());
    auto q = start(paymentdialogs::openers().phone(&window));
    // The first prompt has ended by now. Were it still open, waitFor() could return it, as it
    // takes the first open dialog of the type.
    d = waitFor<PhoneDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(find<QLabel>(d, "titleText")->text(), tr("whatsapp_number"));
    EXPECT_EQ(d->dialCode(), "");
    // Letters are not filtered out here, as they are in the temperature field.
    type(d->field(), "98x");
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return q->done; }));
    EXPECT_EQ(*q->result, QString("98x"));
}
