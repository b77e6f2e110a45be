/*
 * Lists purchases over a range of days in two looks: cards for stock items and plain ruled blocks
 * for raw materials. The raw materials screen derives from the other and replaces the request, the
 * amount format, the row and the body, while columns() draws the details for both. In either
 * screen buildBody() walks m_rows and calls purchaseItemRow() for each line, which gets its amount
 * text from lineAmount(). Both of these are virtual, so a change in the first class must keep the
 * second in mind.
 */
#include "screens/reports/purchase_item_report.h"
#include "ui/common/base_text.h"

#include "apis/report_api.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "rules/report_rules.h"
#include "rules/stock_report_rules.h"
#include "ui/common/trevko_theme.h"
#include "ui/reports/report_controls.h"
#include "ui/common/plain_label.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Each class has its own route and object name, and both are registered together when this
// constant is initialised.
const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportPurchaseItem"), QStringLiteral("PurchaseItemReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<PurchaseItemReport>(std::move(h)); });
    ReportScreen::registerReport(QStringLiteral("ReportPurchaseRecipe"), QStringLiteral("PurchaseRecipeReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<PurchaseRecipeReport>(std::move(h)); });
    return true;
}();

QLabel *text(const QString &t, const char *name, const QString &style, QWidget *parent)
{
    auto *l = trevko::plainLabel(t, name, parent);
    l->setWordWrap(true);
    l->setStyleSheet(style);
    return l;
}

// The two columns under the title: the optional lines on the left, the
// quantity, unit price and amount on the right.
QWidget *columns(const Json &line, const QString &amount, bool plain, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto *left = new QVBoxLayout;
    left->setSpacing(2);
    const QString hint = trevko::css(trevko::theme().hint);
    const QStringList lines = stockReports::purchaseLeftLines(line);
    for (int i = 0; i < lines.size(); ++i) {
        // The time of entry, the last of the three when given, in the hint colour.
        const bool isTime = !reportRules::valueText(line, "created_at").isEmpty() && i == lines.size() - 1;
        // With "created_at" given and three lines, only the one at i = 2 takes the hint colour.
        // Without it no line does, even the last, and the plain look pays no heed to isTime.
        const QString style = plain ? QStringLiteral("font-size:18px;")
                                    : QStringLiteral("font-size:15px;%1").arg(isTime ? " color:" + hint + ";" : QString());
        left->addWidget(text(lines[i], "leftLine", style, row));
    }
    left->addStretch(1);
    auto *right = new QVBoxLayout;
    right->setSpacing(2);
    const QString base = trevko::css(trevko::baseText());
    // The labels are made in the order they are stacked, and the loop below aligns and adds them.
    // The amount comes in ready as text because the two screens format it differently.
    auto *q = text(stockReports::purchaseQuantity(line), "lineQuantity",
                   plain ? QStringLiteral("font-size:18px;") : QStringLiteral("font-size:16px; font-weight:800;"), row);
    auto *p = text(stockReports::purchaseUnitPrice(line), "lineUnitPrice",
                   plain ? QStringLiteral("font-size:18px;") : QStringLiteral("font-size:15px; color:%1;").arg(hint), row);
    auto *a = text(amount, "lineAmount",
                   plain ? QStringLiteral("font-size:18px;")
                         : QStringLiteral("font-size:17px; font-weight:900; color:%1;").arg(base),
                   row);
    for (QLabel *l : {q, p, a}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        right->addWidget(l);
    }
    // Both columns end in a stretch, so their texts start at the same height even when one side
    // has fewer lines.
    right->addStretch(1);
    h->addLayout(left, 1);
    h->addLayout(right, 1);
    return row;
}

} // namespace

PurchaseItemReport::PurchaseItemReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("PurchaseItemReport"), std::move(host), parent)
{
    start();
}

// For derived screens, and it does not call start(). While this constructor runs, virtual calls
// still reach PurchaseItemReport, so starting here would use its request() and not that of the
// derived class, which must call start() itself.
PurchaseItemReport::PurchaseItemReport(const QString &objectName, Host host, QWidget *parent)
    : ReportScreen(objectName, std::move(host), parent)
{
}

