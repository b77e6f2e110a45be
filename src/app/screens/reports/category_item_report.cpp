/*
 * Shows what was sold per item, add-on and category for a range of days, for all users or one. A
 * load asks the server for three reports one after another: request() keeps the item and add-on
 * lists itself and returns the category answer to the base class. The chosen user lives in m_user;
 * pickUser() sets it, and requests and e-mails read it through userId(). buildBody() draws the
 * three lists with section(), stacked in portrait and side by side otherwise, and printAction()
 * prints from the same lists.
 */
#include "screens/reports/category_item_report.h"
#include "ui/common/base_text.h"

#include "apis/api_response.h"
#include "apis/report_api.h"
#include "apis/waiter_api.h"
#include "database/db_waiter.h"
#include "print/other_print_receipt.h"
#include "print/slip_print.h"
#include "rules/report_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/reports/report_controls.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace reportRules;

namespace {
// Registers the screen as a side effect of initialising a static; the bool merely gives the lambda
// a result to store.
const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportCatItem"), QStringLiteral("CategoryItemReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<CategoryItemReport>(std::move(h)); });
    return true;
}();

// An absent value reads as an empty string, so callers need just one isEmpty() test.
QString t(const OptText &v) { return v.value_or(QString()); }
} // namespace

CategoryItemReport::CategoryItemReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("CategoryItemReport"), std::move(host), parent),
      m_userText(new TextController(QString(), this))
{
    // Called here because virtual calls made from the base constructor would not reach this
    // class's overrides. m_userText is already set by then, which buildFilter() relies on.
    start();
}

void CategoryItemReport::lateStart() { fetchWaiter(); }

QString CategoryItemReport::userId() const
{
    // A chosen user without an id also counts as "all"; an id of 7 gives "7".
    return m_user && m_user->wid ? QString::number(*m_user->wid) : QStringLiteral("all");
}

QString CategoryItemReport::userText() const
{
    if (!m_user) return tx("txt_all");
    return !t(m_user->fullname).isEmpty() ? t(m_user->fullname) : t(m_user->wnm);
}

QCoro::Task<void> CategoryItemReport::fetchWaiter()
{
    QPointer<CategoryItemReport> self(this);
    try {
        // The server is asked just when the local table is empty; otherwise the stored users are
        // used as they are.
        if (DBWaiter::getCounts() == 0) {
            const std::vector<Waiter> fetched = co_await waiterAPI::getWaiters(this);
            if (!self) co_return;
            if (fetched.empty()) {
                ApiResponse().showMsg(this, tx("empty_userlist"));
            } else {
                // Clearing waits until a non-empty answer is in hand, so an empty one deletes
                // nothing.
                DBWaiter::deleteAll();
                DBWaiter::deleteSalesman();
                for (const Waiter &w : fetched) DBWaiter::addwaiter(w);
            }
        }
        m_users = DBWaiter::getWaiterList(QStringLiteral("no"));
    } catch (const std::exception &e) {
        qWarning().noquote() << "user list not read:" << e.what();
    }
    // The awaited call can also throw after the screen has gone. The catch touches no member, so
    // this check covers that path too.
    if (self) redraw();
}

