// Each dialog the till opens over the billing screen draws its own panel:
// nothing of the screen beneath (its tiles, under the dimmed barrier) shows
// through between the dialog's texts, fields and buttons. Light and dark;
// in the dark theme each of its texts and icons stands out from the panel.

#include "placeorder_fixture.h"

#include "database/db_payment_type.h"
#include "database/db_waiter.h"
#include "helper/color_helper.h"
#include "rules/outlet_helper.h"
#include "screens/placeorder/cart_alerts.h"
#include "screens/placeorder/item_area.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/dayclose/cash_flow_category_dialog.h"
#include "ui/dayclose/denomination_dialog.h"
#include "ui/dayclose/expense_dialog.h"
#include "ui/dialog/custom_text_dialog.h"
#include "ui/dialog/note_dialog.h"
#include "ui/dialog/price_dialog.h"
#include "ui/placeorder/batch_dialog.h"
#include "ui/placeorder/choose_item_dialog.h"
#include "ui/placeorder/custom_qty_price.h"
#include "ui/placeorder/dish_detail.h"
#include "ui/placeorder/item_cmt_dialog.h"
#include "ui/placeorder/numpad_dialog.h"
#include "ui/placeorder/offer_item_dialog.h"
#include "ui/placeorder/order_success_dialog.h"
#include "ui/placeorder/part_dialog.h"
#include "ui/placeorder/payment_dialog.h"
#include "ui/placeorder/quick_discount_dialog.h"
#include "ui/placeorder/salesman_dialog.h"
#include "ui/placeorder/split_dialog.h"
#include "ui/placeorder/upi_qr_dialog.h"
#include "ui/placeorder/variant_picker_dialog.h"
#include "ui/placeorder/weight_dialog.h"
#include "ui/placeorder/weight_scale_dialog.h"
#include "support/item_choices.h"
#include "support/fake_outlet_server.h"
#include "support/text_contrast.h"
#include "ui/placeorder/quick_add_item_dialog.h"
#include "ui/staff/change_waiter_dialog.h"
#include "ui/staff/opening_balance_dialog.h"
#include "ui/staff/pin_login_dialog.h"
#include "ui/staff/waiter_login_dialog.h"

#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPointer>

#include <functional>
#include <map>

using namespace pofix;

