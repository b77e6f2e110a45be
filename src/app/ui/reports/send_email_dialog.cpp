/*
 * Collects e-mail addresses and sends them with the report's arguments in one server request. The
 * list m_list is the single source for the rows: typed() and removeAddress() change it and then
 * call redraw(), which rebuilds the rows from it. send() combines that list with whatever is still
 * in the field, waits for the reply and closes the dialog once a reply object has arrived. Because
 * the dialog can disappear during that wait, the coroutine holds a QPointer to it and checks it
 * before touching members again.
 */
#include "ui/reports/send_email_dialog.h"

#include "apis/api_response.h"
#include "apis/report_api.h"
#include "database/key_const.h"
#include "helper/dimen_helper.h"
#include "rules/report_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

SendEmailDialog::SendEmailDialog(ReportEmailArgs args, QWidget *parent)
    : AlertFrame(parent), m_args(std::move(args)), m_field(new TextController(QString(), this))
{
    trevko::dialogSurface(this, QStringLiteral("SendEmailDialog"));
    column()->addWidget(
        AlertDialogStyle::title(this, trevko::tr(QStringLiteral("txt_reporting_email")), QStringLiteral("email")));
    TextFieldOpts o;
    o.hintTxt = trevko::tr(QStringLiteral("txt_email"));
    o.ctrl = m_field;
    o.textInputType = KeyboardKind::Email;
    // Surrounding blanks are ignored for the check. addressError gives a text key, which is
    // translated here, and an empty optional means the input is accepted.
    o.validatorFun = [](const QString &t) -> std::optional<QString> {
        const auto err = reportRules::addressError(t.trimmed());
        if (err) return trevko::tr(*err);
        return std::nullopt;
    };
    m_input = new TrevkoTextField(QString(), o, this);
    m_input->setObjectName(QStringLiteral("emailField"));
    column()->addWidget(m_input);
    column()->addSpacing(8);
    auto *rows = new QWidget(this);
    rows->setObjectName(QStringLiteral("emailRows"));
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(4);
    column()->addWidget(rows);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *sendBtn = new QPushButton(trevko::icon(QStringLiteral("send"), 18, Qt::white),
                                    trevko::tr(QStringLiteral("txt_send_email")), this);
    sendBtn->setObjectName(QStringLiteral("sendEmail"));
    // Inside a QDialog, Enter can press an auto-default button; with this off, Enter in the
    // address field does not send the report that way.
    sendBtn->setAutoDefault(false);
    sendBtn->setCursor(Qt::PointingHandCursor);
    sendBtn->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:white; border:none; border-radius:6px;"
                                          " padding:8px 16px; font-weight:600; }")
                               .arg(trevko::css(trevko::baseColor())));
    buttons->addWidget(sendBtn);
    column()->addLayout(buttons);
    QPointer<SendEmailDialog> self(this);
    // The returned task is dropped on purpose of the signal's signature: a QCoro task starts at
    // once and runs on without its Task object.
    connect(sendBtn, &QPushButton::clicked, this, [self] {
        if (self) self->send();
    });
    connect(m_field, &TextController::textChanged, this, [this](const QString &t) { typed(t); });
    // Comes last because redraw() fills m_rows, which must exist by then.
    m_list = reportRules::storedAddresses(KeyConst::retriveString(QStringLiteral("emails")));
    redraw();
}

void SendEmailDialog::fitToWindow(const QWidget *window)
{
    setFixedWidth(int(DimenHelper::contextBoxWidth(window, QStringLiteral("min"))));
}

// Runs on each change of the field and does nothing until takeTypedAddress reports that it took an
// address out of the text. The queued clear() changes the field again, so this method is entered
// once more with an empty text.
void SendEmailDialog::typed(const QString &text)
{
    if (!reportRules::takeTypedAddress(m_list, text)) return;
    // Cleared after this change has been handled.
    QPointer<SendEmailDialog> self(this);
    QMetaObject::invokeMethod(this, [self] {
        if (self) self->m_field->clear();
    }, Qt::QueuedConnection);
    redraw();
}

