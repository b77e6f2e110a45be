// The key table, the payment shortcuts, the pay-mode chips and the scan handler.

#include "placeorder_fixture.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "flows/punch_dialogs.h"
#include "screens/placeorder/item_area.h"
#include "ui/placeorder/retail_scan_bar.h"
#include "ui/search_dish.h"
#include "ui/common/trevko_theme.h"
#include "support/window_keys.h"
#include "support/fake_outlet_server.h"
#include "ui/placeorder/quick_add_item_dialog.h"

using namespace pofix;

namespace {

bool press(PlaceOrderState &s, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false)
{
    QKeyEvent e(QEvent::KeyPress, key, mods, QString(), repeat);
    return s.handleKeyboardShortcut(&e);
}

// Records what the scan handler hands to item entry, and restores the real calls.
struct PunchRecorder {
    BillingPunch saved = BillingPunch::current();
    std::vector<std::pair<QString, std::optional<QString>>> punched;
    QStringList scaleCodes;
    PunchRecorder()
    {
        BillingPunch::current().dishClick = [this](DishPojo item, QWidget *, std::optional<QString> prefill) -> QCoro::Task<void> {
            punched.emplace_back(item.dishid.value_or(QString()), prefill);
            co_return;
        };
        BillingPunch::current().capturbarcode = [this](QString code, QWidget *) -> QCoro::Task<void> {
            scaleCodes << code;
            co_return;
        };
    }
    ~PunchRecorder() { BillingPunch::current() = saved; }
};

} // namespace

class KeysTest : public PlaceOrderTest {
protected:
    void openQuick(const char *shortcuts)
    {
        category();
        DBDishes::addDishes(Json::array({item(11, "Tea")}));
        DBPaymentType::addType(mode("3", "Cash"));
        DBPaymentType::addType(mode("5", "Card"));
        DBPaymentType::addType(mode("7", "UPI"));
        flag("quick_mode", true);
        setting("pay_mode_shortcuts", QString::fromLatin1(shortcuts));
        loadProvider();
        open();
    }
};

TEST_F(KeysTest, PaymentShortcutsFromTheSetting)
{
    openQuick(R"({"3":" K ","5":"k","7":"2"})");
    EXPECT_EQ(st().payShortcuts, (QMap<QString, QString>{{"k", "5"}, {"2", "7"}}));
    addLine(line("11", "1", "100"));

    scriptPayment();
    EXPECT_TRUE(press(st(), Qt::Key_K, Qt::ControlModifier));
    EXPECT_EQ(st().selectedPayMode->id, "5");
    ASSERT_TRUE(testenv::waitUntil([&] { return paymentArgs() != nullptr; }));
    EXPECT_EQ(paymentArgs()->get<PaymentMode>("paymentMode")->id, "5");

    scriptPayment();
    EXPECT_TRUE(press(st(), Qt::Key_2, Qt::ControlModifier));
    EXPECT_EQ(st().selectedPayMode->id, "7");
    ASSERT_TRUE(testenv::waitUntil([&] { return paymentArgs() != nullptr; }));

    DialogScript::clear();
    EXPECT_FALSE(press(st(), Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_FALSE(press(st(), Qt::Key_K, Qt::ControlModifier, true)); // auto-repeat
    // Outside take-away the shortcuts are off.
    st().PlaceOrderFields::orderType = QStringLiteral("delivery");
    EXPECT_FALSE(press(st(), Qt::Key_K, Qt::ControlModifier));
    EXPECT_TRUE(DialogScript::opened().isEmpty());
}

TEST_F(KeysTest, StoredShortcutForms)
{
    struct Case {
        const char *stored;
        QMap<QString, QString> map;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"not json", {}},
        {R"(["a","b"])", {}},
        {R"({"3":"  ","5":"","7":" Q "})", {{"q", "7"}}},
        {R"({"3":"s","5":"f"})", {{"s", "3"}, {"f", "5"}}},
    };
    openQuick("");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        setting("pay_mode_shortcuts", QString::fromLatin1(c.stored));
        testenv::run(st().loadPayShortcuts());
        EXPECT_EQ(st().payShortcuts, c.map);
    }
    // Ctrl+S and Ctrl+F act as sync and search even when mapped.
    int syncs = 0;
    st().callbacks.onSync = [&](bool settingsOnly) {
        EXPECT_FALSE(settingsOnly);
        ++syncs;
    };
    addLine(line("11", "1", "100"));
    DialogScript::push(QStringLiteral("SearchDishDialog"), std::nullopt);
    EXPECT_TRUE(press(st(), Qt::Key_S, Qt::ControlModifier));
    EXPECT_TRUE(press(st(), Qt::Key_F, Qt::ControlModifier));
    testenv::waitUntil([] { return false; }, 30);
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(DialogScript::opened(), QStringList{"SearchDishDialog"});
    EXPECT_EQ(st().selectedPayMode->id, "3");
}

