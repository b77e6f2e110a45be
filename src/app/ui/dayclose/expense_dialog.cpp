/*
 * Shows a list of expenses fetched from the server and lets the user delete them one at a time.
 * The constructor builds a fixed head and an exchangeable body; the first show starts getData(),
 * which stores the reply and calls redraw(). bodyUI() picks what to draw from m_reply alone: no
 * reply means loading, code 101 the retry view, anything else the rows of m_report. remove()
 * clears m_reply and loads again, so the list is not edited locally. Each coroutine checks after a
 * co_await that the dialog still exists.
 */
#include "ui/dayclose/expense_dialog.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/master_api.h"
#include "apis/waiter_api_cash.h"
#include "helper/color_helper.h"
#include "rules/print_format.h"
#include "ui/alertDialog/delete_alert.h"
#include "ui/common/base_text.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/plain_label.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString tk(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// Texts wrap by default, so a long description grows downwards; the amount switches this off
// again.
QLabel *text(const QString &t, const char *name, const QString &style, QWidget *parent)
{
    auto *l = trevko::plainLabel(t, name, parent);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("border:none; ") + style);
    return l;
}

} // namespace

ExpenseDialog::ExpenseDialog(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ExpenseDialog"));
    setMaximumWidth(520);
    setMinimumWidth(360);
    // The theme's surface under the theme's text (white under the dark theme's white text could not be read).
    setStyleSheet(QStringLiteral("#ExpenseDialog { background:%1; border-radius:12px; }").arg(trevko::css(trevko::theme().surface)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The head's red is drawn on a faint red over the surface: the shade of it that reads on the theme.
    const QColor red = trevko::onTheme(ColorHelper::REDCLR());
    auto *head = new QFrame(this);
    head->setObjectName(QStringLiteral("expenseHead"));
    head->setStyleSheet(QStringLiteral("#expenseHead { background:%1; border-top-left-radius:12px; border-top-right-radius:12px; }")
                            .arg(trevko::css(trevko::withOpacity(red, 0.12))));
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(14, 10, 10, 10);
    auto *icon = new QLabel(head);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("receipt_long"), 22, red));
    h->addWidget(icon);
    h->addWidget(text(tk("expense_list"), "expenseTitle", QStringLiteral("font-weight:800; font-size:16px; color:%1;").arg(trevko::css(red)), head), 1);
    auto *close = new QToolButton(head);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setIcon(trevko::icon(QStringLiteral("close"), 20, red));
    close->setAutoRaise(true);
    QPointer<ExpenseDialog> self(this);
    connect(close, &QToolButton::clicked, this, [self] {
        if (self) trevkoNav::closeDialog(self);
    });
    h->addWidget(close);
    col->addWidget(head);
    // The body has its own host and layout, so redraw() can empty m_body without touching the
    // head.
    auto *bodyHost = new QWidget(this);
    m_body = new QVBoxLayout(bodyHost);
    m_body->setContentsMargins(0, 0, 0, 0);
    col->addWidget(bodyHost, 1);
    // m_reply is still empty here, so this first draw gives the progress view until getData() has
    // an answer.
    redraw();
}

void ExpenseDialog::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // Worked out at show time because the dialog may not yet sit in its window while it is
    // constructed. It is refreshed on every show: a window 1000 high allows 550 + 60 = 610.
    if (QWidget *w = window()) setMaximumHeight(int(w->height() * 0.55) + 60);
    // A widget can be shown more than once, for instance after being hidden; the flag limits this
    // automatic load to the first time.
    if (m_started) return;
    m_started = true;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited.
    getData();
}

QCoro::Task<void> ExpenseDialog::getData()
{
    // The user can close the dialog while the request is under way, so no member may be touched
    // after the wait until this pointer has been tested.
    QPointer<ExpenseDialog> self(this);
    const Json reply = co_await adminAPI::cashFlowList();
    if (!self) co_return;
    if (reply.is_object()) {
        m_reply = reply;
        // A reply carrying this key, in exactly this spelling, is kept in m_reply for its code but
        // not read as a list.
        if (!reply.contains("suceess")) {
            try {
                m_report = CashIOReportPojo::fromJson(reply);
            } catch (const std::exception &e) {
                qWarning().noquote() << "expense list not read:" << e.what();
                // If fromJson() throws, m_report still holds the result of an earlier load;
                // resetting it keeps those rows from being drawn as current.
                m_report = CashIOReportPojo{};
            }
            // Only a list that is present and empty closes the dialog; a missing one goes on to
            // redraw(). Deleting the last entry ends here too, through the reload in remove(). The
            // return skips redrawing a dialog that is closing.
            if (m_report.cashFlowData && m_report.cashFlowData->empty()) {
                ApiResponse().showMsg(this, tk("empty_list"));
                trevkoNav::closeDialog(this);
                co_return;
            }
        }
    }
    redraw();
}