// Indexes outside the list are ignored. Later addresses move up by one, so the rows must be
// rebuilt: after removing index 0 of three, the old index 1 is index 0, and its button has to say
// so.
void SendEmailDialog::removeAddress(int index)
{
    if (index < 0 || index >= m_list.size()) return;
    m_list.removeAt(index);
    redraw();
}

void SendEmailDialog::redraw()
{
    while (QLayoutItem *it = m_rows->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            // takeAt() hands over the layout item but not the widget. The widget is hidden at once
            // and deleted later, since this can run inside the click of a button that belongs to
            // this very row.
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
    for (int i = 0; i < m_list.size(); ++i) {
        auto *row = new QFrame(m_rows->parentWidget());
        row->setObjectName(QStringLiteral("emailRow%1").arg(i));
        row->setStyleSheet(QStringLiteral("#%1 { background:%2; border-radius:6px; }")
                               .arg(row->objectName(), trevko::css(trevko::withOpacity(trevko::baseColor(), 0.07))));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 4, 4, 4);
        auto *l = new QLabel(row);
        l->setTextFormat(Qt::PlainText);
        l->setText(m_list[i]);
        l->setObjectName(QStringLiteral("emailText"));
        h->addWidget(l, 1);
        auto *x = new QToolButton(row);
        x->setObjectName(QStringLiteral("removeEmail"));
        x->setIcon(trevko::icon(QStringLiteral("close"), 18, trevko::theme().icon));
        x->setAutoRaise(true);
        h->addWidget(x);
        // The index is fixed when the row is built and stays right only because each change of the
        // list redraws all rows.
        connect(x, &QToolButton::clicked, this, [this, i] { removeAddress(i); });
        m_rows->addWidget(row);
    }
    adjustSize();
}

QCoro::Task<void> SendEmailDialog::send()
{
    // A second click while a request is under way is dropped, so the report is not sent twice.
    if (m_sending) co_return;
    const auto addresses = reportRules::addressesToSend(m_list, m_field->text());
    // With no usable address the form shows its field error and a message, and the dialog stays
    // open for another try.
    if (!addresses) {
        trevkoForm::validate(this);
        ApiResponse().showMsg(this, trevko::tr(QStringLiteral("min_1_email")));
        co_return;
    }
    m_sending = true;
    QPointer<SendEmailDialog> self(this);
    // A copy in the coroutine's frame stays valid across the wait even if the dialog and its
    // m_args are destroyed meanwhile.
    const ReportEmailArgs a = m_args;
    const Json reply = co_await adminAPI::sendReportEmail(a.start, a.end, a.year, a.month, a.day, *addresses,
                                                          a.reportType, this, a.userId);
    if (!self) co_return;
    m_sending = false;
    // A reply that is not an object leaves the dialog open, and as m_sending is already false
    // again, the user can retry.
    if (!reply.is_object()) co_return;
    QString shown;
    // The first key present decides, even when its value is null. A reply with "send_email" null
    // and "message" "Done" therefore shows nothing, and the dialog closes all the same.
    for (const char *key : {"send_email", "message"}) {
        auto it = reply.find(key);
        if (it != reply.end()) {
            shown = it->is_null() ? QString() : rec::textForm(*it);
            break;
        }
    }
    // The answer outlives the dialog: it shows over the report.
    QWidget *context = m_opener ? m_opener.data() : this;
    if (!shown.isEmpty()) ApiResponse().showMsg(context, shown);
    trevkoNav::closeDialog(this);
}

QCoro::Task<void> SendEmailDialog::open(QWidget *context, ReportEmailArgs args)
{
    auto *dialog = new SendEmailDialog(std::move(args));
    // Remembered before the dialog opens, so that send() can show the answer over the opener. As a
    // QPointer it turns null if that widget is destroyed, and send() then falls back to the
    // dialog.
    dialog->m_opener = context;
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog);
    (void)r;
}
