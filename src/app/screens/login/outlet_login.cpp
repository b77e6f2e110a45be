/*
 * Holds three small dialogs that check an outlet's password or request a new one. They share one
 * path: submit() validates the fields, saves their text into a member through callbacks, and
 * starts a coroutine that sends the request. OutletLogin signs an outlet in or runs a given
 * action, OutletLoginDialog confirms the password of the outlet already signed in and returns
 * true, and OutletForgotPwd sends an email address. A refused request leaves the dialog open for
 * another try. Since a dialog can be closed while a request runs, each coroutine checks a QPointer
 * before touching members again.
 */
#include "screens/login/outlet_login.h"

#include "apis/api_response.h"
#include "apis/authentication_api.h"
#include "helper/dimen_helper.h"
#include "database/key_const.h"
#include "screens/login/signin_flow.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The name serves as object name and as style selector, so the background applies to the frame and
// not to the widgets inside it.
void styleFrame(QFrame *f, const QString &name)
{
    f->setObjectName(name);
    f->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                         .arg(name, trevko::css(trevko::theme().surface)));
}

// Sets a range, not a fixed width, so the layout can still size the dialog between the two limits
// for this window.
void boxWidth(QWidget *w, const QWidget *window)
{
    w->setMinimumWidth(int(DimenHelper::contextBoxWidth(window)));
    w->setMaximumWidth(int(DimenHelper::contextBoxWidth(window, QStringLiteral("max"))));
}

void dropFocus(QWidget *w)
{
    // focusWidget() is null when no child has had the focus.
    if (QWidget *f = w->focusWidget()) f->clearFocus();
}

} // namespace

// --- OutletLogin -------------------------------------------------------------------

OutletLogin::OutletLogin(RestaurantPojo outlet, std::function<void()> onVerified, QWidget *parent)
    : AlertFrame(parent), m_outlet(std::move(outlet)), m_onVerified(std::move(onVerified))
{
    styleFrame(this, QStringLiteral("OutletLogin"));
    column()->addWidget(AlertDialogStyle::title(this, m_outlet.name.value_or(QString()), QStringLiteral("storefront")));
    auto *pwd = new TrevkoPwd(signIn::tr(QStringLiteral("outletpassword")), signIn::tr(QStringLiteral("empty_password")),
                              false, true, [this](const QString &t) { m_password = t; }, this);
    pwd->setObjectName(QStringLiteral("password"));
    column()->addWidget(pwd);
    auto *btn = new TrevkoButton(signIn::tr(QStringLiteral("btn_submit")).toUpper(), [this] { submit(); },
                                 TrevkoButton::Opts{.curved = true});
    btn->setObjectName(QStringLiteral("submit"));
    column()->addWidget(btn);
}

void OutletLogin::fitToWindow(const QWidget *window) { boxWidth(this, window); }

// Order matters: save() fills m_password through the field's callback, and loginOutlet() reads it.
// A field that fails validation stops everything before a request is sent.
void OutletLogin::submit()
{
    if (!trevkoForm::validate(this)) return;
    trevkoForm::save(this);
    dropFocus(this);
    loginOutlet();
}

// Checks the password with the server, then either runs the caller's action or completes the
// sign-in and opens the outlet dashboard.
QCoro::Task<void> OutletLogin::loginOutlet()
{
    QPointer<OutletLogin> self(this);
    // User name and password are copied into the coroutine, so typing during the request does not
    // change what was sent or what is stored afterwards.
    const QString user = m_outlet.username.value_or(QString());
    const QString pwd = m_password;
    MasterLogin reply = co_await authenticationAPI::login(this, user, pwd);
    if (!self) co_return;
    // Anything but 1 counts as refused. The dialog stays open, and the server's message is shown
    // if there is one.
    if (reply.success != 1) {
        const QString msg = reply.message.value_or(QString());
        if (!msg.isEmpty()) signIn::toast(this, msg);
        co_return;
    }
    // With an action set, the password check is all that happens: no user name or restaurant is
    // stored and no page is replaced. The action is copied first because closing the dialog can
    // destroy m_onVerified while it is still running.
    if (m_onVerified) {
        // The action closes the dialog itself.
        const auto action = m_onVerified;
        action();
        co_return;
    }
    // OutletLoginDialog reads this key later to know whose password to check.
    KeyConst::saveString(QStringLiteral("restaurant_user_name"), user);
    if (reply.restaurant) {
        const Restaurant rest = *reply.restaurant;
        // Awaited so that saving has finished before the dashboard opens and reads its settings.
        co_await ApiResponse().saveRest(this, rest);
        if (!self) co_return;
    }
    // Without staff in the reply this is an empty std::any. The dashboard's route accepts only a
    // vector of waiters and otherwise starts with an empty list.
    const std::any waiters = reply.waiters ? std::any(*reply.waiters) : std::any();
    // From here on the dialog may be gone, so the last call uses just the local `waiters`.
    trevkoNav::closeDialog(this);
    signIn::replaceAll(QStringLiteral("OutletDashboard"), waiters);
}

// --- OutletLoginDialog ----------------------------------------------------------------

