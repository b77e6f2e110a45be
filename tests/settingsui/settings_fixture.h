#pragma once
// The settings page in a shown window on the offscreen platform, opened
// through the root navigator as the drawer opens it, with the main window's
// app-wide objects.

#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/color_helper.h"
#include "screens/settings/printer_setting.h"
#include "services/app_scope.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

class SettingsPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        DialogScript::clear();
        scope = std::make_unique<AppScope>();
        window.resize(1280, 800);
        nav = new Navigator;
        window.setCentralWidget(nav);
        Navigator::setRoot(nav);
        window.show();
        // Something under the page, as the home screen is (a stand-in page,
        // which asks the server nothing).
        under.emplace(nav->push(std::make_unique<QWidget>()));
    }
    void TearDown() override
    {
        DialogScript::clear();
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        Navigator::setRoot(nullptr);
        window.setCentralWidget(nullptr);
        nav = nullptr;
        QCoreApplication::processEvents();
        scope.reset();
        ColorHelper::applyTheme(ColorHelper::buildLightTheme());
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QCoreApplication::processEvents();
        // The test loop spins with processEvents, which leaves deleteLater()
        // to a loop that never runs: every rebuilt page body would stay.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Opens the page as the drawer does and waits for its loading.
    PrinterSetting *openPage()
    {
        opened.emplace(nav->pushNamed(QStringLiteral("PrinterSettings")));
        EXPECT_TRUE(testenv::waitUntil([&] { return qobject_cast<PrinterSetting *>(nav->topPage()) != nullptr; }));
        page = qobject_cast<PrinterSetting *>(nav->topPage());
        if (page) {
            EXPECT_TRUE(testenv::waitUntil([&] { return page->loaded(); }));
        }
        return page;
    }

    static void tap(QWidget *w)
    {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // A label of the shown row.
    QString labelText(const QString &name) const
    {
        auto *l = page ? page->findChild<QLabel *>(name) : nullptr;
        return l ? l->text() : QStringLiteral("<none>");
    }
    bool switchOn(const QString &code) const
    {
        auto *s = page ? page->findChild<TrevkoSwitch *>(QStringLiteral("switch_") + code) : nullptr;
        return s && s->isChecked();
    }
    // The content of the dialog on top once it is open.
    template <typename T>
    T *waitForDialog()
    {
        T *found = nullptr;
        testenv::waitUntil([&] {
            DialogHost *h = DialogHost::topmost(nullptr);
            found = h ? qobject_cast<T *>(h->content()) : nullptr;
            return found != nullptr;
        });
        return found;
    }
    static void addPaymentType(const QString &id, const QString &name)
    {
        PaymentMode m;
        m.id = id;
        m.type = name;
        m.isRoundingOn = QStringLiteral("off");
        m.perCharge = QStringLiteral("0");
        m.fcWalletType = QStringLiteral("no");
        DBPaymentType::addType(m);
    }
    static QString stored(const char *key) { return KeyConst::retriveString(QString::fromLatin1(key)); }
    static void store(const char *key, const QString &value) { KeyConst::saveString(QString::fromLatin1(key), value); }

    std::unique_ptr<AppScope> scope;
    QMainWindow window;
    Navigator *nav = nullptr;
    PrinterSetting *page = nullptr;
    std::optional<QCoro::Task<std::any>> under;
    std::optional<QCoro::Task<std::any>> opened;
};
