/*
 * Shows the customers as an app bar, a header with a count and a search box, and a list of rows,
 * all drawn from the state in m_pages. A filter choice, a search or a return from the add screen
 * first changes m_pages, then calls redraw(), then awaits getData(), which either searches or
 * hands over to loadData(). Both requests take a ticket beforehand and present it with the answer,
 * and an answer that m_pages turns down draws nothing. redraw() rebuilds the bar and the body,
 * while fillRows() swaps only the rows. A coroutine that touches members after an await checks a
 * QPointer first, because the screen may be gone by then.
 */
#include "screens/customer/customer_list_screen.h"

#include "apis/api_service.h"
#include "apis/authentication_api.h"
#include "apis/endpoint.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/flow_layout.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_page_parts.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/sync_customer_dialog.h"
#include "ui/common/tap_frame.h"
#include "ui/wallet/wallet_widgets.h"
#include "ui/common/clear_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The constant exists only for its initialiser, which registers the route during static
// initialisation. The route's target is ignored because this screen takes no argument.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("CustomerListScreen"),
                                   [](const RouteTarget &) { return std::make_unique<CustomerListScreen>(); });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

void discard(QWidget *w) { trevko::discardWidget(w); }

QColor surfaceColor() { return trevko::theme().dark ? QColor(0x24, 0x26, 0x28) : QColor(Qt::white); }

// Icon and text in the chip's colour on a 10 % tint of it, outlined at 28 %.
QWidget *metricChip(const QString &icon, const QString &text, const QColor &color, const QString &name, QWidget *parent)
{
    auto *chip = new QFrame(parent);
    // The object name doubles as the style selector, for example "#dueChip", so the border and
    // tint apply to the frame and not to the labels inside it. The name must therefore be usable
    // as a selector.
    chip->setObjectName(name);
    chip->setStyleSheet(QStringLiteral("#%1 { background:%2; border:1px solid %3; border-radius:12px; }")
                            .arg(name, trevko::css(trevko::withOpacity(color, 0.10)),
                                 trevko::css(trevko::withOpacity(color, 0.28))));
    auto *h = new QHBoxLayout(chip);
    h->setContentsMargins(8, 2, 10, 2);
    h->setSpacing(4);
    auto *i = new QLabel(chip);
    i->setPixmap(trevko::iconPixmap(icon, 14, color));
    h->addWidget(i);
    auto *l = new QLabel(text, chip);
    l->setObjectName(QStringLiteral("chipText"));
    l->setStyleSheet(QStringLiteral("color:%1; font-size:12px; font-weight:600;").arg(trevko::css(color)));
    h->addWidget(l);
    return chip;
}

} // namespace

// The order of the last three calls matters: getInfo() sets the flag that appBar() reads, and
// redraw() puts the page up before the first request is out. The task from getData() is not
// awaited; it starts at once and goes on by itself.
CustomerListScreen::CustomerListScreen(QWidget *parent) : QWidget(parent), m_search(new TextController({}, this))
{
    setObjectName(QStringLiteral("CustomerListScreen"));
    setAutoFillBackground(true);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // This button is a direct child of the screen and in no layout, so it floats over the list and
    // outlives each redraw(). resizeEvent() places it and finds it by its object name.
    auto *add = new QToolButton(this);
    add->setObjectName(QStringLiteral("addCustomer"));
    add->setIcon(trevko::icon(QStringLiteral("add"), 28, Qt::white));
    add->setIconSize(QSize(28, 28));
    add->setFixedSize(56, 56);
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QToolButton { background:%1; border-radius:28px; }").arg(trevko::css(trevko::baseColor())));
    QPointer<CustomerListScreen> self(this);
    connect(add, &QToolButton::clicked, this, [self] {
        if (self) self->addClick();
    });
    getInfo();
    redraw();
    getData();
}

void CustomerListScreen::getInfo()
{
    // Both flags are copies of stored settings, so a changed setting shows only after this has run
    // again and the page is redrawn.
    m_showPoints = customerRows::showPoints(KeyConst::retriveString(QStringLiteral("amount_point")),
                                            KeyConst::retriveVal(QStringLiteral("advance_loyalty")));
    m_syncOffered = customerRows::syncOffered(KeyConst::retriveVal(QStringLiteral("canteen")),
                                              KeyConst::retriveVal(QStringLiteral("advance_loyalty")),
                                              KeyConst::retriveVal(QStringLiteral("reelo")));
}

