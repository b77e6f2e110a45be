#pragma once
// One delivery or online order as the outlet server holds it, fetched afresh:
// who ordered what, for when, over which platform and with which rider, the
// bill summary and payments, and the actions on it (the status changes of
// DeliveryOrderHelper, the receipt, a PDF invoice made here, the delivery
// time of a customer-app order, the minutes that go with accepting a
// platform order, items out of stock, and handing the order to the billing
// screen for an update, which closes the screen with "updateDeliveryOrder").
//
// The route "DeliveryDetail" in portrait; the lists' right-hand pane in
// landscape. A new screen is made for every order selected.

#include "flows/delivery_order_helper.h"
#include "model/order_records.h"
#include "screens/orders/server_order_detail.h"

#include <QPointer>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

class QVBoxLayout;
class WaiterService;

class DeliveryDetailScreen : public ServerOrderDetail {
    Q_OBJECT
public:
    DeliveryDetailScreen(Order_DetailPojo order, RouteCallback refresh, WaiterService *p = nullptr,
                         QWidget *parent = nullptr);
    ~DeliveryDetailScreen() override;

    // Opens the route "DeliveryDetail" over `from` for the order; the
    // result the page closed with.
    static QCoro::Task<std::optional<QVariant>> openPage(QWidget *from, Order_DetailPojo order, WaiterService *lan,
                                                         RouteCallback refresh);

    QCoro::Task<void> getData() override;
    QCoro::Task<void> btnClick(QString action);

    // --- state, for the screen's own tests ----------------------------------------
    const std::optional<Json> &reply() const { return m_reply; }
    const Order_DetailPojo &shownOrder() const { return *m_order; }
    bool isPlatformOrder() const { return m_isPlatform; }
    QString otpText() const { return m_otp; }
    QString preparationMinutes() const { return m_prepMinutes; }
    QString deliveryMinutes() const { return m_deliveryMinutes; }
    QString businessType() const { return m_businessType; }
    DeliveryOrderHelper *helper() const { return m_helper.get(); }
    // The minute bars: +5, -5 (not below 5), or a typed value.
    void stepMinutes(bool preparation, bool plus);
    QCoro::Task<void> typeMinutes(bool preparation);

protected:
    QWidget *answeredBody() override;

private:
    QWidget *detailUI();
    QWidget *headerCard();
    QWidget *itemsCard();
    QWidget *customerCard();
    QWidget *minuteBar(bool preparation);
    QWidget *buttonUI();
    QWidget *calListUI();
    QWidget *splitUI();
    QWidget *partUI();
    QWidget *_metaGrid();
    QWidget *_metaCell(const QString &caption, const QString &value, bool emphasiseTail);
    QWidget *_detailSectionHeader(const QString &glyph, const QString &text);
    QWidget *_detailInfoRow(const QString &glyph, const QString &caption, const QString &value,
                            std::function<void()> onTap = {}, int maxLines = 2);
    QWidget *_detailActionButton(const QString &action, const QString &label, const QString &glyph,
                                 const QColor &color);
    QCoro::Task<void> outOfStock();
    QCoro::Task<void> deliveryTime();
    QCoro::Task<void> _generateLocalPdf();
    QCoro::Task<void> call(QString number);
    void setMinutes(bool preparation, const QString &value);
    Json decoded(const QString &text);

    Order_DetailPojo m_listOrder;
    QPointer<WaiterService> m_lan;
    std::shared_ptr<Order_DetailPojo> m_order;
    std::unique_ptr<DeliveryOrderHelper> m_helper;
    bool m_isPlatform = false;
    QString m_prepMinutes = QStringLiteral("10");
    QString m_deliveryMinutes = QStringLiteral("10");
    QString m_otp;
    QString m_businessType;
    std::map<QString, Json> m_decoded;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
