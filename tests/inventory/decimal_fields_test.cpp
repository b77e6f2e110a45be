// The decimal fields of inventory and of the cashier's stock and price
// dialog: the decimal filter lets "" and "." through on the way to a
// number, and each field's own check refuses what is no number before its
// text goes to the server or into a line.

#include "inventory_fixture.h"

#include "database/db_dishes.h"
#include "flows/billing_dialogs.h"
#include "helper/decimal_text.h"
#include "rules/cashier_stock.h"
#include "rules/purchase_order.h"
#include "rules/recipe_document.h"
#include "rules/stock_dialog_rules.h"
#include "rules/stock_transfer.h"
#include "screens/inventory/item_recipe_consumption_screen.h"
#include "screens/inventory/po_detail_screen.h"
#include "screens/inventory/recipe_documents.h"
#include "screens/inventory/transfer_stock_screen.h"
#include "ui/inventory/item_recipe_consumption_dialog.h"
#include "ui/inventory/receipe_dialog.h"
#include "ui/inventory/show_stock_dialog.h"
#include "ui/inventory/transfer_stock_dialog.h"

#include <cstring>
#include <functional>

namespace {

// Every field's check over the same texts: 'y' where the field takes the
// text, '-' where it refuses it.
TEST(DecimalFields, EachFieldTakesADecimalNumberAndNothingElse)
{
    using Accepts = std::function<bool(const QString &)>;
    // One column of the table: a label for the failure message and a check that says whether the
    // field takes the text.
    struct Field {
        const char *name;
        Accepts accepts;
    };
    // The rule functions answer with an error, so their lambdas negate it: no error means the text
    // is taken. Only decimaltext::isNumber says yes directly. The order here is the order of the
    // marks in Row::taken, so a field added in the middle shifts every mark after it.
    const Field fields[] = {
        {"a decimal number", [](const QString &t) { return decimaltext::isNumber(t); }},
        {"cashier's price or stock", [](const QString &t) { return !cashierstock::valueError(t); }},
        {"item-wise consumption quantity", [](const QString &t) { return !irconsumption::qtyError(t); }},
        {"recipe quantity", [](const QString &t) { return !recipedlg::qtyError(t); }},
        {"recipe price", [](const QString &t) { return !recipedlg::priceError(t); }},
        {"stock-in quantity", [](const QString &t) { return !stockdlg::qtyError(stockdlg::Mode::Add, t); }},
        {"stock count", [](const QString &t) { return !stockdlg::qtyError(stockdlg::Mode::Audit, t); }},
        {"stock-in total price", [](const QString &t) { return !stockdlg::priceError(t); }},
        {"transfer quantity", [](const QString &t) { return !stocktransfer::qtyError(t); }},
        {"accepted quantity", [](const QString &t) { return !po::acceptedQtyError(t); }},
    };
    struct Row {
        const char *text;
        // In "----y--y--" the marks at index 4 and 7 belong to the recipe price and the stock-in
        // total price, the two fields that may stay empty. In "yyyyy-yyyy" index 5 is the stock-in
        // quantity, which refuses zero, while the stock count at index 6 takes it.
        const char *taken; // one mark per field, in the order above
    };
    const Row rows[] = {
        {"", "----y--y--"},     // a price may stay empty
        {".", "----------"},    // what the filter lets through on the way to a number
        {"5.", "yyyyyyyyyy"},
        {".5", "yyyyyyyyyy"},
        {"0", "yyyyy-yyyy"},    // no per-unit price of nothing taken in
        {"-1", "----------"},   // neither a sign
        {"1e3", "----------"},  // nor an exponent
        {"1.2.3", "----------"},
        {" 5", "----------"},
    };
    for (const Row &r : rows) {
        // A field added without its mark in each row stops here, before r.taken[i] could be read
        // past the end of the string.
        ASSERT_EQ(std::strlen(r.taken), std::size(fields)) << r.text;
        for (size_t i = 0; i < std::size(fields); ++i)
            EXPECT_EQ(fields[i].accepts(QString::fromLatin1(r.text)), r.taken[i] == 'y')
                << fields[i].name << " with \"" << r.text << '"';
    }
}

// The one dish of the item-wise consumption list. Its id 7 gives the row the name "dish_7", which
// the test taps.
Json cafeItem()
{
    return Json::parse(R"({"dishid":"7","dishname":"Masala Chai","sold_by":"each","preflag":"false",
                           "purchased_unit_id":"1","purchased_unit_name":"cup"})");
}

