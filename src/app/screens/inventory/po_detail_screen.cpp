/*
 * Shows one purchase order, as a table of its lines or, when showAcceptBtn is "yes", as a form for
 * accepting dispatched goods. getData reads the order and, for the form, getDetail then reads the
 * dispatched lines; both end in redraw, which rebuilds the page from m_order, m_lines and m_reply.
 * m_acceptCtrls holds one text controller per entry of m_lines, paired by index in the form, the
 * checks and the request. sendData posts the accepted quantities and deleteLine removes a line.
 * Each wait may outlive the screen, so a QPointer is tested before members are used again.
 */
#include "screens/inventory/po_detail_screen.h"

#include "apis/request_outcome.h"
#include "apis/api_service.h"
#include "apis/api_response.h"
#include "apis/cuisine_dish_api_stock.h"
#include "apis/screen_feedback.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "print/retail_note_print.h"
#include "rules/print_format.h"
#include "rules/purchase_order.h"
#include "rules/stock_document.h"
#include "screens/inventory/document_frame.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_layout.h"
#include "ui/inventory/inventory_screen_theme.h"

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString orEmpty(const OptText &v) { return v.value_or(QString()); }

// Plain text is set because QLabel otherwise guesses the format, and an item name that looks like
// markup would be rendered instead of shown as it is.
QLabel *cell(const QString &text, bool bold, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("font-size: 18px;%1").arg(bold ? QStringLiteral(" font-weight: 700;") : QString()));
    return l;
}

QFrame *rule(QWidget *parent)
{
    auto *d = new QFrame(parent);
    d->setFrameShape(QFrame::HLine);
    d->setFixedHeight(1);
    return d;
}

} // namespace

PODetailScreen::PODetailScreen(QString orderId, QString action, std::function<void()> onRefresh,
                               std::function<void()> onClose, bool withAppBar, QWidget *parent)
    : QWidget(parent), m_orderId(std::move(orderId)), m_action(std::move(action)), m_onRefresh(std::move(onRefresh)),
      m_onClose(std::move(onClose)), m_withAppBar(withAppBar)
{
    QVBoxLayout *root = inventoryTheme::screenRoot(this, "PODetailScreen");
    if (m_withAppBar) root->addWidget(trevkoAppBar::trevkoAP2(tr_("purchase_order_detail"), this));
    m_body = new QStackedWidget(this);
    m_busyPage = TrevkoProgress::CustProgress(this);
    // A failed load says so and can be tried again.
    m_failPage = new QWidget;
    m_failPage->setObjectName(QStringLiteral("loadFailed"));
    auto *fc = new QVBoxLayout(m_failPage);
    auto *msg = new QLabel(KeyConst::apiCatchErrorMsg(this));
    msg->setObjectName(QStringLiteral("failText"));
    msg->setAlignment(Qt::AlignCenter);
    msg->setWordWrap(true);
    auto *retry = new TrevkoButton(tr_("try_again"), [this] { getData(); });
    retry->setObjectName(QStringLiteral("retryBtn"));
    fc->addStretch(1);
    fc->addWidget(msg);
    fc->addWidget(retry, 0, Qt::AlignCenter);
    fc->addStretch(1);
    m_body->addWidget(m_busyPage);
    m_body->addWidget(m_failPage);
    root->addWidget(m_body, 1);
    // Neither an order nor a reply is set yet, so this first draw shows the busy page until the
    // load answers.
    redraw();
    documentFrame::loadSoon(this);
}

PODetailScreen::~PODetailScreen() { disposeCtrl(); }

// The texts come in line order, so entry i belongs to m_lines[i]. acceptError, acceptBody and
// grnNote are all given the lines and these texts side by side.
QStringList PODetailScreen::acceptedTexts() const
{
    QStringList out;
    for (TextController *c : m_acceptCtrls) out << c->text();
    return out;
}

TextController *PODetailScreen::acceptCtrl(int index) const
{
    return index >= 0 && size_t(index) < m_acceptCtrls.size() ? m_acceptCtrls[size_t(index)] : nullptr;
}

// deleteLater lets a controller that is still handling a signal finish first. The list is emptied
// at once, so whoever calls this must also clear or refill m_lines to keep the two the same
// length.
void PODetailScreen::disposeCtrl()
{
    for (TextController *c : m_acceptCtrls) c->deleteLater();
    m_acceptCtrls.clear();
}