TEST_F(KeysTest, KeyTableRows)
{
    openQuick("");
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        bool handled;
        QStringList opened;
    };
    const std::vector<Case> cases = {
        {"F3 searches", Qt::Key_F3, Qt::NoModifier, true, {"SearchDishDialog"}},
        {"Shift+F3 does nothing", Qt::Key_F3, Qt::ShiftModifier, false, {}},
        {"Ctrl+F3 does nothing", Qt::Key_F3, Qt::ControlModifier, false, {}},
        {"Ctrl+Shift+F does nothing", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, false, {}},
        {"F5 without a customer: search", Qt::Key_F5, Qt::NoModifier, true, {"SearchCustDialog"}},
        {"F8 on an empty cart: taken, nothing happens", Qt::Key_F8, Qt::NoModifier, true, {}},
        {"F12 likewise", Qt::Key_F12, Qt::NoModifier, true, {}},
        {"F6 on an empty cart: nothing", Qt::Key_F6, Qt::NoModifier, true, {}},
        {"a plain letter", Qt::Key_A, Qt::NoModifier, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript::clear();
        for (const QString &k : c.opened) DialogScript::push(k, std::nullopt);
        EXPECT_EQ(press(st(), c.key, c.mods), c.handled);
        testenv::waitUntil([] { return false; }, 20);
        EXPECT_EQ(DialogScript::opened(), c.opened);
    }
    // F7 switches estimate mode both ways.
    EXPECT_TRUE(press(st(), Qt::Key_F7));
    EXPECT_TRUE(provider->estimateOrder);
    EXPECT_TRUE(press(st(), Qt::Key_F7));
    EXPECT_FALSE(provider->estimateOrder);
    // F6 with lines: the chosen mode is checked out at once.
    addLine(line("11", "1", "100"));
    DialogScript::clear();
    DialogScript::push(QStringLiteral("PaymentModeDialog"), QVariant::fromValue(mode("7", "UPI")));
    scriptPayment();
    EXPECT_TRUE(press(st(), Qt::Key_F6));
    ASSERT_TRUE(testenv::waitUntil([&] { return paymentArgs() != nullptr; }));
    EXPECT_EQ(paymentArgs()->get<PaymentMode>("paymentMode")->id, "7");
}

TEST_F(KeysTest, HandlerIsInactiveWhileAModalDialogIsAboveTheScreen)
{
    openQuick(R"({"3":"k"})");
    addLine(line("11", "1", "100"));
    auto *field = new QLineEdit(screen.get());
    field->show();
    field->setFocus();
    QApplication::setActiveWindow(screen.get());

    // The success (or payment) dialog is open: F8, F12 and Ctrl+K stay with it.
    auto *content = new QLabel(QStringLiteral("Order placed"));
    content->setObjectName(QStringLiteral("SuccessStandIn"));
    auto dialog = trevkoAlert::openAlertDialog(screen.get(), content, false);
    ASSERT_TRUE(testenv::waitUntil([&] { return DialogHost::topmost(screen.get()) != nullptr; }));
    EXPECT_FALSE(press(st(), Qt::Key_F8));
    EXPECT_FALSE(press(st(), Qt::Key_F12));
    EXPECT_FALSE(press(st(), Qt::Key_K, Qt::ControlModifier));
    QTest::keyClick(field, Qt::Key_F8);
    testenv::waitUntil([] { return false; }, 30);
    EXPECT_FALSE(DialogScript::opened().contains(QStringLiteral("PaymentDialog")));
    trevkoNav::closeDialog(content);
    testenv::run(std::move(dialog));

    // With the dialog gone, F8 pressed in any field of the window checks out.
    scriptPayment();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_F8);
    ASSERT_TRUE(testenv::waitUntil([&] { return paymentArgs() != nullptr; }));
}

TEST_F(KeysTest, PayModeChips)
{
    category();
    for (int i = 1; i <= 8; ++i)
        DBPaymentType::addType(mode(QString::number(i).toLatin1().constData(), QStringLiteral("Mode %1").arg(i).toLatin1().constData()));
    flag("quick_mode", true);
    flag("split_status", true);
    loadProvider();
    open();
    std::vector<QString> ids;
    for (const auto &m : st().chipModes()) ids.push_back(m.id.value_or(QString()));
    EXPECT_EQ(ids, (std::vector<QString>{"1", "2", "3", "4", "5", "0"}));
    ASSERT_NE(screen->findChild<QPushButton *>(QStringLiteral("payChip_0")), nullptr);
    EXPECT_EQ(screen->findChild<QPushButton *>(QStringLiteral("payChip_6")), nullptr);
    // The sixth mode still answers its shortcut.
    st().payShortcuts = {{QStringLiteral("x"), QStringLiteral("6")}};
    addLine(line("11", "1", "100"));
    scriptPayment();
    EXPECT_TRUE(press(st(), Qt::Key_X, Qt::ControlModifier));
    EXPECT_EQ(st().selectedPayMode->id, "6");
    // A tap on the chosen chip goes back to the first; a tap never checks out.
    DialogScript::clear();
    st().tapPayChip(mode("3", "Mode 3"));
    EXPECT_EQ(st().selectedPayMode->id, "3");
    st().tapPayChip(mode("3", "Mode 3"));
    EXPECT_EQ(st().selectedPayMode->id, "1");
    EXPECT_TRUE(DialogScript::opened().isEmpty());
}

