/*
 * Runs the common life of a report: filter, request, answer, drawing, e-mail and print, with
 * virtual methods filling in what differs. A subclass calls start() at the end of its constructor;
 * load() then awaits request(), takeAnswer() stores the result in m_reply and m_rows, and
 * doRedraw() rebuilds the widgets from what state() makes of m_reply. An empty m_reply means that
 * an answer is still awaited. Since loads, dialogs and handed-over actions can outlive the screen,
 * they hold it through a QPointer and test it after waiting.
 */
#include "screens/reports/report_screen.h"

#include "ui/common/base_text.h"
#include "apis/request_outcome.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/reply_message.h"
#include "helper/clock.h"
#include "print/other_print_receipt.h"
#include "print/slip_print.h"
#include "provider/place_order_provider.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "rules/report_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/window_shape.h"
#include "ui/reports/report_controls.h"
#include "ui/common/clear_layout.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Made at its first use, because reports register from static initialisers in other files, whose
// order is not fixed.
QHash<QString, ReportScreen::Factory> &panelFactories()
{
    static QHash<QString, ReportScreen::Factory> f;
    return f;
}

QToolButton *barButton(const char *name, const char *glyph, const QString &tip, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(trevko::icon(QString::fromLatin1(glyph), 24, Qt::white));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The hub keeps the handed-over actions after the report has gone.
QCoro::Task<void> runAction(QPointer<ReportScreen> report, bool print)
{
    // The pointer is tested when the action is run, not when it was handed over, so an action
    // whose report is gone ends without doing anything.
    if (!report) co_return;
    if (print) co_await report->printAction();
    else co_await report->emailAction();
}

} // namespace

// Takes over the widgets by making the row their parent. The first two must not be null and share
// the width equally; trailing may be null and gets only the width it needs.
QWidget *reportDateRow(QWidget *first, QWidget *second, QWidget *trailing, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("dateRow"));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    for (QWidget *w : {first, second}) {
        w->setParent(row);
        h->addWidget(w, 1);
    }
    if (trailing) {
        trailing->setParent(row);
        h->addWidget(trailing);
    }
    return row;
}

// Both dates begin as the present day. Nothing is drawn or loaded here, since virtual calls in
// this constructor would not reach the subclass.
ReportScreen::ReportScreen(const QString &objectName, Host host, QWidget *parent)
    : QWidget(parent), m_host(std::move(host)), m_startText(new TextController(QString(), this)),
      m_endText(new TextController(QString(), this))
{
    setObjectName(objectName);
    const QDateTime now = clockNow().toLocalTime();
    m_start = now;
    m_end = now;
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
}

ReportScreen::~ReportScreen() = default;

QString ReportScreen::tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

void ReportScreen::start()
{
    // Drawn before the load, so the filter and the busy marker are there while the request is on
    // its way.
    redraw();
    // load() isn't awaited: a QCoro task starts at once and goes on by itself when its answer
    // comes.
    if (!loadsLate() && !loadsByItself()) load();
    lateStep();
}

// Does what has to wait until the constructors have finished: the short delay gives control back
// to the event loop, so the subclass and the caller that created it are complete when lateStart()
// and the host's actionFun run.
QCoro::Task<void> ReportScreen::lateStep()
{
    QPointer<ReportScreen> self(this);
    co_await Clock::current().delay(10ms);
    if (!self) co_return;
    lateStart();
    // Tested again because lateStart() is a subclass's code and may have led to the screen's end.
    if (!self) co_return;
    if (loadsLate() && !loadsByItself()) load();
    // Only a host that gave an actionFun, such as the hub's panel, receives the actions. Each one
    // holds the QPointer and not the screen itself, so keeping it does not keep the report alive.
    if (m_host.actionFun && (hasEmail() || hasPrint())) {
        Actions a;
        if (hasEmail()) a.email = [self] { return runAction(self, false); };
        if (hasPrint()) a.print = [self] { return runAction(self, true); };
        m_host.actionFun(this, a);
    }
}

