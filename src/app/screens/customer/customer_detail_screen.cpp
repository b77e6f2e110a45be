/*
 * Shows one customer's credit switch, points, balance, cards and the wallet ledger for a date
 * range. m_listed is the record the screen was opened with and supplies the id and the title;
 * m_fetched is the server's own record, and the panels are built only once it exists. searchCust()
 * loads it and goes on to getLedger() when the wallet is on and there are cards. Wallet dialogs
 * and card edits that report a change lead back to searchCust(). redraw() rebuilds everything
 * below the bar from the members, so these are set before it is called.
 */
#include "screens/customer/customer_detail_screen.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/authentication_api.h"
#include "apis/endpoint.h"
#include "apis/wallet_api.h"
#include "database/db_customer.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "platform/share_sheet.h"
#include "rules/customer_form.h"
#include "rules/print_format.h"
#include "rules/wallet_rules.h"
#include "screens/orders/order_widgets.h"
#include "services/ledger_download.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"
#include "ui/wallet/wallet_gate.h"
#include "ui/wallet/wallet_widgets.h"
#include "ui/common/clear_layout.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("CustomerDetailScreen"), [](const RouteTarget &t) {
        // The route's first value must be a plain CustomerPojo, not an optional one; any_cast
        // throws std::bad_any_cast on any other type.
        return std::make_unique<CustomerDetailScreen>(std::any_cast<CustomerPojo>(t.values.at(0)));
    });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

void discard(QWidget *w) { trevko::discardWidget(w); }

// The C locale keeps the month names English whatever the system language: 2024-03-05 gives "05
// March 2024".
QString dayText(const QDate &d) { return QLocale::c().toString(d, QStringLiteral("dd MMMM yyyy")); }

QColor surfaceColor() { return trevko::theme().dark ? QColor(0x24, 0x26, 0x28) : QColor(Qt::white); }

QFrame *panelFrame(const QString &name, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    // The selector is the object name, so the border and background apply to this frame and not to
    // the widgets inside it. The name must therefore be usable as a style sheet id.
    f->setStyleSheet(QStringLiteral("#%1 { background:%2; border:1px solid %3; border-radius:10px; }")
                         .arg(name, trevko::css(surfaceColor()),
                              trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.5))));
    return f;
}

QLabel *cell(const QString &text, const QString &name, QWidget *parent, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    // Names, numbers and ledger texts come from outside, so they are shown literally and not read
    // as markup.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(name);
    l->setWordWrap(true);
    if (bold) l->setStyleSheet(QStringLiteral("font-weight:700;"));
    return l;
}

} // namespace

CustomerDetailScreen::CustomerDetailScreen(CustomerPojo customer, QWidget *parent)
    : QWidget(parent), m_listed(std::move(customer))
{
    setObjectName(QStringLiteral("CustomerDetailScreen"));
    setAutoFillBackground(true);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    const QString title = m_listed.name.value_or(QString()) + QLatin1Char(' ') + m_listed.phoneNo.value_or(QString());
    m_root->addWidget(orderWidgets::appBar(this, title));
    // The range has to be set before getInfo(), because the search started there may lead to
    // getLedger(), which sends both dates.
    const auto [first, last] = walletRules::monthRange(clockNow().date());
    m_start = first;
    m_end = last;
    getInfo();
}

// Both settings must read exactly "enable"; an empty or any other value switches the wallet parts
// off.
bool CustomerDetailScreen::walletOn() const
{
    return m_walletStatus == QLatin1String("enable") && m_walletSettings == QLatin1String("enable");
}

// Changes only the range and what the date fields show. The ledger entries on screen stay until
// getLedger() runs for the new dates.
void CustomerDetailScreen::setDates(QDate start, QDate end)
{
    m_start = start;
    m_end = end;
    redraw();
}