QCoro::Task<void> CategoryItemReport::pickUser()
{
    QPointer<CategoryItemReport> self(this);
    QStringList texts{tx("txt_all")};
    int preselected = 0;
    // Row 0 of the dialog is "all", so user i sits in row i + 1.
    for (size_t i = 0; i < m_users.size(); ++i) {
        texts << t(m_users[i].fullname);
        if (m_user && m_users[i].wid == m_user->wid) preselected = int(i) + 1;
    }
    // A copy, because fetchWaiter() may replace m_users while the dialog is open and the answer
    // must index the list that was shown.
    const std::vector<Waiter> users = m_users;
    auto *dialog = new CustomListDialog(texts, preselected, tx("user_selection"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self || !r) co_return;
    const int n = r->toInt();
    // Row 2 means users[1]; row 0 or a number outside the list goes back to all users.
    if (n < 1 || n > int(users.size())) m_user.reset();
    else m_user = users[size_t(n - 1)];
    redraw();
}

void CategoryItemReport::beforeLoad()
{
    // Drops the rows of the load before, so they can't be taken for those of the new range.
    m_rows = Json::array();
    m_items = Json::array();
    m_addOns = Json::array();
}

QCoro::Task<Json> CategoryItemReport::request()
{
    QPointer<CategoryItemReport> self(this);
    // The three lists of one load land together, and only for the newest load.
    const int ticket = currentLoad();
    // Read once before the first await, so all three requests use the same range and user even if
    // the filter changes meanwhile.
    const QString s = requestDate(startDate()), e = requestDate(endDate()), user = userId();
    const Json cats = co_await adminAPI::categoryReport(s, e, user);
    if (!self) co_return cats;
    const Json items = co_await adminAPI::itemReport(s, e, user);
    if (!self) co_return cats;
    const Json addOns = co_await adminAPI::addOnsReport(s, e, user);
    if (!self || !isLatestLoad(ticket)) co_return cats;
    // An answer that is no array leaves the list as it stands.
    if (items.is_array()) m_items = items;
    if (addOns.is_array()) m_addOns = addOns;
    co_return cats;
}

QWidget *CategoryItemReport::buildFilter()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("catItemFilter"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *head = new QLabel(tx("user_selection"), w);
    head->setStyleSheet(QStringLiteral("font-weight:700; color:%1;").arg(trevko::css(trevko::baseText())));
    col->addWidget(head);
    // The field shows this controller's text, so it is brought up to date at each rebuild.
    m_userText->setText(userText());
    QPointer<CategoryItemReport> self(this);
    auto *user = new TrevkoIconField(tx("user_selection"), QStringLiteral("keyboard_arrow_down"), [self] {
        if (self) self->pickUser();
    }, m_userText, w);
    user->setObjectName(QStringLiteral("userField"));
    col->addWidget(user);
    col->addWidget(ReportScreen::buildFilter());
    return w;
}

// Builds one list: 0 is items, 1 add-ons, 2 categories. The titles and icons below follow the same
// numbering, as does the loop in buildBody().
QWidget *CategoryItemReport::section(int which, QWidget *parent)
{
    const Json &rows = which == 0 ? m_items : which == 1 ? m_addOns : m_rows;
    auto *list = new QWidget;
    list->setObjectName(which == 0 ? QStringLiteral("itemRows") : which == 1 ? QStringLiteral("addOnRows")
                                                                              : QStringLiteral("categoryRows"));
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (const Json &r : rows) {
        QString name;
        QString price;
        if (which == 0) {
            name = catItemName(r);
            price = amount(member(r, "total_amount"));
        } else if (which == 1) {
            // Two lines: the add-on's name above its category.
            name = valueText(r, "pref_name") + QLatin1Char('\n') + valueText(r, "pref_category");
            price = amount(member(r, "pref_price"));
        } else {
            name = valueText(r, "cuisine_name");
            price = amount(member(r, "total_amount"));
        }
        col->addWidget(new Report_Dish(name, valueText(r, "quantity"), price, list));
    }
    col->addStretch(1);
    const char *titles[] = {"txt_items", "add_ons", "categories"};
    const char *icons[] = {"restaurant_menu", "add_circle", "category"};
    QWidget *body = list;
    // In portrait the list is returned without a scroller of its own, matching bodyInList(), which
    // is true there.
    if (!isPortrait()) {
        // Each column scrolls by itself.
        auto *scroll = new TrevkoRefreshList;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setPullUpEnabled(false);
        QPointer<CategoryItemReport> self(this);
        // Pulling one column reloads the whole report, since the three lists belong to one load.
        scroll->onRefresh = [self] {
            if (self) self->refresh();
        };
        scroll->setWidget(list);
        body = scroll;
    }
    return new ReportSection(tx(titles[which]), QString::fromLatin1(icons[which]), body, 10, parent);
}

QWidget *CategoryItemReport::buildBody()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    if (isPortrait()) {
        auto *col = new QVBoxLayout(w);
        col->setContentsMargins(10, 10, 10, 10);
        col->setSpacing(10);
        for (int i = 0; i < 3; ++i) col->addWidget(section(i, w));
        col->addStretch(1);
    } else {
        auto *row = new QHBoxLayout(w);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(10);
        for (int i = 0; i < 3; ++i) row->addWidget(section(i, w), 1);
    }
    return w;
}

ReportEmailArgs CategoryItemReport::emailArgs() const
{
    ReportEmailArgs a = ReportScreen::emailArgs();
    a.reportType = QStringLiteral("cat_item");
    a.userId = userId();
    return a;
}

QCoro::Task<void> CategoryItemReport::printAction()
{
    if (m_items.empty() && m_addOns.empty() && m_rows.empty()) {
        ApiResponse().showMsg(this, tx("txt_no_data"));
        co_return;
    }
    QPointer<CategoryItemReport> self(this);
    // The row number goes straight to catItemPrintData(), so this order is part of that call: 0
    // all, 1 items, 2 categories, 3 add-ons. It differs from the numbering in section().
    const QStringList texts{tx("txt_all"), tx("txt_items"), tx("categories"), tx("add_ons")};
    auto *dialog = new CustomListDialog(texts, 0, tx("btn_print"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self || !r) co_return;
    const Json data = catItemPrintData(r->toInt(), requestDate(askedStart()), requestDate(askedEnd()), m_items, m_rows, m_addOns);
    co_await printDataSlip(this, QStringLiteral("p_catitem"), SlipData(data), QStringLiteral("category slip"));
}
