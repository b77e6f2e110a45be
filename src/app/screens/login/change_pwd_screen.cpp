/*
 * Offers a password form and switches for the PIN settings, which are sent as soon as they are
 * toggled. getInfo() reads the stored settings and build() makes the whole page anew from them,
 * while the typed texts live in members and outlast each rebuild. submit() checks the form and
 * passes on to changePwd(); a switch goes to changePinSetting(), which ends in getInfo() so that
 * the page again shows what is stored. userMode() selects the title, the request and whether the
 * admin switch appears.
 */
#include "screens/login/change_pwd_screen.h"

#include "apis/api_response.h"
#include "apis/authentication_api.h"
#include "apis/waiter_api.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "database/key_const.h"
#include "ui/common/routegenerator.h"
#include "screens/login/signin_flow.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/clear_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

void ChangePwdScreen::registerRoute()
{
    RouteGenerator::registerScreen(QStringLiteral("ChangePwdScreen"),
                                   [](const RouteTarget &) { return std::unique_ptr<QWidget>(new ChangePwdScreen); });
}

namespace {
// registerRoute() returns nothing, so the comma expression supplies the value for the bool, and
// its initialisation makes the call.
const bool g_registered = (ChangePwdScreen::registerRoute(), true);

// Puts the texts on the left and the switch on the right, and makes the row the switch's parent.
// The switch has the same object name in each row, so it is told apart by the name of the row.
QWidget *switchRow(const QString &title, const QString &subtitle, TrevkoSwitch *sw, const QString &name, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(name);
    auto *h = new QHBoxLayout(row);
    auto *texts = new QVBoxLayout;
    auto *t = new QLabel(title, row);
    t->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(trevko::css(trevko::theme().onSurface)));
    auto *s = new QLabel(subtitle, row);
    s->setWordWrap(true);
    s->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::theme().hint)));
    texts->addWidget(t);
    texts->addWidget(s);
    h->addLayout(texts, 1);
    sw->setObjectName(QStringLiteral("switch"));
    sw->setParent(row);
    h->addWidget(sw);
    return row;
}
} // namespace

ChangePwdScreen::ChangePwdScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChangePwdScreen"));
    trevko::pageBackground(this);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    getInfo();
}

// Also runs after each switch change, so a refused change puts the switch back to its stored
// value.
void ChangePwdScreen::getInfo()
{
    m_waiterId = KeyConst::retriveString(QStringLiteral("waiterid"));
    m_askpin = KeyConst::retriveVal(QStringLiteral("askpin"));
    m_cashierPin = KeyConst::retriveVal(QStringLiteral("cashierPin"));
    build();
}

void ChangePwdScreen::build()
{
    // Typed texts survive a redraw of the switches.
    if (m_form) trevkoForm::save(m_form);
    // Comes after the save above because the fields being saved belong to the old page. m_form
    // points into that page until it is set again below.
    trevko::discardWidget(m_page);
    m_page = new QWidget(this);
    auto *col = new QVBoxLayout(m_page);
    col->setContentsMargins(0, 0, 0, 0);
    const bool user = userMode();
    col->addWidget(trevkoAppBar::trevkoAP2(signIn::tr(user ? QStringLiteral("item_change_pwd") : QStringLiteral("txt_settings")),
                                           m_page));
    auto *scroll = new QScrollArea(m_page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    col->addWidget(scroll, 1);
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("changePwdBody"));
    body->setStyleSheet(QStringLiteral("#changePwdBody { background: transparent; }"));
    scroll->setWidget(body);
    auto *b = new QVBoxLayout(body);
    b->setContentsMargins(20, 20, 20, 20);
    b->setSpacing(10);

    m_form = new QWidget(body);
    m_form->setMaximumWidth(600);
    auto *f = new QVBoxLayout(m_form);
    f->setContentsMargins(0, 0, 0, 0);
    // The hint and empty entries are translation keys, and value points to the member that
    // receives the field's text.
    struct FieldDef {
        const char *name, *hint, *empty;
        QString *value;
    };
    const FieldDef defs[] = {{"current", "txt_current_password", "empty_current_pwd", &m_current},
                             {"new", "txt_new_password", "empty_new_pwd", &m_new},
                             {"confirm", "txt_confirm_new_password", "empty_new_confirm_pwd", &m_confirm}};
    for (const FieldDef &d : defs) {
        // The callback captures this pointer and not the table entry, because the table is gone
        // once build() returns whereas the member lives as long as the screen.
        QString *value = d.value;
        auto *pwd = new TrevkoPwd(signIn::tr(QString::fromLatin1(d.hint)), signIn::tr(QString::fromLatin1(d.empty)), user, false,
                                  [value](const QString &t) { *value = t; }, m_form);
        pwd->setObjectName(QString::fromLatin1(d.name));
        // Has to come before setText(), which cuts a text to the maximum length in force; a long
        // password restored after a rebuild would otherwise be shortened.
        if (!user) pwd->lineEdit()->setMaxLength(32767);
        pwd->lineEdit()->setText(*value);
        f->addWidget(pwd);
    }
    auto *save = new TrevkoButton(signIn::tr(QStringLiteral("btn_submit")), [this] { submit(); },
                                  TrevkoButton::Opts{.curved = true});
    save->setObjectName(QStringLiteral("submit"));
    f->addWidget(save);
    b->addWidget(m_form, 0, Qt::AlignHCenter);

    if (!user) {
        // Each switch sends its new value together with the stored value of the other, as one
        // request carries both settings.
        auto *sw = trevkoCustom::trevkoSwitch(m_askpin, [this](bool v) { changePinSetting(v, m_cashierPin); });
        b->addWidget(switchRow(signIn::tr(QStringLiteral("ask_admin_password")), signIn::tr(QStringLiteral("adminpass")), sw,
                               QStringLiteral("askAdminRow"), body));
    }
    auto *sw = trevkoCustom::trevkoSwitch(m_cashierPin, [this](bool v) { changePinSetting(m_askpin, v); });
    b->addWidget(switchRow(signIn::tr(QStringLiteral("ask_pin")),
                           QStringLiteral("(") + signIn::tr(QStringLiteral("ask_pin_for_cashier_login")) + QStringLiteral(")"), sw,
                           QStringLiteral("askPinRow"), body));
    b->addStretch(1);
    m_root->addWidget(m_page);
}