void CustomerDetailScreen::getInfo()
{
    m_walletStatus = KeyConst::retriveString(QStringLiteral("wallet_status"));
    m_walletSettings = KeyConst::retriveString(QStringLiteral("wallet_settings"));
    m_walletName = KeyConst::retriveString(QStringLiteral("wallet_name"));
    m_cardSwitch = KeyConst::retriveString(QStringLiteral("cust_card_membership"));
    bool ok = false;
    const double points = KeyConst::retriveString(QStringLiteral("amount_point")).toDouble(&ok);
    // Points show when the amount is a number other than zero or advance_loyalty is set. "0.5"
    // switches them on by itself; "0", an empty text and "abc" do not.
    m_pointsOn = (ok && points != 0) || KeyConst::retriveVal(QStringLiteral("advance_loyalty"));
    searchCust();
    redraw();
}

QCoro::Task<void> CustomerDetailScreen::searchCust()
{
    QPointer<CustomerDetailScreen> self(this);
    const QString id = m_listed.id.value_or(QString());
    // A retry or a closed dialog can start a search while an earlier one still runs. Only the
    // newest ticket may write to the members, so a late older reply cannot replace newer data.
    const int ticket = m_reads.begin();
    const Json reply = co_await walletAPI::searchCustomer(id, nullptr);
    if (!self || !m_reads.isLatest(ticket)) co_return;
    // A reply that is no array carries no customer. It is kept so that redraw() can choose the
    // message by its code, while a customer fetched earlier stays on screen. A reply that is not
    // even an object is stored as an empty one.
    if (!reply.is_array()) {
        m_custReply = reply.is_object() ? reply : Json::object();
        redraw();
        co_return;
    }
    // With an array, the stored reply becomes an empty object. If no record can be read from the
    // array either, redraw() takes this as the no-data state.
    m_custReply = Json::object();
    m_fetched.reset();
    if (!reply.empty() && reply.front().is_object()) {
        try {
            m_fetched = CustomerPojo::fromJson(reply.front());
        } catch (const RecordTypeError &) {
            // A record whose fields have the wrong type is treated like no customer at all.
            m_fetched.reset();
        }
    }
    // The switch follows the server's record: only "enable" turns it on, a missing value turns it
    // off.
    if (m_fetched) m_creditOn = m_fetched->walletCreditCustomer.value_or(QString()) == QLatin1String("enable");
    // A canteen till keeps the card's balance with its local customer.
    if (m_fetched && KeyConst::retriveVal(QStringLiteral("canteen")) && walletRules::hasCards(*m_fetched)) {
        try {
            const std::vector<CustomerPojo> local = DBCustomer::searchCustomer(m_fetched->phoneNo.value_or(QString()));
            if (!local.empty()) {
                // Only the first card of the first local match is looked at. Its number is then
                // searched among the server's cards to find the balance to store.
                const std::optional<CardPojo> localCard = walletRules::firstCard(local.front());
                const QString number = localCard ? localCard->cardNumber.value_or(QString()) : QString();
                // The hasCards() test above is what allows cardData to be dereferenced here.
                for (const CardPojo &card : *m_fetched->cardData)
                    if (card.cardNumber.value_or(QString()) == number) {
                        DBCustomer::updateCustBal(card.currentBalance.value_or(QString()),
                                                  m_fetched->id.value_or(QString()));
                        break;
                    }
            }
        } catch (const std::exception &e) {
            // The local copy is a side task: if the database throws, the failure is logged and the
            // screen goes on with the server's data.
            AppConst::printLog(QStringLiteral("local balance not stored: ") + QString::fromUtf8(e.what()));
        }
    }
    redraw();
    // The ledger is asked for under the same condition under which content() shows its panel. The
    // redraw() before it shows the customer without waiting for the entries.
    if (m_fetched && walletOn() && walletRules::hasCards(*m_fetched)) co_await getLedger();
}

