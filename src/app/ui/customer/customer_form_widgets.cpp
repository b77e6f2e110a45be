/*
 * Builds the inputs the customer forms are made of and copies a looked-up customer into them.
 * Small factories produce fields, field pairs and the scrolling area, while LookupFill writes a
 * customer through the pointers its form has set and remembers whether it has done so. That memory
 * decides whether an unsuccessful search empties the inputs. CustomFieldsHost works on the form's
 * own field vector and replaces its column whenever a control in it asks for a redraw.
 */
#include "ui/customer/customer_form_widgets.h"

#include "rules/customer_form.h"

#include "apis/api_response.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/window_shape.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace customerui {

TrevkoTextField *field(const QString &labelKey, const QString &objectName, TextController *ctrl, TextFieldOpts opts)
{
    // Replaces a controller already set in `opts`; with a null `ctrl`, as for the birth date, the
    // text is set on the field itself.
    opts.ctrl = ctrl;
    auto *f = new TrevkoTextField(trevko::tr(labelKey), std::move(opts));
    f->setObjectName(objectName);
    return f;
}

Validator requiredText(const QString &messageKey, std::function<bool()> required)
{
    // `required` is asked at each check, so the answer follows the form's present state; leaving
    // it out makes the text mandatory. Blanks count as text, since nothing is trimmed.
    return [messageKey, required = std::move(required)](const QString &t) -> std::optional<QString> {
        if (t.isEmpty() && (!required || required())) return trevko::tr(messageKey);
        return std::nullopt;
    };
}

QBoxLayout *pair(QWidget *first, QWidget *second)
{
    auto *lay = new QBoxLayout(QBoxLayout::LeftToRight);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(12);
    // Equal stretch gives both widgets the same share, and the top alignment keeps a lower one
    // level with its neighbour.
    lay->addWidget(first, 1, Qt::AlignTop);
    lay->addWidget(second, 1, Qt::AlignTop);
    return lay;
}