// The id is taken by value because the coroutine outlives the call: a reference could dangle once
// the button that started it is gone.
QCoro::Task<void> ExpenseDialog::remove(QString id)
{
    QPointer<ExpenseDialog> self(this);
    const DialogResult answer =
        co_await trevkoAlert::openAlertDialog(this, new DeleteAlert(tk("delete_Expense"), tk("are_you_sure_to_delete")));
    // Closing the question without an answer counts as a no; only the text "yes" goes on to the
    // server.
    if (!self || !answer || answer->toString() != QLatin1String("yes")) co_return;
    const Json reply = co_await waiterAPI::removeCashFlowEntry(id, this);
    // Any code but 1 leaves the list as it was, without a reload.
    if (!self || api::successCode(reply) != 1) co_return;
    // Cleared before redraw() so that the progress view stands in for the old rows while the list
    // is fetched again.
    m_reply.reset();
    redraw();
    co_await getData();
}

void ExpenseDialog::redraw()
{
    while (QLayoutItem *it = m_body->takeAt(0)) {
        // deleteLater() matters here because the retry view calls redraw() from its own callback
        // and must survive until that returns.
        if (QWidget *w = it->widget()) w->deleteLater();
        delete it;
    }
    m_body->addWidget(bodyUI());
}

QWidget *ExpenseDialog::bodyUI()
{
    QPointer<ExpenseDialog> self(this);
    if (!m_reply) {
        QWidget *p = TrevkoProgress::CustProgress();
        p->setObjectName(QStringLiteral("loading"));
        p->setMinimumHeight(120);
        return p;
    }
    if (api::successCode(*m_reply) == 101) {
        // Retrying drops the stored reply first, otherwise redraw() would see code 101 again and
        // show this same view instead of the progress.
        return new NoInternetDialog([self] {
            if (!self) return;
            self->m_reply.reset();
            self->redraw();
            self->getData();
        });
    }
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(12, 6, 12, 12);
    col->setSpacing(0);
    PrintFormat fmt(this);
    const QColor red = ColorHelper::REDCLR();
    int n = 0;
    if (m_report.cashFlowData)
        for (const CashFlowData &e : *m_report.cashFlowData) {
            // The divider goes before each row except the first, so three entries get two lines
            // and none trails at the end.
            if (n++ > 0) {
                auto *div = new QFrame(page);
                div->setFrameShape(QFrame::HLine);
                div->setStyleSheet(QStringLiteral("color:#e2e2e2;"));
                col->addWidget(div);
            }
            auto *row = new QWidget(page);
            row->setObjectName(QStringLiteral("expenseRow"));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(0, 8, 0, 8);
            auto *del = new QToolButton(row);
            del->setObjectName(QStringLiteral("deleteExpense"));
            del->setIcon(trevko::icon(QStringLiteral("delete"), 22, red));
            del->setAutoRaise(true);
            // Copied for the click handler, since e refers into m_report, which a later getData()
            // replaces.
            const QString id = e.id.value_or(QString());
            connect(del, &QToolButton::clicked, this, [self, id] {
                if (self) self->remove(id);
            });
            h->addWidget(del);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(text(e.description.value_or(QString()), "expenseDescription", QStringLiteral("font-weight:700;"), row));
            const QString cat = e.categoryName.value_or(QString());
            // An entry without a category gets no second line, rather than an empty label taking
            // up height.
            if (!cat.isEmpty())
                texts->addWidget(text(cat, "expenseCategory", QStringLiteral("color:#888; font-size:12px;"), row));
            h->addLayout(texts, 1);
            auto *amount = text(fmt.setFormat(e.cashAmount.value_or(QString())), "expenseAmount",
                                QStringLiteral("font-weight:800; color:%1; background:%2; border-radius:6px; padding:4px 8px;")
                                    .arg(trevko::css(red), trevko::css(trevko::withOpacity(red, 0.1))),
                                row);
            amount->setWordWrap(false);
            h->addWidget(amount);
            col->addWidget(row);
        }
    col->addStretch(1);
    scroll->setWidget(page);
    return scroll;
}
