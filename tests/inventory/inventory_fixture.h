/*
 * Drives the inventory screens as a user would, with clicks, typed text and scanner keys, and
 * reads back the lines they hold and the requests they send. SetUp puts the clock, settings and
 * server replies in place before a test can open a screen, and TearDown takes the dialogs, the
 * navigator and the clock away in that order. A usual test calls open, adds lines with
 * addThroughDialog or scan, waits with settle, then looks at quantities and lastBody. The helpers
 * share the window, the navigator, the server and the clock, and they wait on conditions because
 * loads and redraws finish in the event loop.
 */
#pragma once
// The inventory screens in a shown window on the offscreen platform, opened
// through the root navigator by their route names, against the fake outlet
// server, on a fixed clock (1 January 2026), with the toasts recorded.

#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "screens/inventory/stock_documents.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "support/window_keys.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/inventory/item_row.h"
#include "ui/inventory/stock_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

// GoogleTest finds this overload by the argument's type and prints the text itself when a
// comparison fails. It is inline because several test sources include this header.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// GoogleTest builds a new fixture object for each test, so the server, window and clock are fresh.
// Settings go through the static KeyConst instead, so a test that depends on one writes it itself.
class InventoryTest : public ::testing::Test {
public:
    using Json = nlohmann::ordered_json;
    using Reply = FakeOutletServer::Reply;

protected:
    // A failed assertion in here keeps the test body from running, but TearDown still runs, so
    // that one has to cope with a half-built fixture.
    void SetUp() override
    {
        // The translations outlive the fixture object, so later tests in the same process find
        // them loaded.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        // Hands out the address of a member, which is why TearDown has to withdraw it before the
        // fixture is destroyed.
        Clock::install(&clock);
        DialogScript::clear();
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("U204"));
        KeyConst::saveString("restaurant_address", QStringLiteral("12 Market Road"));
        KeyConst::saveString("brand_id", QStringLiteral("11"));
        // The server is started first and then made the API base, both before a screen exists that
        // could send a request.
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        // These are default replies. A test that needs others calls setReply for the endpoint
        // before it opens its screen.
        server.setReply("get_inventory_item_category_wise", Reply::json(inventory()));
        server.setReply("get_supplier_list", Reply::json(suppliers()));
        // One id is a number and the other a string, so a screen has to read both forms. The
        // first, 11, equals the brand_id stored above.
        server.setReply("get_warehouse_outlet_list",
                        Reply::json(Json::array({Json{{"id", 11}, {"name", "Central Warehouse"}},
                                                 Json{{"id", "12"}, {"name", "Outlet Two"}}})));
        // Wider than high, so the screens are laid out in landscape.
        window.resize(1280, 800);
        nav = new Navigator;
        // The window owns the navigator from here on; nav is a plain pointer to it.
        window.setCentralWidget(nav);
        Navigator::setRoot(nav);
        window.show();
        window.activateWindow();
        // Clicks, key events and grabs need a window that is really shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Something under the screen, as the inventory menu is: a stand-in
        // page that asks the server nothing.
        RouteGenerator::registerScreen(QStringLiteral("QuoteScreen"), [](const RouteTarget &) {
            auto page = std::make_unique<QWidget>();
            page->setObjectName(QStringLiteral("standIn"));
            return page;
        });
        nav->pushReplacementNamed(QStringLiteral("Quote"));
    }
    // Takes things down from the top: the dialogs while the pages under them still exist, then the
    // root pointer, then the navigator itself.
    void TearDown() override
    {
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        DialogScript::clear();
        Navigator::setRoot(nullptr);
        // QMainWindow disposes of its old central widget when another is set, so nav must not be
        // used after this and is cleared next.
        window.setCentralWidget(nullptr);
        nav = nullptr;
        // Queued work runs while the server and the installed clock are still there for it to use.
        QCoreApplication::processEvents();
        // The clock is a member and dies with the fixture; leaving it installed would leave a
        // dangling pointer behind.
        Clock::install(nullptr);
    }

    // Looks a key up in the app's own translations, so tests compare visible text by key and do
    // not depend on the wording.
    static QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