// Worked out from m_reply at each call and stored nowhere, so it can't fall out of step with the
// reply. Code 101 means no connection and 102 a failed request; load() and takeRows() write 102
// themselves for an answer they can't use.
ReportScreen::State ReportScreen::state() const
{
    if (!m_reply) return State::Loading;
    const auto code = api::successCode(*m_reply);
    if (code == 101) return State::Offline;
    if (code == 102) return State::Failed;
    // A reply without a "success" field counts as shown. One with success "0" and a blank message
    // is Refused for a figures report, but Shown for a list, which then draws its empty state.
    if (m_reply->contains("success") && api::successText(*m_reply) != QLatin1String("1")) {
        if (figuresReport()) return State::Refused;
        // A list the server refused with a reason says so; one without a
        // reason is an answer without rows.
        if (!reportRules::valueText(*m_reply, "message").trimmed().isEmpty()) return State::Refused;
    }
    return State::Shown;
}

QString ReportScreen::startText() const { return m_startText->text(); }
QString ReportScreen::endText() const { return m_endText->text(); }

QString ReportScreen::currencyText()
{
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    // The provider's text is used as it is; only the stored one gets a blank, so a stored "$"
    // becomes "$ ".
    return p ? p->currency : KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
}

// PrintFormat wants a non-const widget, while this method is const for its callers.
QString ReportScreen::amount(const QString &value) const { return currencyText() + PrintFormat(const_cast<ReportScreen *>(this)).setFormat(value); }
QString ReportScreen::amount(const Json &value) const { return amount(reportRules::valueText(value)); }

// --- loading -------------------------------------------------------------------------------

void ReportScreen::takeAnswer(const Json &answer)
{
    if (answer.is_object()) {
        m_reply = answer;
    } else if (answer.is_array()) {
        // A bare list has no success field of its own, so listReply() stands in as the reply and
        // the entries go to m_rows.
        m_reply = listReply();
        for (const Json &e : answer) m_rows.push_back(e);
    }
}

void ReportScreen::takeRows(const Json &answer)
{
    // Emptied first because takeAnswer() only adds to the rows: three old rows and two new ones
    // would otherwise make five.
    m_rows = Json::array();
    // The qualified name runs this class's version, so a subclass that overrides takeAnswer() to
    // call takeRows() doesn't end up calling itself.
    ReportScreen::takeAnswer(answer);
    // An object in place of a list is kept for refusedBody(); a list clears an earlier refusal.
    setRefusal(answer.is_object() ? std::optional<Json>(answer) : std::nullopt);
    // Neither: a failed request, even while an earlier reply is shown.
    if (!answer.is_object() && !answer.is_array()) m_reply = Json{{"success", 102}};
}

// Null when nothing was refused, or when refusalBody() finds no reason worth showing; the caller
// then draws its usual body.
QWidget *ReportScreen::refusedBody() const { return m_refusal ? refusalBody(*m_refusal) : nullptr; }

QString ReportScreen::failureReason(const Json &reply)
{
    const std::optional<int64_t> code = api::successCode(reply);
    if (code == 101) return tx("api_no_net_msg");
    if (code == 102) return tx("api_catch_error_msg");
    const QString message = reportRules::valueText(reply, "message").trimmed();
    // A refusal that gives no reason is an answer without rows.
    return message.isEmpty() ? tx("txt_no_data") : message;
}

// Returns null where there is nothing to explain: code 1, or another code with a blank message.
// Codes 101 and 102 get a body even without a message, because failureReason() has fixed texts for
// them.
QWidget *ReportScreen::refusalBody(const Json &reply)
{
    const std::optional<int64_t> code = api::successCode(reply);
    if (code == 1) return nullptr;
    if (code != 101 && code != 102 && reportRules::valueText(reply, "message").trimmed().isEmpty()) return nullptr;
    QWidget *w = emptyText(failureReason(reply));
    // emptyText() names its label "noData"; the new name tells a refusal from a list that is
    // merely empty.
    if (auto *l = w->findChild<QLabel *>(QStringLiteral("noData"))) l->setObjectName(QStringLiteral("refusalText"));
    return w;
}

