/*
 * Loads one day's balance summary and shows it as figure cards and sections, with buttons to
 * print, share and close. The constructor draws a loading view and starts getBalInfo, which fills
 * the reply, the parsed balance, the sold items and the cancelled items, then calls redraw. Each
 * redraw rebuilds the screen from those members, so state has to be changed before it is called.
 * The presence of a "success" key, whatever its value, marks a reply that holds no summary, and
 * both loading and drawing branch on it. Closing either logs the waiter out or pops the route,
 * depending on dayBalance::endsSession.
 */
#include "screens/reports/balance_summary_screen.h"

#include "apis/request_outcome.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/reply_message.h"
#include "apis/report_api.h"
#include "apis/waiter_api_cash.h"
#include "database/key_const.h"
#include "flows/waiter_helper.h"
#include "helper/color_helper.h"
#include "print/other_print_receipt.h"
#include "print/slip_print.h"
#include "provider/place_order_provider.h"
#include "rules/print_format.h"
#include "rules/report_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/base_text.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/email_dialog.h"
#include "ui/print/digital_receipt_helper.h"
#include "ui/reports/report_controls.h"
#include "ui/common/clear_layout.h"
#include "ui/common/plain_label.h"

#include <QDebug>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The factory reads only the first route value, and from it only the entries that hold a QString;
// others are skipped without a message. For a map with balId as QString "12" and a second entry
// holding an int, the screen gets balId alone. The pointer form of any_cast gives null on a wrong
// type, so a route opened without a map yields empty arguments instead of an exception.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("BalanceSummaryScreen"), [](const RouteTarget &t) {
        QMap<QString, QString> args;
        if (!t.values.empty())
            if (const auto *m = std::any_cast<RouteMap>(&t.values[0]))
                for (const auto &[k, v] : *m)
                    if (const auto *s = std::any_cast<QString>(&v)) args.insert(k, *s);
        return std::make_unique<BalanceSummaryScreen>(args);
    });
    return true;
}();

