/*
 * Looks up one order by its barcode and lets the cashier pay, cancel or print it. A typed or
 * scanned code goes into m_code and getData() fetches the order into m_order, from which redraw()
 * rebuilds the area below the search row. Paying and cancelling first go through current(), which
 * compares the shown order with the server's and reloads it when it cannot be used. The actions
 * are coroutines, so after each wait they check that the screen still exists and, where they need
 * it, that m_order is still set.
 */
#include "screens/home/barcode_order_detail.h"

#include "apis/order_api.h"
#include "database/key_const.h"
#include "flows/order_dialogs.h"
#include "flows/server_order_recheck.h"
#include "flows/waiter_helper.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "model/send_order_pojo.h"
#include "platform/camera_scanner.h"
#include "print/other_print_receipt.h"
#include "print/printer_info.h"
#include "rules/server_order_read.h"
#include "rules/barcode_order_totals.h"
#include "rules/delivery_order_rules.h"
#include "rules/print_format.h"
#include "rules/server_order_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"
#include "ui/staff/pin_login_dialog.h"
#include "ui/common/plain_label.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Runs during static initialisation, so the route is known before any screen is opened.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("BarcodeOrderDetail"),
                                   [](const RouteTarget &) { return std::make_unique<BarcodeOrderDetail>(); });
    return true;
}();

// An absent text and an empty one are treated alike on this screen.
QString text(const OptText &v) { return v.value_or(QString()); }

// The type is checked as well as the value, because a QVariant holding a number or a string would
// also convert to bool. A dialog closed without a result counts as false.
bool isTrue(const DialogResult &r) { return r && r->typeId() == QMetaType::Bool && r->toBool(); }

QLabel *line(const QString &t, int px, QWidget *parent, const char *name)
{
    auto *l = trevko::plainLabel(t, name, parent); // the server's texts, shown as they are
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;").arg(trevko::css(trevko::theme().onSurface)).arg(px));
    return l;
}

} // namespace

BarcodeOrderDetail::BarcodeOrderDetail(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BarcodeOrderDetail"));
    trevko::pageBackground(this);
    m_search = new TextController(QString(), this);
    build();
    (void)checkUserSoon(this);
}

// Static, with the screen passed as a QPointer that is copied into the coroutine, so nothing here
// relies on a live object after the delay. The wait lets the constructor return before the user
// check starts.
QCoro::Task<void> BarcodeOrderDetail::checkUserSoon(QPointer<BarcodeOrderDetail> self)
{
    co_await Clock::current().delay(10ms);
    if (self) co_await WaiterHelper::checkUser(self);
}

BarcodeOrderDetail::~BarcodeOrderDetail() = default;

