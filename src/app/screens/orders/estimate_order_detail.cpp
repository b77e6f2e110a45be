/*
 * Shows one stored estimate and lets the user cancel, print or convert it. getDetail() is the
 * single way in for data: it reads the record and its lines by m_id, rebuilds the order lines
 * inside the record and redraws. The heading, summary and buttons are then derived from that
 * record. Cancelling writes to the database first and reads back through the same path, so the
 * page shows what is stored.
 */
#include "screens/orders/estimate_order_detail.h"

#include "database/db_estimate_order.h"
#include "database/db_estimate_order_detail.h"
#include "database/key_const.h"
#include "flows/estimate_conversion.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("EstimateOrderDetail"), [](const RouteTarget &t) {
        // The first route value must be a SendOrderPojo: at() throws when there is none, and
        // any_cast throws for another type. A page opened this way has no list callback and is not
        // embedded.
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
    // Several fields change name between the two records: pref becomes prenm, displayName becomes
    // unitSortNm and preferencesJson becomes preferencesData. A field left out here is missing
    // from the printed lines.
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
    : StoredOrderDetail(std::move(callback), embedded, true, parent), m_id(estimate.orderId.value_or(QString()))
{
    setObjectName(QStringLiteral("EstimateOrderDetail"));
    // Called here and not in the base constructor, because the overrides of this class cannot be
    // reached while the base is still being built.
    getDetail();
}

EstimateOrderDetail::~EstimateOrderDetail() = default;

QString EstimateOrderDetail::heading() const
{
    QString h = tx("invoice_no") + QStringLiteral(" #") + m_order.orderNo.value_or(QString());
    const QString dt = m_order.displayToken.value_or(QString());
    const QString token = m_order.token.value_or(QString());
    // The display token wins over the token. Order 12 with display token 5 ends in "#12(5)"; with
    // only token 7 it ends in "#12 (7)"; with neither it ends in "#12".
    if (!dt.isEmpty()) h += QLatin1Char('(') + dt + QLatin1Char(')');
    else if (!token.isEmpty()) h += QStringLiteral(" (") + token + QLatin1Char(')');
    return h;
}

std::vector<localOrders::SummaryRow> EstimateOrderDetail::summary() const
{
    localOrders::SummaryOptions o;
    // Leaves the delivery charge and part payments out of an estimate's bill.
    o.deliveryCharge = false;
    o.partPayments = false;
    return localOrders::billSummary(m_order, this, o);
}

void EstimateOrderDetail::getDetail()
{
    m_printRestricted = KeyConst::retriveVal(QStringLiteral("reprint_bill_restrict"));
    bool ok = false;
    // " 42 " is read as 42, while an empty or non-numeric id leaves ok false and gives an empty
    // record without asking the database.
    const qlonglong id = m_id.trimmed().toLongLong(&ok);
    m_order = ok ? DbEstimateOrder::getOrderDetail(id) : SendOrderPojo{};
    // A missing row shows itself by a record without an id, so found() depends on what was read,
    // not on the id asked for.
    m_found = m_order.orderId.has_value() && !m_order.orderId->isEmpty();
    m_lines = m_found ? DbEstimateOrderDetail::getItemsByOrder(m_id) : std::vector<OrderDetailPojo>{};
    std::vector<Order> order;
    order.reserve(m_lines.size());
    for (const OrderDetailPojo &d : m_lines) order.push_back(orderLine(d));
    // Set after the record has been read, since that read replaces m_order as a whole.
    m_order.order = std::move(order);
    redraw();
}

QWidget *EstimateOrderDetail::headingWidget(QWidget *body)
{
    auto *head = new QLabel(heading(), body);
    head->setTextFormat(Qt::PlainText);
    head->setObjectName(QStringLiteral("estimateHeading"));
    head->setStyleSheet(QStringLiteral("font-weight:700; font-size:16px; padding:0 12px;"));
    return head;
}

QWidget *EstimateOrderDetail::buttons()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("detailButtons"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(10, 6, 10, 10);
    col->setSpacing(8);
    QPointer<EstimateOrderDetail> self(this);
    const QString s = status();
    // Status "5" shows the banner and "4" shows neither banner nor actions; all others, including
    // the "3" that stands for an empty status, offer cancel and convert.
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
    // Independent of the status branches above, so a cancelled or converted estimate can still
    // have a print button if canPrint() allows it.
    if (canPrint()) {
        auto *print = new TrevkoButtonRed(tx("btn_print").toUpper(), [self] {
            if (self) self->printClick();
        });
        print->setObjectName(QStringLiteral("printButton"));
        col->addWidget(print);
    }
    return w;
}

QCoro::Task<void> EstimateOrderDetail::convertToInvoice()
{
    // A second tap while the first conversion is waiting returns here; otherwise the estimate's
    // lines could enter the cart twice.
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
    // Without a stored row there is nothing to cancel, and the list is not told of a change.
    if (!m_found) return;
    DbEstimateOrder::cancelOrder(m_id);
    getDetail();
    notifyList();
}
