/*
 * Builds a tappable list of staff users and carries the chosen one through sign-in. A tap runs
 * pick, which asks for a PIN when a stored setting calls for it, then login, which sends the
 * request and branches on the reply's success value; a user active on another device goes through
 * moveDevice. Both accepted paths store the user first and then run afterSignIn, which saves the
 * day's values and opens the download dialog, but a Kitchen Manager stops after storing. Steps
 * that go on working after an await hold a QPointer to the screen and stop if it has been
 * destroyed.
 */
#include "screens/login/waiter_screen.h"

#include "apis/api_response.h"
#include "apis/waiter_api.h"
#include "helper/app_const.h"
#include "helper/color_helper.h"
#include "helper/dimen_helper.h"
#include "database/key_const.h"
#include "screens/login/signin_flow.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/tap_frame.h"
#include "rules/generate_token.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

void WaiterScreen::registerRoute()
{
    // Arguments arrive as the first route value; a missing one, or one that is not a RouteMap,
    // leaves args empty, and the screen then opens with no title and no user cards.
    RouteGenerator::registerScreen(QStringLiteral("WaiterScreen"), [](const RouteTarget &t) {
        RouteMap args;
        if (!t.values.empty())
            if (const auto *m = std::any_cast<RouteMap>(&t.values[0])) args = *m;
        return std::unique_ptr<QWidget>(new WaiterScreen(args));
    });
}

namespace {
// The comma expression turns the void call into an initialiser, so the route is registered while
// the program's statics are initialised.
const bool g_registered = (WaiterScreen::registerRoute(), true);

// Reads one route argument by its exact stored type. A missing key or a value of another type
// gives a default-constructed T: a title stored as a const char* rather than a QString comes back
// as an empty string.
template <typename T>
T member(const RouteMap &m, const char *key)
{
    const auto it = m.find(QString::fromLatin1(key));
    if (it == m.end()) return T();
    if (const T *v = std::any_cast<T>(&it->second)) return *v;
    return T();
}

// One row of the list. The name "anna" gives the avatar "A" and an empty name gives "?"; the style
// selector uses the object name so that the card's background and border stay off its child
// labels.
class UserCard : public TapFrame {
public:
    UserCard(const QString &name, bool dark, std::function<void()> tap, QWidget *parent)
        : TapFrame(std::move(tap), parent)
    {
        setObjectName(QStringLiteral("userCard"));
        setStyleSheet(QStringLiteral("#userCard { background: %1; border-radius: 10px; %2 }")
                          .arg(dark ? QStringLiteral("#1E1E20") : QStringLiteral("white"),
                               dark ? QString() : QStringLiteral("border: 1px solid #E3E8EE;")));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        auto *avatar = new QLabel(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), this);
        avatar->setObjectName(QStringLiteral("avatar"));
        // The 20 px radius in the style below is half of this size, which makes the square a
        // circle; change both together.
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 20px; font-weight: bold; font-size: 16px;")
                                  .arg(trevko::css(trevko::baseColor())));
        row->addWidget(avatar);
        auto *label = new QLabel(name, this);
        label->setObjectName(QStringLiteral("name"));
        label->setStyleSheet(QStringLiteral("font-size: 17pt; font-weight: 600; color: %1;")
                                 .arg(trevko::css(trevko::theme().onSurface)));
        row->addWidget(label, 1);
        auto *chevron = new QLabel(this);
        chevron->setPixmap(trevko::iconPixmap(QStringLiteral("chevron_right"), 24, trevko::theme().hint));
        row->addWidget(chevron);
    }
};

} // namespace

// Prefers the full name and uses wnm when the full name is missing or empty; with neither set the
// result is empty. storeUser saves this same text as the user name, so the card and the stored
// name agree.
QString WaiterScreen::shownName(const Waiter &w)
{
    const QString full = w.fullname.value_or(QString());
    return full.isEmpty() ? w.wnm.value_or(QString()) : full;
}