namespace {

// A dish priced 30 and sold by the kilogram, for the dialogs that ask for a weight or quantity. It
// comes back by value, so the "choose item" entry can take two and rename the second without
// touching the first.
DishPojo weighed()
{
    DishPojo d;
    d.dishid = QStringLiteral("2");
    d.dishname = QStringLiteral("Tomato");
    d.price = QStringLiteral("30");
    d.soldBy = QStringLiteral("weight");
    d.purchasedUnitName = QStringLiteral("KILOGRAM");
    return d;
}

// Two waiters built afresh on each call. The first has a full name and the second only a login
// name, so a list of them is drawn in both forms. The "staff PIN" entry takes index 1, so keep the
// order and at least two of them.
std::vector<Waiter> cashiers()
{
    Waiter a;
    a.wid = 7;
    a.wnm = QStringLiteral("asha");
    a.fullname = QStringLiteral("Asha Rao");
    Waiter b;
    b.wid = 8;
    b.wnm = QStringLiteral("vikram");
    return {a, b};
}

using testitems::choice;

// One group of choices. No group has a minimum; max becomes modifierSelection, which tea() sets to
// 1 for Cup and Sugar, whose choices are "Single", and to 0 for Add-ons, whose choices are
// "Multi".
ModifierCat choices(const char *id, const char *name, int64_t max)
{
    ModifierCat c;
    c.catId = id;
    c.catName = name;
    c.modifierSelection = max;
    c.minSelection = 0;
    return c;
}

// A tea with cup sizes, sugar and add-ons, one of each chosen.
DishPojo tea()
{
    DishPojo d;
    d.dishid = QStringLiteral("11");
    d.dishname = QStringLiteral("Masala Tea");
    d.price = d.priceWithoutTax = QStringLiteral("25");
    d.taxAmt = QStringLiteral("0");
    // The "combo" entry starts from this dish and swaps the two flags, preflag to "false" and
    // comboFlag to "true", so both are written out here.
    d.preflag = QStringLiteral("true");
    d.comboFlag = d.packageFlag = d.allowOpenPrice = d.compositeItemTrackStock = QStringLiteral("false");
    d.discountAmount = d.offers = d.minimumSaleAmt = d.inStock = QStringLiteral("");
    // The ids "1", "2" and "3" tie the groups to the choices below: the second argument of
    // choice() names the group it belongs to.
    d.modifierCat = {choices("1", "Cup", 1), choices("2", "Sugar", 1), choices("3", "Add-ons", 0)};
    // The trailing true marks the chosen one: Small, Less sugar and Ginger. Id "31" (Ginger) is
    // also the one the "modifier chooser" entry waits for as the widget "qty_31", so renaming it
    // here would make that wait run out.
    d.pre = {choice("11", "1", "Small", "25", "Single", true), choice("12", "1", "Large", "40", "Single"),
             choice("21", "2", "No sugar", "0", "Single"), choice("22", "2", "Less sugar", "0", "Single", true),
             choice("31", "3", "Ginger", "5", "Multi", true), choice("32", "3", "Elaichi", "5", "Multi")};
    return d;
}

// A size of the T-shirt as a dish record. Its parent_id "100" is the dish id the "variant picker"
// entry opens with; the two must stay equal for the sizes to belong to that shirt.
Json size(int id, const char *name, const char *sz, Json extra = Json::object())
{
    Json o{{"dishid", id},         {"cusineid", "1"}, {"dishname", name},
           {"price", "250"},       {"parent_id", "100"}, {"attr_size", sz},
           {"attr_color", ""},     {"composite_item_track_stock", "false"}, {"in_stock", ""}};
    // Extra keys are written last, so they replace the defaults: size L passes in_stock "0" over
    // the empty one and composite_item_track_stock "true" over "false", which makes it the
    // sold-out size.
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// One row of the dialog table. The test calls make once per theme, so a dialog is always built
// after the theme is applied and never carried from light to dark.
struct Opened {
    // Also the key under which the light readings are kept and a part of the picture's file name,
    // so it must be unique in the table.
    const char *name;
    std::function<QWidget *()> make;
    // When the dialog is filled by an answer: shown once it is in.
    std::function<bool(QWidget *)> ready = {};
    // How its host is laid out, where the till opens it so (the cash count fills the window).
    std::function<void(DialogHost *)> setup = {};
};

// The marks of a dialog that are neither text nor icon but must show (a PIN's dots).
std::vector<QWidget *> marksOf(QWidget *dialog)
{
    // findChildren goes down through all levels, so dots nested in inner layouts or frames are
    // found too. A dialog without them gives an empty list, which adds nothing to the icon
    // readings.
    std::vector<QWidget *> marks;
    for (QWidget *w : dialog->findChildren<QWidget *>())
        if (w->objectName().startsWith(QLatin1String("pinDot"))) marks.push_back(w);
    return marks;
}

// Share of the panel (inside its rounded edge) where the screen beneath
// shows: the pixels that stay the same when the panel itself is not drawn.
double seeThrough(DialogHost *host, QWidget *content)
{
    // The 16 pixels cut off at each side keep the rounded corners out, where the screen rightly
    // shows. geometry() is in the parent's coordinates and is used on a picture of the host, so
    // the content has to sit in a parent that shares the host's origin.
    const QRect panel = content->geometry().adjusted(16, 16, -16, -16);
    const QImage with = host->grab().toImage();
    // With the content hidden the host still paints what lies under it, so the second picture is
    // the same scene without the panel. The content is shown again straight after, since the
    // readings and the saved picture that follow need it.
    content->hide();
    const QImage without = host->grab().toImage();
    content->show();
    int same = 0, all = 0;
    // Every second pixel both ways is enough and a quarter of the work. A panel of 400 x 300
    // shrinks to 368 x 268 and gives 184 x 134 = 24656 samples.
    for (int y = panel.top(); y <= panel.bottom(); y += 2)
        for (int x = panel.left(); x <= panel.right(); x += 2) {
            ++all;
            // A panel pixel that happens to have the very colour of the screen beneath counts as
            // see-through as well, which is why the caller allows a small share instead of none.
            if (with.pixel(x, y) == without.pixel(x, y)) ++same;
        }
    // A panel too small to leave any sample counts as wholly see-through, so a collapsed dialog
    // fails the check instead of passing it unmeasured.
    return all ? double(same) / all : 1.0;
}

} // namespace

// Fills the database and the server's answers once, then goes through the whole table twice, light
// first and dark second, with a new billing screen for each theme. Each dialog is opened,
// measured, photographed and closed before the next one is built.
TEST_F(PlaceOrderTest, EveryDialogOverTheBillingScreenDrawsItsOwnPanel)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Masala Tea"), item(12, "Butter Bun"), item(13, "Soap")}));
    // A T-shirt in three sizes (one sold out) and the free items of an offer.
    DBDishes::addDishes(Json::array({size(101, "T-shirt S", "S"), size(102, "T-shirt M", "M"),
                                     size(103, "T-shirt L", "L",
                                          Json{{"composite_item_track_stock", "true"}, {"in_stock", "0"}}),
                                     item(21, "Cookie", Json{{"price", "10"}, {"price_without_tax", "10"}, {"tax_amt", "0"}}),
                                     item(22, "Muffin", Json{{"price", "20"}, {"price_without_tax", "20"}, {"tax_amt", "0"}})}));
    setting("currency", QStringLiteral("INR"));
    setting("menu_ui", QStringLiteral("vertical"));
    // The quick-add dialog asks the outlet for its categories when built.
    FakeOutletServer server;
    // The server must be running before it is installed as the API base, and both before a dialog
    // is built, because some of them fetch their content while being made.
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    // One category is enough: the "quick add item" entry counts as ready once its category box
    // holds at least one entry, and without this answer it would not get there.
    server.setReply("get_cuisine_by_restaurant",
                    FakeOutletServer::Reply::json(Json::array({Json{{"cuisine_id", "3"}, {"cuisine_name", "Soaps"}}})));
    // The expense list of the cash entry.
    server.setReply("get_income_expense",
                    FakeOutletServer::Reply::json(Json{{"cash_flow_data", Json::array({Json{{"id", "4"}, {"cash_amount", "50"},
                                                                                           {"description", "Milk"},
                                                                                           {"category_name", "Pantry"}}})}}));
    for (const auto &[id, name] : std::vector<std::pair<QString, QString>>{{"1", "Cash"}, {"2", "Card"}, {"3", "UPI"}}) {
        PaymentMode m;
        m.id = id;
        m.type = name;
        DBPaymentType::addType(m);
    }
    // The role is set on a copy that goes to the database. The cashier and PIN dialogs below call
    // cashiers() again and get waiters without it.
    for (Waiter w : cashiers()) {
        w.role = QStringLiteral("Salesman");
        DBWaiter::addwaiter(w);
    }
    // The "item comments" entry hands out a pointer to this vector, so it is declared before the
    // table, outlives the dialogs and must not be resized. Both themes share it. One comment is
    // selected and one is not, so both states are drawn.
    std::vector<ItemCmtPojo> comments(2);
    comments[0].id = QStringLiteral("1");
    comments[0].comment = QStringLiteral("Less sugar");
    comments[1].id = QStringLiteral("2");
    comments[1].comment = QStringLiteral("Gift wrap");
    comments[1].isSelected = true;
    const std::vector<Opened> dialogs = {
        {"weighing", [] { return new WeightScaleDialog(weighed()); }},
        {"weight entry", [] { return new WeightDialog(weighed()); }},
        {"line discount", [] { return new QuickDiscountDialog(QStringLiteral("Item discount"), true); }},
        {"bill discount", [] { return new QuickDiscountDialog(QStringLiteral("Bill discount"), false); }},
        {"split payments", [] { return new SplitDialog(CustomerPojo{}, QStringLiteral("300.00")); }},
        {"part payment", [] { return new PartialDialog(QStringLiteral("300.00"), std::nullopt); }},
        {"UPI code", [] { return new UPIQRDialog(QStringLiteral("300.00")); }},
        {"select cashier", [] { return new ChangeWaiterDialog(cashiers()); }},
        {"staff PIN", [] {
             WaiterLoginDialog::Params p;
             p.waiter = cashiers()[1];
             return new WaiterLoginDialog(std::move(p));
         }},
        {"manager PIN", [] {
             return PinLoginDialog::forStoredPin(QStringLiteral("1234"), QStringLiteral("Discount"),
                                                 QStringLiteral("Manager PIN"));
         }},
        {"clear cart", [] { return new ClearCart(OutletHelper()); }},
        {"leave the sale", [] { return new ExitAppAlert(QStringLiteral("takeaway")); }},
        {"confirmation", [] { return new ConfirmationAlert(QStringLiteral("Sure?"), QStringLiteral("Clear the cart?")); }},
        {"price", [] { return new PriceDialog(QStringLiteral("Masala Tea"), QStringLiteral("100")); }},
        {"quantity", [] { return new CustomTextDialog(QStringLiteral("2"), QStringLiteral("Quantity"), true, false); }},
        {"numpad", [] {
             return new NumpadDialog(QStringLiteral("Weight"), true, QStringLiteral("1"), QStringLiteral("KILOGRAM"),
                                     QStringLiteral("2"), QStringLiteral("GRAM"), QStringLiteral("1"), QStringLiteral("1"));
         }},
        {"payment",
         [] {
             // start() is run to its end before the dialog is returned, and so before it is put on
             // the screen; ready() is then still asked once it is visible.
             auto args = std::make_shared<PaymentArgs>();
             args->action = QStringLiteral("takeaway");
             auto *pay = new PaymentDialog(args);
             testenv::run(pay->start());
             return pay;
         },
         [](QWidget *d) { return static_cast<PaymentDialog *>(d)->ready(); }, [](DialogHost *h) { h->fillWindow(); }},
        {"order note", [] { return new NoteDialog(QStringLiteral("")); }},
        {"sale done", [] {
             saledialogs::OrderSuccessArgs a;
             a.orderRecord = std::make_shared<SendOrderPojo>();
             a.orderRecord->orderNo = QStringLiteral("0001");
             a.orderAction = QStringLiteral("takeaway");
             a.deductStock = false;
             return new OrderSuccessDialog(std::move(a));
         }},
        {"batch", [] {
             // The offer's batch "8" is the id of the second batch in the list, so one batch has
             // the offer and the other has not.
             return new Batchdialog(QStringLiteral("Milk"),
                                    QStringLiteral(R"({"offer_item_batch":"8","name":"Fresh","discount_type":"percentage","discount_percentage":"10"})"),
                                    Json::array({Json{{"id", 7}, {"batch_no", "B-7"}, {"remaining_stock", 5}},
                                                 Json{{"id", 8}, {"batch_no", "B-8"}, {"remaining_stock", 5}}}),
                                    true);
         }},
        {"item comments", [&comments] { return new ItemCmtDialog(&comments); }},
        {"salesman", [] { return new SalesmanDialog(); }},
        {"quantity and price", [] { return new CustomQtyPrice(weighed(), true, false, std::nullopt); }},
        {"choose item", [] {
             DishPojo a = weighed(), b = weighed();
             b.dishid = QStringLiteral("3");
             b.dishname = QStringLiteral("Onion");
             return new ChooseItemDialog({a, b});
         }},
        {"cash count",
         [] {
             // The second row has neither count nor total, so a filled and an untouched note are
             // drawn together. The empty braces after this maker stand for "no ready check" and
             // keep the layout function in the fourth place.
             return new DenominationDialog(Json::array({Json{{"key", "500"}, {"value", "500"}, {"count", "2"}, {"total", "1000"}},
                                                        Json{{"key", "100"}, {"value", "100"}}}));
         },
         {}, [](DialogHost *h) { h->fillWindow(); }},
        {"cash category", [] {
             return new CashFlowCategoryDialog({QVariantMap{{"id", "1"}, {"category_name", "Opening float"}}}, false);
         }},
        {"expenses", [] { return new ExpenseDialog(); },
         [](QWidget *d) { return d->findChild<QWidget *>(QStringLiteral("expenseRow")) != nullptr; }},
        {"opening balance", [] { return new OpeningBalanceDialog(false); }},
        {"change opening balance", [] { return new OpeningBalanceDialog(true); }},
        {"item detail",
         [] {
             // Set inside the maker, not once before the loop: the next entry turns the flag on,
             // and in the dark round this one would otherwise inherit it.
             flag("addons_qty", false);
             return new DishDetail(tea());
         },
         [](QWidget *d) { return static_cast<DishDetail *>(d)->opened(); }},
        // The chooser's other drawing: add-ons as rows with a tick and a stepper.
        {"modifier chooser",
         [] {
             flag("addons_qty", true);
             return new DishDetail(tea());
         },
         [](QWidget *d) { return static_cast<DishDetail *>(d)->opened() && d->findChild<QWidget *>("qty_31"); }},
        {"combo",
         [] {
             DishPojo meal = tea();
             meal.dishname = QStringLiteral("Tea and bun");
             meal.preflag = QStringLiteral("false");
             meal.comboFlag = QStringLiteral("true");
             ComboItem bun;
             bun.itemName = QStringLiteral("Butter Bun");
             bun.qty = QStringLiteral("2");
             meal.comboItem = {bun};
             return new DishDetail(meal);
         },
         [](QWidget *d) { return static_cast<DishDetail *>(d)->opened(); }},
        {"variant picker", [] {
             DishPojo shirt;
             shirt.dishid = QStringLiteral("100");
             shirt.dishname = QStringLiteral("T-shirt");
             return new VariantPickerDialog(shirt);
         },
         [](QWidget *d) { return !static_cast<VariantPickerDialog *>(d)->loading(); }},
        {"offer item",
         [] {
             // The list is loaded first, then one unit of Cookie (21) is added out of the two the
             // offer gives, so the dialog is measured with one item picked and Muffin (22) not.
             auto *d = new OfferItemDialog(
                 Json{{"id", "44"}, {"free_item_id", "21,22"}, {"free_item_qty", "2"}, {"paid_item_id", "12"}}, {});
             d->load();
             d->plus(QStringLiteral("21"));
             return d;
         },
         [](QWidget *d) { return static_cast<OfferItemDialog *>(d)->isLoaded(); }},
        {"quick add item", [] { return new QuickAddItemDialog(QStringLiteral("8901234567890"), std::nullopt); },
         [](QWidget *d) {
             // The box is looked up at each poll and may be missing at first; a null result just
             // means "not yet".
             auto *category = d->findChild<QComboBox *>(QStringLiteral("category"));
             return category && category->count() > 0;
         }},
    };
    struct Look {
        const char *name;
        bool dark;
    };
    // Each dialog's light readings: a pair of colours the same in both themes (white on the payment's orange
    // button) is a fixed colour, not the dark theme's doing.
    std::map<std::string, std::pair<std::vector<textcontrast::Reading>, std::vector<textcontrast::Reading>>> light;
    // The order matters: the dark round compares with the light readings stored under the same
    // name, and in the other order it would find empty lists there.
    for (const Look look : {Look{"light", false}, Look{"dark", true}}) {
        // Applied before the screen is opened, so the screen and the dialogs over it are built
        // with the colours of this theme.
        ColorHelper::applyTheme(look.dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        resetCart();
        loadProvider();
        open(QSize(1600, 1000));
        itemarea::install(screen.get());
        // Two teas in the cart, so the screen beneath has a filled cart as well as its tiles.
        addLine(line("11", "2", "25"));
        testenv::run(st().cal());
        screen->redrawNow();
        // The condition is never true, so this simply lets the event loop run for the whole time
        // limit and pending painting settle.
        testenv::waitUntil([] { return false; }, 30);
        for (const Opened &d : dialogs) {
            SCOPED_TRACE(std::string(look.name) + " " + d.name);
            QWidget *content = d.make();
            // Turns null if the dialog is deleted while the test waits, so the condition below
            // fails cleanly instead of reading a dead widget.
            QPointer<QWidget> guard(content);
            // Entries with a layout function go through openHosted, which takes it; the others
            // open as a plain alert. The task stays open as long as the dialog does and is
            // finished at the end of the loop.
            auto task = d.setup ? trevkoAlert::openHosted(screen.get(), content, DialogHost::Kind::Alert, false, d.setup)
                                : trevkoAlert::openAlertDialog(screen.get(), content, true);
            DialogHost *host = nullptr;
            ASSERT_TRUE(testenv::waitUntil([&] {
                // Looked up anew at each poll, as the host may not exist yet. The entry's own
                // ready check comes last, so it is asked only of a dialog that is alive and
                // visible.
                host = DialogHost::topmost(screen.get());
                return host && host->isVisible() && guard && guard->isVisible() && (!d.ready || d.ready(guard));
            }));
            testenv::waitUntil([] { return false; }, 30);
            const double share = seeThrough(host, content);
            // Up to 2 % may match by chance of colour. The message cuts to whole percent: a share
            // of 0.035 is reported as 3.
            EXPECT_LT(share, 0.02) << int(share * 100) << " % of the panel shows the screen beneath";
            const std::vector<textcontrast::Reading> texts = textcontrast::readTexts(host);
            std::vector<textcontrast::Reading> icons = textcontrast::readIcons(host);
            // Marks are judged together with the icons, by the 3.0 limit and not the 4.5 of the
            // texts.
            for (const textcontrast::Reading &r : textcontrast::readMarks(host, marksOf(content))) icons.push_back(r);
            if (!look.dark) {
                light[d.name] = {texts, icons};
            } else {
                // Without this a dialog where no text was read at all would pass, since an empty
                // list has no low readings.
                EXPECT_FALSE(texts.empty());
                const std::vector<textcontrast::Reading> low = textcontrast::darkOnly(texts, light[d.name].first, 4.5);
                EXPECT_TRUE(low.empty()) << textcontrast::describe(low).toStdString();
                const std::vector<textcontrast::Reading> dim = textcontrast::darkOnly(icons, light[d.name].second, 3.0);
                EXPECT_TRUE(dim.empty()) << textcontrast::describe(dim).toStdString();
            }
            // The picture is for the eye, for instance dialog_weight_entry_dark.png, and whether
            // it could be saved is not checked.
            host->grab().save(QDir(testenv::outputDir())
                                  .filePath(QStringLiteral("dialog_%1_%2.png")
                                                .arg(QString::fromLatin1(d.name).replace(QLatin1Char(' '), QLatin1Char('_')),
                                                     QString::fromLatin1(look.name))));
            // Closing comes before running the task: the task waits for the dialog's answer, so
            // the other way round it would have nothing to end it.
            host->closeWith(std::nullopt);
            testenv::run(std::move(task));
        }
        // The screen goes before the next theme is applied, so no widget built with the old
        // colours is left for the next round.
        screen.reset();
    }
    // The theme belongs to the whole program, so it is put back to light for the tests that run
    // after this one.
    ColorHelper::applyTheme(ColorHelper::buildLightTheme());
}
