/*
 * Lists the orders of a date range and shows the tapped one beside the list or as a page of its
 * own. m_reply and m_orders hold the newest answer, and redraw() derives the visible page, the
 * filter texts and the rows from them, so state is changed first and drawn after. Changing a
 * filter only redraws; requests go out through getData(), which drops overtaken answers by ticket.
 * The coroutines keep a QPointer to the screen and test it after a wait before they touch a member
 * again. The constructor builds the widgets first and starts the first load after a short delay.
 */
#include "screens/inventory/po_list_screen.h"

#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "rules/purchase_order.h"
#include "screens/inventory/document_frame.h"
#include "screens/inventory/po_detail_screen.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/choose_list_dialog.h"
#include "ui/inventory/inventory_layout.h"
#include "ui/inventory/inventory_screen_theme.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QString tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString orEmpty(const OptText &v) { return v.value_or(QString()); }
// Text for the two date fields, with English month names whatever the system locale: 2024-03-01
// becomes "01 March 2024". Requests use yyyy-MM-dd instead, see getData().
QString dateField(const QDateTime &d) { return QLocale(QLocale::English).toString(d.date(), QStringLiteral("dd MMMM yyyy")); }

} // namespace

// The status index set here wins over the default in the header. Both dates are the current moment
// until the delayed block below moves the start date.
POListScreen::POListScreen(QString action, QString stockType, QWidget *parent)
    : QWidget(parent), m_action(std::move(action)), m_stockType(std::move(stockType)),
      m_statusIndex(po::kPendingIndex), m_fromDate(clockNow()), m_toDate(clockNow()),
      m_fromCtrl(new TextController({}, this)), m_toCtrl(new TextController({}, this))
{
    build();
    QPointer<POListScreen> self(this);
    // The lambda captures nothing and takes the pointer as a parameter, because a parameter is
    // copied into the coroutine frame. A capture would die with the temporary lambda at the end of
    // this statement, while the coroutine is still waiting.
    [](QPointer<POListScreen> self) -> QCoro::Task<void> {
        co_await Clock::current().delay(std::chrono::milliseconds(10));
        if (!self) co_return;
        self->m_fromDate = QDateTime(po::monthStart(clockNow().date()), QTime(0, 0));
        self->getInfo();
    }(self);
}

POListScreen::~POListScreen() = default;

// Fills the status names before redraw(), which shows the status tile only when there are some.
// Any action other than "accept" leaves the list empty and so has no status tile.
void POListScreen::getInfo()
{
    m_statusList.clear();
    if (m_action == QLatin1String("accept"))
        for (const QString &k : po::statusKeys()) m_statusList << trevko::tr(k);
    redraw();
    getData();
}