OutletLoginDialog::OutletLoginDialog(QWidget *parent) : AlertFrame(parent)
{
    styleFrame(this, QStringLiteral("OutletLoginDialog"));
    column()->addWidget(AlertDialogStyle::title(this, signIn::tr(QStringLiteral("outletpassword")), QStringLiteral("lock")));
    TextFieldOpts o;
    o.hintTxt = signIn::tr(QStringLiteral("outletpassword"));
    o.isPwd = true;
    // The validator returns the error text, or nullopt when the input is acceptable.
    o.validatorFun = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return signIn::tr(QStringLiteral("empty_password"));
        return std::nullopt;
    };
    o.savelVal = [this](const QString &t) { m_password = t; };
    auto *field = new TrevkoTextField(QString(), o, this);
    field->setObjectName(QStringLiteral("password"));
    column()->addWidget(field);
    auto *btn = new TrevkoButton(signIn::tr(QStringLiteral("btn_submit")), [this] { submit(); },
                                 TrevkoButton::Opts{.curved = true});
    btn->setObjectName(QStringLiteral("submit"));
    column()->addWidget(btn);
}

void OutletLoginDialog::fitToWindow(const QWidget *window) { boxWidth(this, window); }

void OutletLoginDialog::submit()
{
    if (!trevkoForm::validate(this)) return;
    trevkoForm::save(this);
    loginOutlet();
}

// Logs in again with the stored user name and the typed password. Unlike OutletLogin it stores
// nothing and opens no page; the caller decides what follows.
QCoro::Task<void> OutletLoginDialog::loginOutlet()
{
    QPointer<OutletLoginDialog> self(this);
    const QString user = KeyConst::retriveString(QStringLiteral("restaurant_user_name"));
    const QString pwd = m_password;
    MasterLogin reply = co_await authenticationAPI::login(this, user, pwd);
    if (!self) co_return;
    if (reply.success == 1) {
        // This true is the answer OutletDashboard::adminGate() waits for. Closing the dialog in
        // another way must not return true, or the gate would open.
        trevkoNav::closeDialog(this, QVariant(true));
        co_return;
    }
    const QString msg = reply.message.value_or(QString());
    if (!msg.isEmpty()) ApiResponse().showMsg(this, msg);
}

// --- OutletForgotPwd --------------------------------------------------------------------

OutletForgotPwd::OutletForgotPwd(QWidget *parent) : AlertFrame(parent)
{
    styleFrame(this, QStringLiteral("OutletForgotPwd"));
    column()->addWidget(AlertDialogStyle::title(this, signIn::tr(QStringLiteral("forgot_password")), QStringLiteral("lock_reset")));
    TextFieldOpts o;
    o.hintTxt = signIn::tr(QStringLiteral("enter_email"));
    o.textInputType = KeyboardKind::Email;
    o.validatorFun = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return signIn::tr(QStringLiteral("empty_email"));
        return std::nullopt;
    };
    o.savelVal = [this](const QString &t) { m_email = t; };
    auto *field = new TrevkoTextField(signIn::tr(QStringLiteral("txt_email")), o, this);
    field->setObjectName(QStringLiteral("email"));
    column()->addWidget(field);
    auto *btn = new QPushButton(signIn::tr(QStringLiteral("btn_submit")).toUpper(), this);
    btn->setObjectName(QStringLiteral("submit"));
    btn->setFlat(true);
    btn->setCursor(Qt::PointingHandCursor);
    btn->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    connect(btn, &QPushButton::clicked, this, [this] { submit(); });
    column()->addWidget(btn, 0, Qt::AlignRight);
}

void OutletForgotPwd::fitToWindow(const QWidget *window)
{
    // Never narrower than 280: a computed 250.6 is cut to 250 and becomes 280, while 400 stays
    // 400.
    setFixedWidth(std::max(280, int(DimenHelper::minDialogWidth(window))));
}

void OutletForgotPwd::showMsg(const QString &text) { ApiResponse().showMsg(this, text); }

void OutletForgotPwd::submit()
{
    if (!trevkoForm::validate(this)) return;
    trevkoForm::save(this);
    dropFocus(this);
    forgotPwd();
}

// Sends the address and closes the dialog on success. On failure it stays open and shows the
// server's message, if any.
QCoro::Task<void> OutletForgotPwd::forgotPwd()
{
    QPointer<OutletForgotPwd> self(this);
    const QString email = m_email;
    Json reply = co_await authenticationAPI::forgotRestpwd(this, email);
    if (!self) co_return;
    // A reply that is no object, such as null, becomes an empty one, so the lookups below work on
    // an object and success is not reported.
    if (!reply.is_object()) reply = Json::object();
    // The value is compared in its text form, after making sure the key exists.
    if (reply.contains("success") && rec::textForm(reply, "success") == QLatin1String("1")) {
        // The message uses the dialog as its context, so it has to be shown before the dialog
        // closes.
        showMsg(signIn::tr(QStringLiteral("txt_check_email_pwd")));
        trevkoNav::closeDialog(this);
        co_return;
    }
    const QString msg = rec::textFormOrWhenNull(reply, "message", QString());
    if (!msg.isEmpty()) showMsg(msg);
}