QCoro::Task<void> CustomerListScreen::getData()
{
    const QString text = m_search->text();
    // The text counts only under the "all" filter. Under another filter the paged list is loaded,
    // even if there is text in the controller.
    if (!text.isEmpty() && m_pages.filter == QLatin1String("all")) {
        QPointer<CustomerListScreen> self(this);
        // Taken before the await, so that takeSearch() can tell whether something newer was
        // started while this answer was on its way.
        const int ticket = m_pages.beginSearchRequest();
        std::vector<CustomerPojo> found = co_await authenticationAPI::searchCustomer(this, text, false);
        if (!self) co_return;
        // Another list type, search or reload came after it.
        if (!m_pages.takeSearch(ticket, std::move(found))) co_return;
        redraw();
        co_return;
    }
    co_await loadData();
}

QCoro::Task<void> CustomerListScreen::loadData()
{
    // Without a ticket there is nothing to load now, and the call ends without a request.
    const std::optional<int> ticket = m_pages.beginLoad();
    if (!ticket) co_return;
    QPointer<CustomerListScreen> self(this);
    // Page and filter are copied because m_pages may change during the await; the page is needed
    // again below to choose between fillRows() and redraw().
    const int page = m_pages.page;
    const QString filter = m_pages.filter;
    const Json reply = co_await authenticationAPI::getCustomerList(page, filter);
    if (!self) co_return;
    // Read before takePage(), which may change the rows. If page 2 arrives under a filled refresh
    // list, this is true and only fillRows() runs; for page 1, or where no refresh list was on
    // screen, the whole page is rebuilt.
    const bool hadRows = m_list && m_pages.customers && !m_pages.customers->empty();
    // Another list type, search or reload came after it.
    if (!m_pages.takePage(*ticket, reply)) co_return;
    // The list's indicators are ended before any redraw(), which sets m_list to null and discards
    // the old body.
    if (m_list) {
        m_list->refreshCompleted();
        m_list->loadComplete();
    }
    // A later page only adds rows: the list keeps its place.
    if (hadRows && page > 1 && m_pages.customers && !m_pages.customers->empty()) fillRows();
    else redraw();
}

QCoro::Task<void> CustomerListScreen::onRefresh()
{
    if (!m_pages.beginRefresh()) co_return;
    QPointer<CustomerListScreen> self(this);
    co_await loadData();
    // loadData() can leave early, without a ticket or with an overtaken answer, and then it has
    // not ended the refresh itself. m_list is tested anew because a redraw() in between may have
    // replaced or cleared it.
    if (self && m_list) m_list->refreshCompleted();
}

QCoro::Task<void> CustomerListScreen::onLoading()
{
    // The list is already in its loading state when it asks for more, so a refused request must
    // end that state too.
    if (!m_pages.beginLoadMore()) {
        if (m_list) m_list->loadComplete();
        co_return;
    }
    QPointer<CustomerListScreen> self(this);
    co_await loadData();
    if (self && m_list) m_list->loadComplete();
}

QCoro::Task<void> CustomerListScreen::chooseFilter(QString value)
{
    // A refused value changes nothing: no redraw and no request.
    if (!m_pages.setFilter(value)) co_return;
    redraw();
    co_await getData();
}

QCoro::Task<void> CustomerListScreen::search()
{
    // Empty text sends nothing and leaves the rows as they are.
    if (m_search->text().isEmpty()) co_return;
    m_pages.beginSearch();
    redraw();
    co_await getData();
}

QCoro::Task<void> CustomerListScreen::addClick()
{
    QPointer<CustomerListScreen> self(this);
    const QString route = QStringLiteral("AddCardMembership");
    const DialogResult r = co_await trevkoNav::openRoute(this, route, QVariant(true));
    // Only a string result leads to a reload. Closing the screen without one keeps the rows and
    // the scroll position.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    m_pages.reset();
    redraw();
    co_await getData();
}

QCoro::Task<void> CustomerListScreen::syncClick()
{
    if (!m_syncOffered) co_return;
    const DialogResult r = co_await trevkoAlert::openHosted(this, new SyncCustomerDialog, DialogHost::Kind::Alert, false,
                                                            [](DialogHost *h) { h->fillWindow(); });
    (void)r; // the download's result is not used, and the list stays as it is
}