TEST_F(PlaceOrderTest, ScanHandler)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea"), item(12, "Bun"), item(13, "Twin A", {{"barcode_no", "777"}}),
                                     item(14, "Twin B", {{"barcode_no", "777"}})}));
    flag("qr_cart_item", true);
    loadProvider();
    open();
    PunchRecorder rec;
    ASSERT_TRUE(st().visible.value_or(false)); // the hidden strip is on screen
    // The keyboard focus is away from the scan bar's field (which would take
    // the code itself).
    auto *other = new QLineEdit(screen.get());
    other->show();
    QApplication::setActiveWindow(screen.get());
    other->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return other->hasFocus(); }));

    // A cart code: both found parts go in with their quantities.
    testenv::run(st().onBarcode(QStringLiteral("1011@2,9999@1,1012@3,junk")));
    EXPECT_EQ(rec.punched, (std::vector<std::pair<QString, std::optional<QString>>>{{"11", QString("2")}, {"12", QString("3")}}));
    EXPECT_EQ(st().lastScan, "1011@2,9999@1,1012@3,junk");

    // "#" goes to the scale path.
    testenv::run(st().onBarcode(QStringLiteral("#0001100250")));
    EXPECT_EQ(rec.scaleCodes, QStringList{"#0001100250"});

    // One match punches, two open the choice dialog, none does nothing.
    rec.punched.clear();
    testenv::run(st().onBarcode(QStringLiteral("5011")));
    ASSERT_EQ(rec.punched.size(), 1u);
    EXPECT_EQ(rec.punched[0].first, "11");
    DialogScript::push(QStringLiteral("ChooseItemDialog"), std::nullopt);
    testenv::run(st().onBarcode(QStringLiteral("777")));
    EXPECT_EQ(DialogScript::opened(), QStringList{"ChooseItemDialog"});
    // A code no item carries goes to the scan bar, which says so (adding
    // items at the counter off; on, it offers to add the item).
    flag("allow_pos_add_item", false);
    testenv::run(st().onBarcode(QStringLiteral("424242")));
    EXPECT_EQ(rec.punched.size(), 1u);
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), RetailScanBar::notFoundText("424242"));

    // Not rung up while the payment dialog is open, and said so; while the
    // screen is not on screen another screen owns the keys, and nothing is said.
    feedback.events.clear();
    st().paymentOpen = true;
    testenv::run(st().onBarcode(QStringLiteral("5012")));
    st().paymentOpen = false;
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{trevko::tr(QStringLiteral("txt_scan_payment_open"))});
    EXPECT_NE(feedback.toasts().front(), QStringLiteral("txt_scan_payment_open")) << "no text for the message";
    screen->hide();
    testenv::run(st().onBarcode(QStringLiteral("5012")));
    screen->show();
    testenv::waitUntil([] { return false; }, 30);
    EXPECT_EQ(feedback.toasts().size(), 1u);
    EXPECT_EQ(rec.punched.size(), 1u);
    EXPECT_EQ(st().lastScan, "424242");
}

// Keys typed into another control are the listener's, even when the focus
// moves into the scan bar's field before the listener reads them (the bar
// takes the focus when it is first shown, and after each punch): the field
// never had those keys, so the code must not be left to it.
TEST_F(PlaceOrderTest, ScanTypedElsewhereCountsWhenTheFocusMovesToTheScanFieldBeforeItIsRead)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    open();
    PunchRecorder rec;
    QApplication::setActiveWindow(screen.get());
    auto *bar = qobject_cast<RetailScanBar *>(screen->scanBar());
    ASSERT_NE(bar, nullptr);
    auto *other = new QLineEdit(screen.get());
    other->show();
    other->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return other->hasFocus(); }));
    QTest::keyClicks(other, QStringLiteral("5011"));
    QTest::keyClick(other, Qt::Key_Return);
    // Before the event loop runs again, so before the listener's queued read.
    bar->field()->setFocus();
    ASSERT_TRUE(bar->field()->hasFocus());
    ASSERT_TRUE(testenv::waitUntil([&] { return rec.punched.size() == 1; }));
    EXPECT_EQ(rec.punched.front().first, "11");
    EXPECT_TRUE(bar->field()->text().isEmpty());
    EXPECT_TRUE(AppConst::dishorederlist.empty()); // the bar punched nothing of its own
}

TEST_F(PlaceOrderTest, WedgeScannerKeysReachTheHandlerOnce)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    open();
    PunchRecorder rec;
    QApplication::setActiveWindow(screen.get());
    // Typed into some other control: the hidden listener takes the code.
    auto *other = new QLineEdit(screen.get());
    other->show();
    other->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return other->hasFocus(); }));
    QTest::keyClicks(other, QStringLiteral("5011"));
    QTest::keyClick(other, Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return !rec.punched.empty(); }));
    EXPECT_EQ(rec.punched.front().first, "11");
    EXPECT_EQ(st().lastScan, "5011");
    auto *strip = screen->hiddenStrip();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(static_cast<QLabel *>(strip)->text(), "BARCODE: 5011");
}