// Called once, by the constructor. The app bar and the search row made here stay for the screen's
// life, so the typed text survives a redraw; m_body is the part whose content gets replaced.
void BarcodeOrderDetail::build()
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // App bar: the title and the settings menu; no back button.
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("tokenAppBar"));
    bar->setStyleSheet(QStringLiteral("#tokenAppBar { background: %1; }").arg(trevko::css(trevko::baseColor())));
    bar->setMinimumHeight(56);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(16, 4, 8, 4);
    auto *title = new QLabel(QStringLiteral("Token Orders"), bar);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 600;"));
    h->addWidget(title, 1);
    auto *gear = new QToolButton(bar);
    gear->setObjectName(QStringLiteral("settingsMenu"));
    gear->setIcon(trevko::icon(QStringLiteral("settings"), 24, Qt::white));
    gear->setIconSize(QSize(24, 24));
    gear->setAutoRaise(true);
    gear->setCursor(Qt::PointingHandCursor);
    connect(gear, &QToolButton::clicked, this, [this] { showMenu(); });
    h->addWidget(gear);
    col->addWidget(bar);

    // Search row.
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("searchRow"));
    auto *row = new QHBoxLayout(m_form);
    row->setContentsMargins(12, 12, 12, 6);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("clearSearch"));
    close->setIcon(trevko::icon(QStringLiteral("close"), 20, trevko::theme().hint));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { clearSearch(); });
    auto *go = new QPushButton(trevko::icon(QStringLiteral("search"), 20, Qt::white), QString());
    go->setObjectName(QStringLiteral("searchButton"));
    go->setAutoDefault(false);
    go->setCursor(Qt::PointingHandCursor);
    go->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 20px; padding: 8px 14px; }")
                          .arg(trevko::css(trevko::baseColor())));
    QPointer<BarcodeOrderDetail> self(this);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(go, &QPushButton::clicked, this, [self] {
        if (self) (void)self->searchClick();
    });
    // No search routine: Enter in the field looks nothing up.
    m_field = new TrevkoSearch(m_search,
                               SearchOpts{.hintTxt = QStringLiteral("Search Barcode"),
                                          .savelVal = [this](const QString &t) { m_code = t; },
                                          .prefix = close,
                                          .suffix = go},
                               m_form);
    m_field->setObjectName(QStringLiteral("barcodeSearch"));
    row->addWidget(m_field, 1);
    auto *cam = new QToolButton(m_form);
    cam->setObjectName(QStringLiteral("cameraScan"));
    cam->setIcon(trevko::icon(QStringLiteral("qr_code_scanner"), 28, trevko::baseColor()));
    cam->setIconSize(QSize(28, 28));
    cam->setAutoRaise(true);
    cam->setCursor(Qt::PointingHandCursor);
    connect(cam, &QToolButton::clicked, this, [self] {
        if (self) (void)self->scan();
    });
    row->addWidget(cam);
    col->addWidget(m_form);

    // Takes all the height left under the search row; redraw() keeps a single order area in it.
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(12, 0, 12, 12);
    col->addLayout(m_body, 1);
    redraw();
}

void BarcodeOrderDetail::showMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("tokenMenu"));
    // Each opening builds a new menu, so the old one must delete itself on closing or they would
    // pile up as children of the screen.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BarcodeOrderDetail> self(this);
    // The second text of each pair is both the action's object name and the value chooseMenu()
    // compares against.
    for (const auto &[label, value] : {std::pair{"Orders", "orders"}, std::pair{"Logout", "logout"}}) {
        QAction *a = menu->addAction(QString::fromLatin1(label));
        const QString v = QString::fromLatin1(value);
        a->setObjectName(v);
        connect(a, &QAction::triggered, this, [self, v] {
            if (self) (void)self->chooseMenu(v);
        });
    }
    // Finds the gear button by the object name given in build() and opens the menu under its lower
    // left corner. Without it the menu opens 160 pixels from the right edge, just below a bar of
    // 56: at a width of 1000 that is x 840, y 56.
    QWidget *anchor = findChild<QWidget *>(QStringLiteral("settingsMenu"));
    menu->popup(anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : mapToGlobal(QPoint(width() - 160, 56)));
}

void BarcodeOrderDetail::clearSearch()
{
    m_search->clear();
    m_code.clear();
}

QCoro::Task<void> BarcodeOrderDetail::searchClick()
{
    // Saving the form runs the field's savelVal callback, which copies the text into m_code; the
    // test below would otherwise see the previous code.
    trevkoForm::save(m_form);
    // An empty field leaves the order on screen as it is.
    if (m_code.isEmpty()) co_return;
    co_await getData();
}

QCoro::Task<void> BarcodeOrderDetail::getData()
{
    QPointer<BarcodeOrderDetail> self(this);
    // The old order goes before the request is sent, so its buttons cannot be used during the wait
    // and a failed look-up does not leave it on screen.
    m_order.reset();
    m_rounding.clear();
    m_points.reset();
    // Counts every look-up, also one for the same code. print() compares this number, so an order
    // fetched again prints as an original first.
    ++m_lookups;
    redraw();
    const Json reply = co_await orderAPI::getBarcodeOrder(m_code, this);
    if (!self) co_return;
    if (barcodeOrder::holdsOrder(reply)) {
        try {
            Order_DetailPojo order = discountRule::serverOrder(reply);
            m_rounding = barcodeOrder::roundingAmount(order, this);
            m_points = barcodeOrder::redeemPoints(order);
            // Stored last: if one of the reads above throws a RecordTypeError, m_order stays empty
            // and the page shows no order, only the log tells why.
            m_order = std::move(order);
        } catch (const RecordTypeError &e) {
            AppConst::printLog(QStringLiteral("bill counter order unreadable: ") + QString::fromUtf8(e.what()));
        }
    }
    // Draws the order, or the empty area again when the reply held none or could not be read.
    redraw();
}