void POListScreen::build()
{
    QVBoxLayout *root = inventoryTheme::screenRoot(this, "POListScreen");
    root->addWidget(trevkoAppBar::trevkoAP2(
        tr_(m_action == QLatin1String("accept") ? "stock_accept" : "stock_request_history"), this));
    m_body = new QStackedWidget(this);
    m_noNet = new NoInternetDialog([this] {
        // Dropping the failed reply first makes redraw() leave this page for the list with its
        // busy page while the new request runs.
        m_reply.reset();
        redraw();
        getData();
    });
    m_error = documentFrame::errorPage(this);

    // The list: the filter panel over the orders.
    auto *listSide = new QWidget;
    auto *lc = new QVBoxLayout(listSide);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(10);
    auto *filterChild = new QWidget;
    m_filterCol = new QVBoxLayout(filterChild);
    m_filterCol->setContentsMargins(0, 0, 0, 0);
    m_filterCol->setSpacing(10);
    // The holder and its layout stay for the life of the screen; redraw() only empties the layout
    // and puts a new tile in.
    m_statusTile = new QWidget;
    m_statusTile->setObjectName(QStringLiteral("statusHolder"));
    auto *sh = new QVBoxLayout(m_statusTile);
    sh->setContentsMargins(0, 0, 0, 0);
    m_filterCol->addWidget(m_statusTile);
    auto *dates = new QWidget;
    auto *dr = new QHBoxLayout(dates);
    dr->setContentsMargins(0, 0, 0, 0);
    dr->setSpacing(10);
    QPointer<POListScreen> self(this);
    auto *from = new TrevkoIconField(tr_("txt_start_date"), QStringLiteral("calendar_month"), [self] {
        if (self) self->selectDate(QStringLiteral("start"));
    }, m_fromCtrl);
    from->setObjectName(QStringLiteral("fromDate"));
    auto *to = new TrevkoIconField(tr_("txt_end_date"), QStringLiteral("calendar_month"), [self] {
        if (self) self->selectDate(QStringLiteral("end"));
    }, m_toCtrl);
    to->setObjectName(QStringLiteral("toDate"));
    dr->addWidget(from);
    dr->addWidget(to);
    m_filterCol->addWidget(dates);
    auto *searchBtn = new TrevkoButton(tr_("txt_search"), [this] { search(); });
    searchBtn->setObjectName(QStringLiteral("searchBtn"));
    m_filterCol->addWidget(searchBtn);
    m_filter = new InventoryPanel(filterChild, QMargins(10, 10, 10, 10));
    lc->addWidget(m_filter);
    m_listArea = new QStackedWidget;
    m_listArea->setObjectName(QStringLiteral("listArea"));
    m_listBusy = TrevkoProgress::CustProgress(this);
    m_listEmpty = new InventoryEmptyState(tr_("txt_no_data"));
    m_listEmpty->setObjectName(QStringLiteral("noData"));
    // The busy and empty pages are permanent. The page with the rows is added and removed by
    // redrawList().
    m_listArea->addWidget(m_listBusy);
    m_listArea->addWidget(m_listEmpty);
    lc->addWidget(m_listArea, 1);

    m_main = new QWidget;
    m_main->setObjectName(QStringLiteral("main"));
    auto *mr = new QHBoxLayout(m_main);
    mr->setContentsMargins(0, 0, 0, 0);
    mr->setSpacing(0);
    // Stretch 3 against 7 gives the list about three tenths of the width in landscape. In portrait
    // placeDetail() hides the other side and the list takes it all.
    mr->addWidget(listSide, 3);
    auto *divider = new QFrame;
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(trevko::theme().divider)));
    mr->addWidget(divider);
    m_detailArea = new QWidget;
    m_detailArea->setObjectName(QStringLiteral("detailArea"));
    m_detailCol = new QVBoxLayout(m_detailArea);
    m_detailCol->setContentsMargins(12, 0, 0, 0);
    m_detailEmpty = new InventoryEmptyState(tr_("txt_no_data"));
    m_detailCol->addWidget(m_detailEmpty);
    mr->addWidget(m_detailArea, 7);

    // The order of the pages matters: these two take index 0 and 1, so the shell with the list
    // gets index 2, which redraw() selects by number.
    for (QWidget *w : {m_noNet, m_error}) m_body->addWidget(w);
    m_body->addWidget(new InventoryScreenShell(m_main, 12));
    root->addWidget(m_body, 1);
    redraw();
}

// Resizing redraws only when the orientation flips, so dragging a window edge does not rebuild the
// rows at every step.
void POListScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (isPortrait() != m_lastPortrait) redraw();
}

void POListScreen::redraw()
{
    m_lastPortrait = isPortrait();
    m_fromCtrl->setText(dateField(m_fromDate));
    m_toCtrl->setText(dateField(m_toDate));
    // A list of orders arrives as an array, which has no "success" member, so the text stays empty
    // and the list page is chosen. The same holds while there is no reply yet.
    const QString success = m_reply && m_reply->is_object() && m_reply->contains("success")
                                ? rec::textForm((*m_reply)["success"])
                                : QString();
    if (success == QLatin1String("101")) m_body->setCurrentWidget(m_noNet);
    else if (success == QLatin1String("102")) m_body->setCurrentWidget(m_error);
    else m_body->setCurrentIndex(2);

    // The status tile (accept list only).
    if (QLayout *old = m_statusTile->layout()) inventoryLayout::clearLayout(old);
    m_statusTile->setVisible(!m_statusList.isEmpty());
    if (!m_statusList.isEmpty()) {
        InventoryDataTile::Params p;
        p.title = tr_("txt_status");
        p.value = m_statusList.value(m_statusIndex);
        QPointer<POListScreen> self(this);
        p.onTap = [self] {
            if (self) self->chooseStatus();
        };
        auto *tile = new InventoryDataTile(std::move(p));
        tile->setObjectName(QStringLiteral("statusTile"));
        m_statusTile->layout()->addWidget(tile);
    }
    redrawList();
    placeDetail();
    emit redrawn();
}

