/*
 * Shows stock batches as a table of three columns, filtered by an expiry window and a category.
 * lateStart() fills the windows and starts getCategory(), which ends in the first load; from then
 * on a choice in either dialog ends in reload(). A load reads m_window and m_category through
 * request(), and takeAnswer() hands the reply on to become the rows that buildBody() draws. The
 * dialogs and the category fetch are coroutines that may outlive the widget, so they check a
 * QPointer after waiting before they touch a member.
 */
#include "screens/reports/expiry_date_stock_report.h"
#include "ui/common/base_text.h"

#include "apis/cuisine_dish_api.h"
#include "apis/report_api.h"
#include "rules/report_rules.h"
#include "rules/stock_report_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/cuisine_dialog.h"
#include "ui/dialog/duration_dialog.h"
#include "ui/reports/report_controls.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Runs during static initialisation, before any report is opened; the bool exists just to give the
// lambda a place to run. The factory moves the host into the new report.
const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportExpiryDateStock"), QStringLiteral("ExpiryDateStockReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<ExpiryDateStockReport>(std::move(h)); });
    return true;
}();

QString tk(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// One line of the table, columns 50 : 25 : 25, each cell two lines.
QWidget *rowUI(const std::vector<std::pair<QString, QString>> &cells, int index, QWidget *parent)
{
    // A negative index asks for the header: tinted background, heavier font and the first text of
    // a pair alone.
    const bool head = index < 0;
    auto *row = new QWidget(parent);
    // The style sheet below selects by this name, so the background and bottom line stay on the
    // row and are not inherited by its labels.
    row->setObjectName(head ? QStringLiteral("expiryHeader") : QStringLiteral("expiryRow%1").arg(index));
    // A plain QWidget needs this attribute to paint the background and border of its style sheet.
    row->setAttribute(Qt::WA_StyledBackground);
    const QString divider = trevko::css(trevko::dividerColor());
    row->setStyleSheet(QStringLiteral("#%1 { background:%2; border-bottom:1px solid %3; }")
                           .arg(row->objectName(),
                                head ? trevko::css(trevko::withOpacity(trevko::baseColor(), 0.10))
                                     : trevko::css(trevko::theme().pageBg),
                                divider));
    auto *g = new QGridLayout(row);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    const int stretch[] = {2, 1, 1};
    // cells must hold at least three pairs, as the index is not checked.
    for (int c = 0; c < 3; ++c) {
        auto *l = new QLabel(row);
        l->setTextFormat(Qt::PlainText);
        l->setText(head ? cells[size_t(c)].first : cells[size_t(c)].first + QLatin1Char('\n') + cells[size_t(c)].second);
        l->setObjectName(QStringLiteral("cell%1").arg(c));
        l->setWordWrap(true);
        // The middle cell alone draws side borders: two lines are enough to part three columns,
        // and neighbours with borders of their own would double them.
        QString border = c == 1 ? QStringLiteral("border-left:1px solid %1; border-right:1px solid %1;").arg(divider)
                                : QString();
        l->setStyleSheet(QStringLiteral("font-size:15px; font-weight:%1; padding:6px; %2")
                             .arg(head ? QStringLiteral("900") : QStringLiteral("700"), border));
        g->addWidget(l, 0, c);
        g->setColumnStretch(c, stretch[c]);
    }
    return row;
}

} // namespace

ExpiryDateStockReport::ExpiryDateStockReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("ExpiryDateStockReport"), std::move(host), parent),
      m_windowText(new TextController(QString(), this)), m_categoryText(new TextController(QString(), this))
{
    // Comes after the initialiser list, so both text controllers exist before anything that writes
    // to them or builds fields on them.
    start();
}

void ExpiryDateStockReport::lateStart()
{
    // The windows are translated texts, and the chosen one is kept as text too. first() needs a
    // list that is not empty.
    m_windows = stockReports::expiryWindows(tk("txt_days"), tk("txt_all"));
    m_window = m_windows.first();
    m_windowText->setText(m_window);
    // Must follow the choice of window, because getCategory() ends in a load and request() reads
    // m_window. The returned task is dropped; the coroutine carries on by itself.
    getCategory();
}

// Rebuilds the category list, selects its first entry and starts the load. A reply that is not an
// array still leaves the entry for all categories, so the report loads either way.
QCoro::Task<void> ExpiryDateStockReport::getCategory()
{
    QPointer<ExpiryDateStockReport> self(this);
    const Json reply = co_await cuisineDishAPI::getCuisines();
    if (!self) co_return;
    // This entry goes in front, which makes it the default picked below; its id "all" is what
    // request() sends as the category.
    CuisinePojo all;
    all.cuisineId = QStringLiteral("all");
    all.cuisineName = tk("txt_all");
    m_categories = {all};
    if (reply.is_array()) {
        for (const Json &c : reply) {
            try {
                m_categories.push_back(CuisinePojo::fromJson(c));
            } catch (const std::exception &) {
                // A category the record cannot read is left out.
            }
        }
    }
    m_category = m_categories.front();
    m_categoryText->setText(m_category->cuisineName.value_or(QString()));
    redraw();
    load();
}