QCoro::Task<void> BarcodeOrderDetail::scan()
{
    QPointer<BarcodeOrderDetail> self(this);
    const QString result =
        co_await CameraScanner::current().scanBarcode(this, QColor(QLatin1String(kScanLineColor)), QStringLiteral("Cancel"));
    // A cancelled scan changes neither the code nor the shown order.
    if (!self || result == QLatin1String(CameraScanner::kCancelled)) co_return;
    // The scanned code goes straight into m_code; the text in the search field is not touched.
    m_code = result;
    co_await getData();
}

// The order as the server has it now, when another till did not change it
// since it was shown; otherwise the cashier is told and it is shown again.
QCoro::Task<std::optional<Order_DetailPojo>> BarcodeOrderDetail::current(bool readReturns)
{
    QPointer<BarcodeOrderDetail> self(this);
    const orderrecheck::Fetch fetch = orderrecheck::barcodeFetch(m_code);
    // A copy, because a look-up started during the wait resets m_order.
    const Order_DetailPojo seen = *m_order;
    orderrecheck::Options opts;
    // cancelOrder() asks for the returns, which it needs to work out the refund; pay() does not.
    opts.readReturns = readReturns;
    const std::optional<orderrecheck::Current> now =
        co_await orderrecheck::recheck(this, fetch, seen, text(seen.orderId), opts);
    if (!self) co_return std::nullopt;
    // No usable order came back, so the screen is loaded afresh and the caller gets nothing, which
    // makes pay() and cancelOrder() stop.
    if (!now) {
        co_await getData();
        co_return std::nullopt;
    }
    // Kept beside the returned order because cancelOrder() reads it right after this call.
    m_returned = now->returned;
    co_return now->order;
}

// Takes the payment in three steps: recheck the order through current(), let the dialog work on
// the fresh copy, then load the order again to show its new state.
QCoro::Task<void> BarcodeOrderDetail::pay()
{
    if (!m_order) co_return;
    QPointer<BarcodeOrderDetail> self(this);
    const std::optional<Order_DetailPojo> now = co_await current(false);
    // m_order is tested a second time since another look-up may have emptied it during the
    // recheck.
    if (!self || !now || !m_order) co_return;
    m_order = *now;
    const Order_DetailPojo order = *m_order;
    // Read again before the terminal and the send: another counter may pay
    // or cancel it while the dialog is open.
    const orderrecheck::Reread reread(orderrecheck::barcodeFetch(m_code), order, text(order.orderId));
    const bool updated = co_await orderdialogs::openBarcodePayment(this, order, reread);
    if (!self) co_return;
    // Tested before the dialog's answer, so a refused reread reloads the order whatever the dialog
    // returned.
    if (reread.refused()) {
        co_await getData();
        co_return;
    }
    // Closing the dialog without a payment leaves the order on screen. The test of m_order also
    // protects the access that follows.
    if (!updated || !m_order) co_return;
    // The paid order is shown with its new status, whatever code was typed.
    m_code = text(m_order->orderTimestamp);
    co_await getData();
}