QCoro::Task<void> PODetailScreen::getData()
{
    QPointer<PODetailScreen> self(this);
    Running running(this);
    // On a reload the order has to go as well as the reply, since redraw shows the busy page only
    // while both are unset. On the first load there is nothing to clear and the busy page is
    // already up.
    if (m_reply) {
        m_reply.reset();
        m_order.reset();
        m_lines.clear();
        redraw();
    }
    const Json reply = co_await cuisineDishAPI::poDetail(m_orderId);
    if (!self) co_return;
    // An order is recognised by having no "success" member; an object with one is a status reply.
    // After a good parse m_reply gets a success status of its own, so a later call can tell that a
    // load has finished.
    if (reply.is_object() && !reply.contains("success")) {
        try {
            m_order = POPojo::fromJson(reply);
            m_reply = Json{{"success", 1}};
        } catch (const RecordTypeError &e) {
            qWarning().noquote() << "purchase order:" << e.what();
            m_reply = Json{{"success", 102}};
        }
    } else {
        // No order: the failure page with its retry, not an endless spinner.
        m_reply = reply.is_object() ? reply : Json{{"success", 102}};
    }
    // Draws the order before the dispatched lines are requested. The accept form then appears with
    // its title and no rows, and its button stays disabled until getDetail has drawn the lines.
    redraw();
    if (m_order && m_order->showAcceptBtn == QLatin1String("yes")) co_await getDetail();
    // Tested again because getDetail waits too, and the screen may have gone in that second wait.
    if (!self) co_return;
    ++m_loadsFinished;
    emit loadFinished();
}

// Fetches the dispatched lines and makes a fresh controller for each. It is called by getData for
// an order that can be accepted and by the retry button inside the form, so it resets the lines,
// the controllers and the failure flag itself.
QCoro::Task<void> PODetailScreen::getDetail()
{
    QPointer<PODetailScreen> self(this);
    Running running(this);
    disposeCtrl();
    m_lines.clear();
    m_dispatchFailed = false;
    ScreenFeedback::current().showProgress(this);
    const Json reply = co_await cuisineDishAPI::poDispatch(m_orderId);
    // Hidden before the test of self, so the progress display goes away even when the screen was
    // closed during the request.
    ScreenFeedback::current().hideProgress();
    if (!self) co_return;
    if (reply.is_array()) {
        try {
            for (const Json &e : reply) {
                PurchaseDetails d = PurchaseDetails::fromJson(rec::requireObject(e, "dispatch line"));
                // The screen is the parent, not the input field, so the typed text survives when
                // redraw throws the form away and builds it again.
                auto *ctrl = new TextController({}, this);
                // A copy for the handler, as d is moved into m_lines further down.
                const OptText dispatched = d.qty;
                QPointer<PODetailScreen> guard(this);
                connect(ctrl, &TextController::textChanged, this, [ctrl, dispatched, guard](const QString &t) {
                    // capAccepted answers with a replacement when the text has to be corrected
                    // against the dispatched quantity. The replacement is written back and this
                    // pass ends without announcing a redraw.
                    if (const std::optional<QString> capped = po::capAccepted(t, dispatched)) {
                        ctrl->setText(*capped);
                        return;
                    }
                    // Queued, so listeners of redrawn run after the other slots of this text
                    // change, among them the one that updates the amount label. The guard is
                    // tested again because the screen may be gone when the queued call runs.
                    if (guard) QMetaObject::invokeMethod(guard, [guard] { if (guard) emit guard->redrawn(); },
                                                         Qt::QueuedConnection);
                });
                m_lines.push_back(std::move(d));
                m_acceptCtrls.push_back(ctrl);
            }
        } catch (const RecordTypeError &e) {
            // A bad record can come after good ones have been added, so both lists are emptied
            // together. The form then offers the retry instead of a part of the delivery.
            qWarning().noquote() << "dispatch lines:" << e.what();
            disposeCtrl();
            m_lines.clear();
            m_dispatchFailed = true;
        }
    } else {
        m_dispatchFailed = true;
    }
    redraw();
}

