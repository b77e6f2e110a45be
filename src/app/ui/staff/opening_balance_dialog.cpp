/*
 * Takes the day's opening balance, or a change to it with a note, and sends it to the server. The
 * edit handler filters each keystroke, and updateBal checks the whole text, asks unansweredSend
 * whether the request may go, sends it and records the outcome. m_sending spans all of these waits
 * and keeps a second submit out. The dialog closes on success code 1 alone; otherwise it stays
 * open with the typed values.
 */
#include "ui/staff/opening_balance_dialog.h"

#include "ui/common/unanswered_send.h"
#include "helper/decimal_text.h"
#include "apis/api_service.h"
#include "apis/waiter_api_cash.h"
#include "helper/dimen_helper.h"
#include "database/key_const.h"
#include "model/record_rules.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

OpeningBalanceDialog::OpeningBalanceDialog(bool isChange, QWidget *parent) : QFrame(parent), m_isChange(isChange)
{
    trevko::dialogSurface(this, QStringLiteral("OpeningBalanceDialog"));
    setMinimumWidth(340);
    auto *col = new QVBoxLayout(this);
    const QString title = isChange ? trevko::tr(QStringLiteral("change_opening_bal"))
                                   : trevko::tr(QStringLiteral("txt_opening_balance")).toUpper();
    AlertDialogStyle::TitleOpts opts;
    opts.showClose = false;
    col->addWidget(AlertDialogStyle::title(this, title, QStringLiteral("account_balance_wallet"), opts));

    col->addWidget(new QLabel(trevko::tr(QStringLiteral("txt_opening_balance")), this));
    m_balance = new QLineEdit(m_amount, this);
    m_balance->setObjectName(QStringLiteral("openingBalanceField"));
    m_balance->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    col->addWidget(m_balance);
    // textEdited fires for the user's typing and not for setText, so the correction below does not
    // call this handler again.
    connect(m_balance, &QLineEdit::textEdited, this, [this](const QString &typed) {
        const DecimalTextInputFormatter rule;
        const TextEditingValue kept = rule.formatEditUpdate(TextEditingValue::at(m_lastGood), TextEditingValue::at(typed));
        // The text is written back only when the filter changed it, because setText moves the
        // cursor to the end. The old position is restored within the kept text: with the cursor at
        // 5 and 4 characters kept, it lands on 4.
        if (kept.text != typed) {
            const int cursor = m_balance->cursorPosition();
            m_balance->setText(kept.text);
            m_balance->setCursorPosition(std::min(cursor, int(kept.text.size())));
        }
        // Becomes the old value for the next edit, so it must hold the filtered text and not the
        // typed one.
        m_lastGood = kept.text;
    });
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("openingBalanceError"));
    m_error->setStyleSheet(QStringLiteral("color:#D32F2F;"));
    m_error->hide();
    col->addWidget(m_error);

    // The note field exists only for a change; updateBal tests for it and sends an empty reason
    // otherwise.
    if (isChange) {
        col->addSpacing(15);
        col->addWidget(new QLabel(trevko::tr(QStringLiteral("add_a_note")), this));
        m_note = new QPlainTextEdit(this);
        m_note->setObjectName(QStringLiteral("openingBalanceNote"));
        // Room for five lines plus 12 px: a line spacing of 16 gives a height of 92.
        m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 5 + 12);
        col->addWidget(m_note);
    }
    col->addSpacing(15);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    m_submit = new QPushButton(trevko::tr(QStringLiteral("btn_submit")).toUpper(), this);
    m_submit->setObjectName(QStringLiteral("openingBalanceSubmit"));
    m_submit->setFlat(true);
    m_submit->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    row->addWidget(m_submit);
    col->addLayout(row);
    connect(m_submit, &QPushButton::clicked, this, [this] { (void)updateBal(); });
}

QCoro::Task<void> OpeningBalanceDialog::updateBal()
{
    // A click while a request is still under way is dropped, so one amount is not sent twice.
    if (m_sending) co_return;
    QPointer<OpeningBalanceDialog> self(this);
    const QString typed = m_balance->text();
    if (!decimaltext::isNumber(typed)) {
        // The filter lets a lone "." through on the way to a number.
        m_error->setText(trevko::tr(typed.isEmpty() ? QStringLiteral("empty_balance") : QStringLiteral("invalid_amount")));
        m_error->show();
        co_return;
    }
    m_error->hide();
    m_amount = m_balance->text();
    m_reason = m_note ? m_note->toPlainText() : QString();
    if (QWidget *f = focusWidget()) f->clearFocus();
    m_sending = true;
    // Local copies live in the coroutine and stay valid even if the dialog is destroyed during a
    // wait.
    const QString amount = m_amount, reason = m_reason;
    // The two kinds of request are tracked under separate keys. mayGo and note must be given the
    // same key for one send.
    const QString key = m_isChange ? QStringLiteral("change_opening_balance") : QStringLiteral("balance_entry_opening");
    const bool go = co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the day's opening balance before sending it again."));
    // This test has to come before m_sending is touched, since the member is gone with the dialog.
    if (!self) co_return;
    if (!go) {
        // Released so that the user can submit again later.
        m_sending = false;
        co_return;
    }
    Json reply;
    if (m_isChange) reply = co_await waiterAPI::changeOpeningBal(this, amount, reason);
    else reply = co_await waiterAPI::updateBalance(this, QStringLiteral("opening"), amount, QString());
    // Noted before the test for the dialog, so the outcome is recorded even when the dialog went
    // away during the request. Only local values are used here for that reason.
    unansweredSend::note(key, reply);
    if (!self) co_return;
    m_sending = false;
    // A reply without a code differs from 1 as well, so it also leaves the dialog open and the
    // stored id unchanged.
    if (api::successCode(reply) != std::optional<int64_t>(1)) co_return;
    // Without this entry in the reply the stored id is kept, not cleared.
    if (reply.contains("daily_balance_id"))
        KeyConst::saveString(QStringLiteral("daily_balance_id"), rec::textForm(reply["daily_balance_id"]));
    trevkoNav::closeDialog(this, QVariant(QStringLiteral("added")));
}