QString tk(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// Even leaves the switch and takes the colour returned at the end.
QColor statusColor(const QString &diffamt)
{
    switch (dayBalance::diffStatus(diffamt)) {
    case dayBalance::DiffStatus::Over: return trevko::orange();
    case dayBalance::DiffStatus::Short: return ColorHelper::REDCLR();
    case dayBalance::DiffStatus::Even: break;
    }
    return ColorHelper::clr_complete();
}

QLabel *plain(const QString &text, const char *name, QWidget *parent)
{
    auto *l = trevko::plainLabel(text, name, parent);
    l->setWordWrap(true);
    return l;
}

// A slip printed in the background: the job keeps its printer.
QCoro::Task<void> printSlip(QPointer<QWidget> context, SlipData data)
{
    // Callers do not wait for this coroutine. Its parameters are taken by value, so the slip data
    // lives in the coroutine's own frame after printSummary or printItems has returned.
    if (!context) co_return;
    co_await printDataSlip(context.data(), QStringLiteral("p_balancesummary"), std::move(data), QStringLiteral("balance summary slip"));
}

// An outlined button uses `fill` for text, border and icon on a transparent ground; a filled one
// uses it as background under white text. In the outlined style one arg() call fills both places
// marked %1.
QPushButton *button(const QString &text, const char *icon, const char *name, const QColor &fill, bool outlined,
                    QWidget *parent)
{
    auto *b = new QPushButton(trevko::icon(QString::fromLatin1(icon), 20, outlined ? fill : QColor(Qt::white)), text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(outlined ? QStringLiteral("QPushButton { color:%1; border:1.5px solid %1; border-radius:8px;"
                                               " font-weight:700; background:transparent; padding:0 12px; }")
                                    .arg(trevko::css(fill))
                              : QStringLiteral("QPushButton { color:white; background:%1; border:none; border-radius:8px;"
                                               " font-weight:700; padding:0 12px; }")
                                    .arg(trevko::css(fill)));
    return b;
}

} // namespace

// m_args is built from the member m_arguments, as the parameter has been moved from by then.
// Members are initialised in the order of their declaration, so m_arguments has to stay declared
// before m_args.
BalanceSummaryScreen::BalanceSummaryScreen(QMap<QString, QString> arguments, QWidget *parent)
    : QWidget(parent), m_arguments(std::move(arguments)), m_args(dayBalance::SummaryArgs::fromMap(m_arguments))
{
    setObjectName(QStringLiteral("BalanceSummaryScreen"));
    // The screen must be able to take the keyboard focus for keyPressEvent to see the back key.
    setFocusPolicy(Qt::StrongFocus);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // The order matters: getBalInfo relies on the sign-in state that getInfo reads, and redraw
    // shows the loading view because no reply is stored yet. getBalInfo is not awaited, so the
    // constructor returns while the load is still running.
    getInfo();
    redraw();
    getBalInfo();
}

// The sign-in state is read once, at construction; a stored waiterid that changes later does not
// alter how this screen loads or closes.
void BalanceSummaryScreen::getInfo()
{
    m_userSignedIn = !KeyConst::retriveString(QStringLiteral("waiterid")).isEmpty();
}

QString BalanceSummaryScreen::amount(const QString &text) const
{
    // The cast is needed because this method is const while PrintFormat is given a non-const
    // screen. The prefix m_currencyText is set at the end of getBalInfo, before the redraw that
    // shows the figures.
    return m_currencyText + PrintFormat(const_cast<BalanceSummaryScreen *>(this)).setFormat(text);
}

// Loads in up to three steps, one after the other: the summary, then the items sold between its
// opening and closing time, then the items cancelled in that span. The later steps need a summary
// that was read, a signed-in waiter and an opening time. The screen can be destroyed during each
// wait, so `self` is tested after every co_await before a member is touched.
QCoro::Task<void> BalanceSummaryScreen::getBalInfo()
{
    QPointer<BalanceSummaryScreen> self(this);
    // Results of an earlier load are dropped first, so that a retry cannot offer the old items for
    // printing.
    m_itemReply.reset();
    m_cancelItems = Json::array();
    const Json reply = co_await waiterAPI::balanceSummary(m_args.balId);
    if (!self) co_return;
    if (reply.is_object()) {
        m_summaryReply = reply;
        if (!reply.contains("success")) {
            // A summary that cannot be parsed is turned into a refusal: the half-read balance is
            // replaced by an empty one and the stored reply gets a "success" key. The test below
            // then skips the item requests, and buildBody shows an error instead of figures.
            try {
                m_balance = BalancePojo::fromJson(reply);
            } catch (const std::exception &e) {
                qWarning().noquote() << "balance summary not read:" << e.what();
                m_balance = BalancePojo{};
                m_summaryReply = Json{{"success", 0}, {"message", "The day's summary could not be read"}};
            }
        }
        if (!m_summaryReply->contains("success")) {
            if (m_userSignedIn) {
                // Only today's summary ends the day's session.
                if (dayBalance::endsSession(m_args, m_userSignedIn))
                    KeyConst::saveString(QStringLiteral("daily_balance_id"), QString());
                const QString opening = m_balance.opTime.value_or(QString());
                // The closing time may be empty when the summary has no current time; the item
                // requests are sent all the same, since only the opening time is required.
                const QString closing = m_balance.currentTime.value_or(QString());
                // Both requests need the day's opening time.
                if (!opening.isEmpty()) {
                    const Json items = co_await waiterAPI::getItems(opening, closing);
                    if (!self) co_return;
                    // A reply without item_data is not kept, so m_itemReply is either empty or has
                    // items to print.
                    if (items.is_object() && items.contains("item_data")) m_itemReply = items;
                    const Json cancelled = co_await adminAPI::cancelledItemReport(opening, closing);
                    if (!self) co_return;
                    // Only an array is taken over; a refusal arriving as an object leaves
                    // m_cancelItems as the empty array set at the start.
                    if (cancelled.is_array())
                        for (const Json &e : cancelled) m_cancelItems.push_back(e);
                }
            }
        }
    }
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    // The provider's currency is used as it stands, while the stored one gets a space appended: a
    // stored "EUR" gives "EUR ", which amount() puts directly before the figure.
    m_currencyText = p ? p->currency : KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
    redraw();
}

// The slip gets its own copy of the balance and the extra arguments, so a later load does not
// change a print under way.
void BalanceSummaryScreen::printSummary()
{
    if (!summaryRead()) return;
    DayBalanceSlip day{m_balance, m_args.extraJson()};
    printSlip(this, SlipData(day));
}

// Missing parts are replaced by defaults, so the slip data has the same three keys each time. With
// no item reply and two cancelled items it holds an empty "items" array, a "total" of 0 and the
// two entries under "cancelItems".
void BalanceSummaryScreen::printItems()
{
    const Json items = m_itemReply ? reportRules::member(*m_itemReply, "item_data") : Json();
    const Json total = m_itemReply ? reportRules::member(*m_itemReply, "total") : Json();
    Json data{{"items", items.is_array() ? items : Json::array()},
              {"total", total.is_null() ? Json(0) : total},
              {"cancelItems", m_cancelItems}};
    printSlip(this, SlipData(data));
}

// Ends quietly when no summary has been read, when the phone dialog gives no number, or when the
// screen is gone by the time the dialog closes. No member is used after the last wait.
QCoro::Task<void> BalanceSummaryScreen::share()
{
    QPointer<BalanceSummaryScreen> self(this);
    if (!summaryRead()) co_return;
    const std::optional<QString> phone = co_await PhoneDialog::open(this);
    if (!self || !phone) co_return;
    DigitalReceiptHelper helper;
    // Arguments and balance are copied into the coroutine, and the helper lives there too, so all
    // three last until the sending has finished, even if the screen's own members are gone.
    const QMap<QString, QString> extra = m_args.extra();
    const BalancePojo balance = m_balance;
    co_await helper.shareWABalSummary(*phone, balance, this, extra);
}

// When closing ends the session, the local logout takes the place of the pop, and the early return
// keeps both from happening. The close icon, the close button and the back key all come through
// here, so the rule holds for each of them.
void BalanceSummaryScreen::closeScreen()
{
    if (dayBalance::endsSession(m_args, m_userSignedIn)) {
        WaiterHelper::logoutLocally(this);
        return;
    }
    trevkoNav::pop(this);
}

void BalanceSummaryScreen::keyPressEvent(QKeyEvent *e)
{
    // The back key closes the way the close icon does, never by itself.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Back) {
        // An accepted key is not passed on to the parent widget, which might otherwise react to
        // the same press.
        e->accept();
        closeScreen();
        return;
    }
    QWidget::keyPressEvent(e);
}