QCoro::Task<void> ReportScreen::load()
{
    QPointer<ReportScreen> self(this);
    // Makes this load the newest one. If Search is tapped twice, the first load's ticket is out of
    // date when its answer arrives, and that answer is dropped even if it comes last.
    const int ticket = m_loads.begin();
    if (clearsOnLoad()) {
        // Without a reply state() gives Loading, so this redraw puts up the busy marker. Screens
        // that don't clear keep the old report visible until the new answer is in.
        m_reply.reset();
        redraw();
    }
    beforeLoad();
    // The filter as the request takes it, before the pickers can move.
    const Asked asked{startDate(), endDate()};
    const Json answer = co_await request();
    // Only the newest load's answer is shown: an earlier one (a second tap on
    // Search, another filter) would add its rows to the newest or replace them.
    if (!self || !m_loads.isLatest(ticket)) co_return;
    // Written only once the answer is accepted, so m_asked goes with the data on screen and not
    // with a load that was overtaken.
    m_asked = asked;
    takeAnswer(answer);
    // An answer that is neither a report nor a list, while nothing is shown,
    // would leave the busy marker up for good: it is a failed request.
    if (!m_reply) m_reply = Json{{"success", 102}};
    // Ends the pull on the present list before redraw() replaces that list and clears m_list.
    if (m_list) m_list->refreshCompleted();
    redraw();
}

void ReportScreen::search()
{
    // Unlike refresh(), this always takes the old report away first, so the busy marker shows even
    // where clearsOnLoad() is false.
    m_reply.reset();
    redraw();
    load();
}

void ReportScreen::refresh() { load(); }

// Changes the filter only: the redraw writes the new date into its field, and the report stays as
// it was until a search.
QCoro::Task<void> ReportScreen::pickDate(bool start)
{
    QPointer<ReportScreen> self(this);
    const QDate today = clockNow().toLocalTime().date();
    const std::optional<QDate> initial = (start ? m_start : m_end).date();
    // Today is the latest day that can be chosen; there is no earliest one.
    const std::optional<QDate> last = today;
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, initial, std::nullopt, last);
    // Closing the picker without a choice leaves the date alone.
    if (!self || !picked) co_return;
    (start ? m_start : m_end) = QDateTime(*picked, QTime(0, 0));
    redraw();
}

// --- actions ---------------------------------------------------------------------------------

ReportEmailArgs ReportScreen::emailArgs() const
{
    // Only the type and the two dates are filled in; a report that needs other fields, or no
    // dates, overrides this.
    ReportEmailArgs a;
    a.reportType = emailTag();
    a.start = requestDate(startDate());
    a.end = requestDate(endDate());
    return a;
}

QCoro::Task<void> ReportScreen::emailAction()
{
    // Held in the coroutine's frame, so it lasts as long as the dialog is awaited.
    const ReportEmailArgs args = emailArgs();
    co_await SendEmailDialog::open(this, args);
}

QCoro::Task<void> ReportScreen::printAction()
{
    // Printing needs a report on screen: while loading, offline, failed or refused, the user gets
    // the no-data message. printData() can still find nothing to print in a shown report, which
    // ends in the same message.
    if (state() != State::Shown) {
        ApiResponse().showMsg(this, tx(noDataKey()));
        co_return;
    }
    const std::optional<SlipData> data = printData();
    if (!data) {
        ApiResponse().showMsg(this, tx(noDataKey()));
        co_return;
    }
    // Made for the job: it reads the printer settings as they are now.
    co_await printDataSlip(this, slipKind(), *data, QStringLiteral("report slip"));
}

QCoro::Task<void> ReportScreen::printerSetup()
{
    const QString name = QStringLiteral("PrinterScreen");
    const QVariant arg = QStringLiteral("cash");
    const DialogResult r = co_await trevkoNav::openRoute(this, name, arg);
    (void)r;
}

// --- layout ----------------------------------------------------------------------------------

void ReportScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // A redraw is needed only when the orientation changes, since that moves the search button;
    // the layouts handle the rest.
    if (trevko::isPortrait(this) != m_portrait) redraw();
}

void ReportScreen::redraw() { doRedraw(); }

void ReportScreen::clearLayout()
{
    trevko::clearLayout(m_root);
    // The list belonged to the cleared layout. Left in place, the pointer would let load() call
    // refreshCompleted() on a widget that is no longer in use.
    m_list = nullptr;
}

