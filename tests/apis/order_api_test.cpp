/*
 * Runs the order routines against a local fake server and compares what they send, return and
 * show. A table row holds an endpoint, its reply, a lambda calling the routine and the
 * expectations; runAll plays the rows one by one, clearing the recorded requests and feedback
 * before each. The fixture supplies fixed settings and a fixed clock, so ids and timestamps in the
 * requests are known beforehand. Tests outside the tables cover offline calls and the caller's
 * maps, which some routines write into.
 */
#include "apis/request_outcome.h"
#include "apis/order_api.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <QFile>
#include <QWidget>

#include <functional>

namespace {

using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;
using Fields = std::vector<std::pair<QString, QString>>;
using Kinds = std::vector<QString>;

// One call and what is expected of it. A row describes the request either through fields or
// through body, never both, because runAll looks at fields when body is empty.
struct Case {
    // Label for the failure trace; it takes no part in the comparison.
    const char *routine;
    // Used twice: to register the reply, and to check that the request went to that same endpoint.
    QString endpoint;
    Reply reply;
    // Returns Json so that one comparison fits all rows. Routines with another return type are
    // wrapped, by summary for driver lists and by orNone for optional results.
    std::function<Json()> run;
    // Form fields in order; or, for JSON posts, a check of the body.
    Fields fields;
    // When set, it replaces the form comparison. That is needed for JSON and multipart requests,
    // whose content does not fit a plain list of form fields.
    std::function<void(const Request &)> body;
    Json result;
    // Kinds in the order shown. An empty list is a check too: the routine must show nothing.
    Kinds feedback;
    // Left out, it means no toast may appear, so a row with "toast" among its kinds must also give
    // the text here.
    std::vector<QString> toasts = {};
};

// Reduces a driver list to its ids so that it can be compared as Json. Drivers with ids 4 and 9
// become [4,9]; one without an id would become null, and so still count towards the length.
Json summary(const std::vector<Waiter> &list)
{
    Json out = Json::array();
    for (const Waiter &w : list) out.push_back(w.wid ? Json(*w.wid) : Json(nullptr));
    return out;
}
// Turns a missing result into the text "none", which keeps it apart from an empty object.
// updateOrderPayment answers "[]" with no result, where cancelorder answers it with {}.
Json orNone(const std::optional<Json> &j) { return j ? *j : Json("none"); }

// A small order with few members set. Each call builds a new one, so a test can vary a copy
// without touching the others.
SendOrderPojo sampleOrder()
{
    SendOrderPojo o;
    o.orderNo = QStringLiteral("A7");
    o.orderTimestamp = QStringLiteral("1700000000123");
    o.grandTotal = QStringLiteral("25.5");
    o.custEmail = QStringLiteral("a@b.c");
    return o;
}

// Gives each test its own server, recorder, clock and network switch. The clock and the console
// sink are installed globally, so TearDown has to take them out again.
class OrderApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body, so no routine is called
        // without a running server. TearDown still runs.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        // The localizations outlive a single test, so a later test in the same process finds them
        // ready and skips the second init.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        // These values come back in the expectations: "12" and "u1" in most requests, "w3" as
        // user_id, "b7" in the brand-id header, and the food court ids when an order has none of
        // its own.
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("waiterid", QStringLiteral("w3"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
        KeyConst::saveString("foodcourt_id", QStringLiteral("fc1"));
        KeyConst::saveString("foodcourt_uniq_id", QStringLiteral("fcu"));
        // Cancelling an order stamps the current time, and its rows expect exactly "2026-03-04
        // 05:06:07".
        clock.set(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        Clock::install(&clock);
    }
    // Runs before the fixture's members are destroyed, while the clock still exists.
    void TearDown() override
    {
        api::setConsoleSink({});
        // The installed pointer refers to a member of this fixture. Left in place, it would dangle
        // once the test object is gone.
        Clock::install(nullptr);
    }
    // Looks the text up by its key, so the checks follow the translation and do not break when the
    // wording changes.
    QString noNet() const { return AppLocalizations::instance().translate("api_no_net_msg"); }
    QString error() const { return AppLocalizations::instance().translate("api_catch_error_msg"); }
    // A change whose answer was not the server's JSON.
    QString unknown() const { return api::unknownOutcomeText(QString()); }

    // Plays the rows in order on one server and one recorder. Rows are independent as far as
    // requests and feedback go, but a map that a routine writes into keeps its changes for
    // whatever follows.
    void runAll(const std::vector<Case> &cases)
    {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.routine);
            // Needed for the count of one below: requests left from the previous row would add to
            // it, and index 0 would be the wrong request.
            server.clearRequests();
            feedback.events.clear();
            // Set anew for each row, because several rows use the same endpoint with different
            // replies: getTodaysOrder gets a list twice and then an HTTP 500.
            server.setReply(c.endpoint, c.reply);
            EXPECT_EQ(c.run(), c.result);
            // Guards the access to element 0. On failure it leaves runAll, so the remaining rows
            // are skipped, but the checks a test makes after runAll still run.
            ASSERT_EQ(server.requests().size(), 1u);
            const Request &r = server.requests()[0];
            EXPECT_EQ(r.endpoint, c.endpoint);
            // Checked for each row whatever the kind of request: form, JSON or file upload.
            EXPECT_EQ(r.header("brand-id"), "b7");
            // An assertion that fails inside the body check leaves that lambda alone; the feedback
            // checks below are still made.
            if (c.body) c.body(r);
            else EXPECT_EQ(r.form, c.fields);
            EXPECT_EQ(feedback.kinds(), c.feedback);
            EXPECT_EQ(feedback.toasts(), c.toasts);
        }
    }

