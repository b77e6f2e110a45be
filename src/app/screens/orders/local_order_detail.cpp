/*
 * Shows one order stored on the device and lets the cashier upload, cancel or print it. m_row is
 * the database row and m_order the order decoded from its text; whenever the row is read again the
 * order is decoded again, and getDetail() then rebuilds the lines and draws. After an upload or a
 * cancel, refreshOrder() brings the page back in step with the database, and on success
 * notifyList() passes the change on.
 */
#include "screens/orders/local_order_detail.h"

#include "apis/api_response.h"
#include "apis/order_api.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "screens/orders/order_widgets.h"
#include "services/upload_order_service.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("LocalOrderDetail"), [](const RouteTarget &t) {
        // The route cannot open without its row: at() throws on an empty argument list, and
        // any_cast throws when the first argument is of another type.
        return std::make_unique<LocalOrderDetail>(std::any_cast<LocalOrderPojo>(t.values.at(0)));
    });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// The reply's "status" when it is a number.
std::optional<int> replyStatus(const Json &reply)
{
    // An empty result stands for a reply without a numeric status, which uploadClick() takes as
    // already reported. Whole and fractional number forms both pass: 200 and 200.0 each give 200.
    if (!reply.is_object()) return std::nullopt;
    const auto it = reply.find("status");
    if (it == reply.end() || !it->is_number()) return std::nullopt;
    return int(it->get<double>());
}

} // namespace

LocalOrderDetail::LocalOrderDetail(LocalOrderPojo row, std::function<void()> callback, bool embedded, QWidget *parent)
    : StoredOrderDetail(std::move(callback), embedded, false, parent), m_row(std::move(row))
{
    setObjectName(QStringLiteral("LocalOrderDetail"));
    // The decode must come before getDetail(), which builds the lines from m_order.
    m_order = localOrders::decodeOrder(m_row.orderdata);
    getDetail();
}

LocalOrderDetail::~LocalOrderDetail() = default;

bool LocalOrderDetail::canCancel() const
{
    // A row without an issend value reads as empty text, which is not "no", so it cannot be
    // cancelled here.
    return displayStatus() != QLatin1String("4") && m_row.issend.value_or(QString()) == QLatin1String("no");
}

bool LocalOrderDetail::canUpload() const { return localOrders::canUpload(m_row); }

std::vector<localOrders::SummaryRow> LocalOrderDetail::summary() const { return localOrders::billSummary(m_order, this); }

void LocalOrderDetail::getDetail()
{
    m_printRestricted = KeyConst::retriveVal(QStringLiteral("reprint_bill_restrict"));
    // getDetail() runs again after every refresh; without this clear the lines would be shown
    // twice.
    m_lines.clear();
    for (const Order &o : m_order.order.value_or(std::vector<Order>{})) {
        try {
            // Each line goes through JSON into the type the page draws. One that cannot be
            // converted is logged and left out, and the others still appear.
            m_lines.push_back(OrderDetailPojo::fromLocalJson(o.toJson()));
        } catch (const std::exception &e) {
            AppConst::printLog(QStringLiteral("order line unreadable: ") + QString::fromUtf8(e.what()));
        }
    }
    redraw();
}

void LocalOrderDetail::refreshOrder()
{
    const LocalOrderPojo fresh = DBOrder::getByOrderId(m_row.id.value_or(QString()));
    // A row that has gone (deleted meanwhile) leaves the screen as it was.
    if (fresh.id) m_row = fresh;
    m_order = localOrders::decodeOrder(m_row.orderdata);
    getDetail();
}

QWidget *LocalOrderDetail::buttons()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("detailButtons"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(10, 6, 10, 10);
    QPointer<LocalOrderDetail> self(this);
    // The conditions are tested only while the buttons are built, so a changed row needs
    // refreshOrder(), which draws again, before the buttons match it.
    if (canCancel()) {
        auto *refund = new TrevkoButtonRed(tx("refund").toUpper(), [self] {
            if (self) self->cancelClick();
        });
        refund->setObjectName(QStringLiteral("refundButton"));
        col->addWidget(refund);
    }
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    if (canUpload()) {
        auto *upload = new TrevkoButton(tx("btn_upload").toUpper(), [self] {
            if (self) self->uploadClick();
        });
        upload->setObjectName(QStringLiteral("uploadButton"));
        row->addWidget(upload, 1);
    }
    if (canPrint()) {
        auto *print = new TrevkoButtonRed(tx("btn_print").toUpper(), [self] {
            if (self) self->printClick();
        });
        print->setObjectName(QStringLiteral("printButton"));
        row->addWidget(print, 1);
    }
    col->addLayout(row);
    return w;
}

QCoro::Task<void> LocalOrderDetail::uploadClick()
{
    if (m_busy) co_return;
    QPointer<LocalOrderDetail> self(this);
    const QString title = tx("txt_upload_order");
    const QString message = tx("msg_upload_confirmation");
    const bool yes = co_await orderWidgets::askYesNo(title, message, this);
    if (!self || !yes) co_return;

    // From here until the upload returns, a new tap on upload or refund returns at once, so the
    // row is not cancelled from this page while it is being sent.
    m_busy = true;
    const QString id = m_row.id.value_or(QString());
    const UploadOrderService::UploadOne up = co_await UploadOrderService::uploadOne(id, this);
    // The page may be closed during the upload; its members, m_busy included, must not be touched
    // then.
    if (!self) co_return;
    m_busy = false;
    using Outcome = UploadOrderService::UploadOne::Outcome;
    if (up.outcome == Outcome::AlreadyUploaded) {
        ApiResponse().showMsg(this, tx("order_already_upload"));
        refreshOrder();
        co_return;
    }
    if (up.outcome == Outcome::Unreadable) {
        ApiResponse().showMsg(this, tx("api_catch_error_msg"));
        co_return;
    }
    const std::optional<int> status = replyStatus(up.reply);
    if (!status) co_return; // the request routine has told the cashier
    // The row is read again before the status is judged, so an accepted and a refused upload both
    // end with the stored state on screen.
    refreshOrder();
    if (*status == 200) {
        ApiResponse().showMsg(this, tx("upload_success_msg"));
        notifyList();
        co_return;
    }
    // Refused (418 or another status): the order waits in the outbox again.
    ApiResponse().showMsg(this, tx("upload_fail"));
}

QCoro::Task<void> LocalOrderDetail::cancelClick()
{
    if (m_busy) co_return;
    // Only the id is passed, and the result tells whether the row was cancelled or uploaded since
    // it was drawn. Only a cancel made now notifies the list; the two outdated cases just refresh
    // the page.
    const localOrders::CancelResult r = localOrders::cancelOnDevice(m_row.id.value_or(QString()));
    switch (r) {
    case localOrders::CancelResult::Cancelled:
        refreshOrder();
        notifyList();
        break;
    case localOrders::CancelResult::AlreadyCancelled: refreshOrder(); break;
    case localOrders::CancelResult::AlreadyUploaded:
        ApiResponse().showMsg(this, tx("order_already_upload"));
        refreshOrder();
        break;
    case localOrders::CancelResult::Unreadable: ApiResponse().showMsg(this, tx("api_catch_error_msg")); break;
    }
    co_return;
}
