/*
 * Signs a device in with a six-character code and leads on to the data download. submit()
 * validates the form and saves the field into m_code, which loginDeviceCode() sends; a good reply
 * is stored, then an opening balance may be asked for before openSyncDialog() runs. The steps are
 * coroutines on one page, so each checks after a wait that the page still exists. Values are
 * stored before the later dialogs open.
 */
#include "screens/login/device_code_login.h"

#include "apis/api_response.h"
#include "apis/authentication_api.h"
#include "helper/color_helper.h"
#include "helper/dimen_helper.h"
#include "database/key_const.h"
#include "helper/themed_assets.h"
#include "ui/common/routegenerator.h"
#include "screens/login/signin_flow.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"
#include "rules/generate_token.h"

#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

void DeviceCodeLogin::registerRoute()
{
    // The factory makes a new page for each call and ignores the route target.
    RouteGenerator::registerScreen(QStringLiteral("DeviceCodeLogin"),
                                   [](const RouteTarget &) { return std::unique_ptr<QWidget>(new DeviceCodeLogin); });
}

namespace {
// The comma expression calls registerRoute() during static initialisation and yields true for the
// constant.
const bool g_registered = (DeviceCodeLogin::registerRoute(), true);
} // namespace

DeviceCodeLogin::DeviceCodeLogin(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DeviceCodeLogin"));
    trevko::pageBackground(this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // App bar with the way back to the sign-in form.
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setStyleSheet(QStringLiteral("#appBar { background: %1; }").arg(signIn::appBarColour()));
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("back"));
    back->setAutoRaise(true);
    back->setIcon(trevko::icon(QStringLiteral("arrow_back"), 22, Qt::white));
    connect(back, &QToolButton::clicked, this, [this] { trevkoNav::pop(this); });
    barRow->addWidget(back);
    barRow->addStretch(1);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("deviceCodeBody"));
    body->setStyleSheet(QStringLiteral("#deviceCodeBody { background: transparent; }"));
    scroll->setWidget(body);
    auto *centre = new QVBoxLayout(body);
    centre->addStretch(1);

    auto *column = new QWidget(body);
    // Both widths lose 20 px but never drop below 260: a box width of 270 would give 250 and
    // becomes 260. They are read once, when the page is built.
    const double minW = DimenHelper::contextBoxWidth(this) - 20;
    const double maxW = DimenHelper::contextBoxWidth(this, QStringLiteral("max")) - 20;
    column->setMinimumWidth(int(std::max(260.0, minW)));
    column->setMaximumWidth(int(std::max(260.0, maxW)));
    auto *col = new QVBoxLayout(column);
    auto *logo = new QLabel(column);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAlignment(Qt::AlignCenter);
    const QPixmap pm(ThemedAssets::logoHorizontalFor(this));
    // Scaling is skipped for a logo that did not load; the label then stays empty.
    if (!pm.isNull()) logo->setPixmap(pm.scaledToHeight(100, Qt::SmoothTransformation));
    col->addWidget(logo);

    m_form = new QFrame(column);
    m_form->setObjectName(QStringLiteral("deviceCodeBox"));
    m_form->setStyleSheet(QStringLiteral("#deviceCodeBox { border: 1px solid %1; border-radius: 10px; background: %2; }")
                              .arg(trevko::css(trevko::theme().divider), trevko::css(trevko::theme().surface)));
    auto *box = new QVBoxLayout(m_form);
    box->setContentsMargins(20, 20, 20, 20);
    box->setSpacing(12);
    auto *title = new QLabel(signIn::tr(QStringLiteral("activity_title_login")), m_form);
    title->setStyleSheet(QStringLiteral("font-size: 20pt; font-weight: bold; border: none; color: %1;")
                             .arg(trevko::css(trevko::theme().onSurface)));
    box->addWidget(title);
    TextFieldOpts o;
    o.hintTxt = signIn::tr(QStringLiteral("device_code"));
    // The same length is tested in the validator below, so the two must change together.
    o.maxLen = 6;
    o.txtCap = TextCap::Characters;
    // Empty input is tested first to give it its own message; it would otherwise get the one for a
    // wrong length.
    o.validatorFun = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return signIn::tr(QStringLiteral("empty_device_code"));
        if (t.size() != 6) return signIn::tr(QStringLiteral("error_device_code_validation"));
        return std::nullopt;
    };
    // m_code changes only when trevkoForm::save() runs, not while the user types.
    o.savelVal = [this](const QString &t) { m_code = t; };
    auto *field = new TrevkoTextField(QString(), o, m_form);
    field->setObjectName(QStringLiteral("deviceCode"));
    // Enter in the field signs in, as the button does.
    if (TrevkoLineEdit *edit = field->lineEdit()) connect(edit, &QLineEdit::returnPressed, this, &DeviceCodeLogin::submit);
    box->addWidget(field);
    // The button and the Enter key share submit(), so both pass the same validation.
    auto *btn = new TrevkoButton(signIn::tr(QStringLiteral("btn_sign_in")).toUpper(), [this] { submit(); },
                                 TrevkoButton::Opts{.curved = true});
    btn->setObjectName(QStringLiteral("signIn"));
    box->addWidget(btn);
    auto *guide = new QLabel(signIn::tr(QStringLiteral("login_device_code_guide")), m_form);
    guide->setObjectName(QStringLiteral("guide"));
    guide->setWordWrap(true);
    guide->setAlignment(Qt::AlignCenter);
    guide->setStyleSheet(QStringLiteral("border: none; color: %1;").arg(trevko::css(trevko::theme().hint)));
    box->addWidget(guide);
    col->addWidget(m_form);
    // Centred by stretches, not by alignment: an aligned item loses the
    // wrapped guide's height for its width and the form gets squeezed.
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(column);
    row->addStretch(1);
    centre->addLayout(row);
    centre->addStretch(1);
}

