/*
 * Fetches the stock list and turns each category of the reply into a foldable section with a
 * bordered box per item. The constructor starts the load, request() supplies the reply, and
 * buildBody() lays out m_rows; printData() hands out the same rows. Folding is a matter of the
 * widgets alone, with the body's hidden flag as its sole record.
 */
#include "screens/reports/stock_report.h"

#include "apis/report_api.h"
#include "rules/report_rules.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"
#include "ui/reports/report_controls.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportStock"), QStringLiteral("StockReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<StockReport>(std::move(h)); });
    return true;
}();

// One item: a bordered box indented 20 on the left and 8 on the right.
QWidget *itemRow(const Json &item, int index, QWidget *parent)
{
    // The outer widget carries the indent, since margins on the box's own layout would fall inside
    // its border.
    auto *pad = new QWidget(parent);
    auto *pl = new QVBoxLayout(pad);
    pl->setContentsMargins(20, 0, 8, 8);
    auto *box = new QFrame(pad);
    // The box's own name is its style selector, which keeps the border off the labels inside; the
    // index keeps the names apart.
    box->setObjectName(QStringLiteral("stockItem%1").arg(index));
    box->setStyleSheet(QStringLiteral("#%1 { border:1px solid %2; border-radius:8px; }")
                           .arg(box->objectName(), trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.6))));
    auto *bl = new QVBoxLayout(box);
    bl->setContentsMargins(0, 0, 0, 0);
    bl->addWidget(new Report_Item(reportRules::valueText(item, "dish_name"), reportRules::valueText(item, "in_stock"),
                                  false, box));
    pl->addWidget(box);
    return pad;
}

} // namespace

ReportFoldSection::ReportFoldSection(const QString &heading, QWidget *body, QWidget *parent)
    : QWidget(parent), m_body(body)
{
    setObjectName(QStringLiteral("foldSection"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *head = new TapFrame([this] { setOpen(!isOpen()); });
    head->setParent(this);
    head->setObjectName(QStringLiteral("foldHeader"));
    head->setCursor(Qt::PointingHandCursor);
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(12, 10, 12, 10);
    m_heading = new QLabel(head);
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setText(heading);
    m_heading->setObjectName(QStringLiteral("foldHeading"));
    m_heading->setWordWrap(true);
    h->addWidget(m_heading, 1);
    m_arrow = new QLabel(head);
    h->addWidget(m_arrow);
    col->addWidget(head);
    m_body->setParent(this);
    col->addWidget(m_body);
    // Comes last because it styles the heading, sets the arrow and shows the body, so all three
    // must exist.
    setOpen(true);
}

// isHidden() reports the explicit flag, while isVisible() would be false for an open body whose
// window has not been shown yet.
bool ReportFoldSection::isOpen() const { return !m_body->isHidden(); }
QString ReportFoldSection::heading() const { return m_heading->text(); }

void ReportFoldSection::setOpen(bool open)
{
    m_body->setHidden(!open);
    const QColor c = open ? trevko::baseColor() : trevko::theme().onSurface;
    m_heading->setStyleSheet(QStringLiteral("font-size:20px; color:%1;").arg(trevko::css(c)));
    m_arrow->setPixmap(trevko::iconPixmap(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 24, c));
}

StockReport::StockReport(Host host, QWidget *parent) : ReportScreen(QStringLiteral("StockReport"), std::move(host), parent)
{
    start();
}

QCoro::Task<Json> StockReport::request() { co_return co_await adminAPI::stockReport(); }

QWidget *StockReport::buildBody()
{
    if (m_rows.empty()) return emptyText(tx("txt_no_data"));
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    // Runs on across categories so item names stay unique: with 3 items and then 2, the second
    // category starts at stockItem3.
    int n = 0;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Json &cat = m_rows[i];
        auto *items = new QWidget;
        auto *il = new QVBoxLayout(items);
        il->setContentsMargins(0, 0, 0, 0);
        il->setSpacing(0);
        const Json &list = reportRules::member(cat, "dish_data");
        // A category whose dish_data is not an array still gets its heading, over an empty body.
        if (list.is_array())
            for (const Json &item : list) il->addWidget(itemRow(item, n++, items));
        auto *section = new ReportFoldSection(reportRules::valueText(cat, "cuisine_name"), items, w);
        section->setObjectName(QStringLiteral("stockCategory%1").arg(i));
        col->addWidget(section);
    }
    col->addStretch(1);
    return w;
}

std::optional<SlipData> StockReport::printData() const
{
    // No rows means no slip; otherwise every category goes in, folded or not.
    if (m_rows.empty()) return std::nullopt;
    return SlipData(Json{{"data", m_rows}});
}