// Translates the choices into request values: expiryValue() gets the window's text together with
// the translated word for all, so both must come from the same language. Without a chosen category
// "all" is sent; a category that lacks an id sends an empty text.
QCoro::Task<Json> ExpiryDateStockReport::request()
{
    const QString days = stockReports::expiryValue(m_window, tk("txt_all"));
    const QString category = m_category ? m_category->cuisineId.value_or(QString()) : QStringLiteral("all");
    co_return co_await adminAPI::expiryStockReport(days, category);
}

void ExpiryDateStockReport::takeAnswer(const Json &answer) { takeRows(answer); }

// Shared end of both dialogs, called once the new choice is stored. It drops the held reply and
// redraws before loading, but leaves m_rows alone.
void ExpiryDateStockReport::reload()
{
    m_reply.reset();
    redraw();
    load();
}

// Lets the user pick another window. A closed dialog or an empty result changes nothing; picking
// the current window again still reloads, as the two are not compared.
QCoro::Task<void> ExpiryDateStockReport::openDialog()
{
    QPointer<ExpiryDateStockReport> self(this);
    auto *dialog = new DurationDialog(m_windows, m_window, tk("expired_in"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self || !r) co_return;
    const QString chosen = r->toString();
    // Submitted without a row marked: no window, nothing to load.
    if (chosen.isEmpty()) co_return;
    m_window = chosen;
    m_windowText->setText(m_window);
    reload();
}

// Works like openDialog(), but the result must also convert to a CuisinePojo; otherwise the
// present category stays and nothing is loaded.
QCoro::Task<void> ExpiryDateStockReport::chooseCategory()
{
    QPointer<ExpiryDateStockReport> self(this);
    auto *dialog = new CuisineDialog(m_categories, 18);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self || !r || !r->canConvert<CuisinePojo>()) co_return;
    m_category = r->value<CuisinePojo>();
    m_categoryText->setText(m_category->cuisineName.value_or(QString()));
    reload();
}

// Builds the two captions over their two fields. The text controllers belong to the report and not
// to this widget, so the shown choices survive when the filter is built anew.
QWidget *ExpiryDateStockReport::buildFilter()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("expiryFilter"));
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(4);
    const QString caption = QStringLiteral("color:%1; font-weight:800;").arg(trevko::css(trevko::baseText()));
    auto *c1 = new QLabel(tk("expired_in"), w);
    c1->setStyleSheet(caption);
    auto *c2 = new QLabel(tk("select_category"), w);
    c2->setStyleSheet(caption);
    QPointer<ExpiryDateStockReport> self(this);
    auto *windowField = new TrevkoIconField(tk("expired_in"), QStringLiteral("keyboard_arrow_down"), [self] {
        if (self) self->openDialog();
    }, m_windowText, w);
    windowField->setObjectName(QStringLiteral("windowField"));
    auto *categoryField = new TrevkoIconField(tk("txt_category"), QStringLiteral("keyboard_arrow_down"), [self] {
        if (self) self->chooseCategory();
    }, m_categoryText, w);
    categoryField->setObjectName(QStringLiteral("categoryField"));
    g->addWidget(c1, 0, 0);
    g->addWidget(c2, 0, 1);
    g->addWidget(windowField, 1, 0);
    g->addWidget(categoryField, 1, 1);
    g->setColumnStretch(0, 1);
    g->setColumnStretch(1, 1);
    return w;
}

// The order of the checks matters: a refusal is shown first, since a refused load may also have no
// rows and would otherwise read as "no data".
QWidget *ExpiryDateStockReport::buildBody()
{
    if (QWidget *refused = refusedBody()) return refused;
    if (m_rows.empty()) return noDataBody();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *outer = new QVBoxLayout(w);
    outer->setContentsMargins(10, 10, 10, 10);
    auto *card = new QFrame(w);
    card->setObjectName(QStringLiteral("expiryCard"));
    card->setStyleSheet(ReportTheme::surface(card->objectName()));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);
    // The index -1 selects the header look, which ignores the empty second texts.
    col->addWidget(rowUI({{tk("item"), {}}, {tk("txt_stock"), {}}, {tk("txt_date"), {}}}, -1, card));
    // Looked up once for all rows. The cells made from them must come in the header's order: item,
    // stock, date.
    const stockReports::ExpiryLabels labels{tk("expiring_in_days"), tk("txt_days"), tk("txt_added"),
                                            tk("remaining"),        tk("txt_mfg"),  tk("txt_exp")};
    for (size_t i = 0; i < m_rows.size(); ++i) col->addWidget(rowUI(stockReports::expiryCells(m_rows[i], labels), int(i), card));
    outer->addWidget(card);
    // Takes up the spare height, so a short table stays at the top instead of being stretched.
    outer->addStretch(1);
    return w;
}
