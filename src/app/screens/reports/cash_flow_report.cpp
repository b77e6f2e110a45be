/*
 * Shows cash-in and cash-out entries for a date range, narrowed by a direction and a category, one
 * card per entry. lateStart() fills the directions and fetches the categories, and only after that
 * reply does getCategories() start the first load. The two pickers change the filter members and
 * search again; request() turns those members into codes, takeAnswer() sorts the reply into a
 * refusal or a parsed report, and buildBody() draws whichever is there. The coroutines guard
 * against the screen being destroyed while they wait.
 */
#include "screens/reports/cash_flow_report.h"

#include "apis/report_api.h"
#include "apis/waiter_api_cash.h"
#include "database/key_const.h"
#include "rules/day_balance_rules.h"
#include "rules/print_format.h"
#include "rules/report_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/dayclose/cash_flow_category_dialog.h"
#include "ui/dialog/duration_dialog.h"
#include "ui/common/plain_label.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportCashFlow"), QStringLiteral("CashFlowReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<CashFlowReport>(std::move(h)); });
    return true;
}();

QString tk(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// A missing text counts as an empty one, so callers need a single isEmpty() test for both.
QString t(const OptText &v) { return v.value_or(QString()); }

QLabel *plain(const QString &text, const char *name, QWidget *parent)
{
    auto *l = trevko::plainLabel(text, name, parent);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("font-size:18px; border:none;"));
    return l;
}

// A cell of one or two lines, the second only when it is not empty.
QWidget *twoLines(const QString &first, const QString &second, const char *name, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    // The stretches above and below centre the lines, so a one-line cell sits level with the
    // middle of a two-line neighbour.
    col->addStretch(1);
    col->addWidget(plain(first, "first", w));
    if (!second.isEmpty()) {
        QLabel *s = plain(second, "second", w);
        // This replaces the whole style sheet set by plain(), so border:none has to be repeated
        // here.
        s->setStyleSheet(QStringLiteral("font-size:15px; border:none; color:%1;").arg(trevko::css(trevko::theme().hint)));
        col->addWidget(s);
    }
    col->addStretch(1);
    return w;
}

} // namespace

CashFlowReport::CashFlowReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("CashFlowReport"), std::move(host), parent),
      m_directionText(new TextController(QString(), this)), m_categoryText(new TextController(QString(), this))
{
    // Both text controllers are built in the initialiser list, so they exist before start() runs
    // and lateStart() or buildFilter() can use them.
    start();
}

void CashFlowReport::lateStart()
{
    // The directions are kept as translated labels, and m_direction holds the chosen label itself,
    // not a code. request() compares it with the same two translations, so a text key changed here
    // must change there too.
    m_directions = {tk("all_type"), tk("txt_cash_in"), tk("txt_cash_out")};
    m_direction = m_directions.first();
    m_directionText->setText(m_direction);
    // The task is not awaited; the coroutine runs on by itself and ends by loading the report.
    getCategories();
}

QCoro::Task<void> CashFlowReport::getCategories()
{
    // The screen may be closed while the reply is pending. The guarded pointer turns null then,
    // and the check after the await must come before any member is touched.
    QPointer<CashFlowReport> self(this);
    m_currency = KeyConst::retriveString(QStringLiteral("currency"));
    m_categories.clear();
    const Json reply = co_await cuisineDishAPI::getCFCategory(this);
    if (!self) co_return;
    if (reply.is_array()) {
        // The "all" row goes in first with id "0", so front() below is valid and an empty array
        // from the server still leaves one choice. A reply of two categories gives a list of
        // three.
        m_categories.push_back(QVariantMap{{QStringLiteral("id"), QStringLiteral("0")},
                                           {QStringLiteral("category_name"), tk("all_category")}});
        for (const Json &c : reply) {
            if (!c.is_object()) continue;
            m_categories.push_back(QVariantMap{{QStringLiteral("id"), reportRules::valueText(c, "id")},
                                               {QStringLiteral("category_name"), reportRules::valueText(c, "category_name")}});
        }
        m_categoryId = QStringLiteral("0");
        m_categoryName = m_categories.front().value(QStringLiteral("category_name")).toString();
    }
    m_categoryText->setText(m_categoryName);
    redraw();
    // Loading happens whatever the category reply was. If it is not an array, the list stays empty
    // and the id keeps its earlier value, "0" at the first load, so the report is still requested.
    load();
}

QCoro::Task<Json> CashFlowReport::request()
{
    const QString direction = dayBalance::directionCode(m_direction, tk("txt_cash_in"), tk("txt_cash_out"));
    co_return co_await adminAPI::cashinoutReport(requestDate(startDate()), requestDate(endDate()),
                                                 dayBalance::categoryCode(m_categoryId), direction);
}

void CashFlowReport::takeAnswer(const Json &answer)
{
    // No entry of the filter before stays under a new direction or category.
    m_report = CashIOReportPojo{};
    // An earlier refusal is dropped before the type check, so a reply that is no object leaves
    // neither old entries nor an old refusal behind.
    setRefusal(std::nullopt);
    if (!answer.is_object()) return;
    m_reply = answer;
    // The presence of the "success" key alone marks a refusal here, whatever its value; figures
    // are expected without it.
    if (answer.contains("success")) {
        setRefusal(answer);
        return;
    }
    // A throw leaves m_report as the empty one set above, because the assignment happens only once
    // fromJson() has returned. The user then sees the no-data panel and the reason goes to the
    // log.
    try {
        m_report = CashIOReportPojo::fromJson(answer);
    } catch (const std::exception &e) {
        qWarning().noquote() << "cash flow report not read:" << e.what();
    }
}