// Loads the entries for the range now in m_start and m_end. It starts after a customer search,
// from the search button and from the retry button.
QCoro::Task<void> CustomerDetailScreen::getLedger()
{
    if (!m_fetched) co_return;
    QPointer<CustomerDetailScreen> self(this);
    // Emptied without a redraw, so the old rows stay visible during the wait; a tap on one fails
    // the bounds check in tapLedger() and does nothing.
    m_ledger.clear();
    const QString id = m_fetched->id.value_or(QString());
    const Json reply = co_await walletAPI::getLedgerInfo(id, m_start, m_end, this);
    if (!self) co_return;
    // Emptied again because two calls can overlap: without this, the second reply would be
    // appended to the first and the entries would appear twice.
    m_ledger.clear();
    if (!reply.is_array()) {
        // The object is kept for its code: ledgerPanel() offers a retry when it is 101.
        m_ledgerReply = reply.is_object() ? reply : Json::object();
    } else {
        m_ledgerReply = Json::object();
        for (const Json &e : reply) {
            if (!e.is_object()) continue;
            // The try stands inside the loop, so an entry with wrongly typed fields is left out
            // alone and the others still show.
            try {
                m_ledger.push_back(LedgerPojo::fromJson(e));
            } catch (const RecordTypeError &) {
            }
        }
    }
    redraw();
}

// Picks one end of the range and redraws the fields. It sends no request; the search button does
// that, so both dates can be changed first.
QCoro::Task<void> CustomerDetailScreen::selectDate(bool start)
{
    QPointer<CustomerDetailScreen> self(this);
    const QDate shown = start ? m_start : m_end;
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, shown);
    if (!self || !picked) co_return;
    if (start) m_start = *picked;
    else m_end = *picked;
    redraw();
}

QCoro::Task<void> CustomerDetailScreen::fetchLedgerPDF()
{
    if (!m_fetched) co_return;
    QPointer<CustomerDetailScreen> self(this);
    const QString id = m_fetched->id.value_or(QString());
    // The file is named for the range asked, whatever the pickers say by the answer.
    const QDate start = m_start, end = m_end;
    const Json reply = co_await walletAPI::ledgerPDF(id, start, end, this);
    if (!self) co_return;
    // Without success 1 and a file_url there is nothing to download, and the method ends without a
    // message of its own.
    if (!customerForm::successIs(reply, 1) || !reply.contains("file_url")) co_return;
    const QString address = rec::textForm(reply, "file_url");
    // A name and folder of our own: the server's file name is no path.
    const QString path = QDir(ledgerDownload::folder()).filePath(ledgerDownload::fileName(id, start, end));
    // Not awaited: the download goes on by itself after this method has returned.
    downloadFile(address, path);
}

// The texts are taken by value, because the coroutine still needs them after the caller's local
// variables are gone.
QCoro::Task<std::optional<QString>> CustomerDetailScreen::downloadFile(QString address, QString path)
{
    QPointer<CustomerDetailScreen> self(this);
    const ledgerDownload::Result r = co_await ledgerDownload::download(address, path);
    api::consoleLine(r.line);
    if (!r.path) co_return std::nullopt;
    // Only the message needs the screen. The file is handed to the share sheet even if the screen
    // was closed during the download.
    if (self) ApiResponse().showMsg(this, QStringLiteral("Ledger Downloaded"));
    ShareSheet::current().shareFile(*r.path);
    co_return r.path;
}

QCoro::Task<void> CustomerDetailScreen::setCredit(bool on)
{
    if (!m_fetched || m_busy) co_return;
    QPointer<CustomerDetailScreen> self(this);
    // The change is made on a copy. m_fetched and m_creditOn take it over only after the server
    // reports success, so a refused change leaves both as they were.
    CustomerPojo c = *m_fetched;
    c.walletCreditCustomer = on ? QStringLiteral("enable") : QStringLiteral("disable");
    m_busy = true;
    const Json reply = co_await authenticationAPI::updateCustomer(this, c);
    if (!self) co_return;
    m_busy = false;
    if (customerForm::successIs(reply, 1)) {
        m_creditOn = on;
        m_fetched = c;
    }
    // Runs after a failure too: the switch is rebuilt from m_creditOn and so returns to its old
    // position when the request did not succeed.
    redraw();
}