// Cancels the order after a recheck that also reads its returns. Unlike pay() it does not fetch
// the order again afterwards but changes the status of the copy in hand.
QCoro::Task<void> BarcodeOrderDetail::cancelOrder()
{
    if (!m_order) co_return;
    QPointer<BarcodeOrderDetail> self(this);
    const std::optional<Order_DetailPojo> now = co_await current(true);
    if (!self || !now || !m_order) co_return;
    m_order = *now;
    orderdialogs::CancelDeliveryArgs args;
    args.order = *m_order;
    args.orderId = text(m_order->orderId);
    // Relies on current(true) having just filled m_returned, so that what was already returned
    // enters the refund.
    args.refundAmt = deliveryorder::refundable(*m_order, m_returned);
    args.returned = m_returned;
    args.reread = orderrecheck::barcodeFetch(m_code);
    const bool cancelled = co_await orderdialogs::openCancelDeliveryOrder(this, args);
    if (!self || !cancelled || !m_order) co_return;
    // Both status fields are set before storeCancel(), which is given the order in its cancelled
    // state. As the status is no longer "1", the redraw offers Print in place of Pay and Cancel.
    m_order->status = QStringLiteral("4");
    m_order->statusText = QStringLiteral("Cancel");
    serverorder::storeCancel(*m_order);
    redraw();
}

QCoro::Task<void> BarcodeOrderDetail::print()
{
    if (!m_order) co_return;
    std::shared_ptr<SendOrderPojo> record;
    try {
        // The receipt works on its own record made from the order. If the order cannot be
        // converted, the reason is logged and nothing is printed.
        record = std::make_shared<SendOrderPojo>(SendOrderPojo::fromOrderJson(*m_order));
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("bill counter receipt: ") + QString::fromUtf8(e.what()));
        co_return;
    }
    // Settings are read when the request is made: a fresh one per print.
    auto printer = std::make_shared<OtherPrintReceipt>(this, PrintFormat::pOrderdetail);
    // The member keeps the latest print request alive after this coroutine ends, until the next
    // print replaces it.
    m_printer = printer;
    OtherPrintReceipt::Args a;
    a.orderJson = record;
    // With look-up 3 on screen, m_printedFor is still -1 and the first print is an original; it
    // then becomes 3, so the next one is a duplicate. Look-up 4 starts with an original again.
    a.dupRec = m_printedFor == m_lookups;
    // Counted as printed only once it reached the printer: after a failed
    // print the next one is still the original.
    QPointer<BarcodeOrderDetail> self(this);
    // Taken before the wait: a new look-up during printing raises m_lookups, and the mark must go
    // to the order that was printed.
    const int lookup = m_lookups;
    bool printed = false;
    try {
        printed = co_await printer->createOtherReceiptData(a);
    } catch (const PrinterInfoError &) {
        // the print request has shown why
    }
    if (printed && self) m_printedFor = lookup;
}

// Asks for the PIN passed in, or for the outlet's PIN when that one is empty. Thus an order list
// without a PIN of its own is opened with the outlet's.
QCoro::Task<bool> BarcodeOrderDetail::openPinDialog(QString title, QString pin)
{
    QString expected = KeyConst::retriveString(QStringLiteral("outlet_pin"));
    if (!pin.isEmpty()) expected = pin;
    auto *gate = PinLoginDialog::forStoredPin(expected, title, trevko::tr(QStringLiteral("type_outlet_pin")), false);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, gate);
    co_return isTrue(r);
}

QCoro::Task<void> BarcodeOrderDetail::chooseMenu(QString value)
{
    QPointer<BarcodeOrderDetail> self(this);
    if (value == QLatin1String("orders")) {
        // The PIN is asked for only when the setting is "enable"; with any other value, or none,
        // the list opens directly.
        if (KeyConst::retriveString(QStringLiteral("pin_status_orders_list")) == QLatin1String("enable")) {
            const bool ok = co_await openPinDialog(trevko::tr(QStringLiteral("item_orders")),
                                                   KeyConst::retriveString(QStringLiteral("orders_list_pin")));
            if (!self || !ok) co_return;
        }
        co_await trevkoNav::openRoute(this, QStringLiteral("OrderList"));
        co_return;
    }
    // Values other than the two menu entries do nothing.
    if (value != QLatin1String("logout")) co_return;
    // The callbacks hold a guarded pointer because they run later, from the dialog. Confirming
    // closes the dialog first and then starts the logout.
    auto yes = [self] {
        if (!self) return;
        trevkoNav::closeDialog(self);
        (void)WaiterHelper::logout(self);
    };
    auto no = [self] {
        if (self) trevkoNav::closeDialog(self);
    };
    co_await TrevkoAlert::customAlertDialog(QString(), QStringLiteral("Are you sure?"), yes, no, this,
                                            QStringLiteral("Cancel"));
}

