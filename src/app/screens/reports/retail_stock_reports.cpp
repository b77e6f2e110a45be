/*
 * Supplies the content of three retail screens: items to reorder, items without sales, and store
 * credit by customer. Each constructor calls start(), and the shared frame then awaits request(),
 * passes the reply to takeIn(), which fills m_rows, and draws through the overridden build
 * functions and rowUI(). Two screens hold state besides the rows: the dead stock one its m_days,
 * read by request(), and the wallet one its m_total, set together with the rows. A static
 * initializer registers a factory for each screen with ReportMaster.
 */
#include "screens/reports/retail_stock_reports.h"
#include "ui/common/base_text.h"

#include "apis/retail_api.h"
#include "helper/color_helper.h"
#include "provider/outlet_decimals.h"
#include "rules/report_rules.h"
#include "rules/retail_report_rules.h"
#include "screens/reports/report_master.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/plain_label.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace retailReports;
using reportRules::member;

namespace {

// The registrations need an initializer to run in, as a bare call can't stand at namespace scope.
// It runs during static initialization, possibly before the globals of other source files exist,
// so the code here must not depend on those. The screens themselves are built when a factory is
// called.
const bool g_registered = [] {
    ReportMaster::registerDirectScreen(QStringLiteral("retail_lowstock_report"),
                                       [] { return std::make_unique<LowStockReport>(); });
    ReportMaster::registerDirectScreen(QStringLiteral("retail_deadstock_report"),
                                       [] { return std::make_unique<DeadStockReport>(); });
    ReportMaster::registerDirectScreen(QStringLiteral("retail_wallet_report"),
                                       [] { return std::make_unique<WalletLiabilityReport>(); });
    return true;
}();

QString css(const QColor &c) { return trevko::css(c); }

// Word wrap lets a long text grow downward instead of forcing its row wider.
QLabel *label(const QString &text, const char *name, const QString &style, QWidget *parent)
{
    auto *l = trevko::plainLabel(text, name, parent);
    l->setStyleSheet(style);
    l->setWordWrap(true);
    return l;
}

} // namespace

// --- low stock ------------------------------------------------------------------------------------

LowStockReport::LowStockReport(QWidget *parent) : RetailReportScreen(QStringLiteral("LowStockReport"), parent) { start(); }

QCoro::Task<Json> LowStockReport::request() { co_return co_await retailAPI::lowStockReport(); }

// Replaces the rows instead of appending, so a refresh can't list an item twice. It returns true
// even for an empty list, which is a valid result here and leads to the empty text.
bool LowStockReport::takeIn(const Json &reply)
{
    m_rows = listOf(reply, "items");
    return true;
}

// The count is fixed when the banner is built: 12 rows read "12 item(s) need reordering", and an
// empty m_rows reads "0 item(s) need reordering". A change to the rows shows once the banner is
// built again.
QWidget *LowStockReport::buildTop()
{
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("reorderBanner"));
    const QColor dark = ColorHelper::DARKREDCLR();
    // The selector has to match the object name set above. Naming the id keeps the tint on the
    // frame, where a bare background rule would also reach the labels inside it.
    banner->setStyleSheet(QStringLiteral("#reorderBanner { background:%1; }").arg(css(trevko::withOpacity(dark, 0.10))));
    auto *h = new QHBoxLayout(banner);
    h->setContentsMargins(12, 10, 12, 10);
    auto *i = new QLabel(banner);
    i->setPixmap(trevko::iconPixmap(QStringLiteral("warning"), 22, dark));
    h->addWidget(i);
    h->addWidget(label(QString::number(m_rows.size()) + QStringLiteral(" item(s) need reordering"), "bannerText",
                       QStringLiteral("font-weight:700; color:%1;").arg(css(dark)), banner),
                 1);
    return banner;
}

// The order has to match the cells rowUI() passes to cellsRow(): name, stock, reorder level.
std::vector<RetailReportScreen::Column> LowStockReport::columns() const
{
    return {{QStringLiteral("Item"), 3, Qt::AlignLeading},
            {QStringLiteral("In stock"), 1, Qt::AlignTrailing},
            {QStringLiteral("Reorder"), 1, Qt::AlignTrailing}};
}

