/*
 * Shows the sales figures and top dishes for one weekday of a chosen month and year. The choice
 * lives in m_year, m_month and m_weekday: the constructor sets it to today in English, lateStart()
 * changes it to the UI language, and openPicker() replaces one part at a time. values() turns it
 * into what the server takes, and request(), viewMore() and emailArgs() all go through it, so they
 * agree on the form of the three values.
 */
#include "screens/reports/monthly_day_report.h"
#include "ui/common/base_text.h"

#include "apis/report_api.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/duration_dialog.h"
#include "ui/reports/report_controls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

using namespace reportRules;

namespace {
const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportMonthlyDayWise"), QStringLiteral("MonthlyDayReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<MonthlyDayReport>(std::move(h)); });
    return true;
}();
} // namespace

MonthlyDayReport::MonthlyDayReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("MonthlyDayReport"), std::move(host), parent),
      m_weekdayText(new TextController(QString(), this)), m_monthText(new TextController(QString(), this)),
      m_yearText(new TextController(QString(), this))
{
    const QDate today = clockNow().toLocalTime().date();
    // English names come first because the translated lists are filled only in lateStart(), which
    // looks these names up. On 15 May 2024 the fields start as "2024", "May" and "Wednesday".
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    m_year = today.toString(QStringLiteral("yyyy"));
    m_month = en.monthName(today.month(), QLocale::LongFormat);
    m_weekday = en.dayName(today.dayOfWeek(), QLocale::LongFormat);
    m_years = yearList(today.year());
    start();
}

// Each loop fills a shown and an English list together, so one index means the same month or
// weekday in both; shownName() is given the pair. With a German UI the fifth month is "May" in one
// and "Mai" in the other. The lists are cleared first so that another run does not double them.
void MonthlyDayReport::lateStart()
{
    const AppLocalizations &loc = AppLocalizations::of(this);
    m_months.clear();
    m_monthsEn.clear();
    m_weekdays.clear();
    m_weekdaysEn.clear();
    for (const QString &k : monthKeys()) {
        m_months << loc.translate(k);
        m_monthsEn << loc.translateEn(k);
    }
    for (const QString &k : weekdayKeys()) {
        m_weekdays << loc.translate(k);
        m_weekdaysEn << loc.translateEn(k);
    }
    m_month = shownName(m_month, m_monthsEn, m_months);
    m_weekday = shownName(m_weekday, m_weekdaysEn, m_weekdays);
    redraw();
}

// Worked out afresh at each call. After a new pick the item list and the e-mail therefore use the
// new choice, even while the figures on screen are still those of the last load.
MonthDay MonthlyDayReport::values() const
{
    return monthDayValues(m_year, m_month, m_weekday, m_months, m_monthsEn, m_weekdays);
}

QCoro::Task<Json> MonthlyDayReport::request()
{
    const MonthDay v = values();
    co_return co_await adminAPI::dailyReport(v.year, v.month, v.day);
}

void MonthlyDayReport::takeAnswer(const Json &answer)
{
    // Any other kind of answer leaves the stored reply untouched.
    if (answer.is_object()) m_reply = answer;
}

// The same number selects the options, the current value, the title and the field to change, and
// anything other than 0 or 1 means the year. Closing the dialog without a result, or with an empty
// one, keeps the old choice.
QCoro::Task<void> MonthlyDayReport::openPicker(int which)
{
    QPointer<MonthlyDayReport> self(this);
    const QStringList options = which == 0 ? m_weekdays : which == 1 ? m_months : m_years;
    const QString current = which == 0 ? m_weekday : which == 1 ? m_month : m_year;
    const char *titleKey = which == 0 ? "select_weekday" : which == 1 ? "select_month" : "select_year";
    auto *dialog = new DurationDialog(options, current, tx(titleKey));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self || !r) co_return;
    const QString chosen = r->toString();
    if (chosen.isEmpty()) co_return;
    (which == 0 ? m_weekday : which == 1 ? m_month : m_year) = chosen;
    redraw();
}

