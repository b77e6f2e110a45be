/*
 * Shows sales statistics for a period chosen by its translated label, and prepares them for email
 * and print. lateStart() fills the label lists, and periodKey() turns the chosen label back into
 * the key that request() sends. takeAnswer() adds the period's dates to the reply and stores it in
 * m_reply, which buildBody() and printData() read. Choosing a period starts a search at once,
 * while the custom period also gets date fields and a search button.
 */
#include "screens/reports/sales_report.h"
#include "ui/common/base_text.h"

#include "apis/report_api.h"
#include "helper/app_localizations.h"
#include "rules/report_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/duration_dialog.h"
#include "ui/common/tap_frame.h"
#include "ui/reports/report_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace reportRules;

namespace {
// Runs during static initialization and stores a factory, not a screen. The Host is moved into the
// screen, so each call takes one of its own.
const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportSales"), QStringLiteral("SalesReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<SalesReport>(std::move(h)); });
    return true;
}();
} // namespace

SalesReport::SalesReport(Host host, QWidget *parent) : ReportScreen(QStringLiteral("SalesReport"), std::move(host), parent)
{
    start();
}

// Both lists are filled in one pass, so an index means the same key in each, which periodKey()
// needs. Clearing them first keeps a repeated call from doubling the entries.
void SalesReport::lateStart()
{
    const AppLocalizations &loc = AppLocalizations::of(this);
    m_labels.clear();
    m_labelsEn.clear();
    for (const QString &k : periodKeys()) {
        m_labels << loc.translate(k);
        m_labelsEn << loc.translateEn(k);
    }
    // The first period is the default; value(0) gives an empty string if there are no labels.
    m_chosen = m_labels.value(0);
    redraw();
}

// Compares displayed texts, so m_chosen has to be in the language tx() uses.
bool SalesReport::isCustom() const { return m_chosen == tx("custom"); }

// The qualifier is needed: inside the class, the bare name finds this method and hides the free
// function.
QString SalesReport::periodKey() const { return reportRules::periodKey(m_chosen, m_labels, m_labelsEn, tx("custom")); }

// Dates are sent with the key "date_param" alone; for other keys the key itself names the period.
QCoro::Task<Json> SalesReport::request()
{
    const QString key = periodKey();
    if (key == QLatin1String("date_param"))
        co_return co_await adminAPI::statistics(requestDate(startDate()), requestDate(endDate()), key);
    co_return co_await adminAPI::statistics(std::nullopt, std::nullopt, key);
}

// An answer that isn't an object leaves m_reply untouched. The range comes from the asked dates,
// since the date fields may have changed while the request was pending.
void SalesReport::takeAnswer(const Json &answer)
{
    if (!answer.is_object()) return;
    Json r = answer;
    // A new period loads again at once, so the period is still the one asked for.
    const auto range = periodRange(periodKey(), askedStart(), askedEnd());
    r["start_date"] = range.first.toStdString();
    r["end_date"] = range.second.toStdString();
    m_reply = r;
}

// The label is stored before search(), because the request derives its key from m_chosen.
void SalesReport::choosePeriod(const QString &label)
{
    m_chosen = label;
    search();
}

QCoro::Task<void> SalesReport::changePeriod()
{
    QPointer<SalesReport> self(this);
    auto *dialog = new DurationDialog(m_labels, m_chosen, std::nullopt);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    // The screen may be gone once the dialog closes, so self is tested before a member is used.
    if (!self || !r) co_return;
    const QString label = r->toString();
    // No choice is no period.
    if (label.isEmpty()) co_return;
    choosePeriod(label);
}

QWidget *SalesReport::buildFilter()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("periodFilter"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    QPointer<SalesReport> self(this);
    auto *bar = new TapFrame([self] {
        if (self) self->changePeriod();
    });
    bar->setParent(w);
    bar->setObjectName(QStringLiteral("periodBar"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 4, 4, 4);
    auto *cal = new QLabel(bar);
    cal->setPixmap(trevko::iconPixmap(QStringLiteral("calendar_month"), 22, trevko::baseText()));
    h->addWidget(cal);
    auto *chosen = new QLabel(m_chosen, bar);
    chosen->setObjectName(QStringLiteral("chosenPeriod"));
    chosen->setStyleSheet(QStringLiteral("color:%1; font-weight:700; font-size:16px;").arg(trevko::css(trevko::baseText())));
    h->addWidget(chosen, 1);
    auto *change = new QLabel(tx("txt_change"), bar);
    change->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().hint)));
    h->addWidget(change);
    auto *arrow = new QLabel(bar);
    arrow->setPixmap(trevko::iconPixmap(QStringLiteral("keyboard_arrow_down"), 22, trevko::theme().hint));
    h->addWidget(arrow);
    col->addWidget(bar);
    // The band exists for the custom period alone, where the dates matter to the request.
    if (isCustom()) {
        auto *go = new QToolButton;
        go->setObjectName(QStringLiteral("customSearch"));
        go->setIcon(trevko::icon(QStringLiteral("search"), 24, trevko::baseColor()));
        go->setIconSize(QSize(24, 24));
        go->setAutoRaise(true);
        connect(go, &QToolButton::clicked, this, [self] {
            if (self) self->search();
        });
        QWidget *band = reportDateRow(dateField(true, nullptr), dateField(false, nullptr), go, w);
        band->setObjectName(QStringLiteral("customBand"));
        col->addWidget(band);
    }
    return w;
}

// Needs a stored reply, as m_reply is dereferenced unchecked. salesBody() sets col to the layout
// that the dishes are then added to.
QWidget *SalesReport::buildBody()
{
    QVBoxLayout *col;
    QWidget *w = salesBody(*m_reply, col);
    // A missing or empty list drops the whole section, heading included.
    const Json &dishes = member(*m_reply, "dish_list");
    if (dishes.is_array() && !dishes.empty()) {
        auto *list = new QWidget;
        auto *dl = new QVBoxLayout(list);
        dl->setContentsMargins(0, 0, 0, 0);
        dl->setSpacing(0);
        for (const Json &d : dishes)
            dl->addWidget(new Report_Dish(valueText(d, "dish_name"), valueText(d, "count"),
                                          amount(member(d, "total_amount")), list));
        auto *section = new ReportSection(tx("txt_top_dishes"), QStringLiteral("local_fire_department"), list, 10, w);
        col->addWidget(section);
    }
    col->addStretch(1);
    return w;
}

// Uses the current date fields, not the asked ones, and needs no reply.
ReportEmailArgs SalesReport::emailArgs() const
{
    const auto range = periodRange(periodKey(), startDate(), endDate());
    ReportEmailArgs a;
    a.reportType = QStringLiteral("sales");
    a.start = range.first;
    a.end = range.second;
    return a;
}

// The stored reply already carries the dates set in takeAnswer(). Without total_sales_amount there
// is nothing to print.
std::optional<SlipData> SalesReport::printData() const
{
    if (!m_reply || !m_reply->contains("total_sales_amount")) return std::nullopt;
    return SlipData(*m_reply);
}
