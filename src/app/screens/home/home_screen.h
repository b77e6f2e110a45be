#pragma once
// The home screen: the frame the cashier bills in. It hosts the billing
// screen under its own app bar, beside the side drawer; on opening it checks
// the stored version (a settings-only download first when it differs), the
// outlet and the signed-in user, and 500 ms later starts the background
// services it owns for its lifetime (order uploader always, online-order
// poll when wanted, the LAN server when auto_captain is on), the store
// set-up offer and the terminal pairing; the billing screen is built hidden
// during that delay and handed the services then. It also asks before the main
// window closes ("Quit App?"); quitting stops every service and closes the
// database first. A till whose catalogue of this outlet was never downloaded
// (the first download failed) gets a page that says so, with Retry and
// Logout, in place of an empty billing screen.

#include "rules/outlet_helper.h"
#include "model/row.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;
class PendingCountService;
class PlaceOrder;
struct PlaceOrderCallbacks;
class UploadOrderService;
class WaiterService;

// "Quit App?" with "No" (false) and "Yes, Quit" (true).
class QuitAppDialog : public QFrame {
    Q_OBJECT
public:
    explicit QuitAppDialog(QWidget *parent = nullptr);
};

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kAppVersion = "0.0.1";
    static constexpr int kServiceDelayMs = 500;

    explicit HomeScreen(QWidget *parent = nullptr);
    ~HomeScreen() override;

    // The billing screen's widget; tests put a stand-in here.
    using BillingFactory = std::function<QWidget *(HomeScreen *home)>;
    static void setBillingFactory(BillingFactory factory);
    // How the program ends after "Yes, Quit" (services are stopped first);
    // tests record it instead.
    static void setQuitAction(std::function<void()> action);
    // The store set-up wizard as a full page; onDone runs the full download.
    using WizardOpener = std::function<QCoro::Task<void>(QWidget *context, std::function<void()> onDone)>;
    static void setWizardOpener(WizardOpener opener);

    // The shown home screen, or nullptr.
    static HomeScreen *current();

    // --- state read by the app bar and tests -----------------------------------
    bool loaded() const { return m_loaded; }
    QString title() const { return m_title; }
    QString menuUi() const { return m_menuUi; }
    bool portrait() const { return m_portrait; }
    UploadOrderService *uploader() const { return m_uploader; }
    PendingCountService *onlinePoll() const { return m_poll; }
    WaiterService *lanServer() const { return m_lan; }
    QWidget *billingWidget() const { return m_billing; }
    bool closeInterceptionInstalled() const;
    // Whether the page of a till without a catalogue is shown.
    bool showsNoCatalogue() const { return m_noCatalogue; }
    // A download of this outlet's catalogue has completed its item step
    // (`last_sync_data` names the signed-in brand and outlet).
    static bool hasCatalogue();

    // --- lifecycle (Algorithms) ------------------------------------------------
    QCoro::Task<void> opening();
    QCoro::Task<void> loadOutletInfo();
    QCoro::Task<void> statusRefresh();
    QCoro::Task<void> startServices();
    QCoro::Task<void> storeSetupOffer();
    QCoro::Task<void> openWizard();
    QCoro::Task<void> syncData(bool onlysettings = false);
    // The page's Retry: the download a sign-in runs, in full.
    QCoro::Task<void> retryDownload();
    QCoro::Task<void> logout();
    QCoro::Task<void> userSwitch();
    // The question before the main window closes; true when it was quit.
    QCoro::Task<bool> askQuit();
    // Stops every service of this process and closes the database.
    void stopEverything();
    QCoro::Task<void> backRequest();

    // --- app bar and menu ---------------------------------------------------------
    void setTitleText(const QString &text);
    QCoro::Task<void> toggleOrderKind();
    QCoro::Task<void> hold();
    QCoro::Task<void> queueRestore();
    // Restores a parked row (the queue screen's result) into the billing screen.
    QCoro::Task<void> restoreParkedRow(QVariantMap row);

    struct MenuEntry {
        QString value;
        QString text;
        QString icon;
        bool current = false;
    };
    std::vector<MenuEntry> moreMenuEntries() const;
    std::vector<MenuEntry> listColumnEntries() const;
    std::vector<MenuEntry> modernListEntries() const;
    bool wideScreen() const;
    // A choice in the More menu or one of its sub-menus.
    QCoro::Task<void> chooseMenu(QString value);
    QCoro::Task<void> chooseListColumn(QString value);
    QCoro::Task<void> chooseModernList(QString value);
    void openMoreMenu();
    void openDrawerMenu();

    void redraw();

protected:
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    enum class DownloadEnd { Done, Failed, Other };
    // Opens the download dialog and waits for it to close.
    QCoro::Task<DownloadEnd> runDownload(bool fromHome, bool settingsOnly, QString choice);
    // The opening once the version check is passed.
    void openNormally();
    void showNoCatalogue(std::optional<int> failCode);
    void drawNoCatalogue();
    QWidget *buildAppBar();
    // Everything the app bar shows; the bar is built again only when it changed.
    QString appBarKey() const;
    // The width the title may take.
    int titleRoom() const;
    QWidget *actionTile(const QString &name, const QString &icon, const QString &label, const QString &bg);
    void installCloseInterception();
    void ensureBilling();
    PlaceOrderCallbacks billingCallbacks();
    // Makes the billing screen hidden while the services' delay runs, once
    // the progress mark has been drawn; ensureBilling hands it over.
    void parkBilling();
    QCoro::Task<void> openCashDrawer();
    QCoro::Task<void> reloadConfig();

    OutletHelper m_outletHelper;
    QString m_outletId, m_outletUniqId, m_outletName, m_userId, m_userName, m_menuUi, m_title;
    bool m_loaded = false;
    bool m_cashDrawerAllowed = false;
    bool m_portrait = false;
    QString m_type4Notice;
    QPointer<UploadOrderService> m_uploader;
    QPointer<PendingCountService> m_poll;
    QPointer<WaiterService> m_lan;
    QPointer<QWidget> m_billing;
    QPointer<QWidget> m_progress;
    QPointer<QFrame> m_appBar;
    QString m_appBarKey;
    QPointer<PlaceOrder> m_parked;
    bool m_parkArmed = false;
    QPointer<QWidget> m_notice;
    QVBoxLayout *m_root = nullptr;
    QVBoxLayout *m_area = nullptr;
    bool m_quitAsked = false;
    bool m_noCatalogue = false;
    std::optional<int> m_failCode; // of the last failed download step
    QPointer<QWidget> m_noCataloguePage;
};
