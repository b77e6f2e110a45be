/*
 * Lists sold items as cards, with title and order number on the left, amount and payment mode on
 * the right. For a load, beforeLoad() clears the old lines, request() asks for the range of dates
 * and takeAnswer() turns the reply into m_lines, from which buildBody() makes the cards.
 */
#include "screens/reports/item_sales_report.h"

#include "apis/report_api.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "ui/common/trevko_theme.h"
#include "ui/reports/report_controls.h"
#include "ui/common/plain_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The initialiser is run for its side effect, registering the factory before main() starts.
const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportItemWiseSales"), QStringLiteral("ItemSalesReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<ItemSalesReport>(std::move(h)); });
    return true;
}();

// A missing value becomes an empty text, so the cards need no checks of their own.
QString t(const OptText &v) { return v.value_or(QString()); }

// The css passed in must end with a semicolon, as more rules are appended to it. Those keep the
// card's border and background off the label.
QLabel *text(const QString &s, const char *name, const QString &css, QWidget *parent)
{
    auto *l = trevko::plainLabel(s, name, parent);
    l->setStyleSheet(css + QStringLiteral(" border:none; background:transparent;"));
    return l;
}

} // namespace

ItemSalesReport::ItemSalesReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("ItemSalesReport"), std::move(host), parent)
{
    start();
}

// The number in brackets is left out when missing or empty: "Tea", "12" and "2" give "Tea(12)  x
// 2", without the number "Tea  x 2".
QString ItemSalesReport::titleOf(const RItemSalePojo &line)
{
    QString s = t(line.dishName);
    if (line.prodctNo && !line.prodctNo->isEmpty()) s += QLatin1Char('(') + *line.prodctNo + QLatin1Char(')');
    return s + QStringLiteral("  x ") + t(line.quantity);
}

// takeAnswer() only appends, so without the clearing here a second load would list its lines after
// the old ones. The currency is read again for each load.
void ItemSalesReport::beforeLoad()
{
    m_currency = KeyConst::retriveString(QStringLiteral("currency"));
    m_lines.clear();
}

QCoro::Task<Json> ItemSalesReport::request()
{
    co_return co_await adminAPI::itemSalesReport(requestDate(startDate()), requestDate(endDate()));
}

// An object is kept as the reply and adds no lines. An array fills the lines, skipping elements
// that are not objects, and leaves an empty object as the reply. Other answers change nothing.
void ItemSalesReport::takeAnswer(const Json &answer)
{
    if (answer.is_object()) {
        m_reply = answer;
    } else if (answer.is_array()) {
        m_reply = Json::object();
        for (const Json &e : answer)
            if (e.is_object()) m_lines.push_back(RItemSalePojo::fromJson(e));
    }
}

QWidget *ItemSalesReport::buildBody()
{
    QVBoxLayout *col;
    // Also sets col, which has no value before this call.
    QWidget *w = reportBodyColumn("reportBody", 8, col);
    PrintFormat fmt(this);
    const QString hint = QStringLiteral("color:%1; font-size:13px;").arg(trevko::css(trevko::theme().hint));
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const RItemSalePojo &line = m_lines[i];
        auto *card = new QFrame(w);
        card->setObjectName(QStringLiteral("itemLine%1").arg(i));
        card->setStyleSheet(ReportTheme::softSurface(card->objectName()));
        auto *h = new QHBoxLayout(card);
        h->setContentsMargins(10, 8, 12, 8);
        h->setSpacing(10);
        auto *icon = new QLabel(card);
        icon->setPixmap(trevko::iconPixmap(QStringLiteral("receipt"), 22, trevko::baseColor()));
        icon->setStyleSheet(QStringLiteral("border:none;"));
        h->addWidget(icon);
        auto *left = new QVBoxLayout;
        left->addWidget(text(titleOf(line), "lineTitle", QStringLiteral("font-weight:700; font-size:14px;"), card));
        left->addWidget(text(t(line.orderNo), "lineOrder", hint, card));
        // The stretch gives the spare width to the title side and pushes the amount to the right
        // edge.
        h->addLayout(left, 1);
        auto *right = new QVBoxLayout;
        auto *amt = text(m_currency + fmt.setFormat(t(line.price)), "lineAmount",
                         QStringLiteral("font-weight:700; font-size:14px;"), card);
        amt->setAlignment(Qt::AlignRight);
        right->addWidget(amt);
        auto *mode = text(t(line.payMode), "linePayMode", hint, card);
        mode->setAlignment(Qt::AlignRight);
        right->addWidget(mode);
        h->addLayout(right);
        col->addWidget(card);
    }
    col->addStretch(1);
    return w;
}
