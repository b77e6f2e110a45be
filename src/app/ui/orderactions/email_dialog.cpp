/*
 * Asks for one line of text, checks it, and hands it to the waiting caller as the value the dialog
 * closes with. Both dialogs follow the same path: open() shows the dialog through openForText,
 * submit() runs the field's validator, and only a text that passes reaches closeDialog. A refused
 * text leaves the dialog open for another try.
 */
#include "ui/orderactions/email_dialog.h"

#include "database/key_const.h"
#include "rules/order_dialog_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// --- EmailDialog --------------------------------------------------------------------

EmailDialog::EmailDialog(const QString &email, QWidget *parent) : AlertFrame(parent), m_focusAtStart(email.isEmpty())
{
    trevko::dialogSurface(this, QStringLiteral("EmailDialog"));
    auto *header = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("mail"), 28, trevko::baseColor()));
    header->addWidget(icon);
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(orderui::tr(QStringLiteral("txt_send_email")), this);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(AlertDialogStyle::titleStyle());
    titles->addWidget(title);
    titles->addWidget(new QLabel(orderui::tr(QStringLiteral("txt_email")), this));
    header->addLayout(titles, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("titleClose"));
    close->setAutoRaise(true);
    close->setIcon(trevko::icon(QStringLiteral("close"), 20, trevko::withOpacity(trevko::theme().onSurface, 0.5)));
    // Closes without a value, unlike submit(), so the typed address is not handed over.
    connect(close, &QToolButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    header->addWidget(close, 0, Qt::AlignTop);
    column()->addLayout(header);

    TextFieldOpts opts;
    opts.val = email;
    opts.textInputType = KeyboardKind::Email;
    opts.iconData = QStringLiteral("alternate_email");
    // emailError() answers a translation key and not a finished text, so the key is translated
    // here; no key means the address is accepted.
    opts.validatorFun = [](const QString &t) -> std::optional<QString> {
        if (const std::optional<QString> key = orderdlg::emailError(t)) return orderui::tr(*key);
        return std::nullopt;
    };
    m_field = new TrevkoTextField(orderui::tr(QStringLiteral("txt_email")), opts, this);
    m_field->setObjectName(QStringLiteral("email"));
    column()->addWidget(m_field);
    // The keyboard's submit key submits too.
    if (m_field->lineEdit()) connect(m_field->lineEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });

    auto *send = new QPushButton(trevko::icon(QStringLiteral("send"), 18, Qt::white),
                                 orderui::tr(QStringLiteral("btn_submit")), this);
    send->setObjectName(QStringLiteral("submit"));
    // Inside a QDialog an auto-default button is pressed by Enter, which together with the
    // returnPressed connection above could submit twice.
    send->setAutoDefault(false);
    send->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                       " padding: 10px; font-weight: 700; }")
                            .arg(trevko::css(trevko::baseColor())));
    connect(send, &QPushButton::clicked, this, [this] { submit(); });
    column()->addWidget(send);
    setMaximumWidth(400);
    setMinimumWidth(320);
}

// The field takes the focus only when the dialog was built with an empty address; one that is
// already filled in leaves the focus alone. The base class handles the event first.
void EmailDialog::showEvent(QShowEvent *e)
{
    AlertFrame::showEvent(e);
    if (m_focusAtStart && m_field->editor()) m_field->editor()->setFocus();
}

// The validator sees the text as typed and the trim comes after it, so blanks at either end are
// cut only from the answer.
void EmailDialog::submit()
{
    if (m_field->validate()) return; // the message stands under the field
    if (QWidget *f = focusWidget()) f->clearFocus();
    trevkoNav::closeDialog(this, QVariant(m_field->text().trimmed()));
}

// Not a coroutine itself: it passes on the task that openForText makes for the new dialog.
QCoro::Task<std::optional<QString>> EmailDialog::open(QWidget *ctx, QString email)
{
    return orderui::openForText(ctx, new EmailDialog(email));
}

// --- PhoneDialog --------------------------------------------------------------------

PhoneDialog::PhoneDialog(std::optional<QString> title, QWidget *parent) : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("PhoneDialog"));
    // A title from the caller replaces the default caption, and nullopt falls back to it.
    column()->addWidget(AlertDialogStyle::title(this, title.value_or(orderui::tr(QStringLiteral("whatsapp_number"))),
                                                QStringLiteral("phone")));
    // Has to run before the field is built, as m_code goes into the field's options as its prefix.
    fetchInfo();
    TextFieldOpts opts;
    opts.textInputType = KeyboardKind::Phone;
    opts.preTxt = m_code;
    // Only an empty text is refused here; the form and length of the number are left unchecked.
    opts.validatorFun = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return orderui::tr(QStringLiteral("empty_phone"));
        return std::nullopt;
    };
    m_field = new TrevkoTextField(orderui::tr(QStringLiteral("txt_phone")), opts, this);
    m_field->setObjectName(QStringLiteral("phone"));
    column()->addWidget(m_field);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *submit = new QPushButton(orderui::tr(QStringLiteral("btn_submit")), this);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setAutoDefault(false);
    submit->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    // The this-> is needed because the local button named submit hides the method.
    connect(submit, &QPushButton::clicked, this, [this] { this->submit(); });
    row->addWidget(submit);
    column()->addLayout(row);
    setMinimumWidth(340);
}

// Called once, from the constructor, so a dialling code changed while the dialog is open does not
// reach it.
void PhoneDialog::fetchInfo() { m_code = KeyConst::retriveString(QStringLiteral("countrycode")); }

// Unlike EmailDialog it closes with the text untrimmed, blanks at the ends included.
void PhoneDialog::submit()
{
    if (m_field->validate()) return;
    if (QWidget *f = focusWidget()) f->clearFocus();
    trevkoNav::closeDialog(this, QVariant(m_field->text()));
}

QCoro::Task<std::optional<QString>> PhoneDialog::open(QWidget *ctx, std::optional<QString> title)
{
    return orderui::openForText(ctx, new PhoneDialog(std::move(title)));
}