    ManualClock clock;
    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    // Passed to the routines as their context and never shown by the tests. A QWidget needs a
    // QApplication, so one must exist before this fixture is built.
    QWidget screen;
};

// The two ids that open most order forms. Forms are compared in order, so these belong first
// wherever outlet is used.
const Fields kOutlet{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}};
// Appends to a copy, leaving kOutlet as it is for the next row.
Fields outlet(Fields more)
{
    Fields f = kOutlet;
    f.insert(f.end(), more.begin(), more.end());
    return f;
}

// Covers lists, details, status changes, cancelling, payments and customer data. The maps declared
// here are passed to routines that write into them, and are looked at again after the table has
// run.
TEST_F(OrderApiTest, ListDetailAndStatusRoutines)
{
    using namespace orderAPI;
    QWidget *ctx = &screen;
    const Json list = Json::parse(R"([{"order_id":"1"}])");
    const Kinds ph{"progress", "hide"};
    // Its order_id survives, because updateStatus writes the key "orderid", which is a different
    // one. The request therefore carries both: "old" and "55".
    Json statusMap = {{"order_id", "old"}, {"driver_id", "d4"}};
    Json onlineMap = {{"prep_time", "15"}};
    // Starts empty, so whatever it holds afterwards was put there by changeStatusCustApp.
    Json custMap = Json::object();
    // The wrong restaurant_id must be replaced by "12" where it stands, ahead of the
    // rest_unique_id that is added at the end.
    Json barcodeMap = {{"cust_name", "Ann"}, {"restaurant_id", "x"}};
    // Separates empty from unset: the empty taxId is sent as an empty field, the unset birth date
    // is left out, and an empty custom field list is left out as well.
    CustomerPojo plain;
    plain.name = "Ann";
    plain.phoneNo = "555";
    plain.email = "a@b.c";
    plain.address = "Main 1";
    plain.taxId = "";
    plain.customerCustomFields = std::vector<FieldPojo>{};
    CustomerPojo full = plain;
    full.birthDate = "1990-02-03";
    // Travels as JSON text inside one form field. The id appears there under the key field_id,
    // next to field_belongs_to and value.
    FieldPojo field;
    field.id = 7;
    field.fieldBelongsTo = "customer";
    field.value = "blue";
    full.customerCustomFields = std::vector<FieldPojo>{field};

    // In getTodaysOrder the duration is expected ahead of the date, although the arguments come
    // the other way round. Change routines answered with a list or a bare string return an empty
    // object. The updateOrderCustomer rows show it with "[1]", updateOrderDetail with "\"ok\"".
    const std::vector<Case> cases = {
        {"getTodaysOrder bare", "get_all_orders", Reply::json(list), [&] { return testenv::run(getTodaysOrder(ctx)); },
         kOutlet, {}, list, ph},
        {"getTodaysOrder both", "get_all_orders", Reply::json(list),
         [&] { return testenv::run(getTodaysOrder(ctx, QString("2026-03-01"), QString("last_7_days"))); },
         outlet({{"duration", "last_7_days"}, {"date_param", "2026-03-01"}}), {}, list, ph},
        {"getTodaysOrder offline-free failure", "get_all_orders", Reply::html(500),
         [&] { return testenv::run(getTodaysOrder(ctx)); }, kOutlet, {}, api::failed(), ph},
        {"orderByPaymentMode", "payment_mode_wise_orders", Reply::json(list),
         [&] { return testenv::run(orderByPaymentMode("3", "today", ctx)); },
         outlet({{"pay_mode", "3"}, {"duration", "today"}}), {}, list, ph},
        {"OrderList", "get_orders_list_new", Reply::json(list), [&] { return testenv::run(OrderList("0", "1")); },
         outlet({{"status", "0"}, {"page_no", "1"}}), {}, list, {}},
        {"OrderList filtered", "get_orders_list_new", Reply::json(Json::array()),
         [&] { return testenv::run(OrderList("", "2", QString("6"))); },
         outlet({{"status", ""}, {"page_no", "2"}, {"filter_status", "6"}}), {}, Json::array(), {}},
        {"advanceOrderList no date", "get_advance_order_list", Reply::json(list),
         [&] { return testenv::run(advanceOrderList("", "1")); }, outlet({{"page_no", "1"}}), {}, list, {}},
        {"advanceOrderList date", "get_advance_order_list", Reply::json(list),
         [&] { return testenv::run(advanceOrderList("2026-03-05", "3")); },
         outlet({{"page_no", "3"}, {"date_param", "2026-03-05"}}), {}, list, {}},
        {"orderDetail", "get_order_details", Reply::json({{"order_id", "9"}}),
         [&] { return testenv::run(orderDetail("9")); }, outlet({{"order_id", "9"}}), {}, {{"order_id", "9"}}, {}},
        {"customerorderHistory", "customer_order_history", Reply::json(list),
         [&] { return testenv::run(customerorderHistory("c5")); }, outlet({{"cust_id", "c5"}}), {}, list, {}},
        {"getCancelKot", "cancelled_kot_list", Reply::json({{"success", 0}}),
         [&] { return testenv::run(getCancelKot("2026-03-01", "2026-03-04")); },
         outlet({{"start_date", "2026-03-01"}, {"end_date", "2026-03-04"}}), {}, {{"success", 0}}, {}},
        {"getBarcodeOrder", "get_barcode_payment_order_details", Reply::json({{"success", 102}}),
         [&] { return testenv::run(getBarcodeOrder("1700000000999", ctx)); }, {},
         [](const Request &r) {
             // Compares parsed JSON, not text. The reply of 102 is handed back unchanged and also
             // raises the error toast; changeStatusCustApp gets the same 102 without a context and
             // stays silent.
             EXPECT_EQ(r.json(), Json({{"restaurant_id", "12"}, {"rest_unique_id", "u1"},
                                       {"order_timestamp", "1700000000999"}}));
         },
         {{"success", 102}}, {"progress", "hide", "toast"}, {error()}},
        {"updateStatus replaces the caller's member in place", "delivery_update_status", Reply::json({{"success", 1}}),
         [&] { return testenv::run(updateStatus("55", "5", statusMap, ctx)); },
         {{"order_id", "old"}, {"driver_id", "d4"}, {"restaurant_id", "12"}, {"rest_unique_id", "u1"},
          {"orderid", "55"}, {"status", "5"}},
         {}, {{"success", 1}}, ph},
        {"onlineOrderUpdateStatus", "online_order_update_status", Reply::json({{"success", 1}}),
         [&] { return testenv::run(onlineOrderUpdateStatus("56", "1", onlineMap, ctx)); },
         {{"prep_time", "15"}, {"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"order_id", "56"},
          {"new_state", "1"}, {"user_id", "w3"}},
         {}, {{"success", 1}}, ph},
        {"changeStatusCustApp silent", "outlet_online_order_update_status", Reply::json({{"success", 102}}),
         [&] { return testenv::run(changeStatusCustApp("57", "7", custMap)); },
         outlet({{"order_id", "57"}, {"new_state", "7"}, {"user_id", "w3"}}), {}, {{"success", 102}}, {}},
        {"getRejections", "zomato_rejection_message", Reply::json(Json::parse(R"([{"id":1}])")),
         [&] { return testenv::run(getRejections(ctx)); }, {}, {}, Json::parse(R"([{"id":1}])"), ph},
        {"cancelorder", "cancel_order", Reply::raw("[]"),
         [&] { return testenv::run(cancelorder("60", "late", "25.5", "2", ctx)); },
         outlet({{"orderid", "60"}, {"cancellation_reason", "late"}, {"cancellation_date_time", "2026-03-04 05:06:07"},
                 {"refund_amount", "25.5"}, {"refund_amt_pay_mode", "2"}}),
         {}, Json::object(), ph},
        {"cancelEInvoiceorder with stock flag", "cancel_einvoice_using_order_id", Reply::json({{"success", 1}}),
         [&] { return testenv::run(cancelEInvoiceorder("61", "x", "1", "4", ctx, QString("no"))); },
         outlet({{"orderid", "61"}, {"cancellation_reason", "x"}, {"cancellation_date_time", "2026-03-04 05:06:07"},
                 {"refund_amount", "1"}, {"refund_amt_pay_mode", "4"}, {"inventory_consume", "no"}}),
         {}, {{"success", 1}}, ph},
        {"updateOrderDetail", "update_order", Reply::raw("\"ok\""),
         [&] { return testenv::run(updateOrderDetail(Json{{"orderid", "8"}, {"b", "2"}}, ctx)); }, {},
         [](const Request &r) { EXPECT_EQ(r.body, R"({"orderid":"8","b":"2"})"); }, Json::object(), ph},
        {"updateOrderPayment", "update_order_payment_mode", Reply::raw("[]"),
         [&] { return orNone(testenv::run(updateOrderPayment("62", "3", ctx))); },
         outlet({{"order_id", "62"}, {"pay_mode", "3"}, {"user_id", "w3"}}), {}, "none", ph},
        {"updateOrderPayment with transaction", "update_order_payment_mode", Reply::json({{"success", 1}}),
         [&] { return orNone(testenv::run(updateOrderPayment("62", "3", ctx, QString("{\"t\":1}")))); },
         outlet({{"order_id", "62"}, {"pay_mode", "3"}, {"user_id", "w3"}, {"txn_id", "{\"t\":1}"}}), {},
         {{"success", 1}}, ph},
        {"updatePayment", "part_payment_update", Reply::json({{"success", 1}}),
         [&] { return orNone(testenv::run(updatePayment("63", "10", "2026-03-04 05:00:00", ctx))); },
         outlet({{"order_id", "63"}, {"part_payment_amt", "10"}, {"part_pay_last_updated_at", "2026-03-04 05:00:00"}}),
         {}, {{"success", 1}}, ph},
        {"updateOrderCustomer plain", "update_order_customer", Reply::raw("[1]"),
         [&] { return testenv::run(updateOrderCustomer("64", plain, ctx)); },
         outlet({{"order_id", "64"}, {"cust_name", "Ann"}, {"cust_phone", "555"}, {"cust_email", "a@b.c"},
                 {"cust_address", "Main 1"}, {"cust_tax_id", ""}}),
         {}, Json::object(), ph},
        {"updateOrderCustomer full", "update_order_customer", Reply::json({{"success", 1}}),
         [&] { return testenv::run(updateOrderCustomer("64", full, ctx)); },
         outlet({{"order_id", "64"}, {"cust_name", "Ann"}, {"cust_phone", "555"}, {"cust_email", "a@b.c"},
                 {"cust_address", "Main 1"}, {"cust_tax_id", ""}, {"birth_date", "1990-02-03"},
                 {"customer_custom_fields", R"([{"field_id":7,"field_belongs_to":"customer","value":"blue"}])"}}),
         {}, {{"success", 1}}, ph},
        {"updateBarcodePayment", "barcode_payment_order_pay", Reply::json({{"success", 1}}),
         [&] { return testenv::run(updateBarcodePayment(barcodeMap, ctx)); }, {},
         [](const Request &r) {
             // Compares the raw text, so the order of the members counts: the replaced
             // restaurant_id keeps its place and the new member follows.
             EXPECT_EQ(r.body, R"({"cust_name":"Ann","restaurant_id":"12","rest_unique_id":"u1"})");
         },
         {{"success", 1}}, ph},
    };
    // Each map is used by one row, so the state checked below is the work of a single call.
    runAll(cases);
    // The callers' maps now hold what was sent.
    EXPECT_EQ(statusMap, Json({{"order_id", "old"}, {"driver_id", "d4"}, {"restaurant_id", "12"},
                               {"rest_unique_id", "u1"}, {"orderid", "55"}, {"status", "5"}}));
    // Written back although the call was given no context and showed nothing.
    EXPECT_EQ(custMap["user_id"], "w3");
    EXPECT_EQ(barcodeMap["restaurant_id"], "12");
}

// A key the caller already has is overwritten, not added a second time, and a value that is not
// text stops the call.
TEST_F(OrderApiTest, StatusRoutinesReplaceACallersMemberOfTheSameName)
{
    // The cash value is a number here, which makes the first call fail; turned into text, it goes
    // through.
    Json map = {{"order_id", "caller"}, {"token", "T1"}, {"cash", 5}};
    server.setReply("online_order_update_status", Reply::json({{"success", 1}}));
    // A member that is not a text cannot go into a form: 102, nothing sent.
    EXPECT_EQ(testenv::run(orderAPI::onlineOrderUpdateStatus("70", "3", map, &screen)), api::failed());
    // The refusal happens before anything reaches the server, so no half-filled form is sent.
    EXPECT_TRUE(server.requests().empty());
    // The same map is used again after the refused call. Its keys are unique, so anything the
    // first attempt may have written cannot appear twice in the form.
    map["cash"] = "5";
    EXPECT_EQ(testenv::run(orderAPI::onlineOrderUpdateStatus("70", "3", map, &screen)), Json({{"success", 1}}));
    ASSERT_EQ(server.requests().size(), 1u);
    // order_id keeps its first place and changes from "caller" to "70". The routine's other fields
    // follow after the caller's own.
    EXPECT_EQ(server.requests()[0].form,
              (Fields{{"order_id", "70"}, {"token", "T1"}, {"cash", "5"}, {"restaurant_id", "12"},
                      {"rest_unique_id", "u1"}, {"new_state", "3"}, {"user_id", "w3"}}));
    EXPECT_EQ(map["order_id"], "70");
}

// Separates three offline behaviours: silence without a context, progress and toast with one, and
// progress without a toast for a list routine.
TEST_F(OrderApiTest, OfflineToastsOnlyWhereAContextIsGiven)
{
    net.setOffline();
    Json map = Json::object();
    EXPECT_EQ(testenv::run(orderAPI::changeStatusCustApp("1", "1", map)), api::noNetwork());
    // Without a context the result is the caller's sole sign of the failure.
    EXPECT_TRUE(feedback.events.empty());
    EXPECT_EQ(testenv::run(orderAPI::changeStatusCustApp("1", "1", map, &screen)), api::noNetwork());
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide", "toast"}));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet()}));
    // Needed because the kinds are compared as a whole: the three events of the previous call
    // would otherwise precede those of the list routines.
    feedback.events.clear();
    // The list routines stay silent and hand the 101 map to their callers.
    EXPECT_EQ(testenv::run(orderAPI::OrderList("0", "1")), api::noNetwork());
    EXPECT_EQ(testenv::run(orderAPI::getTodaysOrder(&screen)), api::noNetwork());
    // One pair for two calls: OrderList takes no context and shows nothing, while getTodaysOrder
    // shows its progress and closes it.
    EXPECT_EQ(feedback.kinds(), (Kinds{"progress", "hide"}));
    EXPECT_EQ(server.connectionCount(), 0);
}

// Covers invoices, mails and text messages, the picture upload and the outlet lookups. The upload
// row needs a real file, so it is written before the table is built.
TEST_F(OrderApiTest, InvoiceMailPictureAndOutletLookups)
{
    using namespace orderAPI;
    QWidget *ctx = &screen;
    const Kinds ph{"progress", "hide"};
    const Json ok = {{"success", 1}, {"file_url", "https://x/f.pdf"}};
    SendOrderPojo order = sampleOrder();
    SendOrderPojo sms = sampleOrder();
    // With sendSms set to "yes" the same routine and endpoint confirm an SMS; the order without it
    // gets the e-mail text.
    sms.sendSms = "yes";
    sms.custPhone = "555";
    const QString picture = testenv::dataDir() + "/pic.png";
    {
        // The inner block destroys the QFile, which flushes and closes it. Otherwise the bytes
        // might still be in its buffer when the upload reads the picture.
        QFile f(picture);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Nine bytes: the escape ends at P, which is no hex digit, and eight characters follow.
        // The first byte is not valid UTF-8 by itself, so a detour through text would show up in
        // the upload check.
        f.write("\x89PNG-data");
    }
    // Captures its own copy of the order, so the check stays the same for each row it is handed
    // to.
    auto isOrder = [order](const Request &r) { EXPECT_EQ(r.json(), order.toJson(false)); };

    // A refused e-mail (success 0) closes the progress without a toast; a sent one is confirmed by
    // a toast. An invoice answered with HTTP 404 returns the unknown outcome and toasts its text.
    const std::vector<Case> cases = {
        {"generateInvoice", "generate_invoice_pdf_using_order_id", Reply::json(ok),
         [&] { return testenv::run(generateInvoice("9", ctx)); }, outlet({{"order_id", "9"}}), {}, ok, ph},
        {"generateInvoice failed", "generate_invoice_pdf_using_order_id", Reply::html(404),
         [&] { return testenv::run(generateInvoice("9", ctx)); }, outlet({{"order_id", "9"}}), {}, api::unknownOutcome(),
         {"progress", "hide", "toast"}, {unknown()}},
        {"generateInvoiceByJson", "generate_invoice_pdf_using_order_json", Reply::json(ok),
         [&] { return testenv::run(generateInvoiceByJson(order, ctx)); }, {}, isOrder, ok, ph},
        {"generateEInvoiceByJson", "generate_einvoice_using_order_json", Reply::json({{"success", 0}}),
         [&] { return testenv::run(generateEInvoiceByJson(order, ctx)); }, {}, isOrder, {{"success", 0}}, ph},
        {"sendEmail", "send_order_email_to_customer", Reply::json({{"success", 1}}),
         [&] { return testenv::run(sendEmail("9", "x@y.z", ctx)); },
         outlet({{"order_id", "9"}, {"cust_email", "x@y.z"}}), {}, {{"success", 1}}, {"progress", "hide", "toast"},
         {"Email send successfully..."}},
        {"sendEmail refused", "send_order_email_to_customer", Reply::json({{"success", 0}}),
         [&] { return testenv::run(sendEmail("9", "x@y.z", ctx)); },
         outlet({{"order_id", "9"}, {"cust_email", "x@y.z"}}), {}, {{"success", 0}}, ph},
        {"sendEmailTakeAway e-mail", "send_take_away_order_email_to_customer", Reply::json({{"success", 1}}),
         [&] { return testenv::run(sendEmailTakeAway(order, ctx)); }, {}, isOrder, {{"success", 1}},
         {"progress", "hide", "toast"}, {"Email send successfully..."}},
        {"sendEmailTakeAway SMS", "send_take_away_order_email_to_customer", Reply::json({{"success", 1}}),
         [&] { return testenv::run(sendEmailTakeAway(sms, ctx)); }, {},
         [](const Request &r) {
             // Looks at just the two members that set this order apart from the e-mail one.
             EXPECT_EQ(r.json()["send_sms"], "yes");
             EXPECT_EQ(r.json()["cust_phone"], "555");
         },
         {{"success", 1}}, {"progress", "hide", "toast"}, {"SMS send successfully..."}},
        {"imageUpload", "upload_file_to_s3_server", Reply::json({{"file_url", "https://x/p.png"}}),
         [&] { return testenv::run(imageUpload(picture, ctx)); }, {},
         [](const Request &r) {
             // Stops the check before the parts are indexed if their number is wrong. The order is
             // part of the expectation: the tag first, then the file.
             ASSERT_EQ(r.parts.size(), 2u);
             EXPECT_EQ(r.parts[0].name, "tag");
             EXPECT_EQ(r.parts[0].data, "orders");
             EXPECT_EQ(r.parts[1].name, "image_file");
             EXPECT_EQ(r.parts[1].data, "\x89PNG-data");
         },
         {{"file_url", "https://x/p.png"}}, {}},
        {"getAllPrefernces", "get_rest_pref", Reply::json(Json::array()),
         [&] { return testenv::run(getAllPrefernces(ctx)); }, kOutlet, {}, Json::array(), ph},
        {"getAllPrefernces without progress", "get_rest_pref", Reply::json({{"success", 102}}),
         [&] { return testenv::run(getAllPrefernces(ctx, false)); }, kOutlet, {}, {{"success", 102}}, {"toast"},
         {error()}},
        {"getGSTData", "fetch_gst_details", Reply::json({{"success", 1}, {"place_of_supply", "KA"}}),
         [&] { return testenv::run(getGSTData("29ABC", ctx)); }, {{"restaurant_id", "12"}, {"gst_no", "29ABC"}}, {},
         {{"success", 1}, {"place_of_supply", "KA"}}, ph},
        {"get_rest_logo_footer", "get_rest_logo_footer", Reply::json({{"success", 102}}),
         [&] { return testenv::run(get_rest_logo_footer()); }, kOutlet, {}, {{"success", 102}}, {}},
    };
    runAll(cases);
}

// Nothing here creates none.png, yet the result is the no-network one and not a file error. As in
// the online upload, no progress is shown.
TEST_F(OrderApiTest, ImageUploadOfflineToastsWithoutProgress)
{
    net.setOffline();
    EXPECT_EQ(testenv::run(orderAPI::imageUpload(testenv::dataDir() + "/none.png", &screen)), api::noNetwork());
    EXPECT_EQ(feedback.kinds(), (Kinds{"toast"}));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet()}));
}