QWidget *BalanceSummaryScreen::buildBar()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("summaryBar"));
    bar->setStyleSheet(QStringLiteral("#summaryBar { background:%1; }").arg(trevko::css(trevko::baseColor())));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(6, 6, 12, 6);
    h->setSpacing(8);
    auto *close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("closeIcon"));
    close->setIcon(trevko::icon(QStringLiteral("close"), 24, Qt::white));
    close->setIconSize(QSize(24, 24));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    QPointer<BalanceSummaryScreen> self(this);
    connect(close, &QToolButton::clicked, this, [self] {
        if (self) self->closeScreen();
    });
    h->addWidget(close);
    auto *icon = new QLabel(bar);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("bar_chart"), 22, Qt::white));
    h->addWidget(icon);
    auto *title = new QLabel(tk("balance_summary").toUpper(), bar);
    title->setObjectName(QStringLiteral("summaryTitle"));
    title->setStyleSheet(QStringLiteral("color:white; font-size:17px; font-weight:700;"));
    h->addWidget(title, 1);
    return bar;
}

// Chooses the view from m_summaryReply alone, and the order of the tests counts: no reply yet
// means loading, code 101 the no-internet dialog, any other reply with "success" an error text
// with a retry button, and the rest the summary. The widget is returned without a parent; redraw
// gives it one.
QWidget *BalanceSummaryScreen::buildBody()
{
    QPointer<BalanceSummaryScreen> self(this);
    auto retry = [self] {
        if (!self) return;
        // Clearing the reply before redraw is what brings the loading view back; otherwise the old
        // error would stay up until the new answer arrives.
        self->m_summaryReply.reset();
        self->redraw();
        self->getBalInfo();
    };
    if (!m_summaryReply) {
        QWidget *p = TrevkoProgress::CustProgress();
        p->setObjectName(QStringLiteral("loading"));
        return p;
    }
    const auto code = api::successCode(*m_summaryReply);
    if (code == 101) return new NoInternetDialog(retry);
    // A failed or refused summary is said as such: no figures, no print.
    if (m_summaryReply->contains("success")) {
        auto *w = new QWidget;
        auto *col = new QVBoxLayout(w);
        col->addStretch(1);
        // Code 102 gets the general error text, while other codes show the reason taken from the
        // reply.
        auto *l = plain(code == 102 ? tk("api_catch_error_msg") : api::refusalReason(*m_summaryReply), "errorText", w);
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l);
        auto *again = new QPushButton(tk("try_again"), w);
        again->setObjectName(QStringLiteral("retry"));
        connect(again, &QPushButton::clicked, w, retry);
        col->addWidget(again, 0, Qt::AlignHCenter);
        col->addStretch(1);
        return w;
    }
    return buildSummary();
}