QWidget *ReportScreen::dateField(bool start, QWidget *parent)
{
    QPointer<ReportScreen> self(this);
    auto *f = new TrevkoIconField(
        tx(start ? "txt_start_date" : "txt_end_date"), QStringLiteral("calendar_today"),
        [self, start] {
            if (self) self->pickDate(start);
        },
        start ? m_startText : m_endText, parent);
    f->setObjectName(start ? QStringLiteral("startDate") : QStringLiteral("endDate"));
    return f;
}

QWidget *ReportScreen::searchText(QWidget *parent, bool onBand)
{
    auto *b = new QPushButton(tx("txt_search"), parent);
    b->setObjectName(QStringLiteral("searchText"));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // The band is painted in the base colour, so the text on it is white; elsewhere it takes the
    // normal text colour.
    b->setStyleSheet(QStringLiteral("QPushButton { color:%1; font-weight:700; font-size:15px; border:none;"
                                    " padding:6px 10px; background:transparent; }")
                         .arg(onBand ? QStringLiteral("white") : trevko::css(trevko::baseText())));
    QPointer<ReportScreen> self(this);
    connect(b, &QPushButton::clicked, this, [self] {
        if (self) self->search();
    });
    return b;
}

QWidget *ReportScreen::buildFilter()
{
    // In landscape the search sits in the date row. In portrait there is no trailing widget, and
    // doRedraw() adds a button below the filter instead.
    QWidget *trailing = !m_portrait && hasSearch() ? searchText(nullptr, filterLook() == FilterLook::Band) : nullptr;
    return reportDateRow(dateField(true, nullptr), dateField(false, nullptr), trailing, nullptr);
}

QWidget *ReportScreen::emptyBody(QWidget *parent) const
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("reportBody"));
    return w;
}

QWidget *ReportScreen::noDataBody()
{
    auto *e = new ReportEmptyState(tx("txt_no_data"));
    e->setObjectName(QStringLiteral("reportBody"));
    return e;
}

// The layout comes back through col for the caller to fill; it belongs to the returned widget,
// which has no parent until the caller places it.
QWidget *reportBodyColumn(const char *objectName, int spacing, QVBoxLayout *&col)
{
    auto *w = new QWidget;
    w->setObjectName(QString::fromLatin1(objectName));
    col = new QVBoxLayout(w);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(spacing);
    return w;
}

QWidget *ReportScreen::salesBody(const Json &r, QVBoxLayout *&col) const
{
    QWidget *w = reportBodyColumn("reportBody", 0, col);
    col->addWidget(new Report_Item(tx("txt_orders"), reportRules::valueText(r, "total_orders"), true, w));
    col->addWidget(new Report_Item(tx("txt_sales_amount"), amount(reportRules::member(r, "total_sales_amount")), true, w));
    const Json &modes = reportRules::member(r, "pay_mode_sales");
    // Adds one line per payment mode, between the sales amount and the cash lines; anything but an
    // array adds none.
    if (modes.is_array())
        for (const Json &m : modes) col->addWidget(new Report_Item(reportRules::valueText(m, "type"), amount(reportRules::member(m, "sales")), true, w));
    col->addWidget(new Report_Item(tx("txt_cash_in"), amount(reportRules::member(r, "cash_in")), true, w));
    col->addWidget(new Report_Item(tx("txt_cash_out"), amount(reportRules::member(r, "cash_out")), true, w));
    return w;
}

QWidget *ReportScreen::emptyText(const QString &text, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("reportBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(10, 40, 10, 40);
    auto *l = new QLabel(w);
    // The text can be a message from the server, by way of refusalBody(), so it is shown literally
    // and not read as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setObjectName(QStringLiteral("noData"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    col->addWidget(l, 1, Qt::AlignCenter);
    return w;
}

QWidget *ReportScreen::buildAppBar()
{
    // The buttons are made without a parent and passed to the bar in this order: printer setup,
    // print, e-mail.
    QList<QWidget *> actions;
    QPointer<ReportScreen> self(this);
    if (hasPrinterSetup()) {
        auto *b = barButton("printerAction", "settings", QStringLiteral("Printer"), nullptr);
        connect(b, &QToolButton::clicked, this, [self] {
            if (self) self->printerSetup();
        });
        actions << b;
    }
    if (hasPrint()) {
        auto *b = barButton("printAction", "print", QStringLiteral("Print"), nullptr);
        connect(b, &QToolButton::clicked, this, [self] {
            if (self) self->printAction();
        });
        actions << b;
    }
    if (hasEmail()) {
        auto *b = barButton("emailAction", "email", QStringLiteral("Email"), nullptr);
        connect(b, &QToolButton::clicked, this, [self] {
            if (self) self->emailAction();
        });
        actions << b;
    }
    // The bar's own name carries its look; the holder names it for finding.
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("reportAppBar"));
    auto *l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(trevkoAppBar::trevkoAP2(title(), this, actions));
    return holder;
}

