#pragma once
// The side drawer of the home screen: the point-of-sale's main menu. It
// reads its settings afresh each time it opens; its entries open routes and
// dialogs over the home screen (which outlives the drawer), never over the
// drawer itself.

#include "model/record_rules.h"
#include "ui/common/dialog_helper.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

// One entry of the drawer's list.
struct DrawerModel {
    QString key;   // the label's translation key (the row's objectName is "entry_" + key)
    QString label; // shown text
    QString asset; // picture below "assets/", empty with a glyph
    std::function<void()> action;
    QString glyph; // Material icon name; drawn instead of the asset when set
};

using RouteResult = std::optional<QVariant>;

class HomeDrawer : public QFrame {
    Q_OBJECT
public:
    // The settings the entries depend on.
    struct Snapshot {
        std::optional<QString> brandId;
        QString businessId;
        QString custCardMembership, walletStatus, walletSettings, walletName;
        bool checkfoc = false;
        bool onlineOrder = false; // online ordering: the online order list's entry
        QString cashDrawer, deviceCode, allowCashierAdmin;
        std::optional<QString> enddayRestriction; // none: unrestricted until read
        bool advanceBankDeposite = false;
        QString poRequestTo;
        std::optional<QString> itemStockRequestStatus; // none: enabled until read
        QString waCare, custCare, serverWindowsVersion;
        bool loaded = false;
    };

    // What the drawer reaches beyond itself. The app shell and the home
    // screen fill these; tests replace them.
    struct Services {
        // Opens a named route over `context` and completes with its result.
        std::function<QCoro::Task<RouteResult>(QWidget *context, QString route, QVariant argument)> openRoute;
        // waiterAPI.dailybalanceInfo, with the progress dialog and toasts.
        std::function<QCoro::Task<Json>(QWidget *context)> dailyBalanceInfo;
        // Dialog contents, opened through trevkoAlert::openAlertDialog.
        std::function<QWidget *(QString title, QString prompt, QString expectedPin)> pinLoginDialog; // true on success
        std::function<QWidget *()> openingBalanceDialog; // "added"
        std::function<QWidget *()> outletLoginDialog;    // true
        std::function<QWidget *()> cashierSummaryDialog;
        std::function<QWidget *()> choosePOSend; // "supplier" / "outlet"
        // ApiResponse.showMsg.
        std::function<void(QWidget *context, QString text)> showMsg;
        // The billing screen (PlaceOrder.placeOrderGlobalKey) and its calls.
        std::function<QWidget *()> billingScreen;
        std::function<void()> clearData;
        std::function<QCoro::Task<void>()> cal;
        std::function<void(QVariant)> setQueueOrder;
        // The billing screen's online order list, whose result it takes; with
        // none the list opens over the home screen.
        std::function<QCoro::Task<void>()> onlineOrders;
        // PlaceOrderProvider.getConfig.
        std::function<QCoro::Task<void>()> reloadConfig;
        std::function<bool()> isBrand; // OutletHelper.isBrand
        std::function<void(QString)> customerCare, whatsappCare;
    };
    static Services &services();

    HomeDrawer(QWidget *home, std::function<void()> settingsChanged, std::function<void()> logout,
               std::function<void(bool onlysettings)> sync, QWidget *parent = nullptr);

    // Opens the drawer over `home`, from its leading edge, full height.
    static HomeDrawer *open(QWidget *home, std::function<void()> settingsChanged, std::function<void()> logout,
                            std::function<void(bool onlysettings)> sync);

    // 40 % of the screen width, at least 200.
    static int drawerWidth(int screenWidth);
    static QString programVersion();

    QCoro::Task<void> getData();
    const Snapshot &snapshot() const { return m_snap; }
    bool updateFlag() const;
    // The entries in list order, built from the snapshot.
    std::vector<DrawerModel> entries();
    QWidget *drawerListUI();
    QWidget *drawerRow(const DrawerModel &entry);
    // Runs an entry as a tap on its row does: close the drawer, then act.
    void tapEntry(const QString &key);
    // Closes the drawer (it leaves the screen tree).
    void closeDrawer();
    bool isOpen() const { return m_open; }

    // The actions: they run over the home screen and outlive the drawer.
    static QCoro::Task<bool> openPinDialog(QPointer<QWidget> home, QString title, QString pin,
                                           std::optional<QString> hintTxt = std::nullopt);
    static QCoro::Task<void> checkOpeningBal(QPointer<QWidget> home, QString kind);
    static QCoro::Task<void> openOrderList(QPointer<QWidget> home);

signals:
    void closed();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void redraw();
    QWidget *header();
    QWidget *supportCard();

    QPointer<QWidget> m_home;
    // The control that had the keyboard focus when the drawer opened.
    QPointer<QWidget> m_focusBefore;
    std::function<void()> m_settingsChanged, m_logout;
    std::function<void(bool)> m_sync;
    Snapshot m_snap;
    QVBoxLayout *m_column;
    QScrollArea *m_list = nullptr;
    bool m_open = true;
    bool m_started = false;
};