QCoro::Task<Json> PurchaseItemReport::request()
{
    co_return co_await adminAPI::purchaseItemReport(requestDate(startDate()), requestDate(endDate()));
}

QString PurchaseItemReport::lineAmount(const Json &line) const { return amount(reportRules::member(line, "purchase_total_price")); }

QWidget *PurchaseItemReport::purchaseItemRow(const Json &line, int index, QWidget *parent) const
{
    auto *pad = new QWidget(parent);
    auto *pl = new QVBoxLayout(pad);
    // No bottom margin: the gap of 10 between two cards is the top margin of the next one, and the
    // gap under the last card comes from the column in buildBody().
    pl->setContentsMargins(10, 10, 10, 0);
    auto *card = new QFrame(pad);
    card->setObjectName(QStringLiteral("purchaseLine%1").arg(index));
    // The style is made from the object name, so the name is set first; the index keeps it
    // different for each card.
    card->setStyleSheet(ReportTheme::surface(card->objectName()));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(6);
    col->addWidget(text(reportRules::valueText(line, "stock_item_name"), "lineTitle",
                        QStringLiteral("font-size:17px; font-weight:900;"), card));
    col->addWidget(columns(line, lineAmount(line), false, card));
    pl->addWidget(card);
    return pad;
}

QWidget *PurchaseItemReport::buildBody()
{
    if (m_rows.empty()) return noDataBody();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 10);
    col->setSpacing(0);
    // The stretch after the rows keeps a short list at the top instead of spreading it over the
    // height.
    for (size_t i = 0; i < m_rows.size(); ++i) col->addWidget(purchaseItemRow(m_rows[i], int(i), w));
    col->addStretch(1);
    return w;
}

// --- raw materials ---------------------------------------------------------------------------

PurchaseRecipeReport::PurchaseRecipeReport(Host host, QWidget *parent)
    : PurchaseItemReport(QStringLiteral("PurchaseRecipeReport"), std::move(host), parent)
{
    // Called here, where virtual calls already reach this class's own request().
    start();
}

QCoro::Task<Json> PurchaseRecipeReport::request()
{
    // The stored symbol as it is, read for each load.
    m_currency = KeyConst::retriveString(QStringLiteral("currency"));
    // The symbol is fetched before the wait, so lineAmount() has it when the rows of this answer
    // are built.
    co_return co_await adminAPI::purchaseRecipeReport(requestDate(startDate()), requestDate(endDate()));
}

// Puts the symbol straight before the formatted number, with no space. If the symbol is "$" and
// setFormat() gives "12.50", the line reads "$12.50". The base class leaves all of this to
// amount().
QString PurchaseRecipeReport::lineAmount(const Json &line) const
{
    // PrintFormat is given a non-const pointer to the screen, but this method is const, hence the
    // cast.
    return m_currency +
           PrintFormat(const_cast<PurchaseRecipeReport *>(this))
               .setFormat(reportRules::valueText(reportRules::member(line, "purchase_total_price")));
}

// The outer layout has no margins so that the rule at the bottom runs the full width, while the
// text keeps its distance through the margins of the inner block. The object name sits on the
// outer widget and follows the same pattern as the cards.
QWidget *PurchaseRecipeReport::purchaseItemRow(const Json &line, int index, QWidget *parent) const
{
    auto *entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("purchaseLine%1").arg(index));
    auto *outer = new QVBoxLayout(entry);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *block = new QWidget(entry);
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(3);
    col->addWidget(text(reportRules::valueText(line, "stock_item_name"), "lineTitle", QStringLiteral("font-size:18px;"), block));
    col->addWidget(columns(line, lineAmount(line), true, block));
    outer->addWidget(block);
    auto *divider = new QFrame(entry);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(trevko::dividerColor())));
    outer->addWidget(divider);
    return entry;
}

QWidget *PurchaseRecipeReport::buildBody()
{
    if (m_rows.empty()) return emptyText(tx("txt_no_data"));
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *col = new QVBoxLayout(w);
    // No margin at the bottom here, as each entry brings its own padding and closes with a rule.
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (size_t i = 0; i < m_rows.size(); ++i) col->addWidget(purchaseItemRow(m_rows[i], int(i), w));
    col->addStretch(1);
    return w;
}
