/*
 * Builds the reusable pieces of the brand sign-up form. The four public field functions pass their
 * label key, object name, target member and keyboard to one private helper, which adds them to the
 * caller's options and creates the widget. Each field's save handler writes straight into the
 * SignUpValues it was given.
 */
#include "screens/login/sign_up_fields.h"

#include "helper/color_helper.h"
#include "screens/login/signin_flow.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace signUpForm {

QWidget *sectionLabel(const QString &label, const QString &icon, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("sectionLabel"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 10);
    auto *row = new QHBoxLayout;
    row->setSpacing(9);
    auto *tile = new QLabel(w);
    tile->setObjectName(QStringLiteral("sectionIcon"));
    tile->setFixedSize(30, 30);
    tile->setAlignment(Qt::AlignCenter);
    const QColor base = ColorHelper::BASECLR();
    // The tile uses the base color at 12% opacity, and the icon on it the same color in full.
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;").arg(trevko::css(trevko::withOpacity(base, 0.12))));
    tile->setPixmap(trevko::iconPixmap(icon, 17, base));
    row->addWidget(tile);
    auto *text = new QLabel(label, w);
    text->setObjectName(QStringLiteral("sectionText"));
    text->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15pt; color: %1;").arg(trevko::css(ColorHelper::txtClr(parent))));
    row->addWidget(text, 1);
    col->addLayout(row);
    return w;
}

// Tests the length alone, so a text of spaces passes.
std::optional<QString> phoneRule(const QString &text)
{
    if (text.isEmpty()) return signIn::tr(QStringLiteral("empty_phone"));
    return std::nullopt;
}

namespace {

// Takes the options by value, so the hint, keyboard and save handler set here replace the caller's
// while everything else in them is kept.
TrevkoTextField *field(const char *key, const char *name, QString *target, Validator rule, KeyboardKind kind,
                       QWidget *parent, TextFieldOpts o)
{
    o.hintTxt = signIn::tr(QString::fromLatin1(key));
    o.textInputType = kind;
    // An empty rule leaves the caller's own check in place; that is how the brand, contact and
    // city fields can be made required.
    if (rule) o.validatorFun = std::move(rule);
    // Holds a raw pointer into the caller's struct and writes through it at each save.
    o.savelVal = [target](const QString &t) { *target = t; };
    auto *f = new TrevkoTextField(signIn::tr(QString::fromLatin1(key)), o, parent);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

} // namespace

TrevkoTextField *brandNameField(SignUpValues &v, QWidget *parent, TextFieldOpts extra)
{
    return field("txt_brand_name", "brandName", &v.brandName, {}, KeyboardKind::Text, parent, std::move(extra));
}

TrevkoTextField *phoneField(SignUpValues &v, QWidget *parent, TextFieldOpts extra)
{
    // phoneRule replaces any check passed in `extra`.
    return field("txt_phone_number", "phone", &v.phone, phoneRule, KeyboardKind::Phone, parent, std::move(extra));
}

TrevkoTextField *contactNameField(SignUpValues &v, QWidget *parent, TextFieldOpts extra)
{
    return field("txt_contact_person_name", "contactName", &v.contactName, {}, KeyboardKind::Name, parent, std::move(extra));
}

TrevkoTextField *cityField(SignUpValues &v, QWidget *parent, TextFieldOpts extra)
{
    return field("txt_city", "city", &v.city, {}, KeyboardKind::Text, parent, std::move(extra));
}

} // namespace signUpForm
