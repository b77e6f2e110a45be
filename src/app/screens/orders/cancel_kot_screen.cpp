/*
 * Lists cancelled order items between two dates, read from the server. getData fetches the range
 * and stores the outcome in m_reply and m_rows, and redraw rebuilds the whole page from those two
 * and the dates. An empty m_reply means that a read is under way, so the reply doubles as the
 * loading state. Both dates start as today, and changing one redraws the page without reading;
 * Search asks for the new read.
 */
#include "screens/orders/cancel_kot_screen.h"
#include "ui/common/base_text.h"

#include "apis/order_api.h"
#include "helper/clock.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// For display only, with English month names whatever the system language, as in "05 March 2024";
// the request uses yyyy-MM-dd instead.
QString dateText(const QDate &d) { return QLocale(QLocale::English).toString(d, QStringLiteral("dd MMMM yyyy")); }

using serverOrderParts::code;
using serverOrderParts::divider;
using serverOrderParts::label;
using serverOrderParts::scrolling;

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("CancelKOTScreen"),
                                   [](const RouteTarget &) { return std::make_unique<CancelKOTScreen>(); });
    return true;
}();

} // namespace

CancelKOTScreen::CancelKOTScreen(QWidget *parent) : ServerOrderPage(parent)
{
    setObjectName(QStringLiteral("CancelKOTScreen"));
    m_start = m_end = Clock::current().now().date();
    // Drawn before the read, because getData clears m_reply but does not redraw until the answer
    // is in; this first drawing shows the progress indicator.
    redraw();
    (void)getData();
}

QCoro::Task<void> CancelKOTScreen::getData()
{
    QPointer<CancelKOTScreen> self(this);
    const int ticket = m_reads.begin();
    m_reply.reset();
    const QString from = m_start.toString(QStringLiteral("yyyy-MM-dd"));
    const QString to = m_end.toString(QStringLiteral("yyyy-MM-dd"));
    const Json reply = co_await orderAPI::getCancelKot(from, to);
    // Each read takes a new ticket, so if a second read begins while the first waits, the first
    // answer is dropped and cannot overwrite the newer rows.
    if (!self || !m_reads.isLatest(ticket)) co_return;
    if (reply.is_array()) {
        // An array carries no status of its own, so a success object is put in m_reply to end the
        // loading state.
        m_reply = Json{{"success", 1}};
        m_rows = reply;
    } else {
        // Any other reply keeps the rows as they were.
        m_reply = reply.is_object() ? reply : Json::object();
    }
    redraw();
}

void CancelKOTScreen::search() { readAgain(); }

QCoro::Task<void> CancelKOTScreen::_selectDate(QString kind)
{
    QPointer<CancelKOTScreen> self(this);
    const bool start = kind == QLatin1String("start");
    const QDate today = Clock::current().now().date();
    const QDate shown = start ? m_start : m_end;
    const std::optional<QDate> d = co_await trevkoCustom::chooseDate(this, shown, std::nullopt, today);
    // A picker closed without a date leaves both dates as they were.
    if (!self || !d) co_return;
    (start ? m_start : m_end) = *d;
    redraw();
}

void CancelKOTScreen::redraw()
{
    // Measured again on each redraw; it decides whether Search is a link in the date bar or a full
    // button below it.
    m_portrait = deliveryui::isPortrait(this);
    auto *body = new QWidget;
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(10, 10, 10, 0);
    auto *bar = new QHBoxLayout;
    auto *startCtrl = new TextController(dateText(m_start), body);
    auto *endCtrl = new TextController(dateText(m_end), body);
    auto *startField = new TrevkoIconField(txt("txt_start_date"), QStringLiteral("calendar_today"),
                                           [this] { (void)_selectDate(QStringLiteral("start")); }, startCtrl, body);
    startField->setObjectName(QStringLiteral("startDate"));
    auto *endField = new TrevkoIconField(txt("txt_end_date"), QStringLiteral("calendar_today"),
                                         [this] { (void)_selectDate(QStringLiteral("end")); }, endCtrl, body);
    endField->setObjectName(QStringLiteral("endDate"));
    bar->addWidget(startField, 1);
    bar->addWidget(endField, 1);
    if (!m_portrait) {
        auto *link = new QPushButton(txt("txt_search"), body);
        link->setObjectName(QStringLiteral("searchLink"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(trevko::css(trevko::baseText())));
        connect(link, &QPushButton::clicked, this, [this] { search(); });
        bar->addWidget(link);
    }
    v->addLayout(bar);
    if (m_portrait) {
        auto *btn = new TrevkoButton(txt("txt_search"), [this] { search(); }, body);
        btn->setObjectName(QStringLiteral("searchButton"));
        v->addWidget(btn);
    }
    if (!m_reply) {
        QWidget *busy = TrevkoProgress::CustProgress(body);
        busy->setObjectName(QStringLiteral("progress"));
        v->addWidget(busy, 0, Qt::AlignHCenter);
    } else if (code(m_reply) == QLatin1String("101")) {
        // The retry callback belongs to the dialog, so it checks that the page still exists before
        // it reads again.
        QPointer<CancelKOTScreen> self(this);
        v->addWidget(new NoInternetDialog([self] {
            if (self) (void)self->getData();
        }), 1);
    }
    // Rows of an earlier read stay on show under the progress indicator or the no-internet dialog,
    // as m_rows changes only when an array arrives. An empty array clears the list.
    if (!m_rows.empty()) {
        auto *rows = new QWidget;
        rows->setObjectName(QStringLiteral("kotRows"));
        auto *rv = new QVBoxLayout(rows);
        for (const Json &r : m_rows) {
            auto *line = new QHBoxLayout;
            // Quantity 2 and dish_name "Tea" read "2 X Tea"; a missing member is replaced by empty
            // text.
            QLabel *left = label(rec::textFormOr(r, "quantity", QString()) + QStringLiteral(" X ")
                                     + rec::textFormOr(r, "dish_name", QString()),
                                 18);
            left->setObjectName(QStringLiteral("kotItem"));
            line->addWidget(left, 1);
            QLabel *right = label(rec::textFormOr(r, "order_no", QString()), 18);
            right->setObjectName(QStringLiteral("kotOrderNo"));
            line->addWidget(right);
            rv->addLayout(line);
            rv->addWidget(divider(Qt::Horizontal));
        }
        rv->addStretch(1);
        v->addWidget(scrolling(rows), 1);
    } else {
        v->addStretch(1);
    }
    setPage(orderWidgets::appBar(this, txt("cancel_order_kot")), body);
}
