/*
 * Builds the home screen's side drawer: a header, an optional support card and a scrolling list of
 * entries that open other screens. HomeDrawer::open puts the drawer and a dimmed scrim over home;
 * shortly after the first show the settings are copied into one snapshot, from which the whole
 * column is rebuilt. Entries are built anew from that snapshot both to draw the rows and to find
 * the action of a tapped key. A tap closes the drawer first and then starts a coroutine, which may
 * pass a PIN gate or an opening balance check before it opens a route. Since those coroutines can
 * outlive the drawer, they work on copied strings, a guarded pointer to home and the shared
 * services() hooks, not on the drawer itself.
 */
#include "ui/home_drawer.h"

#include "apis/endpoint.h"
#include "apis/reply_message.h"
#include "apis/screen_feedback.h"
#include "apis/waiter_api_cash.h"
#include "helper/app_const.h"
#include "flows/sale_router.h"
#include "rules/outlet_helper.h"
#include "provider/place_order_provider.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "helper/themed_assets.h"
#include "model/dish_order_pojo.h"
#include "ui/common/trevko_theme.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#ifndef VELNA_APP_VERSION
// Used only when the build defines no version of its own. programVersion() returns it, so it also
// decides whether the update entry appears.
#define VELNA_APP_VERSION "0.0.1"
#endif

using namespace std::chrono_literals;