QCoro::Task<void> CashFlowReport::pickDirection()
{
    QPointer<CashFlowReport> self(this);
    auto *dialog = new DurationDialog(m_directions, m_direction, tk("select_type"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    // The guard is tested first, as everything after it uses members. A dialog closed without a
    // result leaves the filter and the entries as they were.
    if (!self || !r) co_return;
    const QString chosen = r->toString();
    if (chosen.isEmpty()) co_return; // submitted with no row marked
    m_direction = chosen;
    m_directionText->setText(m_direction);
    search();
}

QCoro::Task<void> CashFlowReport::pickCategory()
{
    QPointer<CashFlowReport> self(this);
    auto *dialog = new CashFlowCategoryDialog(m_categories, true);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    // A result that is not a map is ignored; reading it as one could blank both the id and the
    // name.
    if (!self || !r || r->typeId() != QMetaType::QVariantMap) co_return;
    const QVariantMap m = r->toMap();
    m_categoryId = m.value(QStringLiteral("id")).toString();
    m_categoryName = m.value(QStringLiteral("category_name")).toString();
    m_categoryText->setText(m_categoryName);
    search();
}

// Lays out a two-column grid: captions in row 0, the two pickers in row 1, and the base class's
// date filter across both columns in row 2.
QWidget *CashFlowReport::buildFilter()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("cashFlowFilter"));
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(4);
    auto *c1 = new QLabel(tk("select_type"), w);
    auto *c2 = new QLabel(tk("select_category"), w);
    for (QLabel *c : {c1, c2}) c->setStyleSheet(QStringLiteral("color:white;"));
    QPointer<CashFlowReport> self(this);
    auto *direction = new TrevkoIconField(tk("type"), QStringLiteral("keyboard_arrow_down"), [self] {
        if (self) self->pickDirection();
    }, m_directionText, w);
    direction->setObjectName(QStringLiteral("directionField"));
    auto *category = new TrevkoIconField(tk("txt_category"), QStringLiteral("keyboard_arrow_down"), [self] {
        if (self) self->pickCategory();
    }, m_categoryText, w);
    category->setObjectName(QStringLiteral("categoryField"));
    g->addWidget(c1, 0, 0);
    g->addWidget(c2, 0, 1);
    g->addWidget(direction, 1, 0);
    g->addWidget(category, 1, 1);
    // The qualified name is needed: a plain buildFilter() would call this override again without
    // end.
    QWidget *dates = ReportScreen::buildFilter();
    dates->setParent(w);
    g->addWidget(dates, 2, 0, 1, 2);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    return w;
}

// Builds one card: time, amount with payment mode, and direction with category side by side, then
// the description in brackets if there is one.
QWidget *CashFlowReport::entryCard(const CashFlowData &e, int index, QWidget *parent) const
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("cashEntry%1").arg(index));
    // Selecting by object name, such as "#cashEntry3" for index 3, keeps the border and background
    // off the labels inside the card.
    card->setStyleSheet(QStringLiteral("#%1 { background:%2; border:1px solid %3; border-radius:8px; }")
                            .arg(card->objectName(), trevko::css(trevko::theme().pageBg),
                                 trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.7))));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(4);
    auto *row = new QWidget(card);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // The cast is there because this method is const and PrintFormat is handed a non-const
    // pointer.
    const QString amountText =
        m_currency + PrintFormat(const_cast<CashFlowReport *>(this)).setFormat(t(e.cashAmount));
    // Equal stretch factors give the three cells the same share of the width. The empty second
    // text makes the time a one-line cell.
    h->addWidget(twoLines(t(e.dateTime), QString(), "entryTime", row), 1);
    h->addWidget(twoLines(amountText, t(e.paymentMode), "entryAmount", row), 1);
    h->addWidget(twoLines(dayBalance::directionText(e, tk("txt_cash_in"), tk("txt_cash_out")), t(e.categoryName),
                          "entryDirection", row),
                 1);
    col->addWidget(row);
    if (!t(e.description).isEmpty()) {
        QLabel *d = plain(QStringLiteral("(") + t(e.description) + QLatin1Char(')'), "entryDescription", card);
        // Overrides the centring that plain() applied.
        d->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        col->addWidget(d);
    }
    return card;
}

QWidget *CashFlowReport::buildBody()
{
    // A refusal takes the place of the whole body, so it is asked for before the entries are
    // looked at.
    if (QWidget *refused = refusedBody()) return refused;
    // A report without a list is handled like one with an empty list, and both end in the no-data
    // panel.
    const std::vector<CashFlowData> entries = m_report.cashFlowData.value_or(std::vector<CashFlowData>{});
    if (entries.empty()) {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("reportBody"));
        auto *col = new QVBoxLayout(w);
        col->setContentsMargins(8, 8, 8, 8);
        auto *panel = new QFrame(w);
        panel->setObjectName(QStringLiteral("noDataPanel"));
        panel->setStyleSheet(QStringLiteral("#noDataPanel { border:1px solid %1; border-radius:8px; }")
                                 .arg(trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.7))));
        auto *pl = new QVBoxLayout(panel);
        pl->setContentsMargins(10, 30, 10, 30);
        QLabel *l = plain(tx("txt_no_data"), "noData", panel);
        pl->addWidget(l);
        col->addWidget(panel);
        col->addStretch(1);
        return w;
    }
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(5);
    for (size_t i = 0; i < entries.size(); ++i) col->addWidget(entryCard(entries[i], int(i), w));
    col->addStretch(1);
    return w;
}