WaiterScreen::WaiterScreen(const RouteMap &args, QWidget *parent)
    : QWidget(parent), m_roleView(member<QString>(args, "roleView")),
      m_waiters(member<std::vector<Waiter>>(args, "waiters")), m_title(member<QString>(args, "title"))
{
    setObjectName(QStringLiteral("WaiterScreen"));
    m_cashierPin = KeyConst::retriveVal(QStringLiteral("cashierPin"));
    m_rfid = KeyConst::retriveVal(QStringLiteral("rfid_authentication"));
    trevko::pageBackground(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(trevkoAppBar::trevkoAP2(m_title, this));
    if (m_waiters.empty()) {
        outer->addStretch(1);
        return;
    }
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("waiterBody"));
    body->setStyleSheet(QStringLiteral("#waiterBody { background: transparent; }"));
    auto *centre = new QVBoxLayout(body);
    // The stretches above and below the list centre a short list vertically; a list taller than
    // the viewport uses up their space and scrolls.
    centre->addStretch(1);
    auto *list = new QWidget(body);
    list->setMinimumWidth(int(DimenHelper::contextBoxWidth(this)));
    list->setMaximumWidth(int(DimenHelper::contextBoxWidth(this, QStringLiteral("max"))));
    auto *col = new QVBoxLayout(list);
    col->setSpacing(10);
    const bool dark = ColorHelper::isDark(this);
    for (size_t i = 0; i < m_waiters.size(); ++i) {
        const int row = int(i);
        col->addWidget(new UserCard(shownName(m_waiters[i]), dark, [this, row] { pick(row); }, list));
    }
    centre->addWidget(list, 0, Qt::AlignHCenter);
    centre->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
}

QCoro::Task<void> WaiterScreen::pick(int row)
{
    if (row < 0 || row >= int(m_waiters.size())) co_return;
    QPointer<WaiterScreen> self(this);
    // A copy, so the PIN pad and the sign-in request work on the same user however long the awaits
    // take.
    const Waiter user = m_waiters[size_t(row)];
    QString pin;
    if (m_cashierPin || m_rfid) {
        // The PIN pad, without an expected PIN and without the card reader;
        // it answers the typed PIN.
        RouteMap arg;
        arg[QStringLiteral("waiter")] = user;
        arg[QStringLiteral("cardReader")] = false;
        DialogResult r = co_await signIn::openNamedDialog(this, QStringLiteral("WaiterLoginDialog"), arg, false);
        // A pad closed without a text answer ends the sign-in here, before selview is written.
        if (!self || !r || !r->canConvert<QString>()) co_return;
        pin = r->toString();
    }
    KeyConst::saveString(QStringLiteral("selview"), m_roleView);
    co_await login(user, pin);
}

// Saves the signed-in user, with the id and name from the picked user and the rest from the reply.
// Missing members differ by key: the PIN becomes "null", the card number empty text, and manager
// access "false".
void WaiterScreen::storeUser(const Waiter &user, const WaiterLogin &r)
{
    KeyConst::saveString(QStringLiteral("waiterid"), user.wid ? QString::number(*user.wid) : QString());
    KeyConst::saveString(QStringLiteral("username"), shownName(user));
    KeyConst::saveString(QStringLiteral("waiterpin"), signIn::orNull(r.pin)); // hashed by the facade
    KeyConst::saveString(QStringLiteral("waiter_cardno"), r.cardNumber.value_or(QString()));
    KeyConst::saveString(QStringLiteral("waiter_manger_access"), r.managerAccess.value_or(QStringLiteral("false")));
    KeyConst::saveString(QStringLiteral("allow_barcode"), signIn::orNull(r.allowBarcodePayment));
    KeyConst::saveString(QStringLiteral("topic"),
                         r.topicData ? QString::fromStdString(r.topicData->toJson().dump()) : QString());
    KeyConst::saveVal(QStringLiteral("cashier_per"), r.allowPayment);
}

