// The report screens read in the dark theme: their amounts, headings and
// captions are drawn on the theme's own grounds.

#include "reports_fixture.h"

#include "screens/reports/category_item_report.h"
#include "screens/reports/expiry_date_stock_report.h"
#include "screens/reports/master_sale_report.h"
#include "screens/reports/monthly_day_report.h"
#include "screens/reports/purchase_item_report.h"
#include "screens/reports/retail_period_reports.h"
#include "screens/reports/retail_stock_reports.h"
#include "screens/reports/sales_report.h"
#include "screens/reports/total_inventory_report.h"
#include "support/text_contrast.h"

#include <QDir>

using namespace repfix;

namespace {

// Renders report pages in the offscreen window from canned server replies and hands them to a
// shared text contrast check. Each case pairs a name with a function that builds its page on
// demand, waits until the page has its data and returns the window holding it. The helpers differ
// in what they wait for and in whether the report must first be started by a click. The replies
// have to be registered before the check runs, because a page asks the server only once its
// function is called. Each screen passed to the callback is also saved as a picture.
class DarkReports : public ReportsTest {
protected:
    // Shared by the cases, so that the pictures come out at one size.
    const QSize size{700, 1000};
    // The page alone in the window, shown once `ready` holds.
    template <typename T>
    std::function<QWidget *()> opened(std::function<bool(T *)> ready, std::function<void(T *)> act = {})
    {
        // The callbacks are captured by value because this function runs long after `opened` has
        // returned. The pages of the case before are dropped first, which leaves the new one alone
        // in the window.
        return [this, ready, act]() -> QWidget * {
            pages.clear();
            T *r = show(std::make_unique<T>(), size);
            window->show();
            // The action has to come before the wait: a report that loads on a click would
            // otherwise not become ready.
            if (act) act(r);
            EXPECT_TRUE(settle([&] { return ready(r); }));
            // Handles events still pending once the data is in, so that the window is not handed
            // over with work queued.
            QCoreApplication::processEvents();
            return window.get();
        };
    }
    template <typename T>
    std::function<QWidget *()> loaded()
    {
        // For reports that load by themselves when shown; the screen state tells when the data is
        // in.
        return opened<T>([](T *r) { return r->state() == ReportScreen::State::Shown; });
    }
    template <typename T>
    std::function<QWidget *()> run()
    {
        // For reports started by their run button. Readiness is read from `loaded()` here, not
        // from the screen state.
        return opened<T>([](T *r) { return r->loaded(); }, [](T *r) { click(r, "runReport"); });
    }
};

} // namespace