// Passes the chosen values to the item list, the month under the short key "mon". The result of
// that screen is not used, so coming back changes nothing here.
QCoro::Task<void> MonthlyDayReport::viewMore()
{
    const MonthDay v = values();
    QVariantMap args;
    args.insert(QStringLiteral("day"), v.day);
    args.insert(QStringLiteral("mon"), v.month);
    args.insert(QStringLiteral("year"), v.year);
    const QString name = QStringLiteral("SortDish");
    const QVariant arg = args;
    const DialogResult r = co_await trevkoNav::openRoute(this, name, arg);
    (void)r;
}

QWidget *MonthlyDayReport::buildFilter()
{
    // The only place where the three controllers get their text. A changed choice therefore shows
    // once the filter is built again, which is why the setters of the fields end in redraw().
    m_weekdayText->setText(m_weekday);
    m_monthText->setText(m_month);
    m_yearText->setText(m_year);
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("monthFilter"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    QPointer<MonthlyDayReport> self(this);
    const std::tuple<const char *, const char *, TextController *, int> fields[] = {
        {"weekday", "weekdayField", m_weekdayText, 0},
        {"txt_month", "monthField", m_monthText, 1},
        {"txt_year", "yearField", m_yearText, 2}};
    for (const auto &[label, name, ctrl, which] : fields) {
        // A plain copy for the lambda, because C++17 does not let a lambda capture a structured
        // binding.
        const int w = which;
        auto *f = new TrevkoIconField(tx(label), QStringLiteral("keyboard_arrow_down"), [self, w] {
            if (self) self->openPicker(w);
        }, ctrl, row);
        f->setObjectName(QString::fromLatin1(name));
        h->addWidget(f, 1);
    }
    // Only landscape has the search control in this row, beside the three fields.
    if (!isPortrait()) h->addWidget(searchText(row, true));
    return row;
}

QWidget *MonthlyDayReport::buildBody()
{
    QVBoxLayout *col;
    // salesBody() builds the figures and hands back its column through col, so the dishes go under
    // them in the same layout. m_reply must be set by now.
    QWidget *w = salesBody(*m_reply, col);
    const Json &dishes = member(*m_reply, "dish_list");
    // A missing, empty or wrongly typed list leaves out the whole block, the button to the full
    // item list included.
    if (dishes.is_array() && !dishes.empty()) {
        auto *bar = new QLabel(tx("txt_top_dishes"), w);
        bar->setObjectName(QStringLiteral("topDishesBar"));
        bar->setStyleSheet(QStringLiteral("background:%1; color:white; font-weight:700; padding:8px 10px; border-radius:6px;")
                               .arg(trevko::css(trevko::baseColor())));
        col->addWidget(bar);
        col->addSpacing(8);
        for (const Json &d : dishes) {
            // A dish without "total_amount" gets an empty second text instead of a made-up zero,
            // so {"dish_name": "Soup", "count": 3} shows just the name and the count.
            const QString second = d.contains("total_amount") ? amount(member(d, "total_amount")) : QString();
            col->addWidget(new Report_Dish(valueText(d, "dish_name"), valueText(d, "count"), second, w));
        }
        auto *more = new QPushButton(tx("txt_view_more"), w);
        more->setObjectName(QStringLiteral("viewMore"));
        more->setCursor(Qt::PointingHandCursor);
        more->setStyleSheet(QStringLiteral("QPushButton { color:%1; border:1px solid %1; border-radius:6px; padding:8px;"
                                           " background:transparent; font-weight:600; }")
                                .arg(trevko::css(trevko::baseText())));
        QPointer<MonthlyDayReport> self(this);
        connect(more, &QPushButton::clicked, this, [self] {
            if (self) self->viewMore();
        });
        col->addWidget(more);
    }
    col->addStretch(1);
    return w;
}

// Fills only the report type and the three values; the other arguments keep their defaults.
ReportEmailArgs MonthlyDayReport::emailArgs() const
{
    const MonthDay v = values();
    ReportEmailArgs a;
    a.reportType = QStringLiteral("month_day");
    a.year = v.year;
    a.month = v.month;
    a.day = v.day;
    return a;
}