namespace {

// Brand ids for which entries() adds the cashier sales summary; the match is exact and
// case-sensitive.
const QStringList kCashierSummaryBrands{QStringLiteral("kovri705")};

QString setting(const QString &key) { return KeyConst::retriveString(key); }

// Opens a named screen and hands back its result, or nullopt when no opener is set. The parameters
// are taken by value because a coroutine may resume after the caller's variables are gone.
QCoro::Task<RouteResult> route(QPointer<QWidget> home, QString name, QVariant argument = {})
{
    auto &s = HomeDrawer::services();
    if (!s.openRoute) {
        qWarning().noquote() << "HomeDrawer: no route table for" << name;
        co_return std::nullopt;
    }
    // Copied into the coroutine frame: services() can be changed while the screen is open, and an
    // opener that is itself a coroutine may still need its captures.
    auto opener = s.openRoute;
    QWidget *context = home;
    RouteResult r = co_await opener(context, name, argument);
    co_return r;
}

// Shows content and waits for its answer. Null content, which callers pass when a hook is unset,
// gives nullopt, so they treat it like a dialog closed without an answer.
QCoro::Task<DialogResult> dialog(QPointer<QWidget> home, QWidget *content)
{
    if (!content) co_return std::nullopt;
    QWidget *context = home;
    DialogResult r = co_await trevkoAlert::openAlertDialog(context, content, true);
    co_return r;
}

// A PIN gate: asks only when the entry's switch setting is "enable".
QCoro::Task<bool> gate(QPointer<QWidget> home, QString title, QString statusKey, QString pinKey,
                       std::optional<QString> hint = std::nullopt)
{
    // Any other value, an empty one included, lets the entry through without a question.
    if (setting(statusKey) != QLatin1String("enable")) co_return true;
    // May be empty; openPinDialog then compares with the outlet PIN instead.
    const QString pin = setting(pinKey);
    const bool ok = co_await HomeDrawer::openPinDialog(home, title, pin, hint);
    co_return ok;
}

// Gate first, then the screen. Home is checked again after the wait because its QPointer turns
// null if the window is destroyed while the PIN dialog is up.
QCoro::Task<void> gatedRoute(QPointer<QWidget> home, QString title, QString statusKey, QString pinKey,
                             QString name)
{
    const bool ok = co_await gate(home, title, statusKey, pinKey);
    if (!ok || !home) co_return;
    co_await route(home, name);
}

// Does the check of gate() itself, with a fixed prompt in place of the translated default. The
// order list is then opened through openOrderList, which also handles a reorder, and not by a
// plain route.
QCoro::Task<void> ordersEntry(QPointer<QWidget> home, QString title)
{
    if (setting(QStringLiteral("pin_status_orders_list")) == QLatin1String("enable")) {
        const QString pin = setting(QStringLiteral("orders_list_pin"));
        const std::optional<QString> prompt = QStringLiteral("Orders List Pin");
        const bool ok = co_await HomeDrawer::openPinDialog(home, title, pin, prompt);
        if (!ok) co_return;
    }
    co_await HomeDrawer::openOrderList(home);
}

QCoro::Task<void> onlineOrdersEntry(QPointer<QWidget> home)
{
    auto &s = HomeDrawer::services();
    // The hook is used only while a billing screen exists; otherwise the list opens as a separate
    // screen over home.
    if (s.onlineOrders && s.billingScreen && s.billingScreen()) {
        auto open = s.onlineOrders;
        co_await open();
        co_return;
    }
    const QString name = QStringLiteral("OnlineOrderList");
    co_await route(home, name);
}

// With the cash drawer on, the path is PIN gate, opening balance check, then the EndDay screen.
// With any other value it goes straight to the sales summary with "endday" as its argument.
QCoro::Task<void> endDayEntry(QPointer<QWidget> home, QString title)
{
    // The cash drawer setting is read afresh here.
    if (setting(QStringLiteral("cash_drawer")) == QLatin1String("on")) {
        const QString status = QStringLiteral("pin_end_day_status");
        const QString pinKey = QStringLiteral("pin_end_day");
        const bool ok = co_await gate(home, title, status, pinKey);
        if (!ok) co_return;
        const QString kind = QStringLiteral("endday");
        co_await HomeDrawer::checkOpeningBal(home, kind);
    } else {
        const QString name = QStringLiteral("ReportSalesSummary");
        const QVariant arg = QStringLiteral("endday");
        co_await route(home, name, arg);
    }
}

QCoro::Task<void> adminEntry(QPointer<QWidget> home)
{
    auto &s = HomeDrawer::services();
    QWidget *content = s.outletLoginDialog ? s.outletLoginDialog() : nullptr;
    const DialogResult r = co_await dialog(home, content);
    // Goes on only for an answer that reads as true: a closed dialog, a false answer or a vanished
    // home ends here.
    if (!r || !r->toBool() || !home) co_return;
    const QString name = QStringLiteral("OutletAdminDashboard");
    co_await route(home, name);
}

// What follows the route runs however the settings screen was left, since its result is not looked
// at. The configuration is reloaded before the callback, so the callback runs with the reload
// finished.
QCoro::Task<void> settingsEntry(QPointer<QWidget> home, QString title, std::function<void()> changed)
{
    const QString status = QStringLiteral("pin_printer_settings_status");
    const QString pinKey = QStringLiteral("pin_printer_settings");
    const bool ok = co_await gate(home, title, status, pinKey);
    if (!ok || !home) co_return;
    const QString name = QStringLiteral("PrinterSettings");
    co_await route(home, name);
    auto &s = HomeDrawer::services();
    if (s.reloadConfig) co_await s.reloadConfig();
    if (changed) changed();
}

QCoro::Task<void> queueEntry(QPointer<QWidget> home)
{
    const QString name = QStringLiteral("QueueOrderList");
    const RouteResult r = co_await route(home, name);
    auto &s = HomeDrawer::services();
    // Leaving the list without a choice gives no value or a null one, and the current queue order
    // then stays as it is.
    if (r && r->isValid() && !r->isNull() && s.setQueueOrder) s.setQueueOrder(*r);
}

// "both" asks the user for the target and passes on the answer; any other text is itself the
// target, and an empty one becomes "supplier".
QCoro::Task<void> stockRequestEntry(QPointer<QWidget> home, QString target)
{
    if (target == QLatin1String("both")) {
        auto &s = HomeDrawer::services();
        QWidget *content = s.choosePOSend ? s.choosePOSend() : nullptr;
        const DialogResult r = co_await dialog(home, content);
        // The type is checked because toString() would also turn a number or a bool into text and
        // send it on as a target.
        if (!r || r->typeId() != QMetaType::QString || !home) co_return;
        const QString name = QStringLiteral("RequestStock");
        const QVariant arg = r->toString();
        co_await route(home, name, arg);
        co_return;
    }
    const QString name = QStringLiteral("RequestStock");
    QVariant arg = target;
    if (target.isEmpty()) arg = QStringLiteral("supplier");
    co_await route(home, name, arg);
}

QCoro::Task<void> summaryEntry(QPointer<QWidget> home)
{
    auto &s = HomeDrawer::services();
    QWidget *content = s.cashierSummaryDialog ? s.cashierSummaryDialog() : nullptr;
    co_await dialog(home, content);
}

// A tappable row of the drawer's list.
class DrawerRow : public QFrame {
public:
    DrawerRow(std::function<void()> onTap) : m_onTap(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    // Accepting the press keeps it from travelling on to the parent and makes this row the one
    // that gets the release.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        // Acts on release inside the row, so sliding off before letting go cancels the tap. The
        // action may close the drawer; that only schedules the deletion, so this row is still
        // alive when the call returns.
        if (rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// Recolours a picture by its shape. The longer side becomes px: a 100 by 50 picture at 18 comes
// out 18 by 9. A resource that fails to load gives a null pixmap, returned before a painter is
// opened on it.
QPixmap tinted(const QString &resource, int px, const QColor &color)
{
    QPixmap src(resource);
    if (src.isNull()) return {};
    QPixmap out = src.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter p(&out);
    // SourceIn keeps the alpha already in the picture and replaces its colours, so the fill shows
    // only where the picture is opaque.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    return out;
}

} // namespace

// The hooks through which the drawer reaches the rest of the program, one set shared by every
// drawer and built on the first call. The reference is writable, so hooks can be replaced or
// filled in later; code here tests a hook before calling it, and a new use should do the same.
HomeDrawer::Services &HomeDrawer::services()
{
    static Services s = [] {
        Services d;
        d.openRoute = [](QWidget *context, QString name, QVariant argument) {
            return trevkoNav::openRoute(context, name, argument);
        };
        // Without it the balance check ends before it asks anything, and the
        // cash, bank and day-close entries open nothing.
        d.dailyBalanceInfo = [](QWidget *context) { return waiterAPI::dailybalanceInfo(context); };
        d.showMsg = [](QWidget *context, QString text) { ScreenFeedback::current().showToast(context, text); };
        d.isBrand = [] { return OutletHelper().isBrand(); };
        d.customerCare = [](QString n) {
            static OutletHelper helper;
            helper.customerCare(n);
        };
        d.whatsappCare = [](QString n) {
            static OutletHelper helper;
            helper.whatsappCare(n);
        };
        d.reloadConfig = []() -> QCoro::Task<void> {
            // Without a current provider the reload finishes at once and does nothing.
            if (PlaceOrderProvider *p = PlaceOrderProvider::current()) co_await p->getConfig();
        };
        return d;
    }();
    return s;
}

HomeDrawer::HomeDrawer(QWidget *home, std::function<void()> settingsChanged, std::function<void()> logout,
                       std::function<void(bool)> sync, QWidget *parent)
    : QFrame(parent ? parent : home), m_home(home), m_settingsChanged(std::move(settingsChanged)),
      m_logout(std::move(logout)), m_sync(std::move(sync))
{
    setObjectName(QStringLiteral("HomeDrawer"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &t = trevko::theme();
    // The rule names this object, so the background does not spread to the labels and rows inside.
    setStyleSheet(QStringLiteral("#HomeDrawer { background: %1; }").arg(trevko::css(t.surface)));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(12, 16, 12, 12);
    m_column->setSpacing(10);
    const int screenW = trevko::screenSize(home).width();
    // Taken from the screen's width, not from that of home.
    setFixedWidth(drawerWidth(screenW));
    // First drawing, from an empty snapshot: entries and texts that depend on settings are missing
    // until getData() draws again.
    redraw();
}

namespace {
// The dimmed screen beside an open drawer: a tap on it, or Escape, closes the
// drawer (and does nothing else), as a drawer's scrim does.
class DrawerScrim : public QWidget {
public:
    DrawerScrim(QWidget *home, HomeDrawer *drawer) : QWidget(home), m_drawer(drawer)
    {
        setObjectName(QStringLiteral("drawerScrim"));
        // A plain QWidget subclass paints a style sheet background only with this attribute;
        // without it the scrim would be invisible.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#drawerScrim { background: rgba(0, 0, 0, 0.38); }"));
        // Lets open() give the scrim the focus, which is how Escape gets here.
        setFocusPolicy(Qt::StrongFocus);
        setGeometry(home->rect());
    }

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        // An accepted press stops here; otherwise it would go on to home, the parent, and act on
        // what lies under the scrim.
        e->accept();
        if (m_drawer) m_drawer->closeDrawer();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Other keys take the default path, where an unhandled key is passed on to the parent.
        if (e->key() != Qt::Key_Escape) return QWidget::keyPressEvent(e);
        e->accept();
        if (m_drawer) m_drawer->closeDrawer();
    }

private:
    // Guarded, because the drawer can be deleted before the scrim's own delayed deletion has run.
    QPointer<HomeDrawer> m_drawer;
};
} // namespace

// Creates the drawer with its scrim and shows both. The drawer deletes itself after closing, so a
// caller that keeps the returned pointer should hold it in a QPointer.
HomeDrawer *HomeDrawer::open(QWidget *home, std::function<void()> settingsChanged, std::function<void()> logout,
                             std::function<void(bool)> sync)
{
    auto *d = new HomeDrawer(home, std::move(settingsChanged), std::move(logout), std::move(sync));
    // Has to be read before the scrim takes the focus below; closeDrawer() gives the focus back to
    // this widget.
    d->m_focusBefore = QApplication::focusWidget();
    auto *scrim = new DrawerScrim(home, d);
    connect(d, &HomeDrawer::closed, scrim, [scrim] {
        scrim->hide();
        scrim->deleteLater();
    });
    // Covers a drawer destroyed without closeDrawer(), which would otherwise leave the screen
    // dimmed. After a normal close this is a second deleteLater, which does no harm.
    connect(d, &QObject::destroyed, scrim, &QObject::deleteLater);
    // The scrim is raised before the drawer, so the drawer ends up on top and its rows get their
    // taps.
    scrim->raise();
    scrim->show();
    scrim->setFocus();
    d->setFixedHeight(home->height());
    const bool rtl = home->layoutDirection() == Qt::RightToLeft;
    // At the left edge, or at the right in a right-to-left layout: a home 1000 wide with a drawer
    // 400 wide puts it at x = 600.
    d->move(rtl ? home->width() - d->width() : 0, 0);
    d->raise();
    d->show();
    return d;
}

// Two fifths of the screen, cut to whole pixels, but at least 200: 1366 gives 546, while 400 would
// give 160 and so becomes 200.
int HomeDrawer::drawerWidth(int screenWidth) { return qMax(200, int(screenWidth * 0.4)); }

QString HomeDrawer::programVersion() { return QStringLiteral(VELNA_APP_VERSION); }

void HomeDrawer::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // A show event can come more than once in a widget's life; the settings are read only after
    // the first.
    if (m_started) return;
    m_started = true;
    // Settings are read 10 ms after the drawer opens.
    QPointer<HomeDrawer> self(this);
    // The pointer is passed as a parameter, not captured: parameters are copied into the coroutine
    // frame, while the captures of this temporary lambda would be gone before the delay ends.
    [](QPointer<HomeDrawer> self) -> QCoro::Task<void> {
        co_await Clock::current().delay(10ms);
        if (self) co_await self->getData();
    }(self);
}

// Reads every setting the drawer shows or decides by into a local snapshot, then stores it in one
// go. The entries keep these values until the drawer is opened anew; a few actions read their
// setting again when tapped.
QCoro::Task<void> HomeDrawer::getData()
{
    Snapshot s;
    // From here on the brand id holds a value, even if an empty one; before, it is unset, and
    // entries() tells the two apart.
    s.brandId = setting(QStringLiteral("brand_id"));
    s.businessId = setting(QStringLiteral("business_id"));
    s.custCardMembership = setting(QStringLiteral("cust_card_membership"));
    s.walletStatus = setting(QStringLiteral("wallet_status"));
    s.walletSettings = setting(QStringLiteral("wallet_settings"));
    s.walletName = setting(QStringLiteral("wallet_name"));
    s.checkfoc = KeyConst::retriveVal(QStringLiteral("checkfoc"));
    s.onlineOrder = KeyConst::retriveVal(QStringLiteral("online_order"));
    s.cashDrawer = setting(QStringLiteral("cash_drawer"));
    s.deviceCode = setting(QStringLiteral("device_code"));
    s.allowCashierAdmin = setting(QStringLiteral("allow_cashier_admin"));
    s.enddayRestriction = setting(QStringLiteral("endday_restriction"));
    s.advanceBankDeposite = KeyConst::retriveVal(QStringLiteral("advance_bank_deposite"));
    s.poRequestTo = setting(QStringLiteral("po_request_to"));
    s.itemStockRequestStatus = setting(QStringLiteral("item_stock_request_status"));
    s.waCare = setting(QStringLiteral("wa_care"));
    s.custCare = setting(QStringLiteral("cust_care"));
    s.serverWindowsVersion = setting(QStringLiteral("server_windows_version"));
    // Lets entries() tell a setting that is empty from one that has not been read yet.
    s.loaded = true;
    m_snap = s;
    // A drawer closed during the delay may still be waiting for its deletion and is not drawn
    // again.
    if (m_open) redraw();
    co_return;
}

bool HomeDrawer::updateFlag() const
{
    // Any difference counts, not just a newer version: program 0.0.1 with server 0.0.0 shows the
    // entry too. An empty server version, as before the settings are read, never does.
    return !m_snap.serverWindowsVersion.isEmpty() && m_snap.serverWindowsVersion != programVersion();
}

// Builds the entries in display order from the current snapshot, for the rows and again for each
// tap. Keys must stay unique, as tapEntry() runs the first match. The actions capture copies and
// never the drawer, since they can still be running after it is deleted. The tasks they start are
// dropped on purpose: a QCoro task begins at once and runs on without its handle.
std::vector<DrawerModel> HomeDrawer::entries()
{
    const Snapshot s = m_snap;
    const QPointer<QWidget> home = m_home;
    auto tr = [](const char *k) { return trevko::tr(QString::fromLatin1(k)); };
    std::vector<DrawerModel> out;
    // Adds one entry. When glyph is given, the row draws that icon and ignores asset, which is why
    // such entries pass an empty asset.
    auto add = [&](const char *key, const QString &label, const char *asset, std::function<void()> action,
                   const char *glyph = "") {
        out.push_back({QString::fromLatin1(key), label, QString::fromLatin1(asset), std::move(action),
                       QString::fromLatin1(glyph)});
    };
    const bool cashOn = s.cashDrawer == QLatin1String("on");

    if (updateFlag()) {
        const QString v = s.serverWindowsVersion;
        add("update_available", tr("update_available") + QStringLiteral("  \u00B7  v") + v, "",
            [home, v] { route(home, QStringLiteral("UpdateApp"), v); }, "system_update");
    }
    // Both cash entries share one action. With the cash drawer on, "cashin" goes through the
    // balance check, which ends in CashFlow with "cashin"; with it off, the same screen opens
    // directly with the same argument.
    for (const auto &[key, asset, kind] : {std::tuple{"item_cash_in", "images/ui/income.png", "cashin"},
                                           std::tuple{"item_cash_out", "images/ui/expense.png", "cashout"}}) {
        const QString k = QString::fromLatin1(kind);
        add(key, tr(key), asset, [home, cashOn, k] {
            if (cashOn) checkOpeningBal(home, k);
            else route(home, QStringLiteral("CashFlow"), k);
        });
    }
    // Unlike cash in and out there is no direct way here: with the cash drawer off, a message is
    // shown and no screen opens.
    add("item_bank_transfer", tr("item_bank_transfer"), "images/ui/bank_deposite.png", [home, cashOn] {
        if (cashOn) {
            checkOpeningBal(home, QStringLiteral("bankdeposite"));
        } else if (services().showMsg) {
            services().showMsg(home, trevko::tr(QStringLiteral("txt_cash_drawer_off")));
        }
    });
    // Kept in a variable because the label is also the title of the PIN dialog.
    const QString ordersLabel = tr("item_orders");
    add("item_orders", ordersLabel, "images/ui/order.png", [home, ordersLabel] { ordersEntry(home, ordersLabel); });
    if (s.onlineOrder)
        add("online_order", tr("online_order"), "images/ui/order.png", [home] { onlineOrdersEntry(home); });
    add("item_local_orders", tr("item_local_orders"), "images/ui/order.png",
        [home] { route(home, QStringLiteral("DeviceOrders")); });
    add("cancel_order_kot", tr("cancel_order_kot"), "images/ui/order.png",
        [home] { route(home, QStringLiteral("CancelKOTs")); });
    add("notice_board", tr("notice_board"), "", [home] { route(home, QStringLiteral("NoticeBoard")); }, "campaign");
    const QString execLabel = tr("executive_sales_summary");
    // Shares its switch and PIN with the end of day entry, so a change to those settings affects
    // both.
    add("executive_sales_summary", execLabel, "",
        [home, execLabel] {
            gatedRoute(home, execLabel, QStringLiteral("pin_end_day_status"), QStringLiteral("pin_end_day"),
                       QStringLiteral("ExecutiveSalesSummary"));
        },
        "insert_chart");
    // Present once the settings are read (absent before, like the others
    // that depend on them).
    if (s.loaded)
        add("estimate_order", tr("estimate_order"), "images/ui/order.png",
            [home] { route(home, QStringLiteral("EstimateOrder")); });
    add("item_master", tr("item_master"), "images/ui/order.png",
        [home] { route(home, QStringLiteral("ItemMasterStock")); });
    auto sync = m_sync;
    add("item_sync", tr("item_sync"), "images/ui/sync.png", [sync] {
        if (sync) sync(false);
    });
    const QString endLabel = tr("item_end_day");
    add("item_end_day", endLabel, "images/ui/end_day.png", [home, endLabel] { endDayEntry(home, endLabel); });
    if (s.brandId && kCashierSummaryBrands.contains(*s.brandId))
        add("cashier_sales_summary", tr("cashier_sales_summary"), "images/ui/end_day.png",
            [home] { summaryEntry(home); });
    // Unrestricted until read; afterwards only "off" shows it.
    if (!s.enddayRestriction || *s.enddayRestriction == QLatin1String("off")) {
        const QString label = tr("item_device_summary");
        add("item_device_summary", label, "images/ui/end_day.png", [home, label] {
            gatedRoute(home, label, QStringLiteral("pin_device_summary_status"), QStringLiteral("pin_device_summary"),
                       QStringLiteral("DeviceSummary"));
        });
    }
    // Only for a device without a code. The code is empty before the settings are read as well, so
    // it counts only once they are loaded.
    if (s.loaded && s.deviceCode.isEmpty() && s.allowCashierAdmin == QLatin1String("enable"))
        add("item_admin", tr("item_admin"), "images/ui/profile.png", [home] { adminEntry(home); });
    const QString setLabel = tr("txt_settings");
    // Copied out of the drawer, as it is called after the settings screen closes, long after the
    // drawer may be gone.
    auto changed = m_settingsChanged;
    add("txt_settings", setLabel, "images/ui/print.png",
        [home, setLabel, changed] { settingsEntry(home, setLabel, changed); });
    add("item_queue", tr("item_queue"), "images/ui/queue.png", [home] { queueEntry(home); });
    add("item_customer", tr("item_customer"), "images/ui/customer.png",
        [home] { route(home, QStringLiteral("CustomerList")); });
    if (s.checkfoc)
        add("item_foc_order", tr("item_foc_order"), "images/ui/order.png",
            [home] { route(home, QStringLiteral("FOCOrderList")); });
    const bool cardOn = s.custCardMembership == QLatin1String("true");
    // Shown for the card membership or for a wallet with both of its settings enabled. The label
    // is the translated one when cards are on, even if the wallet is on too; otherwise it is the
    // wallet's own name.
    if (cardOn || (s.walletStatus == QLatin1String("enable") && s.walletSettings == QLatin1String("enable")))
        add("item_add_new_membership_card", cardOn ? tr("item_add_new_membership_card") : s.walletName, "",
            [home] { route(home, QStringLiteral("AddCardMembership")); }, "card_membership");
    const bool brand = services().isBrand ? services().isBrand() : false;
    // Once read, any value but "disable" shows the entry, an empty one too, provided the outlet is
    // a brand.
    if (s.itemStockRequestStatus && *s.itemStockRequestStatus != QLatin1String("disable") && brand) {
        const QString target = s.poRequestTo;
        add("item_stock_request", tr("item_stock_request"), "images/ui/cart.png",
            [home, target] { stockRequestEntry(home, target); });
    }
    auto logout = m_logout;
    add("item_logout", tr("item_logout"), "images/ui/logout.png", [logout] {
        if (logout) logout();
    });
    return out;
}

QWidget *HomeDrawer::drawerRow(const DrawerModel &entry)
{
    const auto &t = trevko::theme();
    // The logout row is red, in any language whose label says "logout".
    const bool red = entry.label.toLower().contains(QLatin1String("logout"));
    // The base colour; on the dark theme its lighter partner, so pictures stay visible.
    const QColor accent = red ? trevko::darkRed() : (t.dark ? t.secondary : trevko::baseColor());
    const QString key = entry.key;
    // The row keeps only the key; tapEntry() looks the action up when tapped, so it matches the
    // snapshot of that moment. Capturing this is fine here because the row is a child of the
    // drawer.
    auto *row = new DrawerRow([this, key] { tapEntry(key); });
    row->setObjectName(QStringLiteral("entry_") + entry.key);
    row->setProperty("red", red);
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(6, 6, 6, 6);
    lay->setSpacing(12);
    auto *tile = new QLabel(row);
    tile->setFixedSize(36, 36);
    tile->setAlignment(Qt::AlignCenter);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px;")
                            .arg(trevko::css(trevko::withOpacity(accent, 0.12))));
    // Assets are resource paths without the prefix: "images/ui/order.png" is loaded as
    // ":/images/ui/order.png". Both kinds of picture are drawn in the accent colour.
    QPixmap pic = entry.glyph.isEmpty() ? tinted(QStringLiteral(":/") + entry.asset, 18, accent)
                                        : trevko::iconPixmap(entry.glyph, 18, accent);
    tile->setPixmap(pic);
    lay->addWidget(tile);
    auto *label = new QLabel(entry.label, row);
    label->setObjectName(QStringLiteral("label"));
    label->setWordWrap(true);
    label->setAlignment(trevko::startAlign() | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 700;")
                             .arg(red ? trevko::css(trevko::darkRed()) : trevko::css(t.onSurface)));
    lay->addWidget(label, 1);
    auto *chev = new QLabel(row);
    // The arrow points in the reading direction, so it is mirrored for right-to-left languages.
    chev->setPixmap(trevko::iconPixmap(trevko::isRtl() ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                                       20, trevko::withOpacity(t.onSurface, 0.45)));
    lay->addWidget(chev);
    return row;
}

QWidget *HomeDrawer::drawerListUI()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("drawerList"));
    // The inner column follows the width of the view, which lets long labels wrap instead of
    // running out sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Makes the scroll area and its content see-through, so the drawer's surface colour shows
    // behind the rows.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(2);
    for (const DrawerModel &e : entries()) col->addWidget(drawerRow(e));
    // Takes up spare height, so a short list stays at the top instead of spreading its rows.
    col->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

QWidget *HomeDrawer::header()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("drawerHeader"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    auto *banner = new QLabel(w);
    banner->setFixedSize(100, 48);
    banner->setPixmap(QPixmap(ThemedAssets::zqBannerFor(this)).scaled(100, 48, Qt::KeepAspectRatio,
                                                                     Qt::SmoothTransformation));
    row->addWidget(banner);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *ver = new QLabel(programVersion(), w);
    ver->setObjectName(QStringLiteral("version"));
    ver->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700;")
                           .arg(trevko::css(trevko::theme().onSurface)));
    col->addWidget(ver);
    // Empty until the settings are read, so the first drawing has only the version here.
    if (!m_snap.businessId.isEmpty()) {
        auto *id = new QLabel(QStringLiteral("ID: ") + m_snap.businessId, w);
        id->setObjectName(QStringLiteral("businessId"));
        id->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;")
                              .arg(trevko::css(trevko::withOpacity(trevko::theme().onSurface, 0.6))));
        col->addWidget(id);
    }
    row->addLayout(col, 1);
    return w;
}

