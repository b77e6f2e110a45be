/*
 * Draws the list of reports and decides for each tap where the report opens: in a dialog filling
 * the window, in the panel beside the list, or as a route. tapRow() makes that choice; in
 * landscape it sets m_selected, and redraw() builds the report through createReport() and keeps it
 * in m_shown. The report hands its actions back later, and the bar's buttons run them through
 * runEmail() and runPrint(). Nearly the whole widget tree is rebuilt on a redraw, so m_shown is
 * detached first and put back after.
 */
#include "screens/reports/report_master.h"

#include "apis/api_response.h"
#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "screens/reports/supplier_ledger_screen.h"
#include "ui/inventory/supplier_dialog.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/window_shape.h"
#include "ui/common/tap_frame.h"
#include "ui/reports/report_controls.h"
#include "ui/common/clear_layout.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace reportRules;

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("ReportMaster"),
                                   [](const RouteTarget &) { return std::make_unique<ReportMaster>(); });
    return true;
}();

// The table is a local static, made at its first use. Files register from their own static
// initialisers, whose order across files is not fixed, so a plain global might not exist yet.
QHash<QString, ReportMaster::DirectFactory> &directFactories()
{
    static QHash<QString, ReportMaster::DirectFactory> f;
    return f;
}

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

QToolButton *barButton(const char *name, const char *glyph, const char *tip)
{
    auto *b = new QToolButton;
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(trevko::icon(QString::fromLatin1(glyph), 24, Qt::white));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setToolTip(QString::fromLatin1(tip));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A fixed label is shown as it stands; otherwise the label is a key and goes through the
// translation.
QString rowLabel(const HubRow &r) { return r.fixedLabel ? r.label : trevko::tr(r.label); }

} // namespace

// An empty factory takes the route out of the table, and a second registration of a route replaces
// the first.
void ReportMaster::registerDirectScreen(const QString &route, DirectFactory factory)
{
    if (factory) directFactories().insert(route, std::move(factory));
    else directFactories().remove(route);
}

ReportMaster::ReportMaster(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReportMaster"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Both settings must be read before hubRows(), and redraw() comes last because buildList()
    // goes through m_rows.
    m_businessType = KeyConst::retriveString(QStringLiteral("type"));
    m_stockHistory = KeyConst::retriveVal(QStringLiteral("item_stock_history_status"));
    m_rows = hubRows(m_businessType, m_stockHistory);
    redraw();
}

ReportMaster::~ReportMaster() = default;

// Looks among the registered panel reports first and then among the direct screens; null means
// neither knows the route, and redraw() shows a hint instead.
std::unique_ptr<QWidget> ReportMaster::createReport(const QString &route)
{
    QPointer<ReportMaster> self(this);
    const QString r = route;
    // The report calls this some time after it was created, from lateStep(), so the hub may be
    // gone by then and the route is held as a copy. The row's handsOver decides what is kept: with
    // HandsOver::Email, a report that hands over both actions has only its e-mail action stored.
    auto store = [self, r](QWidget *, ReportScreen::Actions a) {
        if (!self) return;
        const HubRow *row = hubRow(r);
        const HandsOver h = row ? row->handsOver : HandsOver::None;
        if ((h == HandsOver::Email || h == HandsOver::EmailAndPrint) && a.email) self->m_emailFun = a.email;
        if ((h == HandsOver::Print || h == HandsOver::EmailAndPrint) && a.print) self->m_printFun = a.print;
    };
    if (auto w = ReportScreen::createForPanel(route, store)) return w;
    const auto it = directFactories().constFind(route);
    if (it != directFactories().constEnd()) return (*it)();
    return nullptr;
}

QCoro::Task<void> ReportMaster::openOwn(std::unique_ptr<QWidget> screen)
{
    // From here on the page is handled as a raw pointer handed to openHosted(), so the unique_ptr
    // must not delete it when this coroutine ends.
    QWidget *page = screen.release();
    const DialogResult r = co_await trevkoAlert::openHosted(this, page, DialogHost::Kind::Alert, false,
                                                            [](DialogHost *h) { h->fillWindow(); });
    (void)r;
}

// The route is taken by value: showInPanel() rebuilds the list, which discards the tapped tile
// along with the string its handler holds, while this coroutine may still need it. The order of
// the tests matters, since the supplier row and the rows with a screen of their own must be caught
// before the landscape test, or they would land in the panel.
QCoro::Task<void> ReportMaster::tapRow(QString route)
{
    if (route == QLatin1String("retail_supplier_report")) {
        co_await supplierChoice();
        co_return;
    }
    const auto direct = directFactories().constFind(route);
    if (opensOwnScreen(route)) {
        if (direct == directFactories().constEnd()) {
            ApiResponse().showMsg(this, tx("txt_screen_not_available"));
            co_return;
        }
        // The factory runs before the coroutine suspends, so the iterator isn't used again after
        // other code could have changed the table.
        co_await openOwn((*direct)());
        co_return;
    }
    if (!m_portrait) {
        // m_shownRoute is set only when a report was really created, so tapping a row whose screen
        // wasn't available tries again.
        if (route == m_shownRoute && m_shown) co_return; // the report shown stays as it is
        m_selected = route;
        showInPanel();
        co_return;
    }
    // Only portrait gets here: in landscape the reprint report goes into the panel like the
    // others, through createReport()'s direct table.
    if (route == QLatin1String("reprint_report")) {
        if (direct == directFactories().constEnd()) {
            ApiResponse().showMsg(this, tx("txt_screen_not_available"));
            co_return;
        }
        co_await openOwn((*direct)());
        co_return;
    }
    const DialogResult r = co_await trevkoNav::openRoute(this, route);
    (void)r;
}