// Gives the reports at least one row or amount to draw where their reply has a list, since an
// empty page would leave little text to measure.
TEST_F(DarkReports, AmountsHeadingsAndCaptionsReadInTheDarkTheme)
{
    // Amounts come partly as strings and partly as numbers in these replies, so the pages are
    // drawn from both forms.
    server.setReply("get_inventory_valuation",
                    Reply::json(Json{{"total_stock_value", "8810.5"}, {"total_stock_costing_value", "6120.25"}}));
    server.setReply("dead_stock_report", Reply::json(Json::parse(R"({"success":1,"items":[
        {"name":"Cotton T-Shirt L","in_stock":6,"sold_qty":0,"stock_value":100}]})")));
    server.setReply("wallet_liability_report", Reply::json(Json::parse(R"({"success":1,"total":1650.5,"customers":[
        {"customer_id":7,"name":"Ravi Kumar","phone":"9800000001","balance":1000}]})")));
    server.setReply("sale_returns_report", Reply::json(Json::parse(R"({"success":1,"total":450,
        "by_mode":{"cash":300,"store_credit":"150"},
        "returns":[{"return_date":"2026-12-03","order_no":"DM-1042","credit_note_no":"CN-3","refund_mode":"store_credit","refund_amount":150}]})")));
    server.setReply("category_statistics",
                    Reply::json(Json::parse(R"([{"cuisine_name":"Groceries","quantity":"42","total_amount":"5040"}])")));
    server.setReply("dish_statistics", Reply::json(Json::parse(R"([{"dish_name":"Tea","pref_name":"","quantity":"9","total_amount":"270"}])")));
    server.setReply("add_ons_statistics", Reply::json(Json::array()));
    server.setReply("get_waiters", Reply::json(Json::parse(R"([{"user_id":7,"user_name":"asha","full_name":"Asha Rao",
        "kdk_show":"no","role":"Cashier"}])")));
    server.setReply("restaurant_statistics",
                    Reply::json(Json::parse(R"({"total_orders":"48","total_sales_amount":"15230.5",
                       "pay_mode_sales":[{"type":"Cash","sales":"7005.25"}],"cash_in":"500","cash_out":"240",
                       "dish_list":[{"dish_name":"Masala Chai","count":"118","total_amount":"3540"}]})")));
    server.setReply("get_cuisine_by_restaurant", Reply::json(Json::parse(R"([{"cuisine_id":"3","cuisine_name":"Dairy"}])")));
    server.setReply("expiry_date_wise_stock_report", Reply::json(Json::parse(R"([
        {"item_name":"Milk 1L","expiring_in_days":4,"added_stock":"24","remaining_stock":"6.50","unit":"pcs",
         "mfg_date":"2026-12-10","exp_date":"2026-12-20"}])")));
    server.setReply("item_purchase_report", Reply::json(Json::parse(R"([
        {"stock_item_name":"Basmati Rice 1kg","prodct_no":"890000000001","purchase_order_no":"PO-118","created_at":"2026-12-16 09:40",
         "purchase_stock":"24","purchase_stock_unit":"pcs","per_unit_price":"98.5","purchase_total_price":"2364"}])")));
    server.setReply("summary_report", Reply::json(Json::parse(R"({"total_sales_amount":"25000","total_order":"61",
        "total_tax":"1190.48","total_cash_in_amt":"500","total_cash_out_amt":"300",
        "total_purchase_item_stock_price":"15500","total_purchase_stock_price":"0","wallet_cash":"0",
        "pay_mode_sales":[{"type":"Cash","sales":"11500"}],"offer_data":[],"partial_pay_due":[]})")));
    server.setReply("day_wise_report", Reply::json(Json::parse(R"({"total_orders":"212","total_sales_amount":"66850",
        "pay_mode_sales":[{"type":"Cash","sales":"30751"}],"cash_in":"500","cash_out":"980",
        "dish_list":[{"dish_name":"Masala Chai","count":"530","total_amount":"15900"}]})")));

    // The names become part of the picture file names, so they must stay distinct or one picture
    // overwrites another.
    const std::vector<textcontrast::Screen> cases = {
        {"inventory_valuation", loaded<TotalInventoryReport>()},
        {"dead_stock", run<DeadStockReport>()},
        {"wallet_liability", opened<WalletLiabilityReport>([](WalletLiabilityReport *r) { return r->loaded(); })},
        {"sale_returns", run<SaleReturnsReport>()},
        {"category_item", opened<CategoryItemReport>([](CategoryItemReport *r) {
             // The user list has its own reply, `get_waiters`, with one entry. Waiting for the
             // state alone could draw the page before that user is there.
             return r->state() == ReportScreen::State::Shown && r->users().size() == 1;
         })},
        {"sales", loaded<SalesReport>()},
        {"expiry", loaded<ExpiryDateStockReport>()},
        {"purchase_items", loaded<PurchaseItemReport>()},
        {"sales_summary", loaded<MasterSaleReport>()},
        {"monthly_day", loaded<MonthlyDayReport>()},
    };
    textcontrast::expectScreensReadInBothThemes(cases, 2, [](QWidget *s, const QString &name) {
        // A case named "sales" is saved as report_sales.png; a picture that cannot be written
        // fails the test.
        EXPECT_TRUE(s->grab().save(QDir(testenv::outputDir()).filePath(QStringLiteral("report_%1.png").arg(name))));
    });
}
