/*
 * Loads the cashier balances when the dialog is first shown and draws them as expandable tiles.
 * getData stores the raw reply in m_reply and its parsed form in m_summary, then calls redraw,
 * which throws the old body away and has rowUI build a new one. What rowUI builds depends on
 * m_reply: a progress indicator while it is empty, a no-internet panel with retry for one
 * particular reply, otherwise the tiles. Printing uses the same m_summary, so it needs a finished
 * load. Every wait is followed by no access to the dialog, or by a check that it still exists.
 */
#include "ui/dayclose/cashier_summary_dialog.h"

#include "apis/waiter_api_cash.h"
#include "database/key_const.h"
#include "helper/dimen_helper.h"
#include "print/other_print_receipt.h"
#include "print/printer_info.h"
#include "provider/place_order_provider.h"
#include "rules/print_format.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/home_drawer.h"
#include "ui/common/tap_frame.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The brands that get a print button. The one entry comes from the API's own constant, so both
// sides name the same brand.
const QStringList kPrintBrands{QString::fromLatin1(waiterAPI::kPerUserBalanceBrand)};

// The drawer opens the dialog through its services.
const bool g_installed = [] {
    // Each call makes a new dialog without a parent.
    HomeDrawer::services().cashierSummaryDialog = []() -> QWidget * { return new CashierSummaryDialog; };
    return true;
}();

// Turns a missing text into an empty string, for places where no dash is wanted.
QString t(const OptText &v) { return v.value_or(QString()); }

// A header with a title and an arrow above a block of rows. The rows are built beforehand and
// merely shown or hidden, so opening a tile loads nothing.
class CashierTile : public QFrame {
public:
    CashierTile(const QString &title, QWidget *rows, QWidget *parent = nullptr) : QFrame(parent), m_rows(rows)
    {
        setObjectName(QStringLiteral("cashierTile"));
        const auto &th = trevko::theme();
        setStyleSheet(QStringLiteral("#cashierTile { border: 1px solid %1; border-radius: 8px; background: %2; }")
                          .arg(trevko::css(trevko::withOpacity(th.divider, 0.45)), trevko::css(th.pageBg)));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto *header = new TapFrame([this] { setOpen(!m_open); });
        header->setObjectName(QStringLiteral("tileHeader"));
        auto *h = new QHBoxLayout(header);
        h->setContentsMargins(14, 12, 14, 12);
        m_title = new QLabel(header);
        m_title->setTextFormat(Qt::PlainText); // names come from the server
        m_title->setText(title);
        m_title->setObjectName(QStringLiteral("tileTitle"));
        h->addWidget(m_title, 1);
        m_arrow = new QLabel(header);
        m_arrow->setObjectName(QStringLiteral("tileArrow"));
        h->addWidget(m_arrow);
        col->addWidget(header);
        // The rows arrive without a parent; from here the tile owns them and they are destroyed
        // with it.
        m_rows->setParent(this);
        col->addWidget(m_rows);
        // Applies the closed look as well as the state. It touches the title, the arrow and the
        // rows, so all three must exist first.
        setOpen(false);
    }
    bool isOpen() const { return m_open; }
    // Sets everything that depends on the state in one place: visibility of the rows, colour of
    // title and arrow, arrow direction, and the dynamic property "open", which makes the state
    // readable from outside.
    void setOpen(bool open)
    {
        m_open = open;
        m_rows->setVisible(open);
        const QColor colour = open ? QColor(0xFF063970) : trevko::theme().onSurface;
        m_title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1; border: none;")
                                   .arg(trevko::css(colour)));
        m_arrow->setPixmap(trevko::iconPixmap(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 24,
                                              colour));
        setProperty("open", open);
    }

private:
    QWidget *m_rows;
    QLabel *m_title;
    QLabel *m_arrow;
    bool m_open = false;
};

} // namespace

CashierSummaryDialog::CashierSummaryDialog(QWidget *parent) : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("CashierSummaryDialog"));
    column()->addWidget(AlertDialogStyle::title(this, trevko::tr(QStringLiteral("cashier_wise_summary")).toUpper(),
                                                QStringLiteral("summarize")));
    redraw();
}

CashierSummaryDialog::~CashierSummaryDialog() = default;

void CashierSummaryDialog::fitToWindow(const QWidget *window)
{
    // Only the width follows the window: a redraw would close the open tiles.
    m_width = int(DimenHelper::minDialogWidth(window));
    // m_width is also kept for the bodies that later redraws build. The list is looked up by name
    // because it exists only when tiles are shown, not beside the progress indicator or the
    // no-internet panel.
    if (m_content) m_content->setMinimumWidth(m_width);
    if (auto *list = m_content ? m_content->findChild<QWidget *>(QStringLiteral("summaryList")) : nullptr)
        list->setFixedWidth(m_width);
}