QCoro::Task<void> ReportMaster::supplierChoice()
{
    // The hub can be destroyed during either wait, so self is tested after each one before this is
    // used again.
    QPointer<ReportMaster> self(this);
    const Json reply = co_await cuisineDishAPI::getSuppliers(this);
    if (!self) co_return;
    // A reply that isn't an array, such as an error object, counts as an empty list and ends in
    // the same message.
    const Json list = reply.is_array() ? reply : Json::array();
    if (list.empty()) {
        ApiResponse().showMsg(this, QStringLiteral("No suppliers found"));
        co_return;
    }
    const std::optional<Json> picked = co_await SupplierDialog::open(this, list);
    // Closing the dialog without a choice ends here without a message.
    if (!self || !picked || !picked->is_object()) co_return;
    const QString id = valueText(*picked, "supplier_id");
    const QString name = valueText(*picked, "supplier_name");
    co_await openOwn(std::make_unique<SupplierLedgerScreen>(id, name));
}

QCoro::Task<void> ReportMaster::runEmail()
{
    if (!m_emailFun) co_return;
    // The copy lives in the coroutine's frame. m_emailFun may be replaced while the action is
    // waiting, when another report hands over its own, and the running callable must outlive that.
    const ReportScreen::Action a = m_emailFun;
    co_await a();
}

QCoro::Task<void> ReportMaster::runPrint()
{
    if (!m_printFun) co_return;
    const ReportScreen::Action a = m_printFun;
    co_await a();
}

void ReportMaster::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Only a change between portrait and landscape rebuilds the tree; other size changes are left
    // to the layouts.
    if (trevko::isPortrait(this) != m_portrait) redraw();
}

// Drops the shown report so that redraw() finds m_shown empty and builds the one in m_selected.
// Setting m_selected first is the caller's job.
void ReportMaster::showInPanel()
{
    if (m_shown) {
        m_shown->hide();
        m_shown->setParent(nullptr);
        // Deleted from the event loop and not at once, since code of the old report may still be
        // on the call stack.
        m_shown->deleteLater();
    }
    m_shown = nullptr;
    m_shownRoute.clear();
    redraw();
}

QWidget *ReportMaster::buildList(QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("hubList"));
    panel->setStyleSheet(ReportTheme::surface(panel->objectName()));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *head = new QWidget(panel);
    auto *hh = new QHBoxLayout(head);
    hh->setContentsMargins(14, 12, 14, 12);
    auto *hi = new QLabel(head);
    hi->setPixmap(trevko::iconPixmap(QStringLiteral("assessment"), 22, trevko::baseColor()));
    hh->addWidget(hi);
    auto *ht = new QLabel(tx("report_list"), head);
    ht->setStyleSheet(QStringLiteral("font-weight:700; font-size:16px;"));
    hh->addWidget(ht, 1);
    col->addWidget(head);
    auto *line = new QFrame(panel);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(trevko::dividerColor())));
    col->addWidget(line);
    auto *scroll = new QScrollArea(panel);
    scroll->setObjectName(QStringLiteral("hubRows"));
    // The inner widget follows the width of the scroll area, which lets the long labels wrap
    // instead of widening the list.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *rl = new QVBoxLayout(inner);
    rl->setContentsMargins(8, 8, 8, 8);
    rl->setSpacing(4);
    QPointer<ReportMaster> self(this);
    const QString base = trevko::css(trevko::baseColor());
    for (const HubRow &r : m_rows) {
        const QString route = r.route;
        // In portrait no row is marked, even though m_selected may still hold the route chosen in
        // landscape.
        const bool selected = !m_portrait && route == m_selected;
        auto *tile = new TapFrame([self, route] {
            if (self) self->tapRow(route);
        });
        tile->setParent(inner);
        // The name must be set before the style sheet, which picks out the tile by it.
        tile->setObjectName(QStringLiteral("hubRow_") + route);
        tile->setStyleSheet(
            selected ? QStringLiteral("#%1 { background:%2; border:1px solid %3; border-radius:8px; }")
                           .arg(tile->objectName(), trevko::css(trevko::withOpacity(trevko::baseColor(), 0.10)), base)
                     : QStringLiteral("#%1 { border:1px solid transparent; border-radius:8px; }").arg(tile->objectName()));
        auto *h = new QHBoxLayout(tile);
        h->setContentsMargins(8, 8, 8, 8);
        h->setSpacing(10);
        auto *icon = new QLabel(tile);
        icon->setObjectName(QStringLiteral("rowIcon"));
        icon->setFixedSize(34, 34);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(trevko::iconPixmap(hubIcon(route), 20, selected ? trevko::baseColor() : trevko::theme().icon));
        icon->setStyleSheet(QStringLiteral("background:%1; border-radius:6px; border:none;")
                                .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
        h->addWidget(icon);
        auto *l = new QLabel(rowLabel(r), tile);
        l->setObjectName(QStringLiteral("rowLabel"));
        l->setWordWrap(true);
        l->setStyleSheet(selected ? QStringLiteral("color:%1; font-weight:700; border:none;").arg(base)
                                  : QStringLiteral("border:none;"));
        h->addWidget(l, 1);
        auto *chev = new QLabel(tile);
        chev->setPixmap(trevko::iconPixmap(QStringLiteral("chevron_right"), 20,
                                           selected ? trevko::baseColor() : trevko::theme().hint));
        chev->setStyleSheet(QStringLiteral("border:none;"));
        h->addWidget(chev);
        rl->addWidget(tile);
    }
    // Takes up the spare height, so a short list stays at the top with its tiles close together.
    rl->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
    return panel;
}