// Builds the part below the filter, one look per state. Only Shown calls buildBody(), so a
// subclass can count on m_reply being set there.
QWidget *ReportScreen::buildStateBody()
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("reportState"));
    auto *col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    QPointer<ReportScreen> self(this);
    switch (state()) {
    case State::Loading: {
        QWidget *p = TrevkoProgress::CustProgress(holder);
        p->setObjectName(QStringLiteral("loading"));
        col->addWidget(p, 1, Qt::AlignCenter);
        break;
    }
    case State::Offline: {
        auto *panel = new NoInternetDialog([self] {
            // Trying again goes through search(), so the panel gives way to the busy marker during
            // the new attempt.
            if (self) self->search();
        }, holder);
        col->addWidget(panel, 1);
        break;
    }
    case State::Failed:
    case State::Refused: {
        // The failure, or the refusal and its reason, with a way to try again.
        col->addStretch(1);
        // Reading m_reply is allowed here, because state() returns Loading whenever it is empty.
        const QString reason = state() == State::Failed ? tx("api_catch_error_msg") : api::refusalReason(*m_reply);
        auto *l = new QLabel(reason, holder);
        l->setObjectName(state() == State::Failed ? QStringLiteral("errorText") : QStringLiteral("refusalText"));
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        col->addWidget(l);
        auto *again = new QPushButton(tx("try_again"), holder);
        again->setObjectName(QStringLiteral("retry"));
        again->setCursor(Qt::PointingHandCursor);
        again->setStyleSheet(QStringLiteral("QPushButton { color:%1; border:1px solid %1; border-radius:6px;"
                                            " padding:6px 14px; background:transparent; }")
                                 .arg(trevko::css(trevko::baseText())));
        connect(again, &QPushButton::clicked, this, [self] {
            if (self) self->search();
        });
        col->addWidget(again, 0, Qt::AlignHCenter);
        col->addStretch(1);
        break;
    }
    case State::Shown: {
        QWidget *body = buildBody();
        // A body that isn't to scroll, or that scrolls by itself, is placed directly, and m_list
        // stays null.
        if (!bodyInList()) {
            body->setParent(holder);
            col->addWidget(body, 1);
            break;
        }
        auto *list = new TrevkoRefreshList(holder);
        list->setObjectName(QStringLiteral("reportList"));
        list->setWidgetResizable(true);
        list->setFrameShape(QFrame::NoFrame);
        list->setPullUpEnabled(false);
        // Where pulling doesn't reload, the pull is still ended at once, as no load() follows that
        // would end it.
        if (pullToRefresh())
            list->onRefresh = [self] {
                if (self) self->refresh();
            };
        else
            list->onRefresh = [self] {
                // m_list is read when the pull happens, by which time the assignment below has
                // been made.
                if (self && self->m_list) self->m_list->refreshCompleted();
            };
        list->setWidget(body);
        m_list = list;
        col->addWidget(list, 1);
        break;
    }
    }
    return holder;
}

