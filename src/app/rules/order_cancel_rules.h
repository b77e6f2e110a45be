#pragma once
// What the cancel, refund and update confirmations send: the reason lists
// by order type, the reason sent, the channel a delivery order's status
// goes through with its body, the completed "update_order" payload and the
// amount a cancelled order refunds.

#include "model/master_records.h"
#include "model/order_records.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace ordercancel {

enum class Dialog { Order, Delivery };

// The translated reasons, in display order; the last stands for any other
// reason. For a "zomato" order the delivery dialog lists the platform's
// rejection messages ("message" of each entry) instead.
QStringList reasons(Dialog dialog, const QString &orderType, const Json &rejectionList,
                    const std::function<QString(const QString &)> &translate);

// The chosen reason, or the typed text when the chosen one is the last.
QString reasonSent(const QStringList &reasons, const QString &chosen, const QString &typed);
// The typed reason is asked for (its field shown and checked).
bool asksTypedReason(Dialog dialog, const QString &orderType, const QStringList &reasons, const QString &chosen);

// The channel of a delivery order's status change.
enum class Channel { WeraFood, Zomato, CustomerApp, Delivery };
Channel channelFor(const QString &orderType, const QStringList &onlinePlatforms);

struct DeliveryCancel {
    QString orderType;
    QStringList reasons;
    QString chosen;
    QString typed;
    std::optional<PaymentMode> mode; // the refund mode, when one is chosen
    QString refundShown;             // the refund amount as shown (formatted)
    bool stockFlag = false;          // truck_inv is "true"
    Json rejectionList = Json::array();
    std::vector<OrderDetailPojo> marked; // out-of-stock lines, in marking order
    QDateTime now;
};
// The body of the status "4" request (the request adds its own members).
Json deliveryBody(const DeliveryCancel &c, Channel channel);

// The update payload completed by the confirmation.
struct UpdateCompletion {
    std::optional<QString> inventory; // "yes", "no" or none
    QString reason;
    QString refundModeId;
    QDateTime now;
};
Json completeUpdate(Json payload, const UpdateCompletion &c);

// What a cancelled order refunds: what was paid on it (nothing on an
// unpaid, free or credit bill, the parts of a part-paid one, else its grand
// total) less what returns already gave back (`returned`: units by dish id).
QString refundText(const Order_DetailPojo &order, const std::function<QString(double)> &format,
                   const std::map<QString, int> &returned = {});
double refundNumber(const Order_DetailPojo &order, const std::map<QString, int> &returned = {});

} // namespace ordercancel
