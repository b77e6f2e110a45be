/*
 * Shows the orders kept on the device and guards the two ways out of that list: switching to the
 * server's orders and clearing the stored ones. State sits in the tab, the business type and the
 * row count; getData() and selectTab() change it and then call redraw(), which rebuilds everything
 * except a list that can be kept. The click routines are coroutines that wait on dialogs, so they
 * check after a wait that the screen still exists before they touch it.
 */
#include "screens/orders/device_order_screen.h"

#include "apis/api_response.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "model/login_records.h"
#include "rules/local_orders.h"
#include "screens/login/outlet_login.h"
#include "screens/orders/local_order_screen.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "ui/home_drawer.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Runs during static initialisation, so the route name is known before a navigator asks for it.
// The route's values are ignored.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("DeviceOrderScreen"),
                                   [](const RouteTarget &) { return std::make_unique<DeviceOrderScreen>(); });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString setting(const char *key) { return KeyConst::retriveString(QString::fromLatin1(key)); }

} // namespace

DeviceOrderScreen::DeviceOrderScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DeviceOrderScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // A first drawing with the defaults, count 0 and no type, so neither the delete action nor the
    // tab chips appear until getData() has run.
    redraw();
    const QPointer<DeviceOrderScreen> self(this);
    // The screen is passed as a parameter, not captured: a coroutine keeps its parameters in its
    // own frame, while captures would end with this lambda. The QPointer turns null if the screen
    // closes within the 10 ms.
    auto start = [](QPointer<DeviceOrderScreen> s) -> QCoro::Task<void> {
        co_await Clock::current().delay(10ms);
        if (s) s->getData();
    };
    start(self);
}

void DeviceOrderScreen::getData()
{
    m_count = DBOrder::getCount();
    m_type = setting("type");
    // Only type "3" has tab chips, so for other types the tab is forced back to the one they can
    // show.
    if (m_type != QLatin1String("3")) m_tab = QStringLiteral("takeaway");
    redraw();
}

void DeviceOrderScreen::selectTab(const QString &tab)
{
    // Without this check a tap on the active chip would rebuild the page for nothing.
    if (m_type != QLatin1String("3") || tab == m_tab) return;
    m_tab = tab;
    redraw();
}

void DeviceOrderScreen::redraw()
{
    // The list keeps its rows and place while only the bar changes.
    const bool keepList = m_list && m_tab == QLatin1String("takeaway");
    // Must come before newContent() replaces m_content: the list is a child of the old content and
    // would otherwise share its fate.
    if (keepList) m_list->setParent(nullptr);
    QVBoxLayout *col = orderWidgets::newContent(this, m_content);
    QWidget *content = m_content;

    QList<QWidget *> actions;
    QPointer<DeviceOrderScreen> self(this);
    if (m_count > 0 && m_tab == QLatin1String("takeaway")) {
        // The cast is unchecked and relies on barAction() building a QToolButton.
        auto *del = static_cast<QToolButton *>(orderWidgets::barAction(QStringLiteral("deleteAction"), QStringLiteral("delete")));
        connect(del, &QToolButton::clicked, this, [self] {
            if (self) self->deleteClick();
        });
        actions << del;
    }
    auto *cloud = static_cast<QToolButton *>(orderWidgets::barAction(QStringLiteral("cloudAction"), QStringLiteral("cloud")));
    connect(cloud, &QToolButton::clicked, this, [self] {
        if (self) self->cloudClick();
    });
    actions << cloud;
    col->addWidget(orderWidgets::appBar(this, tx("item_local_orders"), actions));

    if (m_type == QLatin1String("3")) {
        auto *chips = new QWidget(content);
        chips->setObjectName(QStringLiteral("tabChips"));
        auto *h = new QHBoxLayout(chips);
        h->setContentsMargins(10, 8, 10, 8);
        auto *local = trevkoCustom::trevkoChip1(content, m_tab == QLatin1String("takeaway"), tx("item_local_orders").toUpper(),
                                                [self] {
                                                    if (self) self->selectTab(QStringLiteral("takeaway"));
                                                });
        local->setObjectName(QStringLiteral("localChip"));
        h->addWidget(local, 1);
        auto *offline = trevkoCustom::trevkoChip1(content, m_tab == QLatin1String("dinein"),
                                                  tx("title_activity_offline_order").toUpper(), [self] {
                                                      if (self) self->selectTab(QStringLiteral("dinein"));
                                                  });
        offline->setObjectName(QStringLiteral("offlineChip"));
        h->addWidget(offline, 1);
        col->addWidget(chips);
    }

    if (m_tab == QLatin1String("takeaway")) {
        if (!keepList) m_list = new LocalOrderScreen(false);
        m_list->setParent(content);
        col->addWidget(m_list, 1);
        // Changing a widget's parent hides it, so a kept list has to be shown again.
        m_list->show();
    } else {
        // Clearing the pointer as well makes the next return to "takeaway" build a new list, since
        // keepList is then false.
        if (m_list) m_list->deleteLater();
        m_list = nullptr;
        col->addStretch(1);
    }
    m_root->addWidget(content);
}