TEST_F(PlaceOrderTest, CodeTypedIntoTheScanBarIsPunchedOnce)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    open();
    PunchRecorder rec; // the hidden listener's path
    QApplication::setActiveWindow(screen.get());
    auto *bar = qobject_cast<RetailScanBar *>(screen->scanBar());
    ASSERT_NE(bar, nullptr);
    bar->field()->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return bar->field()->hasFocus(); }));
    QTest::keyClicks(bar->field(), QStringLiteral("5011"));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    // The bar's own chain puts the item in; the listener leaves the code.
    ASSERT_TRUE(testenv::waitUntil([&] { return !AppConst::dishorederlist.empty(); }));
    testenv::waitUntil([] { return false; }, 50);
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist.front().qty, "1");
    EXPECT_TRUE(rec.punched.empty());
}

// The cart redraw that follows a punch hides the scan bar for a moment and
// takes the keyboard focus; the listener's code, queued from the same keys,
// arrives after that and must still be left to the bar.
TEST_F(PlaceOrderTest, CodeTypedIntoTheScanBarStaysOnceWhenARedrawTakesTheFocus)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    open();
    PunchRecorder rec; // the hidden listener's path
    QApplication::setActiveWindow(screen.get());
    auto *bar = qobject_cast<RetailScanBar *>(screen->scanBar());
    ASSERT_NE(bar, nullptr);
    bar->field()->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return bar->field()->hasFocus(); }));
    QTest::keyClicks(bar->field(), QStringLiteral("5011"));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    screen->redrawNow();
    // The redraw leaves the focus in the bar; taken away all the same (a
    // tap elsewhere), the listener's first code still arrives after it.
    EXPECT_TRUE(bar->field()->hasFocus());
    bar->field()->clearFocus();
    ASSERT_FALSE(bar->field()->hasFocus());
    // A second scan into the field before the listener's first code arrives.
    bar->field()->setFocus();
    QTest::keyClicks(bar->field(), QStringLiteral("5011"));
    QTest::keyClick(bar->field(), Qt::Key_Return);
    const auto qtyInCart = [] {
        double q = 0;
        for (const DishOrderPojo &line : AppConst::dishorederlist) q += line.qty.value_or(QString()).toDouble();
        return q;
    };
    ASSERT_TRUE(testenv::waitUntil([&] { return qtyInCart() >= 2; }));
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_EQ(qtyInCart(), 2);
    EXPECT_TRUE(rec.punched.empty());

    // The next code typed elsewhere is the listener's again.
    auto *other = new QLineEdit(screen.get());
    other->show();
    other->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return other->hasFocus(); }));
    QTest::keyClicks(other, QStringLiteral("5011"));
    QTest::keyClick(other, Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return rec.punched.size() == 1; }));
}

namespace {

// Keys as a real window system delivers them: to the screen's window first
// (after its shortcut check), which passes each press on to the focused
// control, so an application-wide filter sees a press at both stops.
// Each press comes 15 ms after the one before, as a scanner types, however
// long the program takes over it; a scan starts a second after the last.
void typeAtWindow(QWidget *screen, const QString &text)
{
    QWindow *window = screen->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    static quint64 at = 1'000'000;
    at += 1000;
    const auto key = [&](int k, const QString &t) {
        testenv::windowKey(window, QEvent::KeyPress, k, Qt::NoModifier, t, at);
        testenv::windowKey(window, QEvent::KeyRelease, k, Qt::NoModifier, t, at);
        at += 15;
    };
    for (const QChar c : text) key(c.toUpper().unicode(), QString(c));
    key(Qt::Key_Return, QStringLiteral("\r"));
}

double qtyInCart()
{
    double q = 0;
    for (const DishOrderPojo &line : AppConst::dishorederlist) q += line.qty.value_or(QString()).toDouble();
    return q;
}

} // namespace

// The barcode layout: its search field takes the focus when it first shows,
// so a wedge burst goes into that field and its Enter punches the listed
// match, while the hidden listener hears the same keys at the window. One
// scan, one unit; a second scan, a second unit; and where the keys go into
// a control that does not take the code, the listener adds it.
TEST_F(PlaceOrderTest, WedgeScanOnTheBarcodeLayoutAddsOneUnitPerScan)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    auto *search = openBarcodeLayout();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return search->field()->hasFocus(); }));

    typeAtWindow(screen.get(), QStringLiteral("5011"));
    ASSERT_TRUE(testenv::waitUntil([&] { return qtyInCart() >= 1; }));
    testenv::waitUntil([] { return false; }, 100);
    EXPECT_EQ(qtyInCart(), 1);
    EXPECT_EQ(AppConst::dishorederlist.size(), 1u);

    // Again into the search field: a second unit, not two.
    search->field()->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return search->field()->hasFocus(); }));
    typeAtWindow(screen.get(), QStringLiteral("5011"));
    ASSERT_TRUE(testenv::waitUntil([&] { return qtyInCart() >= 2; }));
    testenv::waitUntil([] { return false; }, 100);
    EXPECT_EQ(qtyInCart(), 2);

    // A control that keeps the keys to itself: the listener's scan.
    auto *other = new QLineEdit(screen.get());
    other->show();
    other->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return other->hasFocus(); }));
    typeAtWindow(screen.get(), QStringLiteral("5011"));
    ASSERT_TRUE(testenv::waitUntil([&] { return qtyInCart() >= 3; }));
    testenv::waitUntil([] { return false; }, 100);
    EXPECT_EQ(qtyInCart(), 3);
}