// Prepares the replies, settings and stored dish that the screens and dialogs under test load
// from, and offers helpers that open each of them and return nullptr when the widget does not
// appear.
class DecimalFieldsTest : public InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        // The test types into both the price side and the stock side of the cashier's dialog, so
        // both settings are switched on.
        KeyConst::saveString("cashier_price_update_status", QStringLiteral("enable"));
        KeyConst::saveString("cashier_stock_add_status", QStringLiteral("enable"));
        // cashierDialog looks this dish up by id 5 and dereferences the result, so it has to be
        // stored before that helper runs.
        DBDishes::addDishes(Json::array({Json{{"dishid", 5}, {"cusineid", "1"}, {"dishname", "Basmati Rice"},
                                              {"price", "105"}, {"price_without_tax", "100"}, {"in_stock", "12"},
                                              {"composite_item_track_stock", "true"}, {"sold_by", "each"}}}));
        server.setReply("get_item_list_for_recipe_consumption", Reply::json(Json::array({cafeItem()})));
        server.setReply("get_recipe_item", Reply::json(Json::parse(
                                               R"([{"recipe_item_id":"301","recipe_item_name":"tea leaves",
                                                    "purchased_unit_id":"2","purchased_unit_name":"KILOGRAM",
                                                    "used_unit_id":"3","used_unit_name":"GRAM","price":"420"}])")));
        server.setReply("get_outlet_for_item_stock_transfer", Reply::json(Json::parse(R"([{"id":102,"name":"Outlet Two"}])")));
        server.setReply("get_transfer_item", Reply::json(Json::parse(
                                                 R"([{"item_id":"42","item_name":"Salt","sold_by":"each",
                                                      "purchased_unit_id":"1","purchased_unit_name":"pcs",
                                                      "used_unit_id":"1","used_unit_name":"pcs"}])")));
        server.setReply("po_detail", Reply::json(Json{{"id", "9001"}, {"purchase_order_no", "PO-9001"},
                                                      {"status", "5"}, {"show_accept_btn", "yes"},
                                                      {"order_date", "2026-01-01"}}));
        // One dispatched line gives the order page one field for the accepted quantity, "accept0".
        // The test waits for exactly this one line before it types.
        server.setReply("po_dispatch_data", Reply::json(Json::parse(
                                                R"([{"id":"1","item_id":"41","item_name":"Rice","unit_name":"kg",
                                                     "order_qty":"10","main_qty":"10","qty":"10","price":"2.5"}])")));
    }

    // Pushes a route and waits for its first load to end.
    template <typename T>
    T *push(const char *route, std::any arg = {})
    {
        // The value pushNamed returns is kept in the opened member, so it lives on while the test
        // works with the page.
        opened.emplace(nav->pushNamed(QString::fromLatin1(route), std::move(arg)));
        T *s = nullptr;
        testenv::waitUntil([&] {
            // The top page is cast again at each poll. Until the pushed page is on top, or when
            // another type of page is there, the cast gives nullptr and the wait goes on.
            s = qobject_cast<T *>(nav->topPage());
            // Not every page type has isBusy. The requires test is decided at compile time, so a
            // type without it is ready as soon as its first load has ended.
            if constexpr (requires { s->isBusy(); })
                return s && s->loadsFinished() >= 1 && !s->isBusy();
            else
                return s && s->loadsFinished() >= 1;
        });
        // When the wait runs out this is whatever the last poll saw, possibly nullptr, so callers
        // test it before they use it.
        return s;
    }
    // Opens the dialog behind a row: taps the child of that object name and waits for a dialog of
    // type D.
    template <typename D>
    D *tapFor(QWidget *screen, const QString &row)
    {
        tap(child(screen, row));
        return waitForDialog<D>();
    }
    ShowStockDialog *cashierDialog()
    {
        // The dialog gets the dish as a DishPojo wrapped in a QVariant under "item", built from
        // the stored row.
        DishPojo tile = DishPojo::fromMap(*DBDishes::getItemById(QStringLiteral("5")));
        QVariantMap args;
        args.insert(QStringLiteral("item"), QVariant::fromValue(tile));
        // The dialog's task is kept in the cashier member, because a local one would be destroyed
        // when this helper returns, with the dialog still open.
        cashier.emplace(billingdlg::open(nav->topPage(), QStringLiteral("ShowStockDialog"), args));
        return waitForDialog<ShowStockDialog>();
    }
    // Holds the task of the cashier's dialog while it is open. It is optional so that the test can
    // drop it after each field and start without one.
    std::optional<QCoro::Task<DialogResult>> cashier;
};