QCoro::Task<bool> DeviceOrderScreen::openPinDialog(QString title, QString pin)
{
    // Title and PIN are taken by value because this coroutine outlives the call that started it;
    // references could dangle during the wait.
    const QPointer<QWidget> over(this);
    const bool ok = co_await HomeDrawer::openPinDialog(over, title, pin);
    co_return ok;
}

QCoro::Task<void> DeviceOrderScreen::cloudClick()
{
    QPointer<DeviceOrderScreen> self(this);
    // With any setting other than "enable" the PIN is skipped and the switch happens at once.
    if (setting("pin_status_orders_list") == QLatin1String("enable")) {
        const QString title = tx("item_orders");
        const QString pin = setting("orders_list_pin");
        const bool ok = co_await openPinDialog(title, pin);
        // A cancelled or wrong PIN ends here, as does a screen closed while the dialog was open.
        if (!ok || !self) co_return;
    }
    Navigator *nav = Navigator::root();
    // Only the page on top replaces itself.
    if (nav && nav->topPage() && (nav->topPage() == this || nav->topPage()->isAncestorOf(this)))
        nav->pushReplacementNamed(QStringLiteral("OrderList"));
}

QCoro::Task<void> DeviceOrderScreen::deleteClick()
{
    QPointer<DeviceOrderScreen> self(this);
    RestaurantPojo outlet;
    outlet.username = setting("restaurant_user_name");
    outlet.name = setting("restaurant_name");
    // Checked before any dialog opens, so with 3 orders pending the user sees "3" and the message,
    // and is never asked for the password.
    const int64_t pending = DBOrder::getPendingcount();
    if (pending != 0) {
        ApiResponse().showMsg(this, QString::number(pending) + QLatin1Char(' ') + tx("order_not_upload"));
        co_return;
    }

    // The password dialog runs the check; a right password closes it with true.
    auto holder = std::make_shared<QPointer<QWidget>>();
    // The callback is needed to build the login widget, yet has to close that same widget. The
    // shared holder solves this: it is empty now, filled after construction, and turns null if the
    // dialog goes first.
    auto verified = [holder] {
        if (*holder) trevkoNav::closeDialog(holder->data(), QVariant(true));
    };
    auto *login = new OutletLogin(outlet, verified);
    *holder = login;
    const DialogResult pass = co_await trevkoAlert::openAlertDialog(this, login, true);
    // Dismissing the dialog leaves no true result, so only a verified password gets through to the
    // question.
    if (!self || !pass || !pass->toBool()) co_return;

    const QString title = tx("delete_alert");
    const QString message = tx("delete_order_alert_msg");
    const bool yes = co_await orderWidgets::askYesNo(title, message, this);
    if (!self || !yes) co_return;

    const localOrders::ClearResult cleared = localOrders::deleteUploaded();
    // Updates the count, which removes the delete action once it reaches 0. The redraw keeps the
    // existing list with its old rows, so that list must be refreshed separately below.
    getData();
    if (m_list) m_list->onRefresh();
    if (!cleared.kept.isEmpty()) {
        QStringList numbers;
        // Kept orders 12 and 15 are listed as "#12, #15".
        for (const QString &n : cleared.kept) numbers << QStringLiteral("#") + n;
        const QString text = tx("msg_orders_kept") + QLatin1Char('\n') + numbers.join(QStringLiteral(", "));
        co_await TrevkoAlert::customAlert(title, text, this);
    }
}