// Every scan reaches the cart or says why, wherever the focus is: a scan
// into the bar leaves the focus there (the cart's redraw after the first
// line does not hand it to the category list); with the focus on the
// category list the listener's scans go in one by one, and one of a code no
// item carries is told.
TEST_F(PlaceOrderTest, AScanReachesTheCartOrSaysWhyWhereverTheFocusIs)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    open();
    itemarea::install(screen.get());
    QApplication::setActiveWindow(screen.get());
    auto *bar = qobject_cast<RetailScanBar *>(screen->scanBar());
    ASSERT_NE(bar, nullptr);
    bar->field()->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return bar->field()->hasFocus(); }));

    typeAtWindow(screen.get(), QStringLiteral("5011"));
    ASSERT_TRUE(testenv::waitUntil([&] { return qtyInCart() >= 1; }));
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(bar->field()->hasFocus()) << "focus on " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    typeAtWindow(screen.get(), QStringLiteral("5011"));
    ASSERT_TRUE(testenv::waitUntil([&] { return qtyInCart() >= 2; }));

    QListWidget *categories = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (categories = screen->findChild<QListWidget *>()) != nullptr; }));
    categories->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return categories->hasFocus(); }));
    // What the hidden strip last reported does not decide: the screen is on screen.
    st().visible = false;
    for (int n = 3; n <= 4; ++n) {
        typeAtWindow(screen.get(), QStringLiteral("5011"));
        ASSERT_TRUE(testenv::waitUntil([&] { return qtyInCart() >= n; })) << n;
    }
    feedback.events.clear();
    flag("allow_pos_add_item", false);
    typeAtWindow(screen.get(), QStringLiteral("4242424242424"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), RetailScanBar::notFoundText("4242424242424"));
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_EQ(qtyInCart(), 4);
}

// A code no item carries stays in the scan bar to be corrected; once its
// selection is gone (the focus went elsewhere and came back, a tap), the
// next scan still starts a code of its own: it reaches the cart, or the
// message names it alone.
TEST_F(PlaceOrderTest, EachScanIntoTheBarIsACodeOfItsOwn)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea", {{"barcode_no", "8900000000104"}})}));
    flag("allow_pos_add_item", false);
    loadProvider();
    open();
    itemarea::install(screen.get());
    QApplication::setActiveWindow(screen.get());
    auto *bar = qobject_cast<RetailScanBar *>(screen->scanBar());
    ASSERT_NE(bar, nullptr);
    QLineEdit *field = bar->field();
    auto *other = new QLineEdit(screen.get());
    other->show();

    struct Case {
        const char *name;
        QString next;
        double qty;     // in the cart after the next scan
        QString told;   // the message it gives ("" none)
    };
    const Case cases[] = {
        {"an item's code", QStringLiteral("8900000000104"), 1, {}},
        {"another unknown code", QStringLiteral("5555555555555"), 0, RetailScanBar::notFoundText("5555555555555")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        field->clear();
        field->setFocus();
        ASSERT_TRUE(testenv::waitUntil([&] { return field->hasFocus(); }));
        feedback.events.clear();
        typeAtWindow(screen.get(), QStringLiteral("4242424242424"));
        ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty() && !bar->isBusy(); }));
        EXPECT_EQ(feedback.toasts().back(), RetailScanBar::notFoundText("4242424242424"));
        ASSERT_EQ(field->text(), "4242424242424");
        // The focus goes elsewhere and comes back: the code stays, unmarked.
        other->setFocus();
        ASSERT_TRUE(testenv::waitUntil([&] { return other->hasFocus(); }));
        field->setFocus();
        ASSERT_TRUE(testenv::waitUntil([&] { return field->hasFocus(); }));
        ASSERT_FALSE(field->hasSelectedText());

        feedback.events.clear();
        typeAtWindow(screen.get(), c.next);
        if (c.qty > 0) {
            ASSERT_TRUE(testenv::waitUntil([&] { return qtyInCart() >= c.qty; }))
                << "the scan went nowhere; the bar holds " << field->text().toStdString();
        } else {
            ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty() && !bar->isBusy(); }));
        }
        testenv::waitUntil([] { return false; }, 50);
        EXPECT_EQ(qtyInCart(), c.qty);
        const std::vector<QString> told = c.told.isEmpty() ? std::vector<QString>{} : std::vector<QString>{c.told};
        EXPECT_EQ(feedback.toasts(), told);
    }
}