void setPortrait(QBoxLayout *pairLayout, bool portrait)
{
    if (pairLayout) pairLayout->setDirection(portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

bool isPortrait(const QWidget *w) { return trevko::isPortrait(w); }

QString birthText(const std::optional<QDate> &date)
{
    return date && date->isValid() ? date->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QScrollArea *formScroll(QWidget *form, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const QColor surface = trevko::theme().surface;
    QPalette pal = scroll->viewport()->palette();
    pal.setColor(QPalette::Window, surface);
    scroll->viewport()->setPalette(pal);
    scroll->viewport()->setAutoFillBackground(true);
    // A QWidget subclass paints a style sheet background only with this attribute. The rule below
    // selects by object name, so the form must be named before it is passed in.
    form->setAttribute(Qt::WA_StyledBackground);
    form->setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(form->objectName(), trevko::css(surface)));
    scroll->setWidget(form);
    return scroll;
}

void fitScroll(QScrollArea *scroll, int maxHeight)
{
    if (!scroll || !scroll->widget()) return;
    // The 120 floor applies to the limit, not to the form: a form hinting 500 under a limit of 400
    // gets 400, a limit of 60 is raised to 120, and a form hinting 90 gets 94.
    scroll->setMinimumHeight(std::min(scroll->widget()->sizeHint().height() + 4, std::max(maxHeight, 120)));
}

void toast(QWidget *context, const QString &text) { ApiResponse().showMsg(context, text); }

// `fields` stays owned by the form and must outlive the host, because each redraw reads it again.
CustomFieldsHost::CustomFieldsHost(CustomField::Style style, std::vector<FieldPojo> *fields, QWidget *parent)
    : QWidget(parent), m_cf(style), m_fields(fields), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("customFieldsHost"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    redraw();
}

void CustomFieldsHost::redraw()
{
    if (m_column) {
        // The control that asked for the redraw may still be running its tap;
        // out of the form at once, so form checks no longer see it.
        QWidget *old = m_column;
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    // The column's callback may run after the host is gone, so it holds a guarded pointer instead
    // of `this`.
    QPointer<CustomFieldsHost> self(this);
    m_column = m_cf.customFieldUI(this, m_fields, [self] {
        if (self) self->redraw();
    });
    m_column->setParent(this);
    m_layout->addWidget(m_column);
    // setParent() hides a widget when it changes its parent, so the new column is shown
    // explicitly.
    m_column->show();
}

QCoro::Task<std::optional<QString>> scanCardNumber(QWidget *context)
{
    const DialogResult r = co_await trevkoNav::openRoute(context, QStringLiteral("ScanBarcode"));
    // Only a text result counts as a card number; a closing value of another type is treated like
    // leaving the screen.
    if (!r || r->typeId() != QMetaType::QString) co_return std::nullopt;
    co_return r->toString();
}

QBoxLayout *birthAndEmail(TrevkoTextField *&birth, TextController *email, std::function<void()> pickBirthDate)
{
    birth = birthField(std::nullopt, std::move(pickBirthDate));
    TextFieldOpts mailOpts;
    mailOpts.textInputType = KeyboardKind::Email;
    return pair(birth, field(QStringLiteral("txt_email"), QStringLiteral("email"), email, mailOpts));
}

std::optional<QDate> birthDateOf(const CustomerPojo &c)
{
    const QString birth = c.birthDate.value_or(QString());
    if (birth.isEmpty() || birth == QLatin1String("null")) return std::nullopt;
    // The whole text must match: "1990-05-07" is accepted and later shown as "07/05/1990", while
    // the same date with a time behind it gives nothing.
    const QDate d = QDate::fromString(birth, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString addressOf(const CustomerPojo &c)
{
    // A saved address wins even if its text is empty; the plain address is used only when the list
    // is absent or empty.
    if (c.addressJson && !c.addressJson->empty()) return c.addressJson->front().addressText();
    return c.address.value_or(QString());
}

void LookupFill::fill(const CustomerPojo &c)
{
    if (name) name->setText(c.name.value_or(QString()));
    if (phone) phone->setText(c.phoneNo.value_or(QString()));
    if (email) email->setText(c.email.value_or(QString()));
    if (address) address->setText(addressOf(c));
    if (tax) tax->setText(c.taxId.value_or(QString()));
    // This changes the date and, below, the custom values, not the widgets showing them; the form
    // has to redraw those itself after a fill.
    if (birth) *birth = birthDateOf(c);
    if (custom) CustomField::fill(*custom, c.customerCustomFields);
    // Set for a blank customer too, which is why nobodyFound() resets it after emptying the
    // inputs.
    m_filled = true;
}

void LookupFill::nobodyFound(const QString &searched)
{
    if (m_filled) {
        // Emptying comes before the searched text is written, or it would wipe that text. After a
        // filled customer, a failed search for "98765" leaves just that number; a failed search
        // for "Anna" next adds the name and keeps the number, as nothing has been filled since.
        fill(CustomerPojo{});
        if (emptied) emptied();
    }
    m_filled = false;
    TextController *into = customerForm::hasDigit(searched) ? phone : name;
    if (into) into->setText(searched);
}

TrevkoTextField *birthField(const std::optional<QDate> &birth, std::function<void()> pick)
{
    TextFieldOpts birthOpts;
    birthOpts.isReadOnly = true;
    birthOpts.suffix = QStringLiteral("calendar_today");
    birthOpts.onClick = std::move(pick);
    TrevkoTextField *f = field(QStringLiteral("birth_date"), QStringLiteral("birthDate"), nullptr, birthOpts);
    if (birth) f->setText(birthText(birth));
    return f;
}

QPushButton *changeAddressButton(const QString &text, QWidget *parent, std::function<void()> change)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QStringLiteral("changeAddress"));
    // Push buttons in a QDialog are auto-default, so Enter in a text field could otherwise press
    // this one.
    b->setAutoDefault(false);
    b->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    // With `parent` as context the connection ends when the parent is destroyed, so `change` may
    // use it.
    QObject::connect(b, &QPushButton::clicked, parent, std::move(change));
    return b;
}

} // namespace customerui