QCoro::Task<void> CustomerListScreen::tapRow(int index)
{
    // The index comes from a row built earlier, so it is checked against the customers held now.
    if (!m_pages.customers || index < 0 || index >= int(m_pages.customers->size())) co_return;
    // A copy, not a reference: the vector may be replaced while the opened screen is awaited.
    const CustomerPojo c = (*m_pages.customers)[size_t(index)];
    // A customer with at least one card opens the detail screen with the whole record; one without
    // cards goes to the order list below with just id and name, where a missing value is sent as
    // an empty string.
    if (c.cardData && !c.cardData->empty()) {
        const QString route = QStringLiteral("CustomerDetail");
        const QVariant arg = QVariant::fromValue(c);
        const DialogResult r = co_await trevkoNav::openRoute(this, route, arg);
        (void)r;
        co_return;
    }
    QVariantMap arg;
    arg.insert(QStringLiteral("custId"), c.id.value_or(QString()));
    arg.insert(QStringLiteral("custName"), c.name.value_or(QString()));
    const QString route = QStringLiteral("CustomerOrderList");
    const DialogResult r = co_await trevkoNav::openRoute(this, route, arg);
    (void)r;
}

void CustomerListScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (auto *add = findChild<QToolButton *>(QStringLiteral("addCustomer"), Qt::FindDirectChildrenOnly)) {
        // Keeps the button 24 pixels from the right and bottom edges: at 400 x 800 the 56 pixel
        // button lands at 320, 720.
        add->move(width() - add->width() - 24, height() - add->height() - 24);
        add->raise();
    }
    // A rebuild is needed only when the orientation flips, because the header's direction and the
    // search box width depend on it. Other size changes are left to the layouts.
    if (orderWidgets::isPortrait(this) != m_portrait) redraw();
}

QWidget *CustomerListScreen::appBar()
{
    QList<QWidget *> actions;
    QPointer<CustomerListScreen> self(this);
    if (m_syncOffered) {
        // The cast is unchecked and relies on barAction() returning a QToolButton.
        auto *sync = static_cast<QToolButton *>(orderWidgets::barAction(QStringLiteral("syncCustomers"), QStringLiteral("sync")));
        connect(sync, &QToolButton::clicked, this, [self] {
            if (self) self->syncClick();
        });
        actions << sync;
    }
    auto *filter = static_cast<QToolButton *>(orderWidgets::barAction(QStringLiteral("filterMenu"), QStringLiteral("filter_list")));
    auto *menu = new QMenu(filter);
    menu->setObjectName(QStringLiteral("filterEntries"));
    // Each pair is a translation key and the filter value passed to chooseFilter(). The two can
    // differ: "default_text" labels the value "all", which getData() compares against.
    const std::pair<const char *, const char *> entries[] = {
        {"wallet_customer", "wallet_customers"}, {"due_partial_payment", "due_partial_payment"}, {"default_text", "all"}};
    for (const auto &[label, value] : entries) {
        QAction *a = menu->addAction(tx(label));
        a->setObjectName(QStringLiteral("filter_") + QString::fromLatin1(value));
        const QString v = QString::fromLatin1(value);
        connect(a, &QAction::triggered, this, [self, v] {
            if (self) self->chooseFilter(v);
        });
    }
    filter->setMenu(menu);
    filter->setPopupMode(QToolButton::InstantPopup);
    filter->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    actions << filter;
    return orderWidgets::appBar(this, tx("title_customer_list"), actions);
}

