/*
 * Shows sales per cashier as a list of entries that open and close on a tap. takeAnswer() turns
 * the server's array into CashierWiseSummary records, and buildBody() makes one CashierEntry from
 * each, with totals first and payment modes after them. Opening an entry just shows widgets
 * already built, so it needs no new request.
 */
#include "screens/reports/cashier_sales_report.h"

#include "apis/report_api.h"
#include "rules/print_format.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"
#include "ui/common/tap_frame.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportCashiersSales"), QStringLiteral("CashierSalesReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<CashierSalesReport>(std::move(h)); });
    return true;
}();

QString t(const OptText &v) { return v.value_or(QString()); }

// A cashier's entry: a title that opens and closes its figures.
class CashierEntry : public QFrame {
public:
    // Takes over the rows widget, which arrives without a parent, and puts it under a tappable
    // header. The index makes the object name unique, and the style sheet selects by that name so
    // the bottom line is drawn for the entry alone.
    CashierEntry(const QString &title, QWidget *rows, int index, QWidget *parent) : QFrame(parent), m_rows(rows)
    {
        setObjectName(QStringLiteral("cashierEntry%1").arg(index));
        setStyleSheet(QStringLiteral("#%1 { border-bottom:1px solid %2; }")
                          .arg(objectName(), trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.6))));
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        // The open state is not stored; it is read from the visibility of the rows. That works
        // because a tap can only arrive while the entry itself is on screen.
        auto *head = new TapFrame([this] { setOpen(!m_rows->isVisible()); });
        head->setParent(this);
        head->setObjectName(QStringLiteral("entryHeader"));
        auto *h = new QHBoxLayout(head);
        h->setContentsMargins(14, 12, 14, 12);
        auto *l = new QLabel(head);
        l->setTextFormat(Qt::PlainText);
        l->setText(title);
        l->setObjectName(QStringLiteral("entryTitle"));
        l->setStyleSheet(QStringLiteral("font-size:17px; font-weight:700;"));
        h->addWidget(l, 1);
        m_arrow = new QLabel(head);
        h->addWidget(m_arrow);
        col->addWidget(head);
        m_rows->setParent(this);
        col->addWidget(m_rows);
        // Entries begin closed. This must come last, since setOpen() uses both m_rows and m_arrow.
        setOpen(false);
    }
    void setOpen(bool open)
    {
        m_rows->setVisible(open);
        m_arrow->setPixmap(trevko::iconPixmap(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 22,
                                              trevko::theme().icon));
    }

private:
    QWidget *m_rows;
    QLabel *m_arrow;
};

} // namespace

CashierSalesReport::CashierSalesReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("CashierSalesReport"), std::move(host), parent)
{
    // Called in this constructor's body, where virtual calls already reach this class's overrides;
    // in the base constructor they would not.
    start();
}

QCoro::Task<Json> CashierSalesReport::request()
{
    co_return co_await adminAPI::cashierWiseSalesReport(requestDate(startDate()), requestDate(endDate()));
}

void CashierSalesReport::takeAnswer(const Json &answer)
{
    if (answer.is_array()) {
        // A bare array carries no status, so m_reply is given a success object in its place. An
        // object reply is stored as it came and adds no cashiers.
        m_reply = Json{{"success", 1}};
        for (const Json &e : answer)
            if (e.is_object()) m_cashiers.push_back(CashierWiseSummary::fromJson(e));
    } else if (answer.is_object()) {
        m_reply = answer;
    }
}

QWidget *CashierSalesReport::buildBody()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    PrintFormat fmt(this);
    const QString cur = currencyText();
    for (size_t i = 0; i < m_cashiers.size(); ++i) {
        const CashierWiseSummary &c = m_cashiers[i];
        // The full name is preferred, and the user name steps in when it is missing or empty: ""
        // and "till1" give the title "till1".
        const QString title = !t(c.fullName).isEmpty() ? t(c.fullName) : t(c.userName);
        auto *rows = new QWidget;
        auto *rl = new QVBoxLayout(rows);
        rl->setContentsMargins(14, 0, 14, 10);
        rl->setSpacing(0);
        // Adds a label and value row with a thin line under it. It captures rl and rows by
        // reference, so it must not outlive this pass of the loop.
        auto add = [&](const QString &label, const QString &value) {
            rl->addWidget(trevkoOrder::calRow(label, value));
            auto *line = new QFrame(rows);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.5))));
            rl->addWidget(line);
        };
        add(tx("total_orders"), t(c.totalOrder));
        // A missing total leaves the value blank instead of showing a currency sign with no figure
        // behind it.
        add(tx("total_sales"), c.totalSalesAmount ? cur + fmt.setFormat(*c.totalSalesAmount) : QString());
        add(tx("cancel_order"), fmt.setFormat(t(c.totalCancelledOrder)));
        // Payment modes are optional and follow the three fixed rows, so a cashier with two modes
        // gets five rows.
        if (c.payModeSales)
            for (const PayModeSale &m : *c.payModeSales) add(t(m.type), cur + fmt.setFormat(t(m.sales)));
        col->addWidget(new CashierEntry(title, rows, int(i), w));
    }
    col->addStretch(1);
    return w;
}