// A lone point typed into each field and its button pressed: the field says
// what is wrong and nothing goes to the server or into a line.
TEST_F(DecimalFieldsTest, ALonePointIsRefusedUnderEveryDecimalField)
{
    // One field under test: how to reach it, which button sends it, the translation key of the
    // error it must show, and the endpoint that must stay unused.
    struct Field {
        const char *name;
        std::function<QWidget *()> open; // as its screen opens it; the widget holding the field
        const char *field;
        const char *button;
        const char *errorKey;
        const char *endpoint; // where the text would go, or nullptr for a line
    };
    // Where a dialog has other inputs that could stop the button first, the opener fills them, so
    // that the error comes from the field under test.
    const Field fields[] = {
        {"cashier's price", [&] { return static_cast<QWidget *>(cashierDialog()); }, "priceField", "updateBtn",
         "empty_value", "cashier_action"},
        {"cashier's stock",
         [&]() -> QWidget * {
             ShowStockDialog *d = cashierDialog();
             // A nullptr from an opener ends the test at the check on root, with the field's name
             // in the trace.
             if (!d) return nullptr;
             tap(child(d, QStringLiteral("chipStock")));
             // The stock field is looked for only after the chip is tapped, and the wait covers
             // the time until it exists.
             testenv::waitUntil([d] { return d->findChild<QWidget *>(QStringLiteral("stockField")) != nullptr; });
             return d;
         },
         "stockField", "addBtn", "empty_value", "cashier_action"},
        {"item-wise consumption quantity",
         [&]() -> QWidget * {
             auto *s = push<ItemRecipeConsumptionScreen>("ItemRecipeConsumptionStock");
             auto *d = s ? tapFor<IRConsumptionDialog>(s, QStringLiteral("dish_7")) : nullptr;
             // With a comment in place the quantity is the input left to complain about.
             if (d) type(d, "commentField", "Morning batch");
             return d;
         },
         "qtyField", "doneBtn", "empty_qty", "item_wise_recipe_consumption"},
        {"recipe quantity",
         [&]() -> QWidget * {
             auto *s = push<AddRecipeScreen>("AddRecipeStock");
             return s ? tapFor<ReceipeDialog>(s, QStringLiteral("recipe_301")) : nullptr;
         },
         "qtyField", "doneBtn", "empty_qty", nullptr},
        {"recipe price",
         [&]() -> QWidget * {
             auto *s = push<AddRecipeScreen>("AddRecipeStock");
             auto *d = s ? tapFor<ReceipeDialog>(s, QStringLiteral("recipe_301")) : nullptr;
             // A valid quantity of 2 lets the check get as far as the price.
             if (d) type(d, "qtyField", "2");
             return d;
         },
         "priceField", "doneBtn", "invalid_price", nullptr},
        {"stock-in quantity",
         [&]() -> QWidget * {
             auto *s = push<AddStockScreen>("AddItemStock");
             return s ? tapFor<StockDialog>(s, QStringLiteral("item_32")) : nullptr;
         },
         "qtyField", "doneBtn", "invalid_qty", nullptr},
        {"stock-in total price",
         [&]() -> QWidget * {
             auto *s = push<AddStockScreen>("AddItemStock");
             auto *d = s ? tapFor<StockDialog>(s, QStringLiteral("item_32")) : nullptr;
             // The quantity 5 is valid, so the refusal must come from the total price.
             if (d) type(d, "qtyField", "5");
             return d;
         },
         "totalPriceField", "doneBtn", "invalid_price", nullptr},
        {"transfer quantity",
         [&]() -> QWidget * {
             auto *s = push<TransferStockScreen>("TransferStock");
             auto *d = s ? tapFor<TransferStockDialog>(s, QStringLiteral("item_42")) : nullptr;
             // The dialog can be on screen before it is ready for input, so the opener waits for
             // isReady as well.
             if (d) testenv::waitUntil([d] { return d->isReady(); });
             return d;
         },
         "qtyField", "doneBtn", "empty_qty", nullptr},
        {"accepted quantity",
         [&]() -> QWidget * {
             // This page is not opened through push, because its readiness is judged by its one
             // line being there and not by a count of loads.
             opened.emplace(nav->pushNamed(QStringLiteral("PODetail"), RouteMap{{"orderId", QString("9001")},
                                                                                 {"action", QString("accept")}}));
             PODetailScreen *s = nullptr;
             testenv::waitUntil([&] {
                 s = qobject_cast<PODetailScreen *>(nav->topPage());
                 return s && s->lines().size() == 1 && !s->isBusy();
             });
             return s;
         },
         "accept0", "acceptBtn", "invalid_qty", "accept_po_items"},
    };
    for (const Field &f : fields) {
        SCOPED_TRACE(f.name);
        QWidget *root = f.open();
        ASSERT_NE(root, nullptr);
        auto *field = child<TrevkoTextField>(root, QString::fromLatin1(f.field));
        ASSERT_NE(field, nullptr);
        // A dialog may open with a value already in the field. Clearing it first makes the typed
        // point the whole text.
        field->setText(QString());
        type(root, f.field, ".");
        // If the filter swallowed the point, the button would be tested with an empty field, which
        // is another case.
        ASSERT_EQ(field->text(), ".") << "the filter lets it through";
        tap(child(root, QString::fromLatin1(f.button)));
        QCoreApplication::processEvents();
        EXPECT_EQ(field->errorText(), tr(f.errorKey));
        // Where the text would go to the server, the proof is that no request reached the
        // endpoint. Where it would become a line, the dialog would have closed with an answer, so
        // the proof is that one is still open.
        if (f.endpoint) EXPECT_TRUE(server.requestsTo(QString::fromLatin1(f.endpoint)).empty());
        else EXPECT_FALSE(DialogHost::openHosts().empty()) << "no line answered";
        // The clean-up goes from the inside out: dialogs are closed without a result, then the
        // cashier's task is dropped, then pages are popped down to "standIn". The next field then
        // starts from the same place.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([] { return DialogHost::openHosts().empty(); }));
        // By now the dialog this task belonged to is closed, so the task is not destroyed under an
        // open dialog.
        cashier.reset();
        while (nav->topPage() && nav->topPage()->objectName() != QLatin1String("standIn")) nav->pop();
        QCoreApplication::processEvents();
    }
}

} // namespace