void ChangePwdScreen::showMsg(const QString &text) { ApiResponse().showMsg(this, text); }

// Validates first, then lets save() copy the field texts into the members. The comparison of the
// new password with its confirmation reads those members, so it must follow the save.
void ChangePwdScreen::submit()
{
    if (!trevkoForm::validate(m_form)) return;
    trevkoForm::save(m_form);
    if (QWidget *f = focusWidget()) f->clearFocus();
    if (m_new != m_confirm) {
        showMsg(signIn::tr(QStringLiteral("mismatch_new_pwd")));
        return;
    }
    changePwd();
}

QCoro::Task<void> ChangePwdScreen::changePwd()
{
    QPointer<ChangePwdScreen> self(this);
    const bool user = userMode();
    // Copies are taken before the request because the members can change while it is pending. The
    // PIN stored afterwards must be the one that was sent.
    const QString current = m_current;
    const QString fresh = m_new;
    Json reply;
    if (user) reply = co_await waiterAPI::changepwd(this, current, fresh);
    else reply = co_await authenticationAPI::changeoutletPwd(this, current, fresh);
    if (!self) co_return;
    // A reply that is no object or has no "success" entry ends the task here: the page stays open,
    // and nothing is stored or shown by this method.
    if (!reply.is_object() || !reply.contains("success")) co_return;
    if (rec::textForm(reply["success"]) == QLatin1String("1")) {
        // The PIN gates of this device check the stored PIN: keep it current.
        if (user) KeyConst::saveString(QStringLiteral("waiterpin"), fresh);
        showMsg(signIn::tr(QStringLiteral("success_change_pwd")));
        trevkoNav::pop(this);
        co_return;
    }
    if (reply.contains("message")) showMsg(rec::textForm(reply, "message"));
}

// Sends both switches as text along with the stored "dval", which is passed through unchanged. The
// local settings are written only after the reply reports success.
QCoro::Task<void> ChangePwdScreen::changePinSetting(bool askpin, bool cashierPin)
{
    QPointer<ChangePwdScreen> self(this);
    const QString dval = KeyConst::retriveString(QStringLiteral("dval"));
    const QString a = askpin ? QStringLiteral("true") : QStringLiteral("false");
    const QString c = cashierPin ? QStringLiteral("true") : QStringLiteral("false");
    const Json reply = co_await cuisineDishAPI::updateDecimalVal(this, dval, a, c);
    if (!self) co_return;
    if (reply.is_object() && reply.contains("success") && rec::textForm(reply["success"]) == QLatin1String("1")) {
        KeyConst::saveVal(QStringLiteral("askpin"), askpin);
        KeyConst::saveVal(QStringLiteral("cashierPin"), cashierPin);
        co_await Clock::current().delay(std::chrono::milliseconds(500));
        // The screen may have been closed during the half-second delay, so it is checked a second
        // time before the message uses it.
        if (!self) co_return;
        showMsg(signIn::tr(QStringLiteral("update_success_msg")));
    }
    // Reached after success and refusal alike. If "askpin" is stored as false and switching it on
    // is answered with "0", nothing is saved, false is read again and the switch is rebuilt in the
    // off position.
    getInfo();
}