// --- drawing -----------------------------------------------------------------------

void BarcodeOrderDetail::redraw()
{
    // There is no area yet on the first call from build(). Later the old one is hidden and
    // detached at once, so that it never shows beside the new one, but deleted through the event
    // loop, because the call can stem from a click on one of its own buttons.
    if (m_area) {
        m_area->hide();
        m_area->setParent(nullptr);
        m_area->deleteLater();
    }
    m_area = orderArea();
    m_body->addWidget(m_area, 1);
}

QWidget *BarcodeOrderDetail::orderArea()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("orderArea"));
    auto *col = new QVBoxLayout(area);
    col->setContentsMargins(0, 0, 0, 0);
    // Before the first look-up, during one and after a failed one the area is blank. Everything
    // below, calListUI() included, may rely on m_order being set.
    if (!m_order) {
        col->addStretch(1);
        return area;
    }
    const Order_DetailPojo &o = *m_order;
    auto *head = new QHBoxLayout;
    head->addWidget(line(QStringLiteral("Invoice No # ") + text(o.orderNo), 18, area, "invoiceNo"), 1);
    head->addWidget(line(text(o.token), 18, area, "token"), 0);
    col->addLayout(head);

    auto *scroll = new QScrollArea(area);
    scroll->setObjectName(QStringLiteral("orderScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("orderInner"));
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    // An order without line details gives an empty list.
    list->addWidget(new OrderItemsUI(o.orderDetails.value_or(std::vector<OrderDetailPojo>{}), text(o.status), inner));
    auto *div = new QFrame(inner);
    div->setFrameShape(QFrame::HLine);
    div->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::theme().divider)));
    list->addWidget(div);
    list->addWidget(calListUI());
    if (!text(o.custName).isEmpty())
        list->addWidget(line(QStringLiteral("Customer Name: ") + text(o.custName), 15, inner, "custName"));
    if (!text(o.custPhone).isEmpty())
        list->addWidget(line(QStringLiteral("Customer Phone: ") + text(o.custPhone), 15, inner, "custPhone"));
    list->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    QPointer<BarcodeOrderDetail> self(this);
    // Status "1" is the one that can be paid or cancelled. Any other status, a missing one
    // included, offers just the receipt. The handlers read m_order when clicked, not the order
    // drawn here.
    if (text(o.status) == QLatin1String("1")) {
        auto *payBtn = new TrevkoButton(QStringLiteral("Pay"), [self] {
            if (self) (void)self->pay();
        }, TrevkoButton::Opts{.curved = true});
        payBtn->setObjectName(QStringLiteral("pay"));
        buttons->addWidget(payBtn, 1);
        auto *cancelBtn = new TrevkoButtonRed(QStringLiteral("Cancel"), [self] {
            if (self) (void)self->cancelOrder();
        });
        cancelBtn->setObjectName(QStringLiteral("cancel"));
        buttons->addWidget(cancelBtn, 1);
    } else {
        auto *printBtn = new TrevkoButton(QStringLiteral("Print"), [self] {
            if (self) (void)self->print();
        }, TrevkoButton::Opts{.curved = true});
        printBtn->setObjectName(QStringLiteral("print"));
        buttons->addWidget(printBtn, 1);
    }
    col->addLayout(buttons);
    return area;
}

// Builds the totals block. It dereferences m_order unchecked, so it may be called only while an
// order is set, as orderArea() does.
QWidget *BarcodeOrderDetail::calListUI()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("totals"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(10, 0, 10, 0);
    col->setSpacing(0);
    const PrintFormat format(this);
    // The rows and their order come from the rules, together with the rounding and points kept by
    // getData(). A row with a note uses the layout that has room for it.
    for (const BarcodeTotalRow &r : barcodeOrder::totalRows(*m_order, m_rounding, m_points, format))
        col->addWidget(r.note ? trevkoOrder::calPointRow(r.label, r.value, *r.note) : trevkoOrder::calRow(r.label, r.value));
    return w;
}