QCoro::Task<void> CustomerDetailScreen::openAddWallet()
{
    if (!m_fetched) co_return;
    // The wallet dialogs work on the first card, also when the customer has several; without a
    // card nothing opens.
    const std::optional<CardPojo> card = walletRules::firstCard(*m_fetched);
    if (!card) co_return;
    QPointer<CustomerDetailScreen> self(this);
    walletui::WalletRequest req;
    req.tag = QStringLiteral("add");
    req.cardId = card->id.value_or(QString());
    req.cust = *m_fetched;
    req.cardNo = card->cardNumber.value_or(QString());
    req.currentBal = card->currentBalance.value_or(QString());
    const DialogResult r = co_await walletui::openWalletBalance(this, req);
    // Only an added result reloads the customer, and with it the balance and the ledger; a dialog
    // closed without a change costs no request.
    if (self && walletui::isAdded(r)) co_await searchCust();
}

QCoro::Task<void> CustomerDetailScreen::refundClick()
{
    if (!m_fetched) co_return;
    const std::optional<CardPojo> card = walletRules::firstCard(*m_fetched);
    if (!card) co_return;
    QPointer<CustomerDetailScreen> self(this);
    walletui::WalletRequest req;
    // Same path as openAddWallet(), but this request carries neither the card number nor the
    // current balance.
    req.tag = QStringLiteral("refund");
    req.cardId = card->id.value_or(QString());
    req.cust = *m_fetched;
    const DialogResult r = co_await walletui::openWalletBalance(this, req);
    if (self && walletui::isAdded(r)) co_await searchCust();
}

QCoro::Task<void> CustomerDetailScreen::tapLedger(int index)
{
    // The row was built for an earlier state of m_ledger, so the index is checked against the list
    // as it is now.
    if (!m_fetched || index < 0 || index >= int(m_ledger.size())) co_return;
    const std::optional<CardPojo> card = walletRules::firstCard(*m_fetched);
    QPointer<CustomerDetailScreen> self(this);
    walletui::WalletRequest req;
    req.tag = QStringLiteral("edit");
    // A missing card does not stop the edit, unlike in the two methods above; the request then
    // goes out with an empty card id.
    req.cardId = card ? card->id.value_or(QString()) : QString();
    req.cust = *m_fetched;
    // The entry goes into the request before the wait, so the dialog does not depend on m_ledger,
    // which a reload may clear in the meantime.
    req.ledger = m_ledger[size_t(index)];
    const DialogResult r = co_await walletui::openWalletBalance(this, req);
    if (self && walletui::isAdded(r)) co_await searchCust();
}

QCoro::Task<void> CustomerDetailScreen::editCard(int index)
{
    if (!m_fetched || !m_fetched->cardData || index < 0 || index >= int(m_fetched->cardData->size())) co_return;
    QPointer<CustomerDetailScreen> self(this);
    const QString route = QStringLiteral("EditCard");
    // The card is wrapped by value, so the edit route keeps its data even if m_fetched is replaced
    // while it is open.
    const QVariant arg = QVariant::fromValue((*m_fetched->cardData)[size_t(index)]);
    const DialogResult r = co_await trevkoNav::openRoute(this, route, arg);
    // Only the result "updated" triggers a reload; closing the route with no result or another one
    // leaves the screen as it is.
    if (self && r && r->toString() == QLatin1String("updated")) co_await searchCust();
}

QCoro::Task<void> CustomerDetailScreen::newCardClick()
{
    const QString route = QStringLiteral("AddCardMembership");
    const QVariant arg = QVariant::fromValue(m_listed);
    const DialogResult r = co_await trevkoNav::openRoute(this, route, arg);
    (void)r;
}