// Covers delivery, free-of-charge and food court orders, drivers and rider checks. The order
// variants differ in one respect each, so a failing row points at the rule it stands for.
TEST_F(OrderApiTest, DeliveryDriverFocAndFoodCourtRoutines)
{
    using namespace orderAPI;
    QWidget *ctx = &screen;
    const Kinds ph{"progress", "hide"};
    const Kinds pht{"progress", "hide", "toast"};
    SendOrderPojo order = sampleOrder();
    // Three states of the table: "12" is sent as table_id "12", an empty one as table_id "", and
    // one never set is not sent under either name.
    SendOrderPojo tabled = sampleOrder();
    tabled.tableid = "12";
    SendOrderPojo emptyTable = sampleOrder();
    emptyTable.tableid = "";
    SendOrderPojo ownCourt = sampleOrder();
    // The order's own id "f9" wins over the stored "fc1". The empty unique id counts as set, so
    // the stored "fcu" does not fill it in.
    ownCourt.foodCourtId = "f9";
    ownCourt.foodCourtUniqueid = "";
    auto isOrder = [order](const Request &r) { EXPECT_EQ(r.json(), order.toJson(false)); };
    // The second driver has no name, which must not keep it from being listed; the expected ids
    // are 4 and 9.
    const Json drivers = Json::parse(R"([{"user_id":4,"user_name":"ann"},{"user_id":9}])");

    // The "not send" toast depends on the reply: status 500, status 418 and an empty object raise
    // it, status 200 does not. A reply with success 0 and no status stays silent too.
    // updateOrderItems joins its ids to "11,12,13" and shows no toast even after an HTTP 500.
    const std::vector<Case> cases = {
        {"sendDeliveryOrder", "delivery_order_add", Reply::json({{"success", "1"}, {"status", 200}}),
         [&] { return testenv::run(sendDeliveryOrder(order, ctx)); }, {}, isOrder,
         {{"success", "1"}, {"status", 200}}, ph},
        {"updateDeliveryOrder not a map", "delivery_update_order", Reply::raw("[]"),
         [&] { return testenv::run(updateDeliveryOrder(order, ctx)); }, {}, isOrder, Json::object(), ph},
        {"sendFOCOrder 200", "foc_order_add", Reply::json({{"status", 200}}),
         [&] { return testenv::run(sendFOCOrder(order, ctx)); }, {}, isOrder, {{"status", 200}}, ph},
        {"sendFOCOrder 500", "foc_order_add", Reply::json({{"status", 500}}),
         [&] { return testenv::run(sendFOCOrder(order, ctx)); }, {}, isOrder, {{"status", 500}}, pht,
         {"FOC order not send"}},
        {"sendFOCOrder empty", "foc_order_add", Reply::json(Json::object()),
         [&] { return testenv::run(sendFOCOrder(order, ctx)); }, {}, isOrder, Json::object(), pht,
         {"FOC order not send"}},
        {"sendFOCOrder success 0", "foc_order_add", Reply::json({{"success", 0}}),
         [&] { return testenv::run(sendFOCOrder(order, ctx)); }, {}, isOrder, {{"success", 0}}, ph},
        {"sendFoodCourtOrder table 12, ids from settings", "food_court_order_add", Reply::json({{"status", 200}}),
         [&] { return testenv::run(sendFoodCourtOrder(tabled, ctx)); }, {},
         [](const Request &r) {
             // The order's tableid must leave under the name table_id, and the old name must be
             // gone from the body.
             const Json b = r.json();
             EXPECT_EQ(b["table_id"], "12");
             EXPECT_FALSE(b.contains("tableid"));
             EXPECT_EQ(b["food_court_id"], "fc1");
             EXPECT_EQ(b["food_court_uniqueid"], "fcu");
         },
         {{"status", 200}}, ph},
        {"sendFoodCourtOrder empty table", "food_court_order_add", Reply::json({{"status", 418}}),
         [&] { return testenv::run(sendFoodCourtOrder(emptyTable, ctx)); }, {},
         [](const Request &r) {
             // An empty table is still sent, so the renaming must not depend on the text being
             // non-empty.
             EXPECT_EQ(r.json()["table_id"], "");
             EXPECT_FALSE(r.json().contains("tableid"));
         },
         {{"status", 418}}, pht, {"Order not send"}},
        {"sendFoodCourtOrder own ids, no table", "food_court_order_add", Reply::json({{"success", 1}}),
         [&] { return testenv::run(sendFoodCourtOrder(ownCourt, ctx)); }, {},
         [](const Request &r) {
             const Json b = r.json();
             // With no table set, neither name may appear, not even with an empty value.
             EXPECT_FALSE(b.contains("table_id"));
             EXPECT_FALSE(b.contains("tableid"));
             EXPECT_EQ(b["food_court_id"], "f9");
             EXPECT_FALSE(b.contains("food_court_uniqueid")); // set but empty: neither sent nor replaced
         },
         {{"success", 1}}, ph},
        {"orderDeliveryDetail", "get_delivery_order_details", Reply::json({{"order_id", "5"}}),
         [&] { return testenv::run(orderDeliveryDetail("5")); }, outlet({{"order_id", "5"}}), {},
         {{"order_id", "5"}}, {}},
        {"getDriverList", "get_driver_list", Reply::json(drivers),
         [&] { return summary(testenv::run(getDriverList(ctx))); }, kOutlet, {}, Json::array({4, 9}), ph},
        {"getDriverList map", "get_driver_list", Reply::json({{"success", 1}}),
         [&] { return summary(testenv::run(getDriverList(ctx))); }, kOutlet, {}, Json::array(), ph},
        {"getDriverList null", "get_driver_list", Reply::raw("null"),
         [&] { return summary(testenv::run(getDriverList(ctx))); }, kOutlet, {}, Json::array(), ph},
        {"riderWearMask", "rider_mask_check", Reply::json({{"success", 1}}),
         [&] { return testenv::run(riderWearMask("A7", true, ctx)); },
         {{"order_id", "A7"}, {"wearing_mask", "true"}, {"restaurant_id", "12"}}, {}, {{"success", 1}}, {}},
        {"riderWearMask no mask, failed", "rider_mask_check", Reply::html(500),
         [&] { return testenv::run(riderWearMask("A7", false, ctx)); },
         {{"order_id", "A7"}, {"wearing_mask", "false"}, {"restaurant_id", "12"}}, {}, api::unknownOutcome(), {"toast"},
         {unknown()}},
        {"riderBodyTemp", "rider_body_temperature", Reply::json({{"success", 1}}),
         [&] { return testenv::run(riderBodyTemp("A7", "98.4", "555", ctx)); },
         {{"order_id", "A7"}, {"temp", "98.4"}, {"phone", "555"}, {"restaurant_id", "12"}}, {}, {{"success", 1}}, {}},
        {"updateDeliveryTm", "update_delivery_pickup_datetime", Reply::json({{"success", 1}}),
         [&] { return testenv::run(updateDeliveryTm("5", QDateTime(QDate(2026, 3, 4), QTime(18, 30)), ctx)); },
         outlet({{"orderid", "5"}, {"delivery_pickup_datetime", "2026-03-04 18:30:00"}}), {}, {{"success", 1}}, ph},
        {"updateOrderItems failed, no toast", "update_order_item_out_of_stock", Reply::html(500),
         [&] { return testenv::run(updateOrderItems("5", {"11", "12", "13"}, ctx)); },
         outlet({{"order_id", "5"}, {"item_id", "11,12,13"}}), {}, api::unknownOutcome(), ph},
        {"getFOCList", "foc_order_list", Reply::json(Json::array()), [&] { return testenv::run(getFOCList()); },
         kOutlet, {}, Json::array(), {}},
        {"getfocOrderDetail", "foc_order_details", Reply::json({{"order_id", "3"}}),
         [&] { return testenv::run(getfocOrderDetail("3")); }, outlet({{"order_id", "3"}}), {}, {{"order_id", "3"}},
         {}},
    };
    // The driver rows also show that a map or null in place of a list yields an empty list after
    // the usual progress.
    runAll(cases);
}

// Sending an order and fetching drivers without a network must each raise the no-network toast,
// and nothing besides it.
TEST_F(OrderApiTest, OrdersSentStraightToTheServerOffline)
{
    net.setOffline();
    EXPECT_EQ(testenv::run(orderAPI::sendFoodCourtOrder(sampleOrder(), &screen)), api::noNetwork());
    // A driver list has no room for an error code, so an empty list and the toast are what is left
    // to show the failure.
    EXPECT_EQ(testenv::run(orderAPI::getDriverList(&screen)).size(), 0u);
    // Only the no-network toasts: a client code is not "not sent" by the server.
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{noNet(), noNet()}));
    // Counts over both calls: neither tried to reach the server.
    EXPECT_EQ(server.connectionCount(), 0);
}

} // namespace