// Returns null when neither number is set, and redraw() then leaves the card out. Otherwise each
// number that is set gets its own row.
QWidget *HomeDrawer::supportCard()
{
    if (m_snap.custCare.isEmpty() && m_snap.waCare.isEmpty()) return nullptr;
    const auto &t = trevko::theme();
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("supportCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#supportCard { background: %1; border: 1px solid %2; border-radius: 8px; }"
                                       "QLabel { color: %3; }")
                            .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.06)),
                                 trevko::css(trevko::withOpacity(trevko::baseColor(), 0.2)), trevko::css(t.onSurface)));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(0);
    auto *title = new QHBoxLayout;
    auto *hs = new QLabel(card);
    hs->setPixmap(trevko::iconPixmap(QStringLiteral("headset_mic"), 18, trevko::baseColor()));
    title->addWidget(hs);
    auto *tt = new QLabel(QStringLiteral("Support"), card);
    tt->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 13px;"));
    title->addWidget(tt, 1);
    col->addLayout(title);
    // Builds one tappable number row. The label shows at most 150 pixels of the number, and the
    // tooltip holds it in full.
    auto numberRow = [card](const QString &name, const QPixmap &pic, const QString &number,
                            std::function<void()> onTap) {
        auto *r = new DrawerRow(std::move(onTap));
        r->setParent(card);
        r->setObjectName(name);
        auto *l = new QHBoxLayout(r);
        l->setContentsMargins(0, 4, 0, 4);
        auto *ic = new QLabel(r);
        ic->setPixmap(pic);
        l->addWidget(ic);
        auto *txt = new QLabel(r);
        txt->setObjectName(QStringLiteral("number"));
        // One line, cut with an ellipsis when too long.
        txt->setText(txt->fontMetrics().elidedText(number, Qt::ElideRight, 150));
        txt->setToolTip(number);
        l->addWidget(txt, 1);
        return r;
    };
    if (!m_snap.custCare.isEmpty()) {
        const QString n = m_snap.custCare;
        col->addWidget(numberRow(QStringLiteral("phoneRow"),
                                 trevko::iconPixmap(QStringLiteral("call"), 18, trevko::baseColor()), n, [n] {
                                     if (services().customerCare) services().customerCare(n);
                                 }));
    }
    // The spacer belongs between two rows, so it is added only when both are there.
    if (!m_snap.custCare.isEmpty() && !m_snap.waCare.isEmpty()) {
        auto *gap = new QWidget(card);
        gap->setObjectName(QStringLiteral("supportGap"));
        gap->setFixedHeight(5);
        col->addWidget(gap);
    }
    if (!m_snap.waCare.isEmpty()) {
        const QString n = m_snap.waCare;
        col->addWidget(numberRow(QStringLiteral("whatsappRow"),
                                 QPixmap(QStringLiteral(":/images/whatsapp.png"))
                                     .scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation),
                                 n, [n] {
                                     if (services().whatsappCare) services().whatsappCare(n);
                                 }));
    }
    return card;
}