public:
    // Dairy: milk kept by weight (litres, used in ml) with two box units,
    // paneer; Grocery: rice and sugar sharing a barcode, a salt without
    // product number; Empty: a category without items.
    static Json inventory()
    {
        // Ids and unit values come both as numbers and as strings (31 and "32", "12" and 6), Sugar
        // has no actual_stock, and the last category's item list is null. Scanning 8900000000012
        // matches two items, which lets a test reach the case where a code alone does not decide.
        // Changing an entry here changes what every test using this default reply sees.
        return Json::parse(R"([
          {"cuisine_name":"Dairy","inventory_item_data":[
            {"stock_item_id":31,"stock_item_name":"Toned Milk","barcode_no":"8901111","prodct_no":"P-31",
             "sold_by":"weight","stock_expiry_module":"on","purchased_unit_id":2,"purchased_unit_name":"LITRE",
             "used_unit_id":3,"used_unit_name":"ML","actual_stock":"12.5",
             "custom_units":[{"id":4,"unit_name":"Crate","unit_value":"12"},{"id":5,"unit_name":"Tray","unit_value":6}]},
            {"stock_item_id":"32","stock_item_name":"Paneer","barcode_no":"","prodct_no":"P-32","sold_by":"each",
             "purchased_unit_id":"1","purchased_unit_name":"pcs","used_unit_id":"1","used_unit_name":"pcs",
             "actual_stock":"4"}]},
          {"cuisine_name":"Grocery","inventory_item_data":[
            {"stock_item_id":"41","stock_item_name":"basmati rice","barcode_no":"8900000000012","prodct_no":"P-41",
             "sold_by":"each","purchased_unit_id":"1","purchased_unit_name":"pcs","used_unit_id":"1",
             "used_unit_name":"pcs","actual_stock":"20"},
            {"stock_item_id":"42","stock_item_name":"Sugar","barcode_no":"8900000000012","prodct_no":"P-42",
             "sold_by":"each","purchased_unit_id":"1","purchased_unit_name":"kg","used_unit_id":"1",
             "used_unit_name":"kg"},
            {"stock_item_id":"43","stock_item_name":"Rock Salt","barcode_no":"8900000000043","prodct_no":"",
             "sold_by":"each","purchased_unit_id":"1","purchased_unit_name":"","used_unit_id":"1",
             "used_unit_name":"","actual_stock":"7"}]},
          {"cuisine_name":"Empty","inventory_item_data":null}
        ])");
    }
    static Json suppliers()
    {
        // The two supplier ids mix number and string as well.
        return Json::parse(R"([{"supplier_id":7,"supplier_name":"Fresh Farms"},
                              {"supplier_id":"8","supplier_name":"Metro Wholesale"}])");
    }