// Builds the page from top to bottom: cards, sections, print buttons, then close and share. Which
// cards and rows appear, and their texts, is decided by the dayBalance functions, which get
// translation and amount formatting passed in as callbacks; this method adds only layout, icons
// and colours.
QWidget *BalanceSummaryScreen::buildSummary()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("summaryScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("summaryBody"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);
    const auto trf = [](const char *k) { return tk(k); };
    const auto amt = [this](const QString &t) { return amount(t); };

    // The figure cards.
    auto *cards = new QWidget(page);
    auto *ch = new QHBoxLayout(cards);
    ch->setContentsMargins(0, 0, 0, 0);
    ch->setSpacing(10);
    for (const dayBalance::FigureCard &c : dayBalance::summaryCards(m_balance, m_args, trf, amt)) {
        // The values set here are those of a sales card, and they also serve for a kind that
        // neither branch below names.
        QColor colour = trevko::baseColor();
        QString icon = QStringLiteral("point_of_sale");
        QString name = QStringLiteral("salesCard");
        if (c.kind == dayBalance::FigureCard::Closing) {
            colour = ColorHelper::clr_complete();
            icon = QStringLiteral("account_balance_wallet");
            name = QStringLiteral("closingCard");
        } else if (c.kind == dayBalance::FigureCard::Difference) {
            // The difference comes from the arguments the screen was opened with, not from the
            // loaded balance.
            colour = statusColor(m_args.diffamt);
            icon = QStringLiteral("compare_arrows");
            name = QStringLiteral("differenceCard");
        }
        auto *card = new QFrame(cards);
        card->setObjectName(name);
        // Fill and border are the card's own colour at 8 and 35 percent opacity. The selector by
        // object name keeps this style off the labels inside the card.
        card->setStyleSheet(QStringLiteral("#%1 { background:%2; border:1px solid %3; border-radius:10px; }")
                                .arg(name, trevko::css(trevko::withOpacity(colour, 0.08)),
                                     trevko::css(trevko::withOpacity(colour, 0.35))));
        auto *cl = new QVBoxLayout(card);
        cl->setContentsMargins(12, 10, 12, 10);
        auto *i = new QLabel(card);
        i->setPixmap(trevko::iconPixmap(icon, 22, colour));
        cl->addWidget(i);
        auto *v = plain(c.value, "cardValue", card);
        v->setStyleSheet(QStringLiteral("color:%1; font-size:20px; font-weight:800; border:none;").arg(trevko::css(trevko::onTheme(colour))));
        cl->addWidget(v);
        auto *l = plain(c.label, "cardLabel", card);
        l->setStyleSheet(QStringLiteral("color:%1; font-size:12px; border:none;").arg(trevko::css(trevko::theme().hint)));
        cl->addWidget(l);
        ch->addWidget(card, 1);
    }
    col->addWidget(cards);

    // The sections.
    const QColor status = statusColor(m_args.diffamt);
    int s = 0;
    for (const dayBalance::SummarySection &sec : dayBalance::summarySections(m_balance, m_args, trf, amt)) {
        auto *box = new QFrame(page);
        // The running number gives every section its own object name, "section0", "section1" and
        // so on, and the surface style below is made for that name.
        box->setObjectName(QStringLiteral("section%1").arg(s++));
        box->setStyleSheet(ReportTheme::surface(box->objectName()));
        auto *bl = new QVBoxLayout(box);
        bl->setContentsMargins(12, 10, 12, 10);
        bl->setSpacing(6);
        auto *head = plain(sec.title, "sectionTitle", box);
        head->setStyleSheet(QStringLiteral("color:%1; font-weight:800; letter-spacing:1px; border:none;")
                                .arg(trevko::css(trevko::onTheme(sec.red ? ColorHelper::REDCLR() : trevko::baseColor()))));
        bl->addWidget(head);
        for (const dayBalance::SummaryRow &r : sec.rows) {
            auto *row = new QWidget(box);
            row->setObjectName(QStringLiteral("summaryRow"));
            auto *rh = new QHBoxLayout(row);
            rh->setContentsMargins(0, 0, 0, 0);
            auto *label = plain(r.label, "rowLabel", row);
            auto *value = plain(r.value, "rowValue", row);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Weight applies to label and value, colour to the value alone. A BoldStatus row on a
            // day that is short thus has a bold label in the normal text colour and a bold red
            // value. Looks without a case in the switch leave `colour` empty, and the value then
            // gets no colour rule.
            QString weight = (r.look == dayBalance::RowLook::Bold || r.look == dayBalance::RowLook::BoldStatus)
                                 ? QStringLiteral("font-weight:800;")
                                 : QString();
            QString colour;
            switch (r.look) {
            case dayBalance::RowLook::Green: colour = trevko::css(trevko::onTheme(ColorHelper::clr_complete())); break;
            case dayBalance::RowLook::Red: colour = trevko::css(trevko::onTheme(ColorHelper::REDCLR())); break;
            case dayBalance::RowLook::Status:
            case dayBalance::RowLook::BoldStatus: colour = trevko::css(trevko::onTheme(status)); break;
            default: break;
            }
            label->setStyleSheet(QStringLiteral("border:none; %1").arg(weight));
            value->setStyleSheet(
                QStringLiteral("border:none; %1 %2").arg(weight, colour.isEmpty() ? QString() : "color:" + colour + ";"));
            rh->addWidget(label, 1);
            rh->addWidget(value, 1);
            bl->addWidget(row);
        }
        col->addWidget(box);
    }

    // The actions.
    QPointer<BalanceSummaryScreen> self(this);
    auto *prints = new QWidget(page);
    auto *ph = new QHBoxLayout(prints);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(10);
    auto *printSummary = button(tk("print_summary").toUpper(), "print", "printSummary", trevko::baseColor(), false, prints);
    connect(printSummary, &QPushButton::clicked, this, [self] {
        if (self) self->printSummary();
    });
    ph->addWidget(printSummary, 1);
    // Either source is enough for the button: a day with no item reply but one cancelled item
    // still shows it, and printItems then fills in the empty item list.
    const bool items = (m_itemReply && !m_itemReply->contains("success")) || !m_cancelItems.empty();
    if (items) {
        auto *printItems = button(tk("print_item").toUpper(), "receipt_long", "printItems", trevko::baseColor(), true, prints);
        connect(printItems, &QPushButton::clicked, this, [self] {
            if (self) self->printItems();
        });
        ph->addWidget(printItems, 1);
    }
    col->addWidget(prints);
    auto *ends = new QWidget(page);
    auto *eh = new QHBoxLayout(ends);
    eh->setContentsMargins(0, 0, 0, 0);
    eh->setSpacing(10);
    auto *close = button(tk("txt_close").toUpper(), "logout", "closeButton", ColorHelper::REDCLR(), false, ends);
    connect(close, &QPushButton::clicked, this, [self] {
        if (self) self->closeScreen();
    });
    // darker(150) divides the brightness by 1.5, so a value of 180 becomes 120.
    auto *send = button(tk("send_on_whatsapp").toUpper(), "send", "shareButton",
                        ColorHelper::clr_complete().darker(150), false, ends); // white on the plain green reads 3.4:1
    connect(send, &QPushButton::clicked, this, [self] {
        if (self) self->share();
    });
    eh->addWidget(close, 1);
    eh->addWidget(send, 1);
    col->addWidget(ends);
    col->addStretch(1);
    // The scroll area takes ownership of the page, which is handed over once its layout is
    // complete.
    scroll->setWidget(page);
    return scroll;
}

// Throws away the bar and body and builds both anew, so a pointer to a child widget must not be
// kept across a call. The stretch of 1 gives the body the height that the bar leaves over.
void BalanceSummaryScreen::redraw()
{
    trevko::clearLayout(m_root);
    QWidget *bar = buildBar();
    bar->setParent(this);
    m_root->addWidget(bar);
    QWidget *body = buildBody();
    body->setParent(this);
    m_root->addWidget(body, 1);
}