// Rebuilds everything in m_root from the present state, so any change is shown by setting the
// fields and calling redraw(). The parts are first built without a place and then put together in
// one of two ways: the Panel look puts filter, button and body on one surface, while the others
// stack them and frame the body in a box.
void ReportScreen::doRedraw()
{
    m_portrait = trevko::isPortrait(this);
    // The fields show the dates through these controllers, so they are brought up to date before
    // the filter is built.
    m_startText->setText(m_start.date().toString(QStringLiteral("dd MMMM yyyy")));
    m_endText->setText(m_end.date().toString(QStringLiteral("dd MMMM yyyy")));
    clearLayout();
    if (showsAppBar()) m_root->addWidget(buildAppBar());

    const FilterLook look = filterLook();
    QWidget *filter = look == FilterLook::None ? nullptr : buildFilter();
    QWidget *searchBtn = nullptr;
    // Only portrait with a filter gets this separate button; a report without a filter has none,
    // even if hasSearch() is true.
    if (filter && m_portrait && hasSearch()) {
        QPointer<ReportScreen> self(this);
        searchBtn = ReportTheme::searchBtn(tx("txt_search"), [self] {
            if (self) self->search();
        });
    }
    QWidget *above = aboveBody();
    QWidget *body = buildStateBody();
    // Joined into one widget, so that both layouts below have a single body to place and the extra
    // part keeps its natural height.
    if (above) {
        auto *both = new QWidget;
        auto *bl = new QVBoxLayout(both);
        bl->setContentsMargins(0, 0, 0, 0);
        bl->setSpacing(0);
        above->setParent(both);
        bl->addWidget(above);
        body->setParent(both);
        bl->addWidget(body, 1);
        body = both;
    }

    if (look == FilterLook::Panel) {
        auto *content = new QWidget;
        auto *col = new QVBoxLayout(content);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        if (filter) col->addWidget(new ReportFilterPanel(filter, content));
        if (searchBtn) {
            auto *pad = new QWidget(content);
            auto *pl = new QVBoxLayout(pad);
            pl->setContentsMargins(10, 10, 10, 0);
            searchBtn->setParent(pad);
            pl->addWidget(searchBtn);
            col->addWidget(pad);
        }
        body->setParent(content);
        col->addWidget(body, 1);
        auto *surface = new ReportSurface(content, 0, this);
        m_root->addWidget(surface, 1);
        // The surface already holds the filter, the button and the body; going on would place them
        // a second time.
        return;
    }
    if (look == FilterLook::Band && filter) {
        auto *band = new QFrame(this);
        band->setObjectName(QStringLiteral("reportBand"));
        band->setStyleSheet(QStringLiteral("#reportBand { background:%1; }").arg(trevko::css(trevko::baseColor())));
        auto *bl = new QVBoxLayout(band);
        bl->setContentsMargins(10, 10, 10, 10);
        filter->setParent(band);
        bl->addWidget(filter);
        m_root->addWidget(band);
    }
    if (searchBtn) {
        auto *pad = new QWidget(this);
        auto *pl = new QVBoxLayout(pad);
        pl->setContentsMargins(10, 10, 10, 0);
        searchBtn->setParent(pad);
        pl->addWidget(searchBtn);
        m_root->addWidget(pad);
    }
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("reportBox"));
    box->setStyleSheet(QStringLiteral("#reportBox { border:1px solid %1; border-radius:8px; }")
                           .arg(trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.6))));
    auto *boxl = new QVBoxLayout(box);
    // One pixel on each side, the width of the border, so the body doesn't cover it.
    boxl->setContentsMargins(1, 1, 1, 1);
    body->setParent(box);
    boxl->addWidget(body, 1);
    auto *outer = new QWidget(this);
    auto *ol = new QVBoxLayout(outer);
    ol->setContentsMargins(10, 10, 10, 10);
    box->setParent(outer);
    ol->addWidget(box, 1);
    m_root->addWidget(outer, 1);
}

// --- registry ----------------------------------------------------------------------------------

void ReportScreen::registerReport(const QString &route, const QString &screen, Factory factory)
{
    // Keyed by the route, and a later registration of the same route replaces the earlier one.
    panelFactories().insert(route, factory);
    // With an empty screen name the report can be opened only through createForPanel(). As a page
    // it gets an empty Host, so lateStep() hands no actions over and the report uses its own bar.
    if (!screen.isEmpty())
        RouteGenerator::registerScreen(screen, [factory](const RouteTarget &) { return factory(Host{}); });
}

std::unique_ptr<QWidget> ReportScreen::createForPanel(const QString &route, ActionFun actionFun)
{
    const auto it = panelFactories().constFind(route);
    // Null tells the hub to look among its direct screens.
    if (it == panelFactories().constEnd()) return nullptr;
    return (*it)(Host{std::move(actionFun), true});
}

bool ReportScreen::hasPanelReport(const QString &route) { return panelFactories().contains(route); }