// The first cell is a small column of name and brand, the other two are plain labels. The cells
// start without a parent, so they depend on cellsRow() to take them into the row.
QWidget *LowStockReport::rowUI(const Json &row, int index, QWidget *parent)
{
    auto *item = new QWidget;
    auto *col = new QVBoxLayout(item);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    QLabel *name = cell(asReceived(member(row, "name")), QStringLiteral("font-weight:600;"), item, true);
    name->setObjectName(QStringLiteral("main"));
    col->addWidget(name);
    const QString brand = asReceived(member(row, "brand"));
    // Without a brand the label is left out altogether, so the row has no blank second line.
    if (!brand.isEmpty())
        col->addWidget(label(brand, "sub", QStringLiteral("font-size:11px; color:%1;").arg(css(trevko::grayColor())), item));
    // The colour is chosen by number while the cell shows the value as received: 0 and -2 take
    // REDCLR, 3 takes DARKREDCLR.
    const bool out = numberOrZero(member(row, "in_stock")) <= 0;
    const QColor c = out ? ColorHelper::REDCLR() : ColorHelper::DARKREDCLR();
    return cellsRow({item, cell(asReceived(member(row, "in_stock")), QStringLiteral("font-weight:800; color:%1;").arg(css(c)), nullptr),
                     cell(asReceived(member(row, "low_stock")), {}, nullptr)},
                    index, parent);
}

// --- dead stock ------------------------------------------------------------------------------------

DeadStockReport::DeadStockReport(QWidget *parent) : RetailReportScreen(QStringLiteral("DeadStockReport"), parent) { start(); }

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<int> &DeadStockReport::dayChoices()
{
    static const QList<int> d{7, 15, 30, 60, 90};
    return d;
}

// Takes the text before the first space, so "60 days" gives 60, while "days" fails the conversion
// and gives 30. The choice is stored and drawn but nothing is fetched: rows already shown still
// belong to the earlier number until the next run.
void DeadStockReport::chooseDays(const QString &text)
{
    bool ok = false;
    const int n = text.section(QLatin1Char(' '), 0, 0).toInt(&ok);
    m_days = ok ? n : 30;
    redraw();
}

QCoro::Task<Json> DeadStockReport::request() { co_return co_await retailAPI::deadStockReport(m_days); }

bool DeadStockReport::takeIn(const Json &reply)
{
    m_rows = listOf(reply, "items");
    return true;
}

// The line can be rebuilt on a redraw, so it keeps no state of its own: the selection is restored
// from m_days.
QWidget *DeadStockReport::buildFilterLine()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("deadStockFilter"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(12, 10, 12, 10);
    h->addWidget(new QLabel(QStringLiteral("No sales in last "), w));
    auto *box = new QComboBox(w);
    box->setObjectName(QStringLiteral("daysChoice"));
    for (int d : dayChoices()) box->addItem(QString::number(d) + QStringLiteral(" days"), d);
    // The default of 30 is at index 2. A number outside the list gives -1, which would leave the
    // box blank, so it is raised to the first entry.
    box->setCurrentIndex(std::max(0, int(dayChoices().indexOf(m_days))));
    QPointer<DeadStockReport> self(this);
    // The signal activated comes from the user's pick and not from setCurrentIndex(), so building
    // the line doesn't call chooseDays() and start another redraw.
    connect(box, &QComboBox::activated, this, [self, box](int i) {
        if (self) self->chooseDays(box->itemText(i));
    });
    h->addWidget(box);
    h->addStretch(1);
    auto *runButton = new QPushButton(QStringLiteral("Run"), w);
    runButton->setObjectName(QStringLiteral("runReport"));
    runButton->setCursor(Qt::PointingHandCursor);
    runButton->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:white; font-weight:700; border:none;"
                                            " border-radius:8px; padding:8px 18px; }")
                                 .arg(css(trevko::baseColor())));
    // The task run() returns is dropped on purpose of the signal: a QCoro task starts at once and
    // goes on without being awaited, so the click returns while the request is pending.
    connect(runButton, &QPushButton::clicked, this, [self] {
        if (self) self->run();
    });
    h->addWidget(runButton);
    return w;
}