void CustomerListScreen::redraw()
{
    // Set before the body is built, since customerBody() reads it, and kept for the comparison in
    // resizeEvent().
    m_portrait = orderWidgets::isPortrait(this);
    discard(m_bar);
    discard(m_body);
    // These three point into the body just discarded. They stay null unless customerBody() sets
    // them again, and fillRows() and loadData() rely on that.
    m_list = nullptr;
    m_rows = nullptr;
    m_count = nullptr;
    m_bar = appBar();
    m_root->addWidget(m_bar);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("customerListBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    m_body = body;
    m_root->addWidget(body, 1);
    // No reply yet shows the progress, code 101 the no-internet panel and code 102 the error text.
    // Any other code, not only success, goes on to the list.
    const std::optional<Json> &reply = m_pages.replyMap;
    if (!reply) {
        QWidget *p = TrevkoProgress::CustProgress(body);
        p->setObjectName(QStringLiteral("loading"));
        col->addWidget(p, 1, Qt::AlignCenter);
    } else if (api::successCode(*reply) == 101) {
        auto *no = new NoInternetDialog({}, body);
        col->addWidget(no, 1);
    } else if (api::successCode(*reply) == 102) {
        auto *err = new QLabel(api::apiCatchErrorMsg(this), body);
        err->setObjectName(QStringLiteral("errorText"));
        err->setAlignment(Qt::AlignCenter);
        col->addWidget(err, 1);
    } else {
        col->addWidget(customerBody(body), 1);
    }
    // The new body is a later sibling and would lie above the floating button, so the button is
    // raised again.
    if (auto *add = findChild<QToolButton *>(QStringLiteral("addCustomer"), Qt::FindDirectChildrenOnly)) add->raise();
}

QWidget *CustomerListScreen::customerBody(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(12, 12, 12, 0);
    col->setSpacing(10);
    const QColor surface = surfaceColor();

    auto *header = new QFrame(w);
    header->setObjectName(QStringLiteral("listHeader"));
    header->setStyleSheet(QStringLiteral("#listHeader { background:%1; border-radius:10px; }").arg(trevko::css(surface)));
    auto *hl = new QBoxLayout(m_portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, header);
    hl->setContentsMargins(12, 10, 12, 10);
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(header);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("people"), 28, trevko::baseColor()));
    titleRow->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(tx("title_customer_list"), header);
    title->setStyleSheet(QStringLiteral("font-size:16px; font-weight:700;"));
    texts->addWidget(title);
    // Counts the rows held so far, so the number grows as further pages come in.
    const int count = m_pages.customers ? int(m_pages.customers->size()) : 0;
    auto *countText = new QLabel(QString::number(count) + QLatin1Char(' ') + tx("customer_details"), header);
    countText->setObjectName(QStringLiteral("customerCount"));
    countText->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().hint)));
    m_count = countText;
    texts->addWidget(countText);
    titleRow->addLayout(texts, 1);
    hl->addLayout(titleRow, 1);
    if (m_pages.searchBoxShown()) {
        QPointer<CustomerListScreen> self(this);
        // The box is rebuilt with each redraw(), but the controller belongs to the screen, so the
        // typed text survives.
        auto *box = new TrevkoSearch(m_search, {.searchClick = [self] {
                                                    if (self) self->search();
                                                }},
                                     header);
        box->setObjectName(QStringLiteral("customerSearch"));
        const int maxW = m_portrait ? width() : width() / 2;
        // Full width in portrait, half in landscape, never below 200: a landscape width of 1000
        // gives 500, while 360 would give 180 and is lifted to 200.
        box->setMaximumWidth(std::max(200, maxW));
        hl->addWidget(box, 1, Qt::AlignRight | Qt::AlignVCenter);
    }
    col->addWidget(header);

    // Returns with m_list still null, so the next answer goes through redraw() and can build a
    // real list.
    if (!m_pages.customers || m_pages.customers->empty()) {
        col->addWidget(orderWidgets::emptyState(QStringLiteral("person_search"), tx("txt_no_data"), w), 1);
        return w;
    }
    // Only the refresh list sets m_list. The plain list gets its rows right here, and the
    // fillRows() call below then returns at once.
    if (m_pages.pagesWithRefresh()) {
        auto *list = trevkoParts::refreshList(this, QStringLiteral("customerList"), w);
        m_list = list;
        col->addWidget(list, 1);
    } else {
        auto *plain = new QScrollArea(w);
        plain->setObjectName(QStringLiteral("customerPlainList"));
        plain->setWidgetResizable(true);
        plain->setFrameShape(QFrame::NoFrame);
        col->addWidget(plain, 1);
        QWidget *inner = rowsWidget();
        plain->setWidget(inner);
        m_rows = inner;
    }
    fillRows();
    return w;
}

QWidget *CustomerListScreen::rowsWidget()
{
    // Created without a parent; the caller hands it to a scroll area with setWidget(), which takes
    // ownership. m_pages.customers must hold a value here.
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("customerRows"));
    auto *rc = new QVBoxLayout(inner);
    // The bottom margin of 80 equals the add button's 56 plus its 24 pixel gap, so the last row
    // can be scrolled clear of it.
    rc->setContentsMargins(0, 0, 0, 80);
    rc->setSpacing(8);
    for (int i = 0; i < int(m_pages.customers->size()); ++i) rc->addWidget(custRow(i, inner));
    rc->addStretch(1);
    return inner;
}