void CashierSummaryDialog::showEvent(QShowEvent *e)
{
    AlertFrame::showEvent(e);
    // A dialog can be shown more than once, for instance after being hidden; only the first time
    // starts a load. The task is not awaited, so the dialog appears with the progress indicator
    // while the request runs.
    if (m_started) return;
    m_started = true;
    (void)getData();
}

bool CashierSummaryDialog::printsFor(const QString &brandId) { return kPrintBrands.contains(brandId); }

// An empty full name is treated like a missing one, and both fall back to the user name. If that
// is missing too, the title is empty.
QString CashierSummaryDialog::titleOf(const CashierWiseSummary &s)
{
    const QString full = t(s.fullName);
    return full.isEmpty() ? t(s.userName) : full;
}

// Builds seven fixed rows, then one per payment mode with sales, then a heading and one row per
// payment mode with cash-outs. Two sales modes and one cash-out mode give 7 + 2 + 1 + 1 = 11 rows.
// The order count is not an amount: it is shown without currency, and stays blank rather than a
// dash when missing.
std::vector<CashierSummaryDialog::DataRow> CashierSummaryDialog::rowsOf(const CashierWiseSummary &s,
                                                                        const QString &currency,
                                                                        const PrintFormat &format)
{
    // An amount the server left out shows as a dash rather than as 0.
    auto money = [&](const OptText &v) { return v ? currency + format.setFormat(*v) : QStringLiteral("-"); };
    auto tr = [](const char *k) { return trevko::tr(QString::fromLatin1(k)); };
    std::vector<DataRow> rows{{tr("total_orders"), t(s.totalOrder)},
                              {tr("total_sales"), money(s.totalSales)},
                              {tr("todays_total_sales"), money(s.todaySales)},
                              {tr("refund_amt"), money(s.totalRefund)},
                              {tr("amount_due"), money(s.totalDue)},
                              {tr("txt_cash_in"), money(s.cashIn)},
                              {tr("txt_cash_out"), money(s.cashOut)}};
    for (const PayModeSale &p : s.payModeSales.value_or(std::vector<PayModeSale>{}))
        rows.push_back({p.type ? *p.type : QStringLiteral("-"), money(p.sales)});
    const auto outs = s.payModeCashOut.value_or(std::vector<PayModeCashOut>{});
    // The heading is added only if rows follow it, so no tile ends in a bare heading.
    if (!outs.empty()) {
        rows.push_back({tr("txt_cash_out"), QString(), true});
        for (const PayModeCashOut &p : outs) rows.push_back({p.type ? *p.type : QStringLiteral("-"), money(p.cashOut)});
    }
    return rows;
}

// Needs both a brand that prints and at least one cashier in the summary. The second condition is
// what allows printSummary to take the front element. Without a current order provider the brand
// comes from the stored settings.
bool CashierSummaryDialog::printOffered() const
{
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    const QString brand = p ? p->brandId : KeyConst::retriveString(QStringLiteral("brand_id"));
    return printsFor(brand) && m_summary.cashierWiseSummary && !m_summary.cashierWiseSummary->empty();
}

QCoro::Task<void> CashierSummaryDialog::getData()
{
    // The dialog may be closed and destroyed while the request runs; the check after the wait ends
    // the coroutine before it touches a member.
    QPointer<CashierSummaryDialog> self(this);
    const Json reply = co_await waiterAPI::cashierbalanceInfo();
    if (!self) co_return;
    if (reply.is_object()) {
        // The raw reply is kept next to the parsed summary because rowUI reads the "success" field
        // from it.
        m_reply = reply;
        try {
            m_summary = CashierSummaryPojo::fromJson(reply);
        } catch (const RecordTypeError &) {
            // A field of an unexpected type discards the whole summary instead of showing part of
            // it. m_reply stays set, so the dialog shows an empty list and not the progress
            // indicator.
            m_summary = CashierSummaryPojo{};
        }
    } else {
        // Not a map: nothing to show, but the dialog is no longer loading.
        m_reply = Json::object();
        m_summary = CashierSummaryPojo{};
    }
    // The outlet's own currency, as every other amount of the program shows it.
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    // The space is added to the stored currency only; the provider's text is used as it is. A
    // stored "USD" becomes "USD ", which rowsOf puts directly before the amount.
    m_currency = p ? p->currency : KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
    redraw();
}

// Prints only the first cashier of the summary. The printer object is created at the first print
// and reused for later ones.
QCoro::Task<void> CashierSummaryDialog::printSummary()
{
    if (!printOffered()) co_return;
    if (!m_printer) m_printer = std::make_shared<OtherPrintReceipt>(this, PrintFormat::pSalesSummaryCashier);
    // This second reference lives in the coroutine, so the printer object outlasts the wait even
    // if the dialog and its m_printer are gone by then. Nothing after the wait uses the dialog.
    std::shared_ptr<OtherPrintReceipt> printer = m_printer;
    OtherPrintReceipt::Args a;
    a.data = SlipData(m_summary.cashierWiseSummary->front());
    try {
        co_await printer->createOtherReceiptData(a);
    } catch (const PrinterInfoError &) {
        // the print request has shown why
    }
}