QCoro::Task<void> CustomerDetailScreen::orderHistoryClick()
{
    QVariantMap arg;
    arg.insert(QStringLiteral("custId"), m_listed.id.value_or(QString()));
    arg.insert(QStringLiteral("custName"), m_listed.name.value_or(QString()));
    const QString route = QStringLiteral("CustomerOrderList");
    const DialogResult r = co_await trevkoNav::openRoute(this, route, arg);
    (void)r;
}

void CustomerDetailScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // ledgerPanel() lays out its search button differently for each orientation, so a flip needs a
    // rebuild. redraw() records the orientation, and other resizes do nothing.
    if (orderWidgets::isPortrait(this) != m_portrait) redraw();
}

QString CustomerDetailScreen::money(const OptText &amount) const
{
    // PrintFormat is given a non-const widget pointer, hence the cast in this const method. A
    // missing amount is formatted as an empty text.
    return walletui::currency() + PrintFormat(const_cast<CustomerDetailScreen *>(this)).setFormat(amount.value_or(QString()));
}

void CustomerDetailScreen::redraw()
{
    m_portrait = orderWidgets::isPortrait(this);
    discard(m_body);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("detailBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_body = body;
    m_root->addWidget(body, 1);
    if (!m_fetched) {
        QPointer<CustomerDetailScreen> self(this);
        // Without a customer the stored reply picks the state: none yet means loading, 101 offers
        // a retry, 102 shows the error text, an empty object means no such customer, and anything
        // else leaves the area blank. The missing reply must be tested first, since the later
        // branches dereference m_custReply.
        if (!m_custReply) {
            QWidget *p = TrevkoProgress::CustProgress(body);
            p->setObjectName(QStringLiteral("loading"));
            col->addWidget(p, 1, Qt::AlignCenter);
        } else if (api::successCode(*m_custReply) == 101) {
            col->addWidget(new NoInternetDialog([self] {
                if (self) self->searchCust();
            }, body), 1);
        } else if (api::successCode(*m_custReply) == 102) {
            auto *err = new QLabel(api::apiCatchErrorMsg(this), body);
            err->setObjectName(QStringLiteral("errorText"));
            err->setAlignment(Qt::AlignCenter);
            col->addWidget(err, 1);
        } else if (m_custReply->empty()) {
            // The server answered with no customer for this id.
            col->addWidget(orderWidgets::emptyState(QStringLiteral("person_off"), tx("txt_no_data"), body), 1);
        } else {
            col->addStretch(1);
        }
        return;
    }
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content(scroll));
    col->addWidget(scroll, 1);
    // Added beside the scroll area, not inside it, so the buttons stay in view however long the
    // ledger gets.
    col->addWidget(buttonUI(body));
}

// Dereferences m_fetched, here and in the helpers it calls, so it may run only after redraw() has
// found a record.
QWidget *CustomerDetailScreen::content(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("detailContent"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);
    QPointer<CustomerDetailScreen> self(this);

    QFrame *credit = panelFrame(QStringLiteral("creditRow"), w);
    auto *cr = new QHBoxLayout(credit);
    cr->setContentsMargins(12, 8, 12, 8);
    auto *creditLabel = cell(m_walletName + QLatin1Char(' ') + tx("txt_credit"), QStringLiteral("creditLabel"), credit, true);
    cr->addWidget(creditLabel, 1);
    // The switch is built from m_creditOn, the last confirmed state. A flip only starts the
    // request in setCredit().
    TrevkoSwitch *sw = trevkoCustom::trevkoSwitch(m_creditOn, [self](bool on) {
        if (self) self->setCredit(on);
    });
    sw->setObjectName(QStringLiteral("creditSwitch"));
    sw->setParent(credit);
    cr->addWidget(sw);
    col->addWidget(credit);

    // boxesRow() returns null when neither points nor a balance is to be shown; without the test a
    // null widget would be added.
    if (QWidget *boxes = boxesRow(w)) col->addWidget(boxes);
    if (walletOn() && walletRules::hasCards(*m_fetched)) {
        col->addWidget(cardPanel(w));
        col->addWidget(ledgerPanel(w));
    }
    col->addStretch(1);
    return w;
}