void CustomerListScreen::fillRows()
{
    if (!m_list || !m_pages.customers) return;
    m_list->setPullUpEnabled(m_pages.pullUpOn());
    QWidget *inner = rowsWidget();
    // Read before the new rows go in, so that the position can be set again afterwards.
    const int at = m_list->verticalScrollBar() ? m_list->verticalScrollBar()->value() : 0;
    m_list->setWidgetResizable(true);
    m_list->setWidget(inner);
    if (m_list->verticalScrollBar()) m_list->verticalScrollBar()->setValue(at);
    m_rows = inner;
    // The header is not rebuilt on this path, so its count is updated by hand, in the same form
    // customerBody() uses.
    if (m_count)
        m_count->setText(QString::number(m_pages.customers->size()) + QLatin1Char(' ') + tx("customer_details"));
}

QWidget *CustomerListScreen::custRow(int index, QWidget *parent)
{
    const CustomerPojo &c = (*m_pages.customers)[size_t(index)];
    QPointer<CustomerListScreen> self(this);
    // The row keeps only its index, not the customer. Rows must be rebuilt whenever the vector
    // changes, or a tap would open a different customer.
    auto *row = new TapFrame([self, index] {
        if (self) self->tapRow(index);
    });
    row->setParent(parent);
    row->setObjectName(QStringLiteral("custRow%1").arg(index));
    row->setCursor(Qt::PointingHandCursor);
    // The selector is built from the row's own name, for example "#custRow3", so the name has to
    // be set first.
    row->setStyleSheet(QStringLiteral("#%1 { background:%2; border:1px solid %3; border-radius:10px; }")
                           .arg(row->objectName(), trevko::css(surfaceColor()),
                                trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.5))));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 8, 12, 8);
    h->setSpacing(10);
    auto *icon = new QLabel(row);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("person"), 26, trevko::baseColor()));
    h->addWidget(icon, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    auto *name = new QLabel(customerRows::title(c, tx("customer_details")), row);
    name->setObjectName(QStringLiteral("rowName"));
    name->setStyleSheet(QStringLiteral("font-weight:700; font-size:15px;"));
    col->addWidget(name);
    // A missing and an empty number are treated alike: the phone line is left out.
    const QString phone = c.phoneNo.value_or(QString());
    if (!phone.isEmpty()) {
        auto *pr = new QHBoxLayout;
        pr->setSpacing(4);
        auto *pi = new QLabel(row);
        pi->setPixmap(trevko::iconPixmap(QStringLiteral("phone"), 14, trevko::theme().hint));
        pr->addWidget(pi);
        auto *pl = new QLabel(phone, row);
        pl->setObjectName(QStringLiteral("rowPhone"));
        pl->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().hint)));
        pr->addWidget(pl);
        pr->addStretch(1);
        col->addLayout(pr);
    }
    // Depends on the chosen filter as well as on the amount; with no value there is no due chip.
    const std::optional<QString> due = customerRows::amountDue(m_pages.filter, c.dueAmt);
    // The chip layout is made only if at least one chip goes in, so other rows get no extra
    // spacing.
    if (due || m_showPoints) {
        auto *chips = new FlowLayout(6, 4);
        if (due)
            chips->addWidget(metricChip(QStringLiteral("account_balance_wallet"),
                                        tx("amount_due") + QStringLiteral(": ") + walletui::currency()
                                            + PrintFormat(this).setFormat(*due),
                                        trevko::redColor(), QStringLiteral("dueChip"), row));
        // Switched for the whole list by getInfo(), not per customer; a customer without points
        // still gets the chip, with nothing after the colon.
        if (m_showPoints)
            chips->addWidget(metricChip(QStringLiteral("star"),
                                        tx("txt_current_point") + QStringLiteral(": ") + c.points.value_or(QString()),
                                        trevko::baseColor(), QStringLiteral("pointsChip"), row));
        col->addLayout(chips);
    }
    h->addLayout(col, 1);
    auto *chevron = new QLabel(row);
    chevron->setPixmap(trevko::iconPixmap(QStringLiteral("chevron_right"), 22, trevko::theme().hint));
    h->addWidget(chevron, 0, Qt::AlignVCenter);
    return row;
}