void DeviceCodeLogin::showToast(const QString &text) { signIn::toast(this, text); }

void DeviceCodeLogin::submit()
{
    // The order matters: only valid input is saved, and loginDeviceCode() reads m_code, which is
    // stale until save() has run.
    if (!trevkoForm::validate(m_form)) return;
    trevkoForm::save(m_form);
    if (QWidget *f = focusWidget()) f->clearFocus();
    // The task is not awaited; the coroutine carries on after submit() returns.
    loginDeviceCode();
}

// The code and the reply are taken by value, so they live in the coroutine's frame and last across
// the wait in saveRest(). After that wait neither the context nor a member is used, so no guard is
// needed here.
QCoro::Task<void> DeviceCodeLogin::storeSignIn(QWidget *context, QString sentCode, DeviceCode r)
{
    using signIn::orNull;
    // The later device check compares the stored code with the server's, so
    // the code is kept exactly as it was sent.
    KeyConst::saveString(QStringLiteral("device_code"), sentCode);
    KeyConst::saveString(QStringLiteral("restaurant_user_name"), orNull(r.memberUsername));
    // The reply's outlet is optional here, though loginDeviceCode() has already turned away
    // replies without one.
    if (r.restaurant) {
        const Restaurant rest = *r.restaurant;
        co_await ApiResponse().saveRest(context, rest);
    }
    KeyConst::saveString(QStringLiteral("waiterid"), orNull(r.memberId));
    KeyConst::saveString(QStringLiteral("username"), orNull(r.memberUsername));
    KeyConst::saveString(QStringLiteral("waiterpin"), orNull(r.pin)); // hashed by the facade
    // A missing value is stored as the text "false", so no access is granted by default.
    KeyConst::saveString(QStringLiteral("waiter_manger_access"), r.managerAccess.value_or(QStringLiteral("false")));
    // Missing becomes an empty string, which also overwrites a value left from an earlier sign-in.
    KeyConst::saveString(QStringLiteral("waiter_cardno"), r.cardNumber.value_or(QString()));
    KeyConst::saveString(QStringLiteral("role"), orNull(r.memberRoleId));
    KeyConst::saveString(QStringLiteral("allow_barcode"), orNull(r.allowBarcodePayment));
    KeyConst::saveVal(QStringLiteral("cashier_per"), r.allowPayment);
    GenerateToken::storeLastOrderNo(orNull(r.lastOrderNo));
    KeyConst::saveString(QStringLiteral("foc_used_val"), orNull(r.focOrderAmt));
    // The day is stored with the amount above it, so a reader can tell which day that amount
    // belongs to.
    KeyConst::saveString(QStringLiteral("foc_dt"), signIn::today());
    // Stored as JSON text, or as an empty string when the reply has no topic data.
    KeyConst::saveString(QStringLiteral("topic"),
                         r.topicData ? QString::fromStdString(r.topicData->toJson().dump()) : QString());
}