// Picks one of three pages: busy with neither order nor reply, failure with a reply but no order,
// otherwise the order itself. The order page is built anew on each call, while the busy and
// failure pages are kept and reused.
void PODetailScreen::redraw()
{
    // The old order page is removed before anything else, also on the way to the busy or failure
    // page, so m_content is either null or the page in use.
    if (m_content) {
        m_body->removeWidget(m_content);
        inventoryLayout::dispose(m_content);
        m_content = nullptr;
    }
    if (!m_order) {
        const bool failed = m_reply.has_value();
        if (failed && m_reply->is_object() && m_reply->contains("success")) {
            const QString s = rec::textForm((*m_reply)["success"]);
            auto *msg = m_failPage->findChild<QLabel *>(QStringLiteral("failText"));
            // Status 101 gets the no-network text and any other status the general one. The text
            // is set on each failure, since the label may still hold the message of an earlier
            // one.
            msg->setText(s == QLatin1String("101") ? KeyConst::noNetMsg(this) : KeyConst::apiCatchErrorMsg(this));
        }
        m_body->setCurrentWidget(failed ? m_failPage : m_busyPage);
        emit redrawn();
        return;
    }
    auto *panelChild = new QWidget;
    auto *col = new QVBoxLayout(panelChild);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *date = new QLabel(tr_("order_date") + QStringLiteral(": ") + orEmpty(m_order->orderDate));
    date->setObjectName(QStringLiteral("orderDate"));
    date->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: 700; color: white;"));
    col->addWidget(new InventorySectionTitle(orEmpty(m_order->purchaseOrderNo), QStringLiteral("receipt_long"), date));
    col->addSpacing(10);
    const bool accept = m_order->showAcceptBtn == QLatin1String("yes");
    col->addWidget(accept ? dispatchItemUI() : itemUI(), 1);
    m_content = new InventoryScreenShell(new InventoryPanel(panelChild), 12);
    m_content->setObjectName(accept ? QStringLiteral("acceptForm") : QStringLiteral("orderLines"));
    m_body->addWidget(m_content);
    m_body->setCurrentWidget(m_content);
    emit redrawn();
}