// The same on the barcode layout, whose search field holds the scans.
TEST_F(PlaceOrderTest, EachScanIntoTheBarcodeLayoutsFieldIsACodeOfItsOwn)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea", {{"barcode_no", "8900000000104"}})}));
    flag("allow_pos_add_item", false);
    auto *search = openBarcodeLayout();
    ASSERT_NE(search, nullptr);
    QLineEdit *field = search->field();
    ASSERT_TRUE(testenv::waitUntil([&] { return field->hasFocus(); }));

    typeAtWindow(screen.get(), QStringLiteral("4242424242424"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), RetailScanBar::notFoundText("4242424242424"));
    field->setFocus();
    ASSERT_TRUE(testenv::waitUntil([&] { return field->hasFocus(); }));
    field->end(false); // the cursor after what it holds, as a tap leaves it
    const QString before = field->text();

    feedback.events.clear();
    typeAtWindow(screen.get(), QStringLiteral("8900000000104"));
    ASSERT_TRUE(testenv::waitUntil([&] { return qtyInCart() >= 1; })) << "the field held " << before.toStdString()
                                                                       << ", now " << field->text().toStdString();
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_EQ(qtyInCart(), 1);
    EXPECT_TRUE(feedback.toasts().empty()) << feedback.toasts().front().toStdString();
    EXPECT_FALSE(field->text().startsWith("4242")) << field->text().toStdString();
}

// A code no item carries opens "Quick add item" while the scanner types the
// next code at 15 ms a key. The window system hands the first keys after a
// dialog shows to the window beneath, which drops them while the dialog
// covers it: the dialog waits for the scan to end, so the next code is rung
// up whole (not cut to one another item carries) and the dialog's fields get
// none of its digits.
TEST_F(PlaceOrderTest, AScanTypedWhileQuickAddOpensIsRungUpWhole)
{
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    server.setReply("get_cuisine_by_restaurant", FakeOutletServer::Reply::json(Json::parse(R"([{"cuisine_id":"3","cuisine_name":"Soaps"}])")));
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea", {{"barcode_no", "8900000000104"}}),
                                     item(12, "Dish Wash Bar", {{"barcode_no", "0000000104"}})}));
    flag("allow_pos_add_item", true);
    auto *search = openBarcodeLayout();
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return search->field()->hasFocus(); }));

    auto quickAdd = [] {
        for (DialogHost *h : DialogHost::openHosts())
            if (h->isVisible() && qobject_cast<QuickAddItemDialog *>(h->content())) return h;
        return static_cast<DialogHost *>(nullptr);
    };
    QWindow *main = screen->window()->windowHandle();
    // The clock runs with the keys: a key every 15 ms.
    clock.setAutoAdvance(false);
    quint64 at = 5'000'000;
    int sinceShown = 0;
    const auto key = [&](int k, const QString &t) {
        QWindow *to = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : main;
        if (quickAdd() && sinceShown++ < 3) to = main;
        testenv::windowKey(to, QEvent::KeyPress, k, Qt::NoModifier, t, at);
        QCoreApplication::processEvents();
        testenv::windowKey(to, QEvent::KeyRelease, k, Qt::NoModifier, t, at + 5);
        QCoreApplication::processEvents();
        at += 15;
        clock.advance(std::chrono::milliseconds(15));
    };
    for (const QString code : {QStringLiteral("AB4242"), QStringLiteral("8900000000104")}) {
        for (const QChar c : code) key(c.unicode(), QString(c).toLower());
        key(Qt::Key_Return, QStringLiteral("\r"));
    }
    clock.advance(std::chrono::milliseconds(101)); // the scanner is quiet
    clock.setAutoAdvance(true);
    DialogHost *host = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (host = quickAdd()) != nullptr; }));
    for (const QLineEdit *f : host->content()->findChildren<QLineEdit *>())
        EXPECT_FALSE(f->text().contains("104")) << f->objectName().toStdString() << ": " << f->text().toStdString();
    host->closeWith(std::nullopt); // Cancel
    ASSERT_TRUE(testenv::waitUntil([&] { return qtyInCart() >= 1; }));
    testenv::waitUntil([] { return false; }, 100);
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist.front().dishid.value_or(QString()).toStdString(), "11");
    EXPECT_EQ(qtyInCart(), 1);
    EXPECT_FALSE(DialogScript::opened().contains("ChooseItemDialog"));
}

