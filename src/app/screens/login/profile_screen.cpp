/*
 * Shows the outlet's four profile values as a card form and sends the edited ones to the server.
 * The constructor binds each field to a member and a controller, then getInfo fills both from the
 * stored settings. On submit the fields are validated and saved into the members, and
 * updateProfile sends those. The settings are rewritten and the screen closed only after a reply
 * whose success is 1.
 */
#include "screens/login/profile_screen.h"

#include "apis/api_response.h"
#include "apis/waiter_api.h"
#include "database/key_const.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/field_rules.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
// The lambda runs during static initialization for its side effect; the bool merely gives it
// something to initialize.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("ProfileScreen"),
                                   [](const RouteTarget &) { return std::make_unique<ProfileScreen>(); });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
} // namespace

ProfileScreen::ProfileScreen(QWidget *parent)
    : CardFormPage(QStringLiteral("ProfileScreen"), QStringLiteral("profile"), parent)
{
    m_nameCtrl = new TextController(QString(), this);
    m_phoneCtrl = new TextController(QString(), this);
    m_addressCtrl = new TextController(QString(), this);
    m_taxCtrl = new TextController(QString(), this);

    QVBoxLayout *f = cardColumn();
    struct Def {
        const char *name, *label;
        TextController *ctrl;
        QString *value;
        KeyboardKind kind;
    };
    // The controllers must exist before this table, which copies their pointers.
    const Def defs[] = {{"outletName", "outlet_name", m_nameCtrl, &m_name, KeyboardKind::Text},
                        {"outletPhone", "outlet_number", m_phoneCtrl, &m_phone, KeyboardKind::Phone},
                        {"outletAddress", "outlet_address", m_addressCtrl, &m_address, KeyboardKind::Text},
                        {"taxNo", "tax_no", m_taxCtrl, &m_taxNo, KeyboardKind::Text}};
    for (const Def &d : defs) {
        QString *value = d.value;
        TextFieldOpts o;
        o.ctrl = d.ctrl;
        o.textInputType = d.kind;
        // Captures the member's address rather than `d`, because the table is gone by the time the
        // form is saved.
        o.savelVal = [value](const QString &t) { *value = t; };
        // Only the name is required; the other three may be sent empty.
        if (d.ctrl == m_nameCtrl)
            o.validatorFun = trevko::requiredText(QStringLiteral("empty_brand_name"));
        auto *field = new TrevkoTextField(tx(d.label), o, card());
        field->setObjectName(QString::fromLatin1(d.name));
        f->addWidget(field);
    }
    auto *save = new TrevkoButton(tx("btn_submit"), [this] { submit(); }, TrevkoButton::Opts{.curved = true});
    save->setObjectName(QStringLiteral("submit"));
    f->addWidget(save);
    placeCard();
    getInfo();
}

void ProfileScreen::getInfo()
{
    m_name = KeyConst::retriveString(QStringLiteral("restaurant_name"));
    m_phone = KeyConst::retriveString(QStringLiteral("restaurant_phone"));
    m_address = KeyConst::retriveString(QStringLiteral("restaurant_address"));
    m_taxNo = KeyConst::retriveString(QStringLiteral("gstno"));
    // Replaces whatever stands in the fields, so calling this again drops unsaved typing.
    m_nameCtrl->setText(m_name);
    m_phoneCtrl->setText(m_phone);
    m_addressCtrl->setText(m_address);
    m_taxCtrl->setText(m_taxNo);
}

void ProfileScreen::submit()
{
    // A failed check leaves the members as they were, since saving comes after it.
    if (m_sending || !trevkoForm::validate(card())) return;
    trevkoForm::save(card());
    if (QWidget *w = focusWidget()) w->clearFocus();
    (void)updateProfile();
}

QCoro::Task<void> ProfileScreen::updateProfile()
{
    // The screen can be destroyed while the request is under way, so members are touched again
    // only after testing this pointer.
    QPointer<ProfileScreen> self(this);
    // The progress dialog covers the request; this keeps a second tap that
    // slips through it from sending twice.
    m_sending = true;
    waiterAPI::SettingUpdate update;
    update.name = m_name;
    update.phno = m_phone;
    update.address = m_address;
    update.gstno = m_taxNo;
    // Copies in the coroutine's frame, so the settings receive exactly what was sent even if the
    // members change during the wait.
    const QString name = m_name, phone = m_phone, address = m_address, taxNo = m_taxNo;
    const Json reply = co_await waiterAPI::update_setting(this, update);
    if (!self) co_return;
    // Cleared before the reply is judged, so that a refused update can be sent again.
    m_sending = false;
    if (!reply.is_object() || !reply.contains("success") || rec::textForm(reply["success"]) != QLatin1String("1")) co_return;
    KeyConst::saveString(QStringLiteral("restaurant_name"), name);
    KeyConst::saveString(QStringLiteral("restaurant_phone"), phone);
    KeyConst::saveString(QStringLiteral("restaurant_address"), address);
    KeyConst::saveString(QStringLiteral("gstno"), taxNo);
    ApiResponse().showMsg(this, tx("update_success_msg"));
    trevkoNav::pop(this);
}