// Empties the column and builds it again from the snapshot. The list is a new scroll area each
// time, so its scroll position starts at the top.
void HomeDrawer::redraw()
{
    while (QLayoutItem *it = m_column->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            // Hidden at once because deleteLater() waits for the event loop; the old widget would
            // otherwise show through until then.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget, so each is disposed of separately.
        delete it;
    }
    m_column->addWidget(header());
    if (QWidget *card = supportCard()) m_column->addWidget(card);
    // The cast relies on drawerListUI() always creating a QScrollArea; change the two together.
    m_list = static_cast<QScrollArea *>(drawerListUI());
    m_column->addWidget(m_list, 1);
}

// Runs the entry with this key. If the current snapshot no longer yields it, nothing happens and
// the drawer stays open.
void HomeDrawer::tapEntry(const QString &key)
{
    for (DrawerModel &e : entries()) {
        if (e.key != key) continue;
        auto action = std::move(e.action);
        // Closed before the action starts, so the focus is back on the home screen and the scrim
        // is gone when a dialog or screen opens.
        if (m_open) closeDrawer();
        if (action) action();
        return;
    }
}

void HomeDrawer::closeDrawer()
{
    // Makes a second call harmless, such as another tap on the scrim before the deletion has run.
    if (!m_open) return;
    // Cleared before anything else, so a slot of closed() that calls back in returns at once and a
    // late getData() does not redraw.
    m_open = false;
    // Back to where it was (the scan bar) before the drawer and its scrim
    // hide: Qt would pass it on to the next control in the tab chain, the
    // category list, where a scan is no longer the scan bar's.
    if (m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
        m_focusBefore->setFocus(Qt::OtherFocusReason);
    hide();
    emit closed();
    deleteLater();
}

// --- actions --------------------------------------------------------------------

QCoro::Task<bool> HomeDrawer::openPinDialog(QPointer<QWidget> home, QString title, QString pin,
                                            std::optional<QString> hintTxt)
{
    // The entry's own PIN wins over the outlet PIN: with outlet PIN "1234", an empty pin expects
    // "1234", while "77" expects "77".
    QString expected = setting(QStringLiteral("outlet_pin"));
    if (!pin.isEmpty()) expected = pin;
    auto &s = services();
    // With no dialog to ask, the answer is no, so the entry stays shut.
    if (!s.pinLoginDialog) co_return false;
    const QString prompt = hintTxt.value_or(trevko::tr(QStringLiteral("type_outlet_pin")));
    QWidget *content = s.pinLoginDialog(title, prompt, expected);
    const DialogResult r = co_await dialog(home, content);
    // Only a real bool counts: toBool() alone would also accept a non-empty string such as "ok".
    co_return r && r->typeId() == QMetaType::Bool && r->toBool();
}

// Makes sure the day's opening balance exists, then opens the screen for kind. It asks the server
// first; if no balance was added yet, the dialog must add one, otherwise the id from the reply is
// saved. A failed request or a cancelled dialog ends it with no screen opened.
QCoro::Task<void> HomeDrawer::checkOpeningBal(QPointer<QWidget> home, QString kind)
{
    auto &s = services();
    if (!s.dailyBalanceInfo) co_return;
    const Json reply = co_await s.dailyBalanceInfo(home);
    // The odd spelling is the key looked up in the reply, here and below; correcting it on this
    // side alone would make every check end at this point.
    if (!reply.is_object() || !reply.contains("daily_balance_addded")) {
        // The request showed no network and failed calls itself; a refusal
        // of the server's own would otherwise end the tap unexplained.
        if (!api::isClientCode(reply) && s.showMsg && home) {
            // The server's own text is preferred; the general error text stands in when the reply
            // has none.
            const QString message = api::replyMessage(reply);
            s.showMsg(home, message.isEmpty() ? api::apiCatchErrorMsg(home) : message);
        }
        co_return;
    }
    const Json &added = reply["daily_balance_addded"];
    // Only the string "false" leads to the dialog. Every other value, a JSON boolean included,
    // takes the branch that saves the id.
    if (added.is_string() && added.get<std::string>() == "false") {
        QWidget *content = s.openingBalanceDialog ? s.openingBalanceDialog() : nullptr;
        const DialogResult r = co_await dialog(home, content);
        // The dialog must answer "added"; closing it or any other answer stops here.
        if (!r || r->toString() != QLatin1String("added")) co_return;
    } else {
        KeyConst::saveString(QStringLiteral("daily_balance_id"),
                             rec::textForm(reply.contains("balance_id") ? reply["balance_id"] : Json()));
    }
    // Home may have been destroyed during the request or the dialog.
    if (!home) co_return;
    // The default suits cash in and out: "cashin" opens CashFlow with "cashin". The two other
    // kinds change the screen and clear the argument.
    QString name = QStringLiteral("CashFlow");
    QVariant arg = kind;
    if (kind == QLatin1String("endday")) {
        name = QStringLiteral("EndDay");
        arg = QVariant();
    } else if (kind == QLatin1String("bankdeposite")) {
        // Read afresh, not from the snapshot, as this static method has no drawer to ask.
        name = KeyConst::retriveVal(QStringLiteral("advance_bank_deposite")) ? QStringLiteral("AdvanceBankDeposite")
                                                                             : QStringLiteral("BankDeposite");
        arg = QVariant();
    }
    co_await route(home, name, arg);
}

// Opens the order list and, if it comes back with a reorder, replaces the cart with the chosen
// order. Any other result leaves the cart alone.
QCoro::Task<void> HomeDrawer::openOrderList(QPointer<QWidget> home)
{
    auto &s = services();
    // The billing screen is preferred as the parent; home serves when there is none.
    QPointer<QWidget> over = s.billingScreen ? s.billingScreen() : nullptr;
    if (!over) over = home;
    const QString name = QStringLiteral("OrderList");
    const RouteResult r = co_await route(over, name);
    // Going back without a choice gives no map, so there is nothing to reorder.
    if (!r || r->typeId() != QMetaType::QVariantMap) co_return;
    const QVariantMap m = r->toMap();
    if (m.value(QStringLiteral("action")).toString() != QLatin1String("reorder")) co_return;
    // The cart it would replace keeps a payment or a sale the master may have stored.
    if (const QString why = SaleRouter::cartHeld(over); !why.isEmpty()) {
        ScreenFeedback::current().showToast(over, why);
        co_return;
    }
    // Has to come before the loops, which only append to the lists.
    if (s.clearData) s.clearData();
    // Values that do not hold a DishOrderPojo are skipped, so the cart can end up with fewer rows
    // than the list sent.
    for (const QVariant &item : m.value(QStringLiteral("items")).toList())
        if (item.canConvert<DishOrderPojo>()) AppConst::dishorederlist.push_back(item.value<DishOrderPojo>());
    for (const QVariant &id : m.value(QStringLiteral("ids")).toList()) AppConst::selidlist.push_back(id.toLongLong());
    // Last, so that it runs with the items and ids already in place.
    if (s.cal) co_await s.cal();
}