// On the barcode layout a code no item carries is typed into the Search
// field and handed to the scan bar, which says so or offers Quick add item.
// Once it is handled (told, or the dialog cancelled) it stays in the bar to
// be corrected; the Search field holds no dead filter for the
// next keys to join.
TEST_F(PlaceOrderTest, AnUnknownCodeLeavesTheBarcodeLayoutsSearchField)
{
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    server.setReply("get_cuisine_by_restaurant", FakeOutletServer::Reply::json(Json::parse(R"([{"cuisine_id":"3","cuisine_name":"Soaps"}])")));
    server.setReply("lookup_master_item", FakeOutletServer::Reply::json(Json::parse(R"({"success":0})")));
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea", {{"barcode_no", "8900000000104"}})}));
    auto *search = openBarcodeLayout();
    ASSERT_NE(search, nullptr);
    auto *bar = qobject_cast<RetailScanBar *>(screen->scanBar());
    ASSERT_NE(bar, nullptr);

    struct Case {
        const char *name;
        bool quickAdd; // allow_pos_add_item
    };
    const Case cases[] = {{"told it is not found", false}, {"Quick add item cancelled", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        flag("allow_pos_add_item", c.quickAdd);
        feedback.events.clear();
        DialogScript::clear();
        bar->field()->clear();
        search->field()->setFocus();
        ASSERT_TRUE(testenv::waitUntil([&] { return search->field()->hasFocus(); }));
        typeAtWindow(screen.get(), QStringLiteral("8900000999996"));
        if (c.quickAdd) {
            DialogHost *host = nullptr;
            ASSERT_TRUE(testenv::waitUntil([&] {
                host = DialogHost::topmost(screen.get());
                return host && host->isVisible() && qobject_cast<QuickAddItemDialog *>(host->content());
            }));
            host->closeWith(std::nullopt); // Cancel
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return !bar->isBusy() && bar->field()->text() == "8900000999996"; }))
            << "the bar holds " << bar->field()->text().toStdString();
        EXPECT_EQ(search->field()->text().toStdString(), "");
        EXPECT_EQ(qtyInCart(), 0);
    }
}

TEST_F(PlaceOrderTest, F5ChangesOrDropsTheSaleCustomer)
{
    category();
    open();
    CustomerPojo asha;
    asha.id = QStringLiteral("1");
    asha.name = QStringLiteral("Asha");
    DialogScript::push(QStringLiteral("SearchCustDialog"), QVariant::fromValue(asha));
    testenv::run(st().kbCustomer());
    ASSERT_TRUE(PlaceOrderGlobals::saleCustomer.has_value());
    EXPECT_EQ(PlaceOrderGlobals::saleCustomer->name, "Asha");

    // Attached: the choice dialog is titled with the name; "guest" drops her.
    DialogScript::pushFn(QStringLiteral("CustomerChoiceDialog"), [](QWidget *c) -> DialogResult {
        const QLabel *title = c->findChild<QLabel *>(QStringLiteral("title"));
        EXPECT_TRUE(title && title->text() == QStringLiteral("Asha"));
        EXPECT_NE(c->findChild<QPushButton *>(QStringLiteral("change")), nullptr);
        return QString(QStringLiteral("guest"));
    });
    testenv::run(st().kbCustomer());
    EXPECT_FALSE(PlaceOrderGlobals::saleCustomer.has_value());

    // "change" searches again and replaces her; closing otherwise keeps her.
    PlaceOrderGlobals::saleCustomer = asha;
    CustomerPojo ravi = asha;
    ravi.name = QStringLiteral("Ravi");
    DialogScript::push(QStringLiteral("CustomerChoiceDialog"), QString(QStringLiteral("change")));
    DialogScript::push(QStringLiteral("SearchCustDialog"), QVariant::fromValue(ravi));
    testenv::run(st().kbCustomer());
    EXPECT_EQ(PlaceOrderGlobals::saleCustomer->name, "Ravi");
    DialogScript::push(QStringLiteral("CustomerChoiceDialog"), std::nullopt);
    testenv::run(st().kbCustomer());
    EXPECT_EQ(PlaceOrderGlobals::saleCustomer->name, "Ravi");
}