void ReportMaster::redraw()
{
    m_portrait = trevko::isPortrait(this);
    // The panel's report lives across redraws in landscape only.
    if (m_shown) {
        // Detached before the layout is cleared, or the report would go with the old panel and
        // lose its loaded data. Hiding it first keeps it from standing as a window of its own
        // while it has no parent.
        m_shown->hide();
        m_shown->setParent(nullptr);
    }
    // m_selected is kept on purpose of the way back: turning a landscape window to portrait
    // deletes the report, and turning it back finds m_shown empty with a route selected, so the
    // report is created anew and loads again.
    if (m_portrait && m_shown) {
        m_shown->deleteLater();
        m_shown = nullptr;
        m_shownRoute.clear();
    }
    trevko::clearLayout(m_root);
    QList<QWidget *> actions;
    QPointer<ReportMaster> self(this);
    // In portrait the opened report is a page with its own bar, so the hub's bar carries actions
    // only for a report in the panel.
    if (!m_portrait && !m_selected.isEmpty()) {
        if (hubOffersPrint(m_selected)) {
            auto *setup = barButton("printerAction", "settings", "Printer");
            connect(setup, &QToolButton::clicked, this, [self] {
                if (!self) return;
                const QString name = QStringLiteral("PrinterScreen");
                const QVariant arg = QStringLiteral("cash");
                trevkoNav::openRoute(self, name, arg);
            });
            auto *print = barButton("printAction", "print", "Print");
            connect(print, &QToolButton::clicked, this, [self] {
                if (self) self->runPrint();
            });
            actions << setup << print;
        }
        // The button depends on the route alone and is there before the report has handed over its
        // action; runEmail() does nothing while there is none.
        if (hubOffersEmail(m_selected)) {
            auto *mail = barButton("emailAction", "email", "Email");
            connect(mail, &QToolButton::clicked, this, [self] {
                if (self) self->runEmail();
            });
            actions << mail;
        }
    }
    m_root->addWidget(trevkoAppBar::trevkoAP2(tx("report_list"), this, actions));

    auto *page = new QWidget(this);
    auto *h = new QHBoxLayout(page);
    h->setContentsMargins(10, 10, 10, 10);
    h->setSpacing(10);
    QWidget *list = buildList(page);
    if (m_portrait) {
        h->addWidget(list, 1);
        m_panel = nullptr;
    } else {
        list->setFixedWidth(330);
        h->addWidget(list);
        auto *panel = new QFrame(page);
        panel->setObjectName(QStringLiteral("reportPanel"));
        panel->setStyleSheet(ReportTheme::surface(panel->objectName()));
        auto *pl = new QVBoxLayout(panel);
        pl->setContentsMargins(10, 10, 10, 10);
        // A report carried over from the last redraw is used again; one is created only when none
        // is left.
        if (!m_shown && !m_selected.isEmpty()) {
            std::unique_ptr<QWidget> report = createReport(m_selected);
            if (report) {
                m_shown = report.release();
                m_shownRoute = m_selected;
            }
        }
        if (m_shown) {
            m_shown->setParent(panel);
            pl->addWidget(m_shown);
            // Changing a widget's parent hides it in Qt, so it has to be shown again explicitly.
            m_shown->show();
        } else {
            // Two cases end here: no row chosen yet, or a chosen route for which createReport()
            // returned null.
            auto *hint = new QLabel(m_selected.isEmpty() ? tx("report_list") : tx("txt_screen_not_available"), panel);
            hint->setObjectName(QStringLiteral("panelHint"));
            hint->setAlignment(Qt::AlignCenter);
            hint->setStyleSheet(QStringLiteral("color:%1; border:none;").arg(trevko::css(trevko::theme().hint)));
            pl->addWidget(hint);
        }
        m_panel = panel;
        h->addWidget(panel, 1);
    }
    m_root->addWidget(page, 1);
}