// Replaces the rows page as a whole. No reply means busy, a reply without orders means the empty
// page; an error object therefore also counts as empty here, and redraw() may cover it with an
// error page.
void POListScreen::redrawList()
{
    if (m_listRows) {
        m_listArea->removeWidget(m_listRows);
        inventoryLayout::dispose(m_listRows);
        m_listRows = nullptr;
    }
    if (!m_reply) {
        m_listArea->setCurrentWidget(m_listBusy);
        return;
    }
    if (m_orders.empty()) {
        m_listArea->setCurrentWidget(m_listEmpty);
        return;
    }
    auto *list = new QWidget;
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 4, 0);
    col->setSpacing(8);
    QPointer<POListScreen> self(this);
    for (size_t i = 0; i < m_orders.size(); ++i) {
        // The tap handler keeps its own copy of the order, since m_orders is replaced when the
        // next answer arrives.
        const POPojo order = m_orders[i];
        InventoryDataTile::Params p;
        // An order without a number shows its server id.
        p.title = order.purchaseOrderNo && !order.purchaseOrderNo->isEmpty() ? *order.purchaseOrderNo
                                                                            : QStringLiteral("#") + orEmpty(order.id);
        p.subtitle = orEmpty(order.dateTime);
        p.value = orEmpty(order.status);
        p.onTap = [self, order] {
            if (self) self->openOrder(order);
        };
        auto *tile = new InventoryDataTile(std::move(p));
        tile->setObjectName(QStringLiteral("order%1").arg(int(i)));
        col->addWidget(tile);
    }
    col->addStretch(1);
    QScrollArea *scroll = documentFrame::scroller(list, nullptr, Qt::ScrollBarAsNeeded);
    m_listRows = scroll;
    m_listArea->addWidget(scroll);
    m_listArea->setCurrentWidget(scroll);
}

// Shows the detail side in landscape only; an open detail is kept while hidden, so turning back
// shows it again. A new card is made only when m_detailPanel is null, which the QPointer becomes
// once the old card is destroyed.
void POListScreen::placeDetail()
{
    const bool land = !isPortrait();
    m_detailArea->setVisible(land);
    if (auto *d = m_main->findChild<QFrame *>(QStringLiteral("divider"))) d->setVisible(land);
    m_detailEmpty->setVisible(!m_detail);
    if (m_detail && !m_detailPanel) {
        m_detailPanel = new InventoryPanel(m_detail, QMargins());
        m_detailCol->addWidget(m_detailPanel);
    }
}

// Sends the current filter and replaces the list with the answer. Callers need not wait for it, as
// the result arrives through redraw() and loadFinished.
QCoro::Task<void> POListScreen::getData()
{
    QPointer<POListScreen> self(this);
    Running running(this);
    // Called with an old reply still in place, as after a refresh from the detail, this switches
    // to the busy page first. search() and the retry have already cleared it, so they draw only
    // once.
    if (m_reply) {
        m_reply.reset();
        redraw();
    }
    const QString status = po::statusFor(m_action, m_statusIndex);
    const int ticket = m_searches.begin();
    const Json reply =
        co_await cuisineDishAPI::poList(m_fromDate.toString(QStringLiteral("yyyy-MM-dd")),
                                        m_toDate.toString(QStringLiteral("yyyy-MM-dd")), status, m_stockType);
    // Only the last search's answer is shown, and it replaces the list.
    if (!self || !m_searches.isLatest(ticket)) co_return;
    m_reply = reply;
    std::vector<POPojo> orders;
    // Anything but an array leaves the list empty. One record of a wrong type empties the whole
    // list too, so a partial list is never shown.
    if (reply.is_array()) {
        try {
            for (const Json &e : reply) orders.push_back(POPojo::fromJson(rec::requireObject(e, "order")));
        } catch (const RecordTypeError &e) {
            qWarning().noquote() << "purchase orders:" << e.what();
            orders.clear();
        }
    }
    m_orders = std::move(orders);
    redraw();
    // Counts only answers that were shown: an overtaken request returned above and emits no
    // loadFinished.
    ++m_loadsFinished;
    emit loadFinished();
}