// A package line is its customer's: naming someone else, or a guest, takes
// the previous customer's package lines out and reprices; naming the same
// customer again keeps them.
TEST_F(PlaceOrderTest, NamingAnotherCustomerTakesThePackageLinesOut)
{
    category();
    open();
    CustomerPojo asha;
    asha.id = QStringLiteral("6");
    asha.name = QStringLiteral("Asha");
    CustomerPojo ravi;
    ravi.id = QStringLiteral("9");
    ravi.name = QStringLiteral("Ravi");
    const auto fill = [&] {
        PlaceOrderGlobals::saleCustomer = asha;
        addLine(line("11", "1", "100"));
        DishOrderPojo pack = line("12", "2", "0");
        pack.packageId = QStringLiteral("6");
        pack.packageName = QStringLiteral("Spa");
        pack.orderdetailid = QStringLiteral("88040");
        addLine(pack);
        testenv::run(st().cal(PlaceOrderLink::CalArgs{}));
        ASSERT_TRUE(st().packageInCart);
    };
    struct Case {
        const char *name;
        const char *choice;
        std::optional<CustomerPojo> picked;
        size_t linesLeft;
    };
    CustomerPojo ashaAgain = asha;
    ashaAgain.name = QStringLiteral("Asha K");
    const std::vector<Case> cases{
        {"another customer", "change", ravi, 1},
        {"a guest", "guest", std::nullopt, 1},
        {"the same customer", "change", ashaAgain, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        fill();
        DialogScript::push(QStringLiteral("CustomerChoiceDialog"), QString::fromLatin1(c.choice));
        if (c.picked) DialogScript::push(QStringLiteral("SearchCustDialog"), QVariant::fromValue(*c.picked));
        testenv::run(st().kbCustomer());
        ASSERT_EQ(AppConst::dishorederlist.size(), c.linesLeft);
        EXPECT_EQ(AppConst::dishorederlist.front().dishid, "11");
        EXPECT_EQ(st().packageInCart, c.linesLeft == 2);
        EXPECT_EQ(PlaceOrderGlobals::saleCustomer.has_value(), c.picked.has_value());
    }
}

// A "#" weight code whose weight dialog adds the line: the bill is worked
// out again, so the line's amount is in the screen's total.
TEST_F(PlaceOrderTest, WeighedCodeAddedInTheWeightDialogRepricesTheBill)
{
    category();
    DBDishes::addDishes(Json::array({item(2, "Tomato", Json{{"sold_by", "weight"}, {"prodct_no", "00002"}})}));
    open();
    ASSERT_EQ(st().grandTotal, 0);
    const auto saved = punchdialogs::openers().weightEntry;
    int asked = 0;
    punchdialogs::openers().weightEntry = [&asked](QWidget *, punchdialogs::WeightEntryArgs a) -> QCoro::Task<DialogResult> {
        ++asked;
        EXPECT_EQ(a.weight, "01250");
        addLine(line("2", "1", "50"));
        co_return DialogResult(QVariant(QStringLiteral("added")));
    };
    testenv::run(BillingPunch::current().capturbarcode(QStringLiteral("#000020125099"), screen.get()));
    punchdialogs::openers().weightEntry = saved;
    ASSERT_EQ(asked, 1);
    ASSERT_TRUE(testenv::waitUntil([&] { return st().grandTotal > 0; }));
    EXPECT_DOUBLE_EQ(st().grandTotal, 50);
    EXPECT_EQ(st().lineCount, 1);
}

// A cart code's quantity below one adds no line and says why; the real punch.
TEST_F(PlaceOrderTest, CartCodeQuantityBelowOneAddsNoLine)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    flag("qr_cart_item", true);
    loadProvider();
    open();
    const QString why = AppLocalizations::instance().translate(QStringLiteral("invalid_qty"));
    struct Case {
        const char *code;
        const char *qty; // the line's, nullptr: no line
    };
    const Case cases[] = {{"1011@-3", nullptr}, {"1011@0", nullptr}, {"1011@1.5", nullptr}, {"1011@2", "2"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        testenv::run(st().clearData());
        feedback.events.clear();
        testenv::run(st().onBarcode(QString::fromLatin1(c.code)));
        if (c.qty) {
            ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
            EXPECT_EQ(AppConst::dishorederlist[0].qty, QString::fromLatin1(c.qty));
            EXPECT_TRUE(feedback.toasts().empty());
        } else {
            ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
            EXPECT_EQ(feedback.toasts(), std::vector<QString>{why});
            EXPECT_TRUE(AppConst::dishorederlist.empty());
            EXPECT_DOUBLE_EQ(st().grandTotal, 0.0);
        }
    }
}

// The search list shows what a tap or Enter charges: after the price list
// chip, and after the long-press dialog stored a new price.
TEST_F(PlaceOrderTest, SearchListShowsThePriceItCharges)
{
    category();
    flag("multiple_price", true);
    setting("price_label", QStringLiteral("Retail"));
    setting("other_price_label", QStringLiteral("Wholesale"));
    DBDishes::addDishes(Json::array({item(11, "Tea", {{"other_price", "80"}, {"other_price_without_tax", "72.73"}})}));
    auto *search = openBarcodeLayout();
    ASSERT_NE(search, nullptr);
    search->field()->setText(QStringLiteral("Tea"));
    ASSERT_EQ(search->results().size(), 1u);
    EXPECT_EQ(search->results()[0].price, "100");

    st().choosePriceTag(QStringLiteral("other_price"));
    ASSERT_EQ(search->results().size(), 1u);
    EXPECT_EQ(search->results()[0].price, "80");
    testenv::run(search->tapRow(0));
    ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
    EXPECT_EQ(AppConst::dishorederlist[0].price.value_or(QString()).toDouble(), 80.0);

    // The stock and price dialog stores 120 for the shown column.
    resetCart();
    st().choosePriceTag(QStringLiteral("price"));
    search->field()->setText(QStringLiteral("Tea")); // the punch emptied the field
    ASSERT_EQ(search->results().size(), 1u);
    EXPECT_EQ(search->results()[0].price, "100");
    DialogScript::pushFn(QStringLiteral("ShowStockDialog"), [](QWidget *) -> DialogResult {
        DBDishes::deleteByDishIds({QStringLiteral("11")});
        DBDishes::addDishes(Json::array({item(11, "Tea", {{"price", "120"}, {"other_price", "80"}})}));
        return QVariant(QStringLiteral("updated"));
    });
    testenv::run(search->longPressRow(0));
    ASSERT_EQ(search->results().size(), 1u);
    EXPECT_EQ(search->results()[0].price, "120");
    testenv::run(search->tapRow(0));
    ASSERT_TRUE(testenv::waitUntil([] { return AppConst::dishorederlist.size() == 1; }));
    EXPECT_EQ(AppConst::dishorederlist[0].price.value_or(QString()).toDouble(), 120.0);
}
