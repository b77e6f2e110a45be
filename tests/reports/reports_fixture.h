#pragma once
// What the report tests share: the test's own database, the fake outlet
// server on 127.0.0.1, recorded toasts, a manual clock on 16 December 2026,
// the translations, a root navigator in a shown window whose shape decides
// the orientation, and helpers that find and drive controls by objectName.

#include "apis/api_service.h"
#include "print/printer_info.h"
#include "screens/reports/report_screen.h"
#include "support/tcp_capture.h"
#include "ui/reports/send_email_dialog.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/reports/report_controls.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace repfix {

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

inline QString tr(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

// The form fields of the last request to an endpoint.
inline std::vector<std::pair<QString, QString>> lastForm(const FakeOutletServer &s, const QString &endpoint)
{
    const auto r = s.requestsTo(endpoint);
    return r.empty() ? std::vector<std::pair<QString, QString>>{} : r.back().form;
}

inline QString labelText(const QWidget *root, const QString &name)
{
    auto *l = root->findChild<QLabel *>(name);
    return l ? l->text() : QStringLiteral("<none>");
}

// The label-value pairs of the figure rows, in order.
inline std::vector<std::pair<QString, QString>> items(const QWidget *root)
{
    std::vector<std::pair<QString, QString>> out;
    for (auto *i : root->findChildren<Report_Item *>()) out.emplace_back(i->label(), i->value());
    return out;
}

inline std::vector<std::vector<QString>> dishes(const QWidget *root)
{
    std::vector<std::vector<QString>> out;
    for (auto *d : root->findChildren<Report_Dish *>()) out.push_back({d->name(), d->right(), d->second()});
    return out;
}

inline void click(QWidget *root, const QString &name)
{
    auto *b = root->findChild<QAbstractButton *>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->click();
}

class ReportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        clock.set(QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
        Clock::install(&clock);
        DialogScript::clear();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
        KeyConst::saveString("currency", QStringLiteral("Rs"));
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        nav = new Navigator(window.get());
        nav->resize(window->size());
        Navigator::setRoot(nav);
        window->show();
    }
    void TearDown() override
    {
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        Navigator::setRoot(nullptr);
        pages.clear();
        window.reset();
        QCoreApplication::processEvents();
        DialogScript::clear();
        Clock::install(nullptr);
        api::setConsoleSink({});
    }

    // A page filling the window; the window's shape is the screen's.
    template <typename T>
    T *show(std::unique_ptr<T> page, QSize size = QSize(1280, 800))
    {
        window->resize(size);
        nav->resize(size);
        T *p = page.get();
        pages.push_back(std::move(page));
        p->setParent(window.get());
        p->resize(size);
        p->show();
        p->raise();
        QCoreApplication::processEvents();
        return p;
    }
    // Lets the frame's 10 ms step and the requests run until `done`.
    bool settle(const std::function<bool()> &done, int timeoutMs = 5000) { return testenv::waitUntil(done, timeoutMs); }
    void shot(QWidget *w, const QString &name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(testenv::outputDir() + "/" + name + ".png"));
    }
    bool toastShown(const QString &text) const
    {
        for (const auto &e : feedback.events)
            if (e.what == "toast" && e.text == text) return true;
        return false;
    }

    // --- report screens -------------------------------------------------------------
    // A report on screen once its first load has answered.
    template <typename T, typename... A>
    T *open(QSize size, A &&...args)
    {
        T *r = show(std::make_unique<T>(std::forward<A>(args)...), size);
        EXPECT_TRUE(settle([&] { return r->state() != ReportScreen::State::Loading; })) << "no answer";
        QCoreApplication::processEvents();
        return r;
    }
    std::map<QString, QString> formOf(const QString &endpoint) const
    {
        std::map<QString, QString> m;
        for (const auto &[k, v] : lastForm(server, endpoint)) m[k] = v;
        return m;
    }
    std::vector<QString> keysOf(const QString &endpoint) const
    {
        std::vector<QString> k;
        for (const auto &f : lastForm(server, endpoint)) k.push_back(f.first);
        return k;
    }
    // The e-mail dialog the action opened; its send answered by the server.
    SendEmailDialog *emailDialog()
    {
        SendEmailDialog *d = nullptr;
        settle([&] {
            for (DialogHost *h : DialogHost::openHosts())
                if (auto *e = qobject_cast<SendEmailDialog *>(h->content())) d = e;
            return d != nullptr;
        });
        return d;
    }
    // The content of an open dialog of that class, once it shows.
    template <typename T>
    T *openDialog()
    {
        T *d = nullptr;
        settle([&] {
            for (DialogHost *h : DialogHost::openHosts())
                if (auto *c = qobject_cast<T *>(h->content())) d = c;
            return d != nullptr;
        });
        return d;
    }
    // The texts of the labels of that name under `root`, in order.
    static QStringList textsOf(const QWidget *root, const QString &name)
    {
        QStringList out;
        for (auto *l : root->findChildren<QLabel *>(name)) out << l->text();
        return out;
    }
    // Sets the cash printer to a capture on 127.0.0.1.
    void cashPrinter(TcpCapture &printer)
    {
        PrinterInfo info;
        info.papersize = "80mm";
        info.deviceType = "1";
        info.ip = "127.0.0.1";
        info.port = QString::number(printer.port());
        KeyConst::saveString("cash_printer_info", info.toText());
    }

    ManualClock clock;
    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    std::unique_ptr<QWidget> window;
    Navigator *nav = nullptr;
    std::vector<std::unique_ptr<QWidget>> pages;
};

} // namespace repfix