QCoro::Task<void> WaiterScreen::login(Waiter user, QString pin)
{
    QPointer<WaiterScreen> self(this);
    QString deviceId;
    try {
        deviceId = AppConst::getDeviceId();
    } catch (const std::exception &) {
        // A device id that cannot be read does not block the sign-in; the request goes out with an
        // empty one.
        deviceId.clear();
    }
    if (kitchen()) deviceId.clear();
    const QString id = user.wid ? QString::number(*user.wid) : QString();
    const QString checkPin = m_cashierPin ? QStringLiteral("true") : QStringLiteral("false");
    std::optional<WaiterLogin> reply = co_await waiterAPI::waiterLogin(this, id, pin, checkPin, deviceId);
    if (!self || !reply) co_return;
    // A reply without a success value becomes -1, so it matches neither case below and ends in the
    // failure toast.
    const int64_t success = reply->success.value_or(-1);
    if (success == 1) {
        storeUser(user, *reply);
        if (!kitchen()) co_await afterSignIn(*reply);
        co_return;
    }
    if (success == 2) {
        if (kitchen()) co_return;
        auto answer = [this](const char *value) {
            return [this, value] { trevkoNav::closeDialog(this, QVariant(QString::fromLatin1(value))); };
        };
        DialogResult r = co_await TrevkoAlert::customAlertDialog(
            QString(), signIn::tr(QStringLiteral("alert_msg_user_login_in_another_device")), answer("yes"), answer("no"), this);
        if (!self || !r || r->toString() != QLatin1String("yes")) co_return;
        // The user becomes this device's only once the move is agreed.
        KeyConst::saveString(QStringLiteral("waiterid"), id);
        KeyConst::saveString(QStringLiteral("waiter_manger_access"), user.managerAccess.value_or(QString()));
        KeyConst::saveString(QStringLiteral("waiter_cardno"), user.cardNo.value_or(QString()));
        co_await moveDevice(user);
        co_return;
    }
    const QString msg = reply->message.value_or(QString());
    signIn::toast(this, msg.isEmpty() ? signIn::tr(QStringLiteral("login_fail")) : msg);
}

QCoro::Task<void> WaiterScreen::moveDevice(Waiter user)
{
    QPointer<WaiterScreen> self(this);
    const QString id = user.wid ? QString::number(*user.wid) : QString();
    WaiterLogin reply = co_await waiterAPI::changeWaiterDevice(this, id);
    if (!self) co_return;
    if (reply.success == 1) {
        storeUser(user, reply);
        co_await afterSignIn(reply);
        co_return;
    }
    const QString msg = reply.message.value_or(QString());
    // Unlike in login, a refusal without a message shows nothing, as there is no fallback text
    // here.
    if (!msg.isEmpty()) signIn::toast(this, msg);
}

QCoro::Task<void> WaiterScreen::afterSignIn(WaiterLogin r)
{
    QPointer<WaiterScreen> self(this);
    GenerateToken::storeLastOrderNo(signIn::orNull(r.lastOrderNo));
    KeyConst::saveString(QStringLiteral("foc_limit_val"), signIn::orNull(r.focAmt));
    KeyConst::saveString(QStringLiteral("foc_used_val"), signIn::orNull(r.focOrderAmt));
    KeyConst::saveString(QStringLiteral("foc_dt"), signIn::today());
    KeyConst::saveVal(QStringLiteral("checkfoc"), r.checkFoc == QStringLiteral("true"));
    // Only an explicit "false" asks for the opening balance; a reply that lacks the member goes
    // straight on to the download. If the dialog ends without "added", the download is not
    // started.
    if (KeyConst::retriveString(QStringLiteral("cash_drawer")) == QLatin1String("on") &&
        r.dailyBalanceAddded == QStringLiteral("false")) {
        const bool added = co_await signIn::askOpeningBalance(this);
        if (!self || !added) co_return;
        co_await openSyncDialog();
        co_return;
    }
    KeyConst::saveString(QStringLiteral("daily_balance_id"), signIn::orNull(r.balanceId));
    co_await openSyncDialog();
}

QCoro::Task<void> WaiterScreen::openSyncDialog()
{
    // The download's own ending chooses the next screen.
    co_await signIn::openSyncDialog(this);
}
