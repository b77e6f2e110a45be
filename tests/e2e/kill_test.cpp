// The whole program killed at random points of a scripted session of sales
// and started again each time on the same data folder: the built
// velnaposretail program on an X server of its own, driven with xdotool,
// against the demo outlet program through a relay (HoldingProxy) that can
// stop at an order upload, with a receipt printer (KillingPrinter) that can
// kill it as a print connects. Each kill lands in a phase the program shows:
// checkout (the cart filled, the payment dialog open, or just after Continue),
// printing (the receipt's connection opened) or upload (the order on its way,
// before the outlet has it or with the outlet's answer kept from the
// program).
//
// At the end every sale the program stored (each one whose success dialog
// appeared, and those stored before a kill took the dialog away) is on the
// outlet exactly once, the outbox holds no row that is not sent, and the
// outlet holds no sale that was never stored.
//
// VELNA_KILL_SALES (default 10) sets the number of sales and VELNA_KILL_SEED
// the random plan (printed, so a failing run can be repeated).
#include "holding_proxy.h"
#include "killing_printer.h"
#include "x11_session.h"

#include "support/demo_outlet_process.h"
#include "support/test_env.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <SQLiteCpp/SQLiteCpp.h>

#include <gtest/gtest.h>

#include "helper/app_localizations.h"
#include "ui/common/trevko_theme.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <set>

namespace {

using Json = nlohmann::ordered_json;
using Control = X11Session::Control;

const QString kTitle = QStringLiteral("VelnaPOS Retail");
const QString kApp = QStringLiteral("velnaposretail");

QString text(const char *key)
{
    if (!AppLocalizations::isInitialized()) AppLocalizations::init();
    return trevko::tr(QString::fromLatin1(key));
}

bool named(const Control &c, const QString &role, const QString &name)
{
    return c.role == role && c.name.compare(name, Qt::CaseInsensitive) == 0;
}

enum class Phase { None, Checkout, Printing, Upload };

const char *phaseName(Phase p)
{
    switch (p) {
    case Phase::Checkout: return "checkout";
    case Phase::Printing: return "printing";
    case Phase::Upload: return "upload";
    case Phase::None: break;
    }
    return "none";
}

// Where in its phase a kill lands.
enum class Point {
    CartFilled,     // checkout: the item in the cart, no payment yet
    PaymentOpen,    // checkout: the payment dialog shows
    AfterContinue,  // checkout: Continue clicked, the sale on its way to the outbox
    PrintConnected, // printing: the receipt's connection just opened
    BeforeOutlet,   // upload: the outlet never got it
    AnswerKept,     // upload: the outlet stored it, its answer never arrived
};

const char *pointName(Point p)
{
    switch (p) {
    case Point::CartFilled: return "cart filled";
    case Point::PaymentOpen: return "payment dialog open";
    case Point::AfterContinue: return "just after Continue";
    case Point::PrintConnected: return "print connected";
    case Point::BeforeOutlet: return "upload before the outlet";
    case Point::AnswerKept: return "upload answer kept";
    }
    return "?";
}

struct Sale {
    int number = 0;
    int item = 0; // sold once in the whole script: it tells the sale on the outlet
    Phase kill = Phase::None;
    Point point = Point::CartFilled;
    bool started = false; // its item was scanned
    bool dialog = false;  // its success dialog appeared
    bool stored = false;  // the program's outbox holds it
};

// The demo shop's sold-each grocery items (11, 23, 35, ...): scanned, they
// go straight into the cart, with no dialog.
int itemOfSale(int n) { return 11 + 12 * (n - 1); }

QString barcodeOf(int id)
{
    QString digits = QStringLiteral("890") + QStringLiteral("%1").arg(id, 9, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += digits[i].digitValue() * (i % 2 ? 3 : 1);
    return digits + QString::number((10 - sum % 10) % 10);
}

// The item ids of an uploaded or stored order's lines.
std::vector<int> itemsOf(const Json &order)
{
    std::vector<int> out;
    if (!order.contains("order") || !order["order"].is_array()) return out;
    for (const Json &l : order["order"]) {
        const Json id = l.value("dishid", Json());
        out.push_back(id.is_string() ? std::stoi(id.get<std::string>()) : id.is_number() ? id.get<int>() : -1);
    }
    return out;
}

class KillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(x.start()) << x.error().toStdString();
        ASSERT_FALSE(qEnvironmentVariable("VELNA_HOST_BINARY").isEmpty()) << "VELNA_HOST_BINARY is not set (run through ctest)";
        ASSERT_TRUE(outlet.start()) << outlet.errors().toStdString();
        const QUrl base(outlet.baseUrl());
        proxy = std::make_unique<HoldingProxy>(base.host(), quint16(base.port()));
        ASSERT_TRUE(proxy->start());
        ASSERT_TRUE(printer.listening());
        programData = testenv::dataDir() + QStringLiteral("/program");
    }
    void TearDown() override
    {
        stopProgram();
        if (HasFailure()) {
            std::cerr << "program (last run): " << programOut.right(20000).toStdString() << "\noutlet: "
                      << outlet.errors().toStdString() << "\non screen: " << onScreen() << "\n";
        }
    }

