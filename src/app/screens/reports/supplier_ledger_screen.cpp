/*
 * Shows a supplier's ledger and balance and records payments against it. load() stores the reply
 * in the entries, balance and failure members, and redraw() rebuilds the page from them, so a
 * change to that state shows after the next redraw(). recordPayment() leads from the dialog
 * through the amount check and the unanswered-send check to the server, and reloads after an
 * accepted payment rather than adjusting the balance itself. Both coroutines can outlive the page,
 * so they look at a QPointer to it after waiting and before touching members.
 */
#include "screens/reports/supplier_ledger_screen.h"

#include "ui/common/unanswered_send.h"
#include "apis/request_outcome.h"
#include "apis/api_service.h"
#include "apis/api_response.h"
#include "apis/retail_api.h"
#include "apis/screen_feedback.h"
#include "helper/color_helper.h"
#include "provider/outlet_decimals.h"
#include "rules/report_rules.h"
#include "rules/retail_report_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"
#include "ui/reports/record_payment_dialog.h"
#include "ui/common/clear_layout.h"
#include "ui/common/plain_label.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace retailReports;

namespace {

QLabel *label(const QString &text, const char *name, const QString &style, QWidget *parent)
{
    auto *l = trevko::plainLabel(text, name, parent);
    l->setStyleSheet(style);
    return l;
}

// Picks the line for the failure panel. The Message case reads the message as a string, so it
// relies on failureOf() returning Message just for replies that hold one; get<std::string>()
// throws on other types.
QString failureText(const Json &reply)
{
    switch (failureOf(reply)) {
    case Failure::NoNetwork: return trevko::tr(QStringLiteral("api_no_net_msg"));
    case Failure::Message: return QString::fromStdString(reply["message"].get<std::string>()).trimmed();
    case Failure::Generic: break;
    }
    return trevko::tr(QStringLiteral("api_catch_error_msg"));
}

} // namespace

SupplierLedgerScreen::SupplierLedgerScreen(QString supplierId, QString supplierName, QWidget *parent)
    : QWidget(parent), m_supplierId(std::move(supplierId)), m_supplierName(std::move(supplierName))
{
    setObjectName(QStringLiteral("SupplierLedgerScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    auto *pay = new QPushButton(trevko::icon(QStringLiteral("payments"), 20, Qt::white), QStringLiteral("Payment"), this);
    pay->setObjectName(QStringLiteral("paymentButton"));
    pay->setMinimumHeight(48);
    pay->setCursor(Qt::PointingHandCursor);
    pay->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:white; font-weight:700; border:none;"
                                      " border-radius:24px; padding:0 22px; }")
                           .arg(trevko::css(trevko::baseColor())));
    QPointer<SupplierLedgerScreen> self(this);
    connect(pay, &QPushButton::clicked, this, [self] {
        if (self) self->recordPayment();
    });
    // Set before redraw(), which ends in placePayButton(). The button is a child of the page but
    // not in m_root, so clearing the layout in redraw() leaves it alone.
    m_payButton = pay;
    redraw();
    load();
}

QCoro::Task<void> SupplierLedgerScreen::load()
{
    QPointer<SupplierLedgerScreen> self(this);
    ScreenFeedback::current().showProgress(this);
    Json reply;
    try {
        reply = co_await retailAPI::getSupplierStatement(m_supplierId);
    } catch (const std::exception &e) {
        qWarning().noquote() << "supplier statement not loaded:" << e.what();
        // A thrown request is turned into an ordinary reply, so the one check below settles both
        // cases.
        reply = Json{{"success", 102}};
    }
    // Runs before the page check, so progress is taken down even if the page closed during the
    // wait.
    ScreenFeedback::current().hideProgress();
    if (!self) co_return;
    if (accepted(reply)) {
        m_entries = listOf(reply, "entries");
        m_balance = decimal(reportRules::member(reply, "closing_balance"));
        m_failure.reset();
    } else {
        // Entries and balance keep their last loaded values, so a failed reload shows the failure
        // above the old ledger. A reply that is not an object is replaced, so m_failure holds an
        // object whenever it is set.
        m_failure = reply.is_object() ? reply : Json{{"success", 102}};
    }
    redraw();
}

QCoro::Task<void> SupplierLedgerScreen::recordPayment()
{
    QPointer<SupplierLedgerScreen> self(this);
    auto *dialog = new RecordPaymentDialog;
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self || !r) co_return;
    // One count of decimals serves both reading the typed amount and building the fields, so the
    // two cannot disagree on precision.
    const int decimals = outletAmountDecimals();
    const std::optional<double> amount = paymentAmount(r->toString(), decimals);
    if (!amount) {
        ApiResponse().showMsg(this, QStringLiteral("Enter an amount above 0"));
        co_return;
    }
    // The key is made from the operation and the supplier. The same key goes to mayGo() before the
    // send and to note() after it, which ties the two together.
    const QString key = unansweredSend::keyFor(QStringLiteral("add_supplier_ledger_entry"), m_supplierId);
    if (!co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the ledger below before recording it again."))) co_return;
    if (!self) co_return;
    ScreenFeedback::current().showProgress(this);
    const Json fields = paymentFields(m_supplierId, *amount, decimals);
    Json reply;
    try {
        reply = co_await retailAPI::addSupplierLedgerEntry(fields);
        // Skipped when the request throws; reply then stays null and goes through accepted() and
        // outcomeUnknown() below like a received one.
        unansweredSend::note(key, reply);
    } catch (const std::exception &e) {
        qWarning().noquote() << "supplier payment not sent:" << e.what();
    }
    ScreenFeedback::current().hideProgress();
    if (!self) co_return;
    if (accepted(reply)) {
        ApiResponse().showMsg(this, QStringLiteral("Payment recorded"));
        co_await load();
        co_return;
    }
    // An unknown outcome gets its own text, because a plain call to retry could lead to the same
    // payment being recorded twice.
    ApiResponse().showMsg(this, api::outcomeUnknown(reply) ? api::unknownOutcomeText(QStringLiteral("The payment"))
                                                           : QStringLiteral("Failed, retry"));
}

void SupplierLedgerScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    placePayButton();
}

void SupplierLedgerScreen::placePayButton()
{
    if (!m_payButton) return;
    // Bottom right corner, 20 in from both edges. On a 400 by 700 page a hint of 130 by 40 grows
    // to 130 by 48 through the minimum height, which puts the button at 250, 632.
    const QSize s = m_payButton->sizeHint().expandedTo(m_payButton->minimumSize());
    m_payButton->setGeometry(width() - s.width() - 20, height() - s.height() - 20, s.width(), s.height());
    // New child widgets stack above older ones, so after a redraw() the button would otherwise lie
    // under the fresh list.
    m_payButton->raise();
}

void SupplierLedgerScreen::redraw()
{
    trevko::clearLayout(m_root);
    QWidget *bar =
        trevkoAppBar::trevkoAP2(m_supplierName.isEmpty() ? QStringLiteral("Supplier Ledger") : m_supplierName, this);
    bar->setParent(this);
    m_root->addWidget(bar);
    auto *payable = new QFrame(this);
    payable->setObjectName(QStringLiteral("payablePanel"));
    payable->setStyleSheet(QStringLiteral("#payablePanel { background:%1; }").arg(trevko::css(trevko::lightGray())));
    auto *ph = new QHBoxLayout(payable);
    ph->setContentsMargins(14, 12, 14, 12);
    ph->addWidget(label(QStringLiteral("Outstanding payable: ") + fixedAmount(m_balance, outletAmountDecimals()), "payableText",
                        QStringLiteral("font-weight:700; font-size:16px;"), payable));
    m_root->addWidget(payable);
    if (m_failure) {
        auto *f = new QFrame(this);
        f->setObjectName(QStringLiteral("runFailure"));
        f->setStyleSheet(QStringLiteral("#runFailure { background:%1; }")
                             .arg(trevko::css(trevko::withOpacity(trevko::redColor(), 0.10))));
        auto *fh = new QHBoxLayout(f);
        fh->setContentsMargins(14, 8, 8, 8);
        fh->addWidget(label(failureText(*m_failure), "failureText", QStringLiteral("color:%1;").arg(trevko::css(trevko::redColor())), f),
                      1);
        auto *retry = new QPushButton(QStringLiteral("Retry"), f);
        retry->setObjectName(QStringLiteral("retryRun"));
        QPointer<SupplierLedgerScreen> self(this);
        connect(retry, &QPushButton::clicked, this, [self] {
            if (self) self->load();
        });
        fh->addWidget(retry);
        m_root->addWidget(f);
    }
    // Also reached while the first load is running or after it failed, since m_entries starts as
    // an empty array.
    if (m_entries.empty()) {
        QLabel *none = label(QStringLiteral("No ledger entries"), "noEntries",
                             QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().hint)), this);
        none->setAlignment(Qt::AlignCenter);
        m_root->addWidget(none, 1);
    } else {
        auto *scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("ledgerList"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *inner = new QWidget;
        auto *col = new QVBoxLayout(inner);
        // The 80 at the bottom lets the last row scroll clear of the payment button, which takes
        // up 68 at its minimum height: 48 plus the gap of 20.
        col->setContentsMargins(0, 0, 0, 80);
        col->setSpacing(0);
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const LedgerEntry e = ledgerEntry(m_entries[i], outletAmountDecimals());
            // One flag decides colour and arrow: a credit is red and points up, any other entry
            // takes clr_complete and points down.
            const QColor c = e.credit ? ColorHelper::REDCLR() : ColorHelper::clr_complete();
            auto *row = new QWidget(inner);
            row->setObjectName(QStringLiteral("ledgerEntry%1").arg(i));
            row->setProperty("credit", e.credit);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(14, 8, 14, 8);
            auto *arrow = new QLabel(row);
            arrow->setObjectName(QStringLiteral("entryArrow"));
            arrow->setPixmap(trevko::iconPixmap(e.credit ? QStringLiteral("arrow_upward") : QStringLiteral("arrow_downward"), 20, c));
            h->addWidget(arrow);
            auto *text = new QVBoxLayout;
            text->setSpacing(1);
            text->addWidget(label(e.title, "entryTitle", QStringLiteral("font-weight:600;"), row));
            text->addWidget(label(e.date, "entryDate", QStringLiteral("font-size:12px; color:%1;").arg(trevko::css(trevko::theme().hint)), row));
            h->addLayout(text, 1);
            h->addWidget(label(e.amount, "entryAmount", QStringLiteral("font-weight:700; color:%1;").arg(trevko::css(c)), row));
            col->addWidget(row);
            auto *line = new QFrame(inner);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.5))));
            col->addWidget(line);
        }
        col->addStretch(1);
        // The layout is filled first, because QScrollArea expects a widget's layout to be in place
        // when it is set; the area then owns inner.
        scroll->setWidget(inner);
        m_root->addWidget(scroll, 1);
    }
    placePayButton();
}