QWidget *CustomerDetailScreen::boxesRow(QWidget *parent)
{
    const QString points = m_fetched->points.value_or(QString());
    // Points stay hidden when the value is missing, empty or the word "null", even with the points
    // setting on.
    const bool showPoints = m_pointsOn && !points.isEmpty() && points != QLatin1String("null");
    const std::optional<CardPojo> card = walletRules::firstCard(*m_fetched);
    // Includes the test that a card exists, which is why the balance branch below may dereference
    // card.
    const bool showBalance = walletOn() && card;
    if (!showPoints && !showBalance) return nullptr;
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    // Captures by reference, which is sound because it is called only before this function returns
    // and is not stored.
    auto box = [&](const QString &name, const QString &text, const QColor &color) {
        QFrame *f = panelFrame(name, row);
        auto *l = new QVBoxLayout(f);
        auto *t = new QLabel(text, f);
        t->setObjectName(QStringLiteral("boxText"));
        t->setAlignment(Qt::AlignCenter);
        t->setStyleSheet(QStringLiteral("color:%1; font-size:16px; font-weight:700;").arg(trevko::css(color)));
        l->addWidget(t);
        h->addWidget(f, 1);
    };
    if (showPoints) box(QStringLiteral("pointsBox"), points + QLatin1Char('\n') + tx("txt_current_point"), trevko::theme().onSurface);
    if (showBalance) {
        bool ok = false;
        const double v = card->currentBalance.value_or(QString()).toDouble(&ok);
        // Red unless the balance is a number above zero: "12.5" is shown in the normal colour,
        // while "0", "-3" and an empty text turn red.
        const QColor c = ok && v > 0 ? trevko::theme().onSurface : trevko::redColor();
        box(QStringLiteral("balanceBox"),
            money(card->currentBalance) + QLatin1Char('\n') + m_walletName + QLatin1Char(' ') + tx("txt_balance"), c);
    }
    return row;
}

// Expects a customer with cards: cardData is dereferenced without a test, and content() calls this
// only after hasCards().
QWidget *CustomerDetailScreen::cardPanel(QWidget *parent)
{
    QFrame *p = panelFrame(QStringLiteral("cardPanel"), parent);
    auto *col = new QVBoxLayout(p);
    col->setContentsMargins(12, 10, 12, 10);
    col->addWidget(new ItemMasterSectionTitle(tx("card_membership_info"), QStringLiteral("card_membership"), p));
    auto *head = new QHBoxLayout;
    // The headings start further right to leave room for the edit button that opens each row
    // below.
    head->addSpacing(34);
    head->addWidget(cell(tx("card_no"), QStringLiteral("cardNoHead"), p, true), 1);
    head->addWidget(cell(tx("current_balance"), QStringLiteral("balanceHead"), p, true), 1);
    col->addLayout(head);
    QPointer<CustomerDetailScreen> self(this);
    for (int i = 0; i < int(m_fetched->cardData->size()); ++i) {
        const CardPojo &card = (*m_fetched->cardData)[size_t(i)];
        auto *row = new QWidget(p);
        row->setObjectName(QStringLiteral("cardRow%1").arg(i));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *edit = new QToolButton(row);
        edit->setObjectName(QStringLiteral("editCard"));
        edit->setIcon(trevko::icon(QStringLiteral("edit"), 20, trevko::baseColor()));
        edit->setAutoRaise(true);
        // Keeps the index instead of a reference to the card, since a reload replaces m_fetched.
        // editCard() checks the index again.
        connect(edit, &QToolButton::clicked, this, [self, i] {
            if (self) self->editCard(i);
        });
        h->addWidget(edit);
        h->addWidget(cell(card.cardNumber.value_or(QString()), QStringLiteral("cardNumber"), row), 1);
        h->addWidget(cell(money(card.currentBalance), QStringLiteral("cardBalance"), row), 1);
        col->addWidget(row);
    }
    return p;
}