    QString dbPath() const { return programData + QStringLiteral("/VelnaPOS/velnaposretail/Vazazuru"); }

    void startProgram()
    {
        programOut.clear();
        program = std::make_unique<QProcess>();
        QProcessEnvironment env = x.programEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), programData);
        env.insert(QStringLiteral("VELNAPOS_API_BASE"), proxy->baseUrl());
        env.insert(QStringLiteral("VELNAPOS_SOCKET_URL"), proxy->baseUrl()); // serves none: not the cloud one
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        program->setProcessEnvironment(env);
        program->setProcessChannelMode(QProcess::MergedChannels);
        QProcess *p = program.get();
        QObject::connect(p, &QProcess::readyRead, p, [this, p] { programOut += QString::fromUtf8(p->readAll()); });
        program->start(qEnvironmentVariable("VELNA_HOST_BINARY"), {});
        ASSERT_TRUE(program->waitForStarted(10000));
        pid = pid_t(program->processId());
        ++runs;
    }
    void stopProgram()
    {
        printer.disarm();
        proxy->disarm();
        if (program && program->state() != QProcess::NotRunning) {
            program->kill();
            program->waitForFinished(10000);
        }
    }
    bool dead() const { return !program || program->state() == QProcess::NotRunning; }
    // SIGKILL from the test itself (the checkout kills); the printer kills
    // on its own thread and counts its kills itself.
    void killNow(Phase phase)
    {
        ::kill(pid, SIGKILL);
        noteKill(phase);
        EXPECT_TRUE(waitDead(20000));
    }
    void noteKill(Phase phase)
    {
        ++killsBy[phase];
        ++killsFired;
        std::printf("  killed in %s\n", phaseName(phase));
        std::fflush(stdout);
    }

    // The first shown control with this role and text, or nothing once the
    // program is dead or the time is out.
    std::optional<Control> waitFor(const QString &role, const QString &name, int timeoutMs = 60000)
    {
        std::optional<Control> found;
        X11Session::poll(
            [&] {
                if (dead()) return true;
                for (const Control &c : x.controls(kApp))
                    if (named(c, role, name)) {
                        found = c;
                        return true;
                    }
                return false;
            },
            timeoutMs);
        return found;
    }
    bool waitDead(int timeoutMs = 60000)
    {
        return testenv::waitUntil([&] { return dead(); }, timeoutMs);
    }
    std::string onScreen() const
    {
        QStringList out;
        for (const Control &c : x.controls(kApp)) {
            if (c.name.isEmpty()) continue;
            out << c.role + QStringLiteral(" \"") + c.name.simplified() + QLatin1Char('"');
        }
        return out.join(QStringLiteral(", ")).toStdString();
    }

    // The billing screen on an empty cart, the main window alone (a progress
    // dialog would take the scanner's keys).
    bool waitBilling(int timeoutMs = 90000)
    {
        const QString empty = text("total_items") + QStringLiteral(":0");
        return X11Session::poll(
            [&] {
                if (dead()) return true;
                const auto all = x.controls(kApp);
                const bool cart = std::any_of(all.begin(), all.end(), [&](const Control &c) { return named(c, "label", empty); });
                const auto windows = std::count_if(all.begin(), all.end(), [](const Control &c) { return c.depth == 0; });
                return cart && windows == 1;
            },
            timeoutMs);
    }

    // The outbox as the program left it: each row's state and the item it sold.
    struct Row {
        int64_t id = 0;
        QString state;
        std::vector<int> items;
        QString orderNo;
    };
    std::vector<Row> outbox() const
    {
        std::vector<Row> rows;
        if (!QFile::exists(dbPath())) return rows;
        try {
            SQLite::Database d(dbPath().toStdString(), SQLite::OPEN_READONLY);
            d.setBusyTimeout(5000);
            SQLite::Statement st(d, "SELECT id, issend, orderdata FROM tblorder ORDER BY id");
            while (st.executeStep()) {
                Row r;
                r.id = st.getColumn(0).getInt64();
                r.state = QString::fromStdString(st.getColumn(1).getString());
                const Json o = Json::parse(st.getColumn(2).getString(), nullptr, false);
                r.items = itemsOf(o);
                if (o.is_object()) r.orderNo = QString::fromStdString(o.value("order_no", ""));
                rows.push_back(std::move(r));
            }
        } catch (const std::exception &e) {
            ADD_FAILURE() << "outbox not readable: " << e.what();
        }
        return rows;
    }
    Sale *saleOfItem(int item)
    {
        for (Sale &s : sales)
            if (s.item == item) return &s;
        return nullptr;
    }
    // After a kill: which sales the outbox holds now.
    void noteStored()
    {
        for (const Row &r : outbox())
            for (int item : r.items)
                if (Sale *s = saleOfItem(item)) s->stored = true;
    }

    // The first start: the device code on the sign-in page, the download,
    // the billing layout.
    void signIn()
    {
        const QString dir = programData + QStringLiteral("/VelnaPOS/velnaposretail");
        ASSERT_TRUE(QDir().mkpath(dir));
        // The payment dialog (quick mode off) for the success dialog, no
        // customer asked, the receipt at the printer stand-in.
        const Json printerInfo{{"deviceType", "1"}, {"ip", "127.0.0.1"}, {"port", std::to_string(printer.port())},
                               {"papersize", "80mm"}};
        const Json prefs{{"quick_mode", false}, {"tcust", false}, {"cash_printer_info", printerInfo.dump()}};
        QFile f(dir + QStringLiteral("/preferences.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(prefs.dump()));
        f.close();

        startProgram();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(x.waitForWindow(kTitle, 60000).has_value()) << "no main window";
        const auto codeButton = waitFor("push button", text("btn_device_code_login"));
        ASSERT_TRUE(codeButton.has_value()) << onScreen();
        x.click(codeButton->rect.center());
        ASSERT_TRUE(waitFor("label", text("activity_title_login")).has_value()) << onScreen();
        const auto field = x.waitForControl(kApp, [](const Control &c) { return c.role == "text"; });
        const auto button = waitFor("push button", text("btn_sign_in"));
        ASSERT_TRUE(field && button) << onScreen();
        x.click(field->rect.center());
        x.type(QStringLiteral("demo01"), 40);
        x.click(button->rect.center());
        const auto sideLayout = waitFor("label", text("menu_type1"), 120000);
        ASSERT_TRUE(sideLayout.has_value()) << onScreen();
        x.click(sideLayout->rect.center());
        ASSERT_TRUE(waitBilling()) << onScreen();
        ASSERT_FALSE(dead()) << "the program ended during its sign-in";
    }

    // One sale of the script; returns once it is done or the program was
    // killed in it.
    void sell(Sale &s)
    {
        const QString items = text("total_items") + QLatin1Char(':');
        ASSERT_TRUE(waitBilling()) << onScreen();
        ASSERT_FALSE(dead()) << "a sale begun on a program that is not running";
        s.started = true;
        ASSERT_TRUE(x.burst(barcodeOf(s.item) + QLatin1Char('\n')));
        ASSERT_TRUE(waitFor("label", items + QLatin1Char('1')).has_value() || dead()) << onScreen();
        if (dead()) return;
        if (s.kill == Phase::Checkout && s.point == Point::CartFilled) return killNow(Phase::Checkout);

        x.key(QStringLiteral("F12"));
        const auto cont = waitFor("push button", text("btn_continue"));
        if (dead()) return;
        ASSERT_TRUE(cont.has_value()) << onScreen();
        if (s.kill == Phase::Checkout && s.point == Point::PaymentOpen) return killNow(Phase::Checkout);

        if (s.kill == Phase::Printing) printer.arm(pid);
        if (s.kill == Phase::Upload) {
            const auto how = s.point == Point::BeforeOutlet ? HoldingProxy::Hold::BeforeOutlet : HoldingProxy::Hold::AnswerKept;
            const pid_t victim = pid;
            proxy->arm(how, [this, victim] {
                ::kill(victim, SIGKILL);
                noteKill(Phase::Upload);
            });
        }
        x.click(cont->rect.center());
        if (s.kill == Phase::Checkout && s.point == Point::AfterContinue) return killNow(Phase::Checkout);

        const auto done = waitFor("label", text("order_completed").toUpper());
        if (done) {
            s.dialog = true;
            std::printf("  success dialog\n");
            std::fflush(stdout);
        }
        if (dead()) return;
        ASSERT_TRUE(done.has_value()) << onScreen();
        x.key(QStringLiteral("Return"));
        ASSERT_TRUE(waitFor("label", items + QLatin1Char('0')).has_value() || dead()) << onScreen();
        if (s.kill == Phase::Printing || s.kill == Phase::Upload) {
            // The kill comes with the receipt or the upload.
            ASSERT_TRUE(waitDead(90000)) << "no " << phaseName(s.kill) << " came to kill in";
        }
    }

    // Once killed: the program really gone, by one of the test's kills, and
    // started again on the same folder.
    void restart()
    {
        ASSERT_TRUE(waitDead(20000));
        ASSERT_EQ(program->exitStatus(), QProcess::CrashExit);
        ASSERT_EQ(killsFired + printer.kills(), runs) << "the program died without a kill: " << programOut.right(8000).toStdString();
        if (printer.kills() > printerKillsSeen) {
            printerKillsSeen = printer.kills();
            std::printf("  killed in printing\n");
        }
        printer.disarm();
        proxy->disarm();
        noteStored();
        QStringList states;
        for (const Row &r : outbox()) states << r.orderNo + QLatin1Char(' ') + r.state;
        std::printf("  outbox after the kill: %s\n", qPrintable(states.join(QStringLiteral(", "))));
        std::fflush(stdout);
        startProgram();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitBilling()) << "not back on the billing screen after a restart: " << onScreen();
        ASSERT_FALSE(dead()) << "the program ended on its restart: " << programOut.right(8000).toStdString();
    }

    X11Session x;
    DemoOutletProcess outlet;
    std::unique_ptr<HoldingProxy> proxy;
    KillingPrinter printer;
    std::unique_ptr<QProcess> program;
    pid_t pid = 0;
    QString programOut;
    QString programData;
    std::vector<Sale> sales;
    int runs = 0;
    int killsFired = 0;
    int printerKillsSeen = 0;
    std::map<Phase, int> killsBy;
};

} // namespace