// Replaces the whole body, so every tile is closed again afterwards. The old body is hidden and
// detached at once, which also takes it out of the layout, but its deletion is deferred: the retry
// callback gets here from a widget inside that body, which must not be destroyed while its own
// code is running.
void CashierSummaryDialog::redraw()
{
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = rowUI();
    column()->addWidget(m_content, 1);
}

// Builds the body for the current state and leaves it to redraw to place it. Its width comes from
// m_width, the last value fitToWindow set, or 480 before that.
QWidget *CashierSummaryDialog::rowUI()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("summaryBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    const int width = m_width;
    // No reply yet: first opening, or a retry that has just cleared it.
    if (!m_reply) {
        col->addWidget(TrevkoProgress::CustProgress(w), 0, Qt::AlignCenter);
        w->setMinimumWidth(width);
        return w;
    }
    // The field is compared in its text form, and contains() comes first so that a reply without
    // it goes on to the tiles.
    if (m_reply->contains("success") && rec::textForm((*m_reply)["success"]) == QLatin1String("101")) {
        QPointer<CashierSummaryDialog> self(this);
        auto *none = new NoInternetDialog([self] {
            if (!self) return;
            // Clearing the reply before the redraw brings back the progress indicator; the new
            // request starts after that and redraws again when it ends.
            self->m_reply.reset();
            self->redraw();
            (void)self->getData();
        }, w);
        none->setMinimumWidth(width);
        col->addWidget(none);
        return w;
    }
    auto *scroll = new QScrollArea(w);
    scroll->setObjectName(QStringLiteral("summaryList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setFixedWidth(width);
    scroll->setMinimumHeight(320);
    auto *inner = new QWidget;
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(8);
    int i = 0;
    for (const CashierWiseSummary &s : m_summary.cashierWiseSummary.value_or(std::vector<CashierWiseSummary>{})) {
        QWidget *tile = cashierRow(s);
        tile->setObjectName(QStringLiteral("cashier%1").arg(i++));
        list->addWidget(tile);
    }
    // Keeps the tiles at the top when they do not fill the list.
    list->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
    // The button sits below the scroll area, so it stays in view however long the list is. It is
    // decided anew at each redraw.
    if (printOffered()) {
        auto *print = new QPushButton(trevko::icon(QStringLiteral("print"), 18, QColor(0xFFD0021B)),
                                      trevko::tr(QStringLiteral("btn_print")), w);
        print->setObjectName(QStringLiteral("print"));
        // In a QDialog, Enter presses an auto-default button; this keeps it from starting a print.
        print->setAutoDefault(false);
        print->setStyleSheet(AlertDialogStyle::textButtonStyle(QColor(0xFFD0021B)));
        QPointer<CashierSummaryDialog> self(this);
        connect(print, &QPushButton::clicked, this, [self] {
            if (self) (void)self->printSummary();
        });
        col->addWidget(print, 0, Qt::AlignRight);
    }
    return w;
}

// Turns one cashier's record into a tile: rowsOf decides the content, dataUI draws each row, and
// the tile takes over the finished block. The currency is read from m_currency, which getData sets
// before it redraws.
QWidget *CashierSummaryDialog::cashierRow(const CashierWiseSummary &s)
{
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("tileRows"));
    auto *col = new QVBoxLayout(rows);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    const PrintFormat format(this);
    for (const DataRow &r : rowsOf(s, m_currency, format)) col->addWidget(dataUI(r));
    return new CashierTile(titleOf(s), rows);
}

// Draws one row with a line beneath it. A heading has a bold label and no value label at all. The
// style is bound to the two object names, so the line belongs to the frame and is not repeated on
// the labels inside it.
QWidget *CashierSummaryDialog::dataUI(const DataRow &row)
{
    const auto &th = trevko::theme();
    auto *w = new QFrame;
    w->setObjectName(row.heading ? QStringLiteral("heading") : QStringLiteral("dataRow"));
    w->setStyleSheet(QStringLiteral("#dataRow, #heading { border: none; border-bottom: 1px solid %1; }")
                         .arg(trevko::css(th.divider)));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(10, 10, 10, 10);
    auto *label = new QLabel(w);
    label->setTextFormat(Qt::PlainText); // payment modes are named by the server
    label->setText(row.label);
    label->setObjectName(QStringLiteral("label"));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; %2")
                             .arg(trevko::css(th.onSurface), row.heading ? QStringLiteral("font-weight: 700;") : QString()));
    h->addWidget(label, 1);
    if (!row.heading) {
        auto *value = new QLabel(row.value, w);
        value->setObjectName(QStringLiteral("value"));
        value->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(trevko::css(th.onSurface)));
        h->addWidget(value, 0, Qt::AlignRight);
    }
    return w;
}