void POListScreen::search()
{
    m_reply.reset();
    redraw();
    getData();
}

// Changes the filter but sends nothing; the list follows at the next search. A cancelled dialog or
// an index outside the list changes nothing.
QCoro::Task<void> POListScreen::chooseStatus()
{
    QPointer<POListScreen> self(this);
    const std::optional<int> picked =
        co_await ChooseListDialog::open(this, m_statusList, m_statusIndex, tr_("choose_status"));
    if (!self || !picked || *picked < 0 || *picked >= m_statusList.size()) co_return;
    m_statusIndex = *picked;
    redraw();
}

// "start" picks the start date and any other text the end date. Days from 2018-01-01 to today can
// be chosen, and as with the status, the list waits for the next search.
QCoro::Task<void> POListScreen::selectDate(QString end)
{
    QPointer<POListScreen> self(this);
    const bool start = end == QLatin1String("start");
    const QDate today = clockNow().date();
    const QDate initial = (start ? m_fromDate : m_toDate).date();
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, initial, QDate(2018, 1, 1), today);
    if (!self || !picked) co_return;
    if (start) m_fromDate = QDateTime(*picked, QTime(0, 0));
    else m_toDate = QDateTime(*picked, QTime(0, 0));
    redraw();
}

// Portrait opens the route and leaves m_detail alone. Landscape removes the open detail, waits 100
// ms and then builds a new one, even when the same order is tapped again.
QCoro::Task<void> POListScreen::openOrder(POPojo order)
{
    QPointer<POListScreen> self(this);
    const QString id = orEmpty(order.id);
    if (isPortrait()) {
        QVariantMap args;
        args.insert(QStringLiteral("orderId"), id);
        args.insert(QStringLiteral("action"), m_action);
        co_await trevkoNav::openRoute(this, QStringLiteral("PODetail"), args);
        co_return;
    }
    // Only the order tapped last opens: a tap within the wait below would
    // otherwise be overtaken by the one before it.
    const int ticket = m_opens.begin();
    if (m_detail) {
        // The old panel goes first: a fresh detail, with its own state.
        QWidget *panel = m_detailPanel;
        // Cleared before the redraw so that placeDetail() shows the empty state during the wait.
        m_detail = nullptr;
        if (panel) inventoryLayout::dispose(panel);
        redraw();
    }
    co_await Clock::current().delay(std::chrono::milliseconds(100));
    if (!self || !m_opens.isLatest(ticket)) co_return;
    auto onRefresh = [self] {
        if (self) self->getData();
    };
    auto onClose = [self] {
        if (!self || !self->m_detail) return;
        QWidget *panel = self->m_detailPanel;
        self->m_detail = nullptr;
        if (panel) inventoryLayout::dispose(panel);
        self->redraw();
    };
    // Created without a parent; the redraw() that follows leads to placeDetail(), which puts it
    // into a card on the detail side. The last argument leaves out the app bar.
    m_detail = new PODetailScreen(id, m_action, onRefresh, onClose, false);
    redraw();
}

namespace {
// Runs during static initialisation, so the route is known without a call from elsewhere.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("POListScreen"), [](const RouteTarget &t) {
        // The pointer form of any_cast gives null for a value of another type instead of throwing,
        // so a missing or mistyped argument falls back to "history" and "item".
        const QString *action = t.values.size() > 0 ? std::any_cast<QString>(&t.values[0]) : nullptr;
        const QString *type = t.values.size() > 1 ? std::any_cast<QString>(&t.values[1]) : nullptr;
        return std::make_unique<POListScreen>(action ? *action : QStringLiteral("history"),
                                              type ? *type : QStringLiteral("item"));
    });
    return true;
}();
} // namespace
