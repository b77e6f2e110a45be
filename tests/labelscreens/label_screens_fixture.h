/*
 * Tests drive the screens by clicking and typing, then compare what the widgets show with what the
 * table holds. SetUp installs the clock and root navigator that the screens share, the open
 * helpers push a page, and TearDown takes the shared pieces away again before the members die.
 * Pages, dialogs and reloads settle through the event loop, so the helpers poll with
 * testenv::waitUntil rather than look once. A lookup that finds nothing in time returns null,
 * which a test must check before using the pointer.
 */
#pragma once
// The label screens in a shown window on the offscreen platform, opened as
// the outlet dashboard opens them (route "LabelDesigner"), on a clock that
// stands still (snack bars stay until the test moves it), with the outlet's
// texts in the settings, a few stored items and a recording printer queue.

#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/db_label_template.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "labels/label_printer_profile.h"
#include "labels/label_template_factory.h"
#include "platform/printer_transport_spooler.h"
#include "screens/labels/label_bulk_print_screen.h"
#include "screens/labels/label_designer_screen.h"
#include "screens/labels/label_templates_screen.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/labels/label_dialogs.h"
#include "ui/labels/label_ui.h"
#include "ui/labels/printer_connect_dialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// A printer queue that lists set printers and keeps each raw job; a hook
// sees every job as it is written (the test can press Cancel mid-job).
class LabelTestQueue final : public RawPrinterPort {
public:
    // The port is handed a plain pointer to this object, so the destructor installs null to keep
    // later printing from reaching a dead queue.
    LabelTestQueue() { RawPrinterPort::install(this); }
    ~LabelTestQueue() override { RawPrinterPort::install(nullptr); }

    std::vector<InstalledPrinter> installedPrinters() override { return printers; }
    // A handle is the list index plus one, which leaves 0 free to mean "no such printer": "Label
    // TSC" opens as 1, "Office" as 2, an unknown name as 0. Only a successful open is counted, so
    // opens can be compared with closes.
    Handle openPrinter(const QString &name) override
    {
        for (size_t i = 0; i < printers.size(); ++i)
            if (printers[i].name == name) {
                ++opens;
                return Handle(i + 1);
            }
        return 0;
    }
    quint32 startDocPrinter(Handle, const QString &, const QString &) override { return 1; }
    bool startPagePrinter(Handle) override { return true; }
    bool writePrinter(Handle, const QByteArray &data, quint32 *written) override
    {
        // A refused write returns before anything is recorded and leaves written untouched, so
        // jobs holds accepted data only.
        if (refuse) return false;
        jobs.push_back(data);
        *written = quint32(data.size());
        // The hook runs inside the write, after the job is stored, so its count starts at 1 and
        // the caller is still in the middle of printing.
        if (onJob) onJob(int(jobs.size()));
        return true;
    }
    bool endPagePrinter(Handle) override { return true; }
    bool endDocPrinter(Handle) override { return true; }
    bool closePrinter(Handle) override
    {
        ++closes;
        return true;
    }

    std::vector<InstalledPrinter> printers{{"Label TSC", "usb://TSC/TTP-244"}, {"Office", ""}};
    std::vector<QByteArray> jobs;
    bool refuse = false;
    int opens = 0, closes = 0;
    std::function<void(int jobCount)> onJob;
};

class LabelScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test but the localizations outlive a test, so they are loaded
        // only once per process.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        clock.setAutoAdvance(false);
        Clock::install(&clock);
        DialogScript::clear();
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("brandname", QStringLiteral("Demo Mart"));
        KeyConst::saveString("restaurant_name", QStringLiteral("Demo Mart Koramangala"));
        KeyConst::saveString("restaurant_address", QStringLiteral("12 Market Road"));
        KeyConst::saveString("restaurant_phone", QStringLiteral("080 4000 1234"));
        window.resize(1100, 760);
        // The window takes ownership through setCentralWidget; nav is only a borrowed pointer and
        // must not be deleted here.
        nav = new Navigator;
        window.setCentralWidget(nav);
        Navigator::setRoot(nav);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Something under the label pages, as the dashboard is.
        RouteGenerator::registerScreen(QStringLiteral("QuoteScreen"), [](const RouteTarget &) {
            auto page = std::make_unique<QWidget>();
            page->setObjectName(QStringLiteral("standIn"));
            return page;
        });
        nav->pushReplacementNamed(QStringLiteral("Quote"));
    }
    void TearDown() override
    {
        // Dialogs are closed without a result while the navigator and its pages still exist, so
        // code waiting on an answer can finish during the processEvents call below.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        DialogScript::clear();
        LabelBulkPrintScreen::setSearchSource({});
        QCoreApplication::processEvents();
        // The shared root is cleared before the window lets go of the navigator, so nothing can
        // look up a navigator that is about to be deleted.
        Navigator::setRoot(nullptr);
        window.setCentralWidget(nullptr);
        nav = nullptr;
        QCoreApplication::processEvents();
        // setCentralWidget(nullptr) only schedules the old widget with deleteLater, and
        // processEvents does not run such deletions outside an event loop. Sending them explicitly
        // destroys the navigator and its pages now, while the test clock is still installed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ColorHelper::applyTheme(ColorHelper::buildLightTheme());
        Clock::install(nullptr);
    }

    // --- opening ------------------------------------------------------------------
    LabelTemplatesScreen *openTemplates()
    {
        // The task is kept in pages instead of being awaited, so the test can go on working while
        // the page is open.
        pages.push_back(nav->pushNamed(QStringLiteral("LabelDesigner")));
        auto *s = top<LabelTemplatesScreen>();
        EXPECT_NE(s, nullptr);
        if (s) {
            EXPECT_TRUE(testenv::waitUntil([&] { return !s->loading(); }));
        }
        return s;
    }
    LabelDesignerScreen *openDesigner(const LabelTemplate &tpl)
    {
        pages.push_back(nav->push(std::make_unique<LabelDesignerScreen>(tpl)));
        auto *s = top<LabelDesignerScreen>();
        EXPECT_NE(s, nullptr);
        if (s) {
            EXPECT_TRUE(testenv::waitUntil([&] { return s->isLoaded(); }));
        }
        return s;
    }
    LabelBulkPrintScreen *openBulk(const LabelTemplate &tpl)
    {
        pages.push_back(nav->push(std::make_unique<LabelBulkPrintScreen>(tpl)));
        return top<LabelBulkPrintScreen>();
    }
    // Polls until the top page is of type T and returns null when the wait runs out. It proves
    // only that the page is on top, not that it has loaded its data, which is why the open helpers
    // wait for that separately.
    template <typename T>
    T *top()
    {
        T *found = nullptr;
        testenv::waitUntil([&] {
            found = qobject_cast<T *>(nav->topPage());
            return found != nullptr;
        });
        return found;
    }

    // --- dialogs ------------------------------------------------------------------
    template <typename T>
    T *waitForDialog()
    {
        T *found = nullptr;
        testenv::waitUntil([&] {
            // Only the topmost dialog that is not yet closed counts; a T lying under another
            // dialog is not found.
            DialogHost *h = DialogHost::topmost(nullptr);
            found = h && !h->isClosed() ? qobject_cast<T *>(h->content()) : nullptr;
            return found != nullptr;
        });
        return found;
    }
    template <typename T>
    static bool dialogOpen()
    {
        for (DialogHost *h : DialogHost::openHosts())
            if (!h->isClosed() && qobject_cast<T *>(h->content())) return true;
        return false;
    }
    // Looks at every open host, not just the topmost. It succeeds at once when no such dialog is
    // open, so wait for the dialog to appear before waiting for it to go.
    template <typename T>
    bool waitClosed()
    {
        return testenv::waitUntil([] { return !dialogOpen<T>(); });
    }

    // --- widgets ------------------------------------------------------------------
    template <typename T = QWidget>
    static T *child(QWidget *in, const QString &name)
    {
        // A null parent gives null, so lookups can be nested, as in child(card(s, 0), name), and a
        // missing card is reported by tap.
        return in ? in->findChild<T *>(name) : nullptr;
    }
    static void tap(QWidget *w)
    {
        // A failed ASSERT leaves only this helper, not the calling test. The enabled check is
        // needed because a disabled button would swallow the click and the test would fail later,
        // far from the cause.
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    static void type(QLineEdit *e, const QString &text)
    {
        ASSERT_NE(e, nullptr);
        // Selecting everything first makes the typed keys replace the old text instead of adding
        // to it.
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    QString snack() { return labelui::currentSnack(&window); }
    bool waitSnack(const QString &text)
    {
        return testenv::waitUntil([&] { return snack() == text; });
    }

    // --- stored data ----------------------------------------------------------------
    struct StoredRow {
        QString id, outlet, name;
        int version = 0;
        bool isDefault = false;
        LabelTemplate tpl;
    };
    static std::vector<StoredRow> storedRows()
    {
        // The table must exist before the SELECT, even when no screen has touched it yet.
        DBLabelTemplate::ensure(DBCuisine::db().database());
        std::vector<StoredRow> out;
        // Rowid order does not depend on updated_at, so results here need not match the order of
        // the cards.
        for (const RowMap &r : sqldb::query(DBCuisine::db().database(),
                                            QStringLiteral("SELECT * FROM tbllabeltemplate ORDER BY rowid"))) {
            StoredRow s;
            s.id = rec::valueTextForm(r.get(QStringLiteral("id")));
            s.outlet = rec::valueTextForm(r.get(QStringLiteral("outlet_id")));
            s.name = rec::valueTextForm(r.get(QStringLiteral("name")));
            s.version = rec::valueTextForm(r.get(QStringLiteral("version"))).toInt();
            s.isDefault = rec::valueTextForm(r.get(QStringLiteral("is_default"))) == QLatin1String("1");
            s.tpl = LabelTemplate::fromJsonString(rec::valueTextForm(r.get(QStringLiteral("json"))));
            out.push_back(s);
        }
        return out;
    }
    static void saveProfile(const LabelPrinterProfile &p) { testenv::run(p.save()); }
    static std::optional<LabelPrinterProfile> savedProfile() { return testenv::run(LabelPrinterProfile::load()); }
    static LabelPrinterProfile networkProfile(quint16 port, LabelProtocol protocol = LabelProtocol::tspl)
    {
        LabelPrinterProfile p;
        p.protocol = protocol;
        p.transport = LabelTransport::network;
        p.host = QStringLiteral("127.0.0.1");
        p.port = port;
        return p;
    }

    // Milk 500ml (barcode 8901234000011, code MLK-1), Bread and Brown Bread.
    static void storeItems()
    {
        using Json = nlohmann::ordered_json;
        auto item = [](int id, const char *name, const char *barcode, const char *code, const char *mrp) {
            return Json{{"dishid", id},       {"cusineid", "1"},  {"dishname", name},
                        {"price", "27"},      {"mrp", mrp},       {"barcode_no", barcode},
                        {"prodct_no", code},  {"price_without_tax", "27"}, {"tax_amt", "0"},
                        {"tax_data", Json::array()}};
        };
        // Two of the names contain "Bread" and one contains "Milk", so a search by name can be
        // tried with one match or with several.
        DBDishes::addDishes(Json::array({item(1, "Toned Milk 500ml", "8901234000011", "MLK-1", "30"),
                                         item(2, "White Bread", "8901234000028", "BRD-1", "45"),
                                         item(3, "Brown Bread", "8901234000035", "BRD-2", "55")}));
    }

    // A picture for a person to look at (test-output/labelscreens/*.png).
    void shot(QWidget *w, const QString &file)
    {
        ASSERT_NE(w, nullptr) << file.toStdString();
        // The condition is never true, so this simply lets events, painting among them, run until
        // the time limit.
        testenv::waitUntil([] { return false; }, 50);
        const QImage img = w->grab().toImage();
        ASSERT_FALSE(img.isNull()) << file.toStdString();
        // Sampling every third pixel both ways is enough to spot an empty picture: an 1100 by 760
        // image gives 367 by 254 samples, and at least four different colours must turn up.
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 3) << file.toStdString() << " looks blank";
        const QString path = QDir(testenv::outputDir()).filePath(file);
        ASSERT_TRUE(img.save(path)) << path.toStdString();
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 2), QTime(10, 30, 0))};
    QMainWindow window;
    Navigator *nav = nullptr;
    std::vector<QCoro::Task<std::any>> pages;
    // Installs itself when the fixture is constructed, so it is in place before SetUp opens the
    // first page.
    LabelTestQueue queue;
};