// Builds the read-only table; with the action "history" each line also gets a delete button in a
// column of its own.
QWidget *PODetailScreen::itemUI()
{
    auto *w = new QWidget;
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    const bool history = m_action == QLatin1String("history");
    // Shifts the columns to make room for the delete button. Without history the name spans
    // columns 0 and 1 and the total is in 4; with it the name spans 1 and 2, the total is in 5,
    // and the separator covers 6 columns.
    const int c0 = history ? 1 : 0;
    grid->addWidget(cell(tr_("items"), true, w), 0, c0, 1, 2);
    grid->addWidget(cell(tr_("txt_qty"), true, w), 0, c0 + 2);
    grid->addWidget(cell(tr_("txt_price"), true, w), 0, c0 + 3);
    grid->addWidget(cell(tr_("txt_total"), true, w), 0, c0 + 4);
    grid->addWidget(rule(w), 1, 0, 1, c0 + 5);
    PrintFormat fmt(this);
    const std::vector<PurchaseDetails> details = m_order->purchaseDetails.value_or(std::vector<PurchaseDetails>{});
    // Row 0 is the header and row 1 its separator. A line takes two rows, itself and a separator,
    // so line i sits in row 2 + 2i: the third line is in row 6.
    int r = 2;
    QPointer<PODetailScreen> self(this);
    for (size_t i = 0; i < details.size(); ++i) {
        const PurchaseDetails &d = details[i];
        if (history) {
            auto *del = new QToolButton(w);
            del->setObjectName(QStringLiteral("delete%1").arg(int(i)));
            del->setAutoRaise(true);
            del->setIcon(trevko::icon(QStringLiteral("delete"), 22, ColorHelper::REDCLR()));
            // The handler keeps the line's id rather than its index or a reference, because
            // details is a local copy that ends with this method.
            const QString lineId = orEmpty(d.id);
            connect(del, &QToolButton::clicked, this, [self, lineId] {
                if (self) self->deleteLine(lineId);
            });
            grid->addWidget(del, r, 0);
        }
        grid->addWidget(cell(orEmpty(d.itemName), false, w), r, c0, 1, 2);
        grid->addWidget(cell(orEmpty(d.orderQty), false, w), r, c0 + 2);
        grid->addWidget(cell(fmt.setFormat(orEmpty(d.price)), false, w), r, c0 + 3);
        grid->addWidget(cell(fmt.setFormat(orEmpty(d.total)), false, w), r, c0 + 4);
        grid->addWidget(rule(w), r + 1, 0, 1, c0 + 5);
        r += 2;
    }
    // The first row after the last line takes the spare height, so a short order stays packed at
    // the top.
    grid->setRowStretch(r, 1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(w);
    return scroll;
}

// Builds the accept form from m_lines and m_acceptCtrls, which must have the same length. The
// button sits outside the scroll area and so stays visible however long the list is.
QWidget *PODetailScreen::dispatchItemUI()
{
    auto *outer = new QWidget;
    auto *col = new QVBoxLayout(outer);
    col->setContentsMargins(0, 0, 0, 0);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("dispatchLines"));
    auto *grid = new QGridLayout(w);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->addWidget(cell(tr_("item"), true, w), 0, 0, 1, 2);
    grid->addWidget(cell(tr_("txt_order"), true, w), 0, 2);
    grid->addWidget(cell(tr_("txt_dispatched"), true, w), 0, 3);
    grid->addWidget(cell(tr_("accept"), true, w), 0, 4);
    grid->addWidget(cell(tr_("txt_unit"), true, w), 0, 5);
    grid->addWidget(cell(tr_("txt_amount"), true, w), 0, 6);
    grid->addWidget(rule(w), 1, 0, 1, 7);
    int r = 2;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const PurchaseDetails &d = m_lines[i];
        PrintFormat fmt(this);
        auto *name = cell(orEmpty(d.itemName) + QLatin1Char('\n') + fmt.setFormat(orEmpty(d.price)), false, w);
        grid->addWidget(name, r, 0, 1, 2);
        grid->addWidget(cell(orEmpty(d.mainQty), false, w), r, 2);
        grid->addWidget(cell(orEmpty(d.qty), false, w), r, 3);
        TextFieldOpts o;
        o.ctrl = m_acceptCtrls[i];
        o.hintTxt = tr_("txt_qty");
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
        // Returns the translated message for a text that may not be accepted, and no value for a
        // good one.
        o.validatorFun = [](const QString &t) -> std::optional<QString> {
            if (const std::optional<QString> key = po::acceptedQtyError(t)) return trevko::tr(*key);
            return std::nullopt;
        };
        auto *field = new TrevkoTextField(tr_("txt_qty"), std::move(o), w);
        field->setObjectName(QStringLiteral("accept%1").arg(int(i)));
        grid->addWidget(field, r, 4);
        grid->addWidget(cell(orEmpty(d.unitName), false, w), r, 5);
        auto *amount = cell(QString(), false, w);
        amount->setObjectName(QStringLiteral("amount%1").arg(int(i)));
        TextController *ctrl = m_acceptCtrls[i];
        const OptText price = d.price;
        QPointer<PODetailScreen> self(this);
        // The handler holds its own copy of the price, not a reference into m_lines, which a
        // reload clears.
        auto update = [amount, ctrl, price, self] {
            if (!self) return;
            PrintFormat f(self);
            amount->setText(f.setFormat(rec::numberText(po::lineAmount(ctrl->text(), price))));
        };
        // Called once by hand, since a text that is already in the controller when the form is
        // rebuilt sends no change signal.
        update();
        // The label is the context object: the controller outlives the form, and the connection
        // must end when the label is deleted.
        connect(ctrl, &TextController::textChanged, amount, update);
        grid->addWidget(amount, r, 6);
        grid->addWidget(rule(w), r + 1, 0, 1, 7);
        r += 2;
    }
    if (m_dispatchFailed) {
        // Without the dispatched lines there is nothing to accept; try again.
        auto *failed = new QWidget(w);
        failed->setObjectName(QStringLiteral("dispatchFailed"));
        auto *fc = new QVBoxLayout(failed);
        auto *msg = new QLabel(KeyConst::apiCatchErrorMsg(this), failed);
        msg->setAlignment(Qt::AlignCenter);
        msg->setWordWrap(true);
        fc->addWidget(msg);
        auto *retry = new TrevkoButton(tr_("try_again"), [this] { getDetail(); }, failed);
        retry->setObjectName(QStringLiteral("retryDispatch"));
        fc->addWidget(retry, 0, Qt::AlignCenter);
        grid->addWidget(failed, r, 0, 1, 7);
        ++r;
    }
    grid->setRowStretch(r, 1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(w);
    col->addWidget(scroll, 1);
    auto *acceptBtn = new TrevkoButton(tr_("accept"), [this] {
        // The fields are checked first, each by its own validator. sendData then checks lines and
        // texts as a whole before it sends.
        if (!trevkoForm::validate(m_content)) return;
        sendData();
    });
    acceptBtn->setObjectName(QStringLiteral("acceptBtn"));
    // With no dispatched lines, or after a failed request for them, there is nothing to send, so
    // the button is off.
    acceptBtn->setEnabled(!m_dispatchFailed && !m_lines.empty());
    col->addWidget(acceptBtn);
    return outer;
}

QCoro::Task<void> PODetailScreen::deleteLine(QString lineId)
{
    QPointer<PODetailScreen> self(this);
    Running running(this);
    // Counted before the request, while the deleted line is still included. From 2 lines one
    // remains and the order is loaded again; from 1 none remains and the screen is left.
    const size_t count = m_order && m_order->purchaseDetails ? m_order->purchaseDetails->size() : 0;
    const Json reply = co_await cuisineDishAPI::deleteStockReq(m_orderId, lineId);
    if (!self) co_return;
    if (!reply.is_object()) co_return;
    if (stockdoc::isSuccess(reply, stockdoc::SuccessTest::Success1)) {
        ApiResponse().showMsg(this, QStringLiteral("Deleted"));
        if (count >= 2) co_await getData();
        else leave();
        co_return;
    }
    if (reply.contains("message") && !reply["message"].is_null())
        ApiResponse().showMsg(this, rec::textForm(reply["message"]));
}

