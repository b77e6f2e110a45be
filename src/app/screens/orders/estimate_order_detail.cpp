#include "screens/orders/estimate_order_detail.h"

#include "database/db_estimate_order.h"
#include "database/db_estimate_order_detail.h"
#include "database/key_const.h"
#include "flows/estimate_conversion.h"
#include "helper/app_const.h"
#include "print/other_print_receipt.h"
#include "provider/place_order_provider.h"
#include "rules/print_format.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("EstimateOrderDetail"), [](const RouteTarget &t) {
        return std::make_unique<EstimateOrderDetail>(std::any_cast<SendOrderPojo>(t.values.at(0)));
    });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// The stored line again as an order line, so a reprint has the lines.
Order orderLine(const OrderDetailPojo &d)
{
    Order o;
    o.dishid = d.dishid;
    o.dishnm = d.dishname;
    o.quantity = d.quantity;
    o.price = d.price;
    o.pricePerDish = d.priceperdish;
    o.priceWithoutTax = d.priceWithoutTax;
    o.pricePerDishWithoutTax = d.pricePerDishWithoutTax;
    o.discount = d.discountAmount;
    o.dishComment = d.comment;
    o.prenm = d.pref;
    o.unitNm = d.unitName;
    o.unitSortNm = d.displayName;
    o.unitId = d.unitId;
    o.weight = d.weight;
    o.status = d.status;
    o.preferencesData = d.preferencesJson;
    o.comboItem = d.comboItem;
    return o;
}

} // namespace