QCoro::Task<void> DeviceCodeLogin::loginDeviceCode()
{
    QPointer<DeviceCodeLogin> self(this);
    // "ab12cd" is sent as "AB12CD". This same string goes to storeSignIn(), not m_code, which may
    // still hold small letters.
    const QString sent = m_code.toUpper();
    DeviceCode reply = co_await authenticationAPI::deviceCodeLogin(this, sent);
    if (!self) co_return;
    // Any value but 1 ends the sign-in before anything is stored. The toast appears only when the
    // server gave a text.
    if (reply.success != 1) {
        const QString msg = reply.message.value_or(QString());
        if (!msg.isEmpty()) showToast(msg);
        co_return;
    }
    // Without its outlet there is nothing to download: the sign-in fails, and nothing is kept.
    if (!signIn::hasOutlet(reply.restaurant)) {
        qWarning().noquote() << "device-code sign-in reply without its outlet";
        showToast(signIn::tr(QStringLiteral("login_no_outlet")));
        co_return;
    }
    // Waits until everything is stored before going on. The returns further down do not undo it: a
    // declined balance or a missing role leaves these values in place.
    co_await storeSignIn(this, sent, reply);
    if (!self) co_return;
    // The balance is asked for only if the drawer is "on" and the reply says "false" outright. A
    // missing value does not equal "false", so such a reply goes on to the role check.
    const bool drawer = reply.restaurant && reply.restaurant->cashDrawer == QStringLiteral("on");
    if (drawer && reply.dailyBalanceAddded == QStringLiteral("false")) {
        const bool added = co_await signIn::askOpeningBalance(this);
        // Without a balance the download does not start and the user stays on this page, if it
        // still exists.
        if (!self || !added) co_return;
        co_await openSyncDialog();
        co_return;
    }
    // A missing role becomes an empty string, so the test below handles it together with the text
    // "null".
    const QString role = reply.memberRoleId.value_or(QString());
    // Role "2" also keeps the balance id and then goes on like the others; role "3", for example,
    // goes straight to the download.
    if (role == QLatin1String("2")) KeyConst::saveString(QStringLiteral("daily_balance_id"), signIn::orNull(reply.balanceId));
    // Any other known role still needs the outlet's data before billing;
    // without a role the server gave no user to continue with.
    if (role.isEmpty() || role == QLatin1String("null")) {
        showToast(signIn::tr(QStringLiteral("device_code_no_role")));
        co_return;
    }
    co_await openSyncDialog();
}

QCoro::Task<void> DeviceCodeLogin::openSyncDialog()
{
    QPointer<DeviceCodeLogin> self(this);
    // The signIn:: qualifier is needed: the plain name would call this method again without end.
    co_await signIn::openSyncDialog(this);
    // The download normally opens the home screen itself; after a failed
    // step this is where the device goes on.
    Navigator *nav = Navigator::root();
    // Acts only while this page is still on top. If the download has already opened the home
    // screen, the page is gone or covered, and a second replacement would throw away the screen
    // just opened.
    if (self && nav && nav->topPage() == self) signIn::replaceAll(QStringLiteral("HomeScreen"));
}