// A screen with its own app bar is a page and takes itself off the navigation. Without one it is
// embedded, and whoever embeds it closes it through the callback, if one was given.
void PODetailScreen::leave()
{
    if (m_withAppBar) {
        trevkoNav::pop(this);
        return;
    }
    if (m_onClose) m_onClose();
}

// Checks, sends and reports the acceptance, then reads the order again so that the page shows the
// server's state. Each outcome after the send emits acceptFinished, unless the screen has gone in
// between.
QCoro::Task<void> PODetailScreen::sendData()
{
    QPointer<PODetailScreen> self(this);
    Running running(this);
    if (!m_order) co_return;
    const QStringList accepted = acceptedTexts();
    if (const std::optional<QString> e = po::acceptError(m_lines, accepted)) {
        ApiResponse().showMsg(this, trevko::tr(*e));
        co_return;
    }
    // The date, lines and order are copied before the wait because the receipt note needs them
    // afterwards. Request and note then agree even if midnight passes or the members change
    // meanwhile.
    const QDate today = clockNow().date();
    const QString restId = KeyConst::retriveString(QStringLiteral("rest_id"));
    const std::vector<PurchaseDetails> lines = m_lines;
    const POPojo order = *m_order;
    Json body = po::acceptBody(restId, orderId(), today, lines, accepted);
    ScreenFeedback::current().showProgress(this);
    const Json reply = co_await cuisineDishAPI::sendAcceptPO(std::move(body));
    ScreenFeedback::current().hideProgress();
    if (!self) co_return;
    const QString success = reply.is_object() && reply.contains("success") ? rec::textForm(reply["success"]) : QString();
    if (!stockdoc::isSuccess(reply, stockdoc::SuccessTest::Success1)) {
        // The order of these tests matters: an unknown outcome is looked for before 102, so a
        // reply that fits both leads to a reload and not just to the general error message.
        if (success == QLatin1String("101")) ApiResponse().showMsg(this, KeyConst::noNetMsg(this));
        else if (api::outcomeUnknown(reply)) {
            // The order is read again: it shows whether the server took the goods in.
            ApiResponse().showMsg(this, api::unknownOutcomeText(QStringLiteral("Accepting the goods")));
            emit acceptFinished(false);
            co_await getData();
            co_return;
        } else if (success == QLatin1String("102")) ApiResponse().showMsg(this, KeyConst::apiCatchErrorMsg(this));
        else if (reply.is_object() && reply.contains("message") && !reply["message"].is_null())
            ApiResponse().showMsg(this, rec::textForm(reply["message"]));
        emit acceptFinished(false);
        co_return;
    }
    // The acceptance has succeeded by now. Without a receipt number only the message and the note
    // are left out; the reload below still follows.
    const QString grn = stockdoc::memberText(reply, "grn_no");
    if (!grn.isEmpty()) {
        ApiResponse().showMsg(this, QStringLiteral("Goods received \u00b7 GRN: ") + grn);
        Json note = po::grnNote(grn, order, today, lines, accepted);
        // A note without items is not offered for printing.
        if (!note["items"].empty()) co_await RetailNotePrint::promptPrint(this, std::move(note), QStringLiteral("grn"));
        // The print prompt is a wait of its own, during which the screen can be closed.
        if (!self) co_return;
    }
    emit acceptFinished(true);
    // Reloading drops the accepted lines and their controllers. If the order still allows
    // acceptance, the form comes back with what the server now reports as dispatched.
    co_await getData();
    if (!self) co_return;
    // Told last, after the screen's own reload, so the caller refreshes once this page is up to
    // date.
    if (m_onRefresh) m_onRefresh();
}

namespace {
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("PODetailScreen"), [](const RouteTarget &t) {
        // Values are read by position, the order id first and the action second. The pointer form
        // of any_cast gives null for another type instead of throwing, so a missing or mistyped
        // value becomes an empty text.
        const QString *id = t.values.size() > 0 ? std::any_cast<QString>(&t.values[0]) : nullptr;
        const QString *action = t.values.size() > 1 ? std::any_cast<QString>(&t.values[1]) : nullptr;
        return std::make_unique<PODetailScreen>(id ? *id : QString(), action ? *action : QString());
    });
    return true;
}();
} // namespace