protected:
    // Opens a route as the menu does and waits for the screen's first load.
    template <typename T>
    T *open(const char *route, std::any arg = {})
    {
        // The argument is moved into the route, and the push's task replaces the one of the page
        // opened before.
        opened.emplace(nav->pushNamed(QString::fromLatin1(route), std::move(arg)));
        T *screen = nullptr;
        testenv::waitUntil([&] { return (screen = qobject_cast<T *>(nav->topPage())) != nullptr; });
        // Null tells the caller that no page of this type came up; tests assert on it.
        if (!screen) return nullptr;
        // Both halves are needed: a screen that has not begun to load is not busy either, and one
        // finished load may be followed by another request. On a timeout the test is marked as
        // failed but the screen is still returned.
        EXPECT_TRUE(testenv::waitUntil([&] { return screen->loadsFinished() >= 1 && !screen->isBusy(); }));
        return screen;
    }
    // Waits until nothing of the screen runs any more.
    static bool settle(StockDocumentScreen *s, int loads = -1)
    {
        // With the default of -1 only the busy flag counts. settle(s, 2) also waits until two
        // loads have finished since the screen was made.
        return testenv::waitUntil([&] { return !s->isBusy() && (loads < 0 || s->loadsFinished() >= loads); });
    }

    // Polls the open hosts for content of type T and returns null when the wait runs out. If
    // several match, the last one in the list is taken.
    template <typename T>
    static T *waitForDialog()
    {
        T *found = nullptr;
        testenv::waitUntil([&] {
            for (DialogHost *h : DialogHost::openHosts())
                if (auto *c = qobject_cast<T *>(h->content())) found = c;
            return found != nullptr;
        });
        return found;
    }
    // Answers for this moment without waiting, so it can serve as the condition inside waitUntil,
    // for example for a dialog to close.
    template <typename T>
    static bool dialogOpen()
    {
        for (DialogHost *h : DialogHost::openHosts())
            if (qobject_cast<T *>(h->content())) return true;
        return false;
    }

    // An assertion that fails in here ends this function and not the calling test, which goes on
    // with its next line.
    static void tap(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        // The filled button is a wrapper, and the click has to reach the real button inside it.
        if (auto *filled = qobject_cast<TrevkoFilledButton *>(w)) w = filled->button();
        // A control built by the last redraw is laid out first.
        QPointer<QWidget> guard(w);
        // A redraw may delete the widget during the wait. The guard then turns null, which ends
        // the wait at once, and the assertion below fails instead of a click going to a dead
        // pointer.
        testenv::waitUntil([&] { return !guard || (guard->isVisible() && !guard->rect().isEmpty()); }, 2000);
        ASSERT_TRUE(guard);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Searches the whole tree below root. A null root gives null, so calls can be nested and
    // checked once at the end.
    template <typename W = QWidget>
    static W *child(QWidget *root, const QString &name)
    {
        return root ? root->findChild<W *>(name) : nullptr;
    }
    // Types into a field by its object name, and reports that name when the field is missing. The
    // keys go in at the cursor without clearing what is there.
    static void type(QWidget *root, const char *field, const QString &text)
    {
        auto *f = child<TrevkoTextField>(root, QString::fromLatin1(field));
        ASSERT_NE(f, nullptr) << field;
        // A field has either a single-line or a multi-line editor; the casts give both branches
        // the common type QWidget.
        QWidget *editor = f->lineEdit() ? static_cast<QWidget *>(f->lineEdit()) : static_cast<QWidget *>(f->textEdit());
        editor->setFocus();
        QTest::keyClicks(editor, text);
    }
    static ItemRowUI *itemRow(QWidget *screen, const char *id)
    {
        // Rows are named after the item id, so "31" finds "item_31".
        return child<ItemRowUI>(screen, QStringLiteral("item_") + QString::fromLatin1(id));
    }

    // Taps an item, fills the quantity dialog and presses done.
    void addThroughDialog(StockDocumentScreen *s, const char *id, const QString &qty,
                          const std::function<void(StockDialog *)> &more = {})
    {
        ItemRowUI *row = itemRow(s, id);
        ASSERT_NE(row, nullptr) << id;
        tap(row);
        StockDialog *d = waitForDialog<StockDialog>();
        ASSERT_NE(d, nullptr);
        type(d, "qtyField", qty);
        // Runs after the quantity is typed and before done is pressed, so a caller can choose a
        // unit or fill further fields of the same dialog.
        if (more) more(d);
        tap(child(d, QStringLiteral("doneBtn")));
        ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<StockDialog>(); }));
        // The dialog is gone by now, but the screen may still have to take its result, so the
        // queued events run before the caller reads the lines.
        QCoreApplication::processEvents();
    }

    // A code typed by a keyboard-wedge scanner: its characters, then Enter.
    void scan(const QString &code)
    {
        // The window system gives the main window the keys again once a dialog has gone.
        if (QApplication::activeWindow() != &window) {
            window.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        }
        scanInto(window.windowHandle(), code);
    }
    // A scan while a dialog is open: the scanner types into the dialog's window.
    void scanInto(QWidget *dialog, const QString &code)
    {
        ASSERT_NE(dialog, nullptr);
        // Key events are sent to a QWindow, which the top-level widget has once shown, so the
        // dialog's own top-level is looked up first.
        scanInto(dialog->window()->windowHandle(), code);
    }
    void scanInto(QWindow *w, const QString &code)
    {
        // A scan comes a while after whatever was typed before it.
        clock.advance(std::chrono::milliseconds(500));
        // Pressed 10 ms apart, however long each takes to handle.
        quint64 at = quint64(clock.now().toMSecsSinceEpoch());
        // Press and release share one time stamp and the next key comes 10 ms later. For "8901111"
        // the seven characters fall at 0 to 60 ms and Enter at 70 ms, a pace that does not depend
        // on how fast the machine runs the test.
        const auto key = [&](int k, const QString &text) {
            testenv::windowKey(w, QEvent::KeyPress, k, Qt::NoModifier, text, at);
            testenv::windowKey(w, QEvent::KeyRelease, k, Qt::NoModifier, text, at);
            at += 10;
        };
        // Qt's key codes for letters are those of the capitals, hence toUpper for the code, while
        // the text keeps the character as it was given.
        for (const QChar c : code) key(c.toUpper().unicode(), QString(c));
        key(Qt::Key_Return, QStringLiteral("\r"));
        // Handling the scan can queue further events, so the queue is run more than once.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    static std::vector<QString> quantities(const StockDocumentScreen *s)
    {
        std::vector<QString> q;
        for (const StockItemPojo &l : s->stockLines()) q.push_back(l.addStock.value_or("<none>"));
        return q;
    }
    // The newest request to the endpoint, or a null Json when there was none, so a comparison
    // fails instead of reading past an empty list.
    Json lastBody(const char *endpoint) const
    {
        const auto reqs = server.requestsTo(QString::fromLatin1(endpoint));
        return reqs.empty() ? Json() : reqs.back().json();
    }

    static void shot(QWidget *w, const QString &name)
    {
        // The condition never holds, so this simply runs the event loop for the full 60 ms.
        testenv::waitUntil([] { return false; }, 60); // the last redraw is drawn
        w->window()->grab().save(testenv::outputDir() + QStringLiteral("/") + name + QStringLiteral(".png"));
    }

    // Stands still at 10:00 until advance is called, which makes dates on screen and in requests
    // the same on every run. Members are destroyed in reverse order, so the clock goes last, after
    // the window and the server.
    ManualClock clock{QDateTime(QDate(2026, 1, 1), QTime(10, 0))};
    RecordingFeedback feedback;
    FakeConnectivity net;
    FakeOutletServer server;
    QMainWindow window;
    Navigator *nav = nullptr;
    // Holds the task of the latest push; each new push replaces it.
    std::optional<QCoro::Task<std::any>> opened;
};