// Both figures are derived from m_rows, the value through deadStockValue(), so they agree with the
// list below. The sum is formatted with the outlet's decimals, whereas the rows show their amounts
// through amount().
QWidget *DeadStockReport::totalsCard()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("deadStockSummary"));
    card->setStyleSheet(QStringLiteral("#deadStockSummary { background:%1; border-radius:8px; }")
                            .arg(css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *h = new QHBoxLayout(card);
    h->setContentsMargins(12, 10, 12, 10);
    h->addWidget(label(QString::number(m_rows.size()) + QStringLiteral(" item(s) tied up"), "tiedUp",
                       QStringLiteral("font-weight:600;"), card),
                 1);
    QLabel *v = label(currency() + fixedAmount(deadStockValue(m_rows), outletAmountDecimals()), "tiedUpValue",
                      QStringLiteral("font-size:18px; font-weight:900; color:%1;").arg(css(trevko::baseText())), card);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(v);
    return card;
}

std::vector<RetailReportScreen::Column> DeadStockReport::columns() const
{
    return {{QStringLiteral("Item"), 3, Qt::AlignLeading},
            {QStringLiteral("Stock"), 1, Qt::AlignTrailing},
            {QStringLiteral("Sold"), 1, Qt::AlignTrailing},
            {QStringLiteral("Value"), 2, Qt::AlignTrailing}};
}

// Four cells in the order of columns(): name, stock, sold, value.
QWidget *DeadStockReport::rowUI(const Json &row, int index, QWidget *parent)
{
    QLabel *name = cell(asReceived(member(row, "name")), QStringLiteral("font-weight:600;"), nullptr);
    // Caps the name at two lines plus 4 pixels, so a line spacing of 16 allows 36, and a long name
    // can't stretch the row further.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
    return cellsRow({name, cell(asReceived(member(row, "in_stock")), {}, nullptr), cell(asReceived(member(row, "sold_qty")), {}, nullptr),
                     cell(amount(member(row, "stock_value")), QStringLiteral("font-weight:700;"), nullptr)},
                    index, parent);
}

// --- wallet liability ----------------------------------------------------------------------------------

WalletLiabilityReport::WalletLiabilityReport(QWidget *parent)
    : RetailReportScreen(QStringLiteral("WalletLiabilityReport"), parent)
{
    // The call belongs in this body and not in the base constructor: while the base is being
    // constructed, the overrides of this class are not yet in force.
    start();
}

QCoro::Task<Json> WalletLiabilityReport::request() { co_return co_await retailAPI::walletLiabilityReport(); }

// The total is checked before a member is written, so a refused reply leaves m_rows and m_total as
// they were and the two stay a pair from one reply.
bool WalletLiabilityReport::takeIn(const Json &reply)
{
    const std::optional<Json> total = numberOf(reply, "total");
    if (!total) return false;
    m_rows = listOf(reply, "customers");
    m_total = *total;
    return true;
}

// Shows the total sent with the reply, not a sum over the rows. Until a reply is accepted m_total
// is 0.
QWidget *WalletLiabilityReport::buildTop()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("liabilityPanel"));
    panel->setStyleSheet(QStringLiteral("#liabilityPanel { background:%1; }").arg(css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(12, 12, 12, 12);
    h->addWidget(label(QStringLiteral("Total store credit owed"), "liabilityLabel", QStringLiteral("font-weight:600;"), panel), 1);
    QLabel *v = label(amount(m_total), "liabilityTotal",
                      QStringLiteral("font-size:22px; font-weight:900; color:%1;").arg(css(trevko::baseText())), panel);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(v);
    return panel;
}

// Lays the row out itself instead of using cellsRow(), as this report defines no columns and turns
// the header row off. The object name carries the index, so the first row is "retailRow0".
QWidget *WalletLiabilityReport::rowUI(const Json &row, int index, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("retailRow%1").arg(index));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(10, 8, 10, 8);
    auto *col = new QVBoxLayout;
    col->setSpacing(1);
    col->addWidget(label(walletCustomerTitle(row), "customerTitle", QStringLiteral("font-weight:600;"), w));
    // A customer without a phone gets the title line alone.
    if (const auto phone = walletCustomerPhone(row))
        col->addWidget(label(*phone, "customerPhone", QStringLiteral("font-size:12px; color:%1;").arg(css(trevko::theme().hint)), w));
    h->addLayout(col, 1);
    QLabel *b = label(amount(member(row, "balance")), "customerBalance",
                      QStringLiteral("font-weight:800; color:%1;").arg(css(ColorHelper::clr_complete())), w);
    b->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(b);
    return w;
}