EstimateOrderDetail::EstimateOrderDetail(SendOrderPojo estimate, std::function<void()> callback, bool embedded,
                                         QWidget *parent)
    : QWidget(parent), m_id(estimate.orderId.value_or(QString())), m_callback(std::move(callback)),
      m_embedded(embedded)
{
    setObjectName(QStringLiteral("EstimateOrderDetail"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_printer = std::make_shared<OtherPrintReceipt>(this, PrintFormat::pLocaldetail);
    if (PlaceOrderProvider *p = PlaceOrderProvider::current())
        connect(p, &PlaceOrderProvider::changed, this, [this] { redraw(); });
    getDetail();
}

EstimateOrderDetail::~EstimateOrderDetail() = default;

QString EstimateOrderDetail::status() const
{
    const QString s = m_estimate.orderStatus.value_or(QString());
    return s.isEmpty() ? QStringLiteral("3") : s;
}

QString EstimateOrderDetail::heading() const
{
    QString h = tx("invoice_no") + QStringLiteral(" #") + m_estimate.orderNo.value_or(QString());
    const QString dt = m_estimate.displayToken.value_or(QString());
    const QString token = m_estimate.token.value_or(QString());
    if (!dt.isEmpty()) h += QLatin1Char('(') + dt + QLatin1Char(')');
    else if (!token.isEmpty()) h += QStringLiteral(" (") + token + QLatin1Char(')');
    return h;
}

bool EstimateOrderDetail::canPrint() const { return !m_outlet.checktarvellon() && !m_printRestricted; }

std::vector<localOrders::SummaryRow> EstimateOrderDetail::summary() const
{
    localOrders::SummaryOptions o;
    o.deliveryCharge = false;
    o.partPayments = false;
    return localOrders::billSummary(m_estimate, this, o);
}

void EstimateOrderDetail::getDetail()
{
    m_printRestricted = KeyConst::retriveVal(QStringLiteral("reprint_bill_restrict"));
    bool ok = false;
    const qlonglong id = m_id.trimmed().toLongLong(&ok);
    m_estimate = ok ? DbEstimateOrder::getOrderDetail(id) : SendOrderPojo{};
    m_found = m_estimate.orderId.has_value() && !m_estimate.orderId->isEmpty();
    m_lines = m_found ? DbEstimateOrderDetail::getItemsByOrder(m_id) : std::vector<OrderDetailPojo>{};
    std::vector<Order> order;
    order.reserve(m_lines.size());
    for (const OrderDetailPojo &d : m_lines) order.push_back(orderLine(d));
    m_estimate.order = std::move(order);
    redraw();
}

void EstimateOrderDetail::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    if (orderWidgets::isPortrait(this) != m_portrait) redraw();
}

QWidget *EstimateOrderDetail::actions()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("detailButtons"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(10, 6, 10, 10);
    col->setSpacing(8);
    QPointer<EstimateOrderDetail> self(this);
    const QString s = status();
    if (s == QLatin1String("5")) {
        auto *banner = new QFrame(w);
        banner->setObjectName(QStringLiteral("convertedBanner"));
        banner->setStyleSheet(QStringLiteral("#convertedBanner { background:%1; border-radius:6px; }")
                                  .arg(trevko::css(trevko::withOpacity(trevko::greenColor(), 0.15))));
        auto *h = new QHBoxLayout(banner);
        auto *icon = new QLabel(banner);
        icon->setPixmap(trevko::iconPixmap(QStringLiteral("check_circle"), 22, trevko::greenColor()));
        h->addWidget(icon);
        auto *text = new QLabel(QStringLiteral("Converted to Invoice"), banner);
        text->setObjectName(QStringLiteral("convertedText"));
        text->setStyleSheet(QStringLiteral("color:%1; font-weight:700;").arg(trevko::css(trevko::greenColor())));
        h->addWidget(text, 1);
        col->addWidget(banner);
    } else if (s != QLatin1String("4")) {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *cancel = new TrevkoButtonRed(tx("refund").toUpper(), [self] {
            if (self) self->cancelClick();
        });
        cancel->setObjectName(QStringLiteral("cancelButton"));
        row->addWidget(cancel, 1);
        auto *convert = new TrevkoButtonOrange(QStringLiteral("CONVERT TO INVOICE"), [self] {
            if (self) self->convertToInvoice();
        });
        convert->setObjectName(QStringLiteral("convertButton"));
        row->addWidget(convert, 1);
        col->addLayout(row);
    }
    if (canPrint()) {
        auto *print = new TrevkoButtonRed(tx("btn_print").toUpper(), [self] {
            if (self) self->printClick();
        });
        print->setObjectName(QStringLiteral("printButton"));
        col->addWidget(print);
    }
    return w;
}

void EstimateOrderDetail::redraw()
{
    m_portrait = orderWidgets::isPortrait(this);
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    auto *content = new QWidget(this);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (!m_embedded) col->addWidget(orderWidgets::appBar(this, tx("local_order_detail")));
    m_content = content;
    m_root->addWidget(content);

    if (!m_found) {
        // The estimate is no longer stored.
        col->addWidget(orderWidgets::emptyState(QStringLiteral("inbox"), tx("txt_no_data").toUpper(), content), 1);
        return;
    }
    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("detailBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *bodyCol = new QVBoxLayout(body);
    bodyCol->setContentsMargins(0, 8, 0, 0);
    auto *head = new QLabel(heading(), body);
    head->setObjectName(QStringLiteral("estimateHeading"));
    head->setStyleSheet(QStringLiteral("font-weight:700; font-size:16px; padding:0 12px;"));
    bodyCol->addWidget(head);
    if (!m_lines.empty()) bodyCol->addWidget(new OrderItemsUI(m_lines, status(), body));
    auto *div = new QFrame(body);
    div->setFrameShape(QFrame::HLine);
    div->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::dividerColor())));
    bodyCol->addWidget(div);
    bodyCol->addWidget(orderWidgets::summaryUI(summary(), body));
    bodyCol->addStretch(1);
    scroll->setWidget(body);
    col->addWidget(scroll, 1);
    col->addWidget(actions());
}

QCoro::Task<void> EstimateOrderDetail::convertToInvoice()
{
    if (m_converting) co_return;
    m_converting = true;
    QPointer<EstimateOrderDetail> self(this);
    const estimateConversion::Outcome r = co_await estimateConversion::convertToInvoice(this, m_id);
    // Converted: the routes above the home screen, this one too, are closed.
    if (self) self->m_converting = false;
    (void)r;
}

void EstimateOrderDetail::cancelClick()
{
    if (!m_found) return;
    DbEstimateOrder::cancelOrder(m_id);
    getDetail();
    if (m_callback) {
        const auto callback = m_callback;
        callback();
    }
}

QCoro::Task<void> EstimateOrderDetail::printClick()
{
    const std::shared_ptr<OtherPrintReceipt> printer = m_printer;
    OtherPrintReceipt::Args args;
    args.dupRec = true;
    args.estimate = true;
    args.orderJson = std::make_shared<SendOrderPojo>(m_estimate);
    try {
        const bool printed = co_await printer->createOtherReceiptData(args);
        (void)printed; // failures were shown by the printer
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("estimate reprint failed: ") + QString::fromUtf8(e.what()));
    }
}
