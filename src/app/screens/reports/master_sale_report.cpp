/*
 * Shows a sales summary as two headline tiles, a column of amounts and three lists, all read from
 * one answer object. request() notes the time and asks the server, takeAnswer() stores the answer
 * together with the dates it was asked for, and buildBody() and printData() both work from that
 * stored copy, so the screen and the slip carry the same figures. The optional mode is fixed at
 * construction and decides which controls surround the body.
 */
#include "screens/reports/master_sale_report.h"
#include "ui/common/base_text.h"

#include "apis/report_api.h"
#include "helper/clock.h"
#include "rules/report_rules.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"
#include "ui/reports/report_controls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace reportRules;

namespace {

const bool g_registered = [] {
    // The hub shows it without a mode; the route passes its text argument.
    ReportScreen::registerReport(QStringLiteral("ReportSalesSummary"), QString(), [](ReportScreen::Host h) {
        return std::make_unique<MasterSaleReport>(std::nullopt, std::move(h));
    });
    RouteGenerator::registerScreen(QStringLiteral("MasterSaleReport"), [](const RouteTarget &t) {
        // The argument must be held as exactly std::optional<QString>. The pointer form of
        // any_cast gives null for any other type, a plain QString included, and the screen then
        // opens without a mode.
        std::optional<QString> mode;
        if (!t.values.empty())
            if (const auto *m = std::any_cast<std::optional<QString>>(&t.values[0])) mode = *m;
        return std::make_unique<MasterSaleReport>(mode);
    });
    return true;
}();

QWidget *headline(const QString &label, const QString &value, const char *name, QWidget *parent)
{
    auto *tile = new QFrame(parent);
    tile->setObjectName(QString::fromLatin1(name));
    // softSurface() is given the object name, so the name has to be set before this line.
    tile->setStyleSheet(ReportTheme::softSurface(tile->objectName()));
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(12, 10, 12, 10);
    auto *l = new QLabel(label, tile);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color:%1; border:none;").arg(trevko::css(trevko::theme().hint)));
    auto *v = new QLabel(tile);
    // Set before the text, so a value that looks like markup, for example "<b>5</b>", is shown
    // letter by letter.
    v->setTextFormat(Qt::PlainText);
    v->setText(value);
    v->setObjectName(QStringLiteral("headlineValue"));
    v->setAlignment(Qt::AlignCenter);
    v->setStyleSheet(QStringLiteral("font-size:22px; font-weight:800; color:%1; border:none;")
                         .arg(trevko::css(trevko::baseText())));
    col->addWidget(l);
    col->addWidget(v);
    return tile;
}

QFrame *divider(QWidget *parent)
{
    auto *d = new QFrame(parent);
    d->setFixedHeight(1);
    d->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(trevko::dividerColor())));
    return d;
}

} // namespace

MasterSaleReport::MasterSaleReport(std::optional<QString> mode, Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("MasterSaleReport"), std::move(host), parent), m_mode(std::move(mode))
{
    // Runs after m_mode is stored, since the overrides for the filter, the search and the printer
    // setup read it. Any mode turns those three off, while only "endday" adds the date line.
    start();
}

// The bar is left out in one case only: landscape, inside a panel and not the end-of-day summary.
bool MasterSaleReport::showsAppBar() const { return isPortrait() || endDay() || !inPanel(); }

QCoro::Task<Json> MasterSaleReport::request()
{
    // Taken before the wait, so it is the moment the load began and not when the answer came.
    m_loadTime = clockNow().toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    co_return co_await adminAPI::masterReport(requestDate(startDate()), requestDate(endDate()));
}

// An answer that is not an object is ignored and m_reply stays as it was. Otherwise the asked
// dates replace whatever the server sent under the same two keys, and through m_reply they reach
// the printed slip.
void MasterSaleReport::takeAnswer(const Json &answer)
{
    if (!answer.is_object()) return;
    Json r = answer;
    r["start_date"] = requestDate(askedStart()).toStdString();
    r["end_date"] = requestDate(askedEnd()).toStdString();
    m_reply = r;
}

QWidget *MasterSaleReport::aboveBody()
{
    if (!endDay()) return nullptr;
    auto *l = new QLabel(QStringLiteral("Sales Summary Date:") + m_loadTime);
    l->setObjectName(QStringLiteral("summaryDate"));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("font-weight:700; font-size:15px; padding:8px;"));
    return l;
}

QWidget *MasterSaleReport::buildBody()
{
    // Needs m_reply to be set; there is no check here, unlike in printData().
    const Json &r = *m_reply;
    QVBoxLayout *col;
    QWidget *w = reportBodyColumn("reportBody", 0, col);
    const QString gross = amount(member(r, "total_sales_amount"));
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addWidget(headline(tx("txt_gross_sales"), gross, "grossTile", w), 1);
    tiles->addWidget(headline(tx("total_sales"), valueText(r, "total_order"), "ordersTile", w), 1);
    col->addLayout(tiles);
    col->addSpacing(10);
    col->addWidget(new Report_Title(tx("txt_gross_sales"), gross, w));
    // Pairs of label key and answer key. These five rows appear whatever the answer holds, while
    // the two amounts after them get a row only when the answer has their key.
    const std::pair<const char *, const char *> figures[] = {
        {"total_tax", "total_tax"},
        {"txt_cash_in", "total_cash_in_amt"},
        {"txt_cash_out", "total_cash_out_amt"},
        {"purchase_item_stock_amount", "total_purchase_item_stock_price"},
        {"purchase_recipe_stock_amount", "total_purchase_stock_price"},
    };
    for (const auto &[label, key] : figures) col->addWidget(new Report_Item(tx(label), amount(member(r, key)), true, w));
    for (const char *key : {"total_pending_amount", "wallet_cash"})
        if (r.contains(key)) col->addWidget(new Report_Item(tx(key), amount(member(r, key)), true, w));
    struct ListBlock {
        const char *title, *list, *label, *value;
    };
    // Each block names its title, the list in the answer, and the fields for the label and the
    // amount of an entry. An entry {"type": "Cash", "sales": 120} in "pay_mode_sales" becomes a
    // row "Cash" with the amount of 120. A new list needs only a new line here.
    const ListBlock blocks[] = {{"payment_type", "pay_mode_sales", "type", "sales"},
                                {"txt_offer", "offer_data", "offer_name", "discount_amt"},
                                {"partial_due", "partial_pay_due", "cust_name", "due_amt"}};
    for (const ListBlock &b : blocks) {
        col->addWidget(divider(w));
        col->addWidget(new Report_Title(tx(b.title), QString(), w));
        const Json &entries = member(r, b.list);
        if (!entries.is_array()) continue; // not a list: the title alone
        for (const Json &e : entries)
            col->addWidget(new Report_Item(valueText(e, b.label), amount(member(e, b.value)), true, w));
    }
    col->addStretch(1);
    return w;
}

// Gives no slip before an answer is stored or when it lacks the gross total. The order of the test
// matters, as m_reply may be empty.
std::optional<SlipData> MasterSaleReport::printData() const
{
    if (!m_reply || !m_reply->contains("total_sales_amount")) return std::nullopt;
    return SlipData(*m_reply);
}