QWidget *CustomerDetailScreen::ledgerPanel(QWidget *parent)
{
    QFrame *p = panelFrame(QStringLiteral("ledgerPanel"), parent);
    auto *col = new QVBoxLayout(p);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(8);
    QPointer<CustomerDetailScreen> self(this);
    auto *title = new QHBoxLayout;
    title->addWidget(new ItemMasterSectionTitle(tx("ledger_info"), QStringLiteral("receipt_long"), p), 1);
    auto *pdf = new QToolButton(p);
    pdf->setObjectName(QStringLiteral("ledgerPdf"));
    pdf->setIcon(trevko::icon(QStringLiteral("download"), 22, trevko::baseColor()));
    pdf->setAutoRaise(true);
    connect(pdf, &QToolButton::clicked, this, [self] {
        if (self) self->fetchLedgerPDF();
    });
    title->addWidget(pdf);
    col->addLayout(title);

    auto *dates = new QHBoxLayout;
    // The helper itself is used only within this function and may capture by reference. The click
    // handler inside it lives on with the field, so it captures the guarded pointer and the flag
    // by value.
    auto dateField = [&](bool start) {
        TextFieldOpts o;
        o.hintTxt = tx(start ? "txt_start_date" : "txt_end_date");
        o.val = dayText(start ? m_start : m_end);
        o.isReadOnly = true;
        o.suffix = QStringLiteral("calendar_today");
        o.onClick = [self, start] {
            if (self) self->selectDate(start);
        };
        auto *f = new TrevkoTextField(QString(), o, p);
        f->setObjectName(start ? QStringLiteral("startDate") : QStringLiteral("endDate"));
        return f;
    };
    dates->addWidget(dateField(true), 1);
    dates->addWidget(dateField(false), 1);
    auto search = [self] {
        if (self) self->getLedger();
    };
    // In portrait the button gets a full-width line under the dates; in landscape it joins the
    // dates on their line. Both carry the same object name and run the same action.
    if (m_portrait) {
        col->addLayout(dates);
        auto *b = new TrevkoButton(tx("txt_search"), search, TrevkoButton::Opts{.curved = true}, p);
        b->setObjectName(QStringLiteral("ledgerSearch"));
        col->addWidget(b);
    } else {
        auto *b = new QPushButton(tx("txt_search"), p);
        b->setObjectName(QStringLiteral("ledgerSearch"));
        b->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
        connect(b, &QPushButton::clicked, this, search);
        dates->addWidget(b);
        col->addLayout(dates);
    }

    auto *head = new QHBoxLayout;
    // An empty heading over the time and balance column. The stretch factors 4:3:3 match those in
    // ledgerRow(), which keeps the amounts under their headings.
    head->addWidget(cell(QString(), QStringLiteral("ledgerHead0"), p), 4);
    head->addWidget(cell(tx("txt_credit"), QStringLiteral("creditHead"), p, true), 3);
    head->addWidget(cell(tx("txt_debit"), QStringLiteral("debitHead"), p, true), 3);
    col->addLayout(head);
    for (int i = 0; i < int(m_ledger.size()); ++i) col->addWidget(ledgerRow(i, p));
    // The retry appears only when there are no entries and the last reply had code 101. With other
    // failures, or a range without entries, only the headings remain.
    if (m_ledger.empty() && m_ledgerReply && api::successCode(*m_ledgerReply) == 101) {
        auto *no = new NoInternetDialog([self] {
            if (self) self->getLedger();
        }, p);
        no->setObjectName(QStringLiteral("ledgerNoInternet"));
        no->setMinimumHeight(220);
        col->addWidget(no);
    }
    return p;
}