TEST_F(KillTest, SalesSurviveKillsInCheckoutPrintingAndUpload)
{
    QElapsedTimer clock;
    clock.start();
    const int count = qEnvironmentVariableIsSet("VELNA_KILL_SALES") ? qEnvironmentVariableIntValue("VELNA_KILL_SALES") : 10;
    ASSERT_GE(count, 4);
    const unsigned seed = qEnvironmentVariableIsSet("VELNA_KILL_SEED")
                              ? unsigned(qEnvironmentVariable("VELNA_KILL_SEED").toULong())
                              : std::random_device{}();
    std::printf("kill test: seed %u (VELNA_KILL_SEED=%u repeats this plan), %d sales\n", seed, seed, count);
    std::fflush(stdout);
    RecordProperty("seed", std::to_string(seed));

    // The plan: about three sales in five killed, the phases in turn (so
    // each gets its share), on sales and points the seed picks. The last
    // sale is not killed: the pass it starts carries whatever still waits
    // (the uploader's other passes come every 180 s).
    std::mt19937 rng(seed);
    const int kills = std::max(3, count * 3 / 5);
    std::vector<Phase> plan(size_t(count - 1), Phase::None);
    for (int k = 0; k < kills; ++k) plan[size_t(k)] = k % 3 == 0 ? Phase::Checkout : k % 3 == 1 ? Phase::Printing : Phase::Upload;
    std::shuffle(plan.begin(), plan.end(), rng);
    plan.push_back(Phase::None);
    for (int n = 1; n <= count; ++n) {
        Sale s;
        s.number = n;
        s.item = itemOfSale(n);
        s.kill = plan[size_t(n - 1)];
        if (s.kill == Phase::Checkout) s.point = std::array{Point::CartFilled, Point::PaymentOpen, Point::AfterContinue}[rng() % 3];
        if (s.kill == Phase::Printing) s.point = Point::PrintConnected;
        if (s.kill == Phase::Upload) s.point = rng() % 2 ? Point::AnswerKept : Point::BeforeOutlet;
        sales.push_back(s);
    }

    signIn();
    if (HasFatalFailure()) return;
    for (Sale &s : sales) {
        std::printf("sale %d (item %d): %s%s%s\n", s.number, s.item, s.kill == Phase::None ? "no kill" : "kill in ",
                    s.kill == Phase::None ? "" : phaseName(s.kill), s.kill == Phase::None ? "" : (QByteArray(", ") + pointName(s.point)).constData());
        std::fflush(stdout);
        sell(s);
        if (HasFatalFailure()) return;
        if (dead()) {
            restart();
            if (HasFatalFailure()) return;
        }
    }

    // Every row of the outbox sent, as the program records it, well within
    // the uploader's 180-s timer: the pass the last sale started sends all.
    std::vector<Row> rows;
    const bool drained = testenv::waitUntil(
        [&] {
            rows = outbox();
            return !dead() && std::all_of(rows.begin(), rows.end(), [](const Row &r) { return r.state == "yes"; });
        },
        90000);
    ASSERT_FALSE(dead()) << programOut.right(8000).toStdString();
    noteStored();
    int stuck = 0;
    for (const Row &r : rows) stuck += r.state != "yes";
    EXPECT_TRUE(drained) << stuck << " rows not sent";

    // The outlet's orders, by the item each sold.
    const Json orders = outlet.get(QStringLiteral("demo/orders")).json();
    ASSERT_TRUE(orders.is_array()) << orders.dump();
    std::map<int, int> onOutlet;
    std::set<std::string> numbers;
    for (const Json &o : orders) {
        const std::vector<int> lines = itemsOf(o["order"]);
        EXPECT_EQ(lines.size(), 1u) << o.dump();
        for (int item : lines) ++onOutlet[item];
        numbers.insert(o["order"].value("order_no", ""));
    }
    EXPECT_EQ(numbers.size(), orders.size()) << "two orders with one number";
    // Uploads the outlet received, by item (a sale sent again after a kill
    // is kept once).
    std::map<int, int> uploads;
    for (const QByteArray &b : proxy->uploads())
        for (int item : itemsOf(Json::parse(b.toStdString(), nullptr, false))) ++uploads[item];

    int dialogs = 0, stored = 0, started = 0, duplicates = 0, lost = 0, unknown = 0, resent = 0;
    for (const Sale &s : sales) {
        SCOPED_TRACE(QStringLiteral("sale %1, item %2, kill %3 (%4)")
                         .arg(s.number)
                         .arg(s.item)
                         .arg(QLatin1String(phaseName(s.kill)), QLatin1String(pointName(s.point)))
                         .toStdString());
        started += s.started;
        dialogs += s.dialog;
        stored += s.stored;
        const int n = onOutlet.count(s.item) ? onOutlet[s.item] : 0;
        if (n > 1) duplicates += n - 1;
        if (uploads[s.item] > 1) resent += 1;
        // A sale whose success dialog appeared was stored first.
        if (s.dialog) {
            EXPECT_TRUE(s.stored) << "success shown, but the outbox does not hold it";
        }
        if (s.stored) {
            EXPECT_EQ(n, 1) << "stored on the till, on the outlet " << n << " times";
            lost += n == 0;
        } else {
            EXPECT_EQ(n, 0) << "never stored, yet on the outlet";
        }
    }
    for (const auto &[item, n] : onOutlet) {
        const Sale *s = saleOfItem(item);
        if (!s || !s->started) unknown += n;
    }
    EXPECT_EQ(unknown, 0) << "orders on the outlet for sales never started";
    // One outbox row a sale.
    std::map<int, int> rowsBySale;
    for (const Row &r : rows)
        for (int item : r.items) ++rowsBySale[item];
    for (const auto &[item, n] : rowsBySale) EXPECT_EQ(n, 1) << "item " << item << " stored " << n << " times";

    const std::vector<KillingPrinter::Print> prints = printer.prints();
    const int cutPrints = int(std::count_if(prints.begin(), prints.end(), [](const auto &p) { return p.killed && p.bytes.isEmpty(); }));
    std::map<Point, int> points;
    for (const Sale &s : sales)
        if (s.kill != Phase::None) ++points[s.point];
    QStringList pointTexts;
    for (const auto &[p, n] : points) pointTexts << QStringLiteral("%1 %2").arg(QLatin1String(pointName(p))).arg(n);
    std::printf("kill test: seed %u, %d sales, %d runs of the program, kills: checkout %d, printing %d, upload %d (%s); "
                "receipts cut by the kill %d; success dialogs %d, stored %d, on the outlet %zu (uploads %zu, %d sales sent "
                "again), duplicates %d, lost %d, unknown %d, stuck rows %d; %.1f s\n",
                seed, count, runs, killsBy[Phase::Checkout], printer.kills(), killsBy[Phase::Upload],
                qPrintable(pointTexts.join(QStringLiteral(", "))),
                cutPrints,
                dialogs, stored, orders.size(), proxy->uploads().size(), resent, duplicates, lost, unknown, stuck,
                clock.elapsed() / 1000.0);
    std::fflush(stdout);
    // Each planned kill landed in its phase.
    EXPECT_EQ(killsBy[Phase::Checkout], (kills + 2) / 3);
    EXPECT_EQ(printer.kills(), (kills + 1) / 3);
    EXPECT_EQ(killsBy[Phase::Upload], kills / 3);
    EXPECT_EQ(started, count);
}