QWidget *CustomerDetailScreen::ledgerRow(int index, QWidget *parent)
{
    // The reference is used only while the row is being built; the tap handler keeps the index,
    // because getLedger() clears the list.
    const LedgerPojo &e = m_ledger[size_t(index)];
    QPointer<CustomerDetailScreen> self(this);
    auto *row = new TapFrame([self, index] {
        if (self) self->tapLedger(index);
    });
    row->setParent(parent);
    row->setObjectName(QStringLiteral("ledgerRow%1").arg(index));
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("#%1 { border-top:1px solid %2; }")
                           .arg(row->objectName(), trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.5))));
    auto *col = new QVBoxLayout(row);
    col->setContentsMargins(0, 6, 0, 6);
    col->setSpacing(2);
    auto *cols = new QHBoxLayout;
    auto *first = new QVBoxLayout;
    first->addWidget(cell(walletRules::ledgerTime(e.transactionDateTime), QStringLiteral("ledgerTime"), row, true));
    first->addWidget(cell(tx("txt_bal") + QStringLiteral(":") + money(e.newBalance), QStringLiteral("ledgerBalance"), row));
    cols->addLayout(first, 4);
    // The amount goes into the column of its side and the other column gets an empty cell, so the
    // widths stay the same in each row. An entry that is on neither side shows no amount.
    const walletRules::Side side = walletRules::sideOf(e);
    cols->addWidget(cell(side == walletRules::Side::credit ? money(e.amount) : QString(), QStringLiteral("ledgerCredit"), row), 3);
    cols->addWidget(cell(side == walletRules::Side::debit ? money(e.amount) : QString(), QStringLiteral("ledgerDebit"), row), 3);
    col->addLayout(cols);
    col->addWidget(cell(tx("payment_by") + QStringLiteral(":") + e.paymentModeText.value_or(QString()),
                        QStringLiteral("ledgerPayment"), row));
    const QString orderNo = e.orderNo.value_or(QString());
    // Entries that belong to no order get no order line.
    if (!orderNo.isEmpty())
        col->addWidget(cell(tx("txt_order") + QStringLiteral("#") + orderNo, QStringLiteral("ledgerOrder"), row));
    return row;
}

QWidget *CustomerDetailScreen::buttonUI(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("detailButtons"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(12, 6, 12, 12);
    col->setSpacing(8);
    QPointer<CustomerDetailScreen> self(this);
    const bool cardSwitch = m_cardSwitch == QLatin1String("true");
    const bool hasCards = walletRules::hasCards(*m_fetched);
    // With the card switch on, both balance buttons and the new-card button appear. With it off
    // and the wallet on, a customer with cards gets the balance buttons and one without gets the
    // new-card button. With both off, only the order history remains.
    if (cardSwitch || (walletOn() && hasCards)) {
        auto *row = new QHBoxLayout;
        // Without a card there is no wallet to change: the buttons stay inactive.
        TapFn add, refund;
        if (hasCards) {
            add = [self] {
                if (self) self->openAddWallet();
            };
            refund = [self] {
                if (self) self->refundClick();
            };
        }
        auto *a = new TrevkoButton(tx("add_balance").toUpper(), add, TrevkoButton::Opts{.curved = true}, w);
        a->setObjectName(QStringLiteral("addBalance"));
        row->addWidget(a, 1);
        auto *r = new TrevkoButton(tx("refund_balance").toUpper(), refund,
                                   TrevkoButton::Opts{.curved = true, .color = trevko::redColor()}, w);
        r->setObjectName(QStringLiteral("refundBalance"));
        row->addWidget(r, 1);
        col->addLayout(row);
    }
    if (cardSwitch || (walletOn() && !hasCards)) {
        auto *n = new TrevkoButton(tx("item_add_new_membership_card").toUpper(), [self] {
            if (self) self->newCardClick();
        }, TrevkoButton::Opts{.curved = true}, w);
        n->setObjectName(QStringLiteral("newCard"));
        col->addWidget(n);
    }
    auto *h = new TrevkoButton(tx("view_order_history").toUpper(), [self] {
        if (self) self->orderHistoryClick();
    }, TrevkoButton::Opts{.curved = true}, w);
    h->setObjectName(QStringLiteral("orderHistory"));
    col->addWidget(h);
    return w;
}
