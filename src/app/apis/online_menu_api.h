#pragma once
// The outlet's online menu on the server: which items, variations and
// platforms take online orders, and the online prices. dataAPI holds the
// server's own integration; weraFoodAPI its twins for outlets whose online
// orders come through the WeraFood aggregator (which the server reaches with
// the outlet's merchant id), and that aggregator's order status update. Each
// routine is one request (see endpoint.h) that hands back the decoded reply
// unchanged.

#include "apis/endpoint.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace api {

// The requests both integrations have, each with endpoints of its own.
struct OnlineMenuEndpoints {
    Endpoint getPlatforms;
    Endpoint updateOnlineItemsStatus;
    Endpoint updateVarStatus;
    Endpoint updatePlatformStatus;
    Endpoint updateOnlineItem;
    Endpoint updateOnlineVar;
};

} // namespace api

namespace dataAPI {

extern const api::Endpoint kGetItems;
extern const api::Endpoint kOnlineVariation;
extern const api::OnlineMenuEndpoints kMenu;

// Lists (quiet).
QCoro::Task<Json> getItems();
QCoro::Task<Json> onlineVariation();
QCoro::Task<Json> getPlatforms();

// itemIds: one id or several joined by ","; status "in_stock" or
// "out_of_stock"; turnOnTime is sent only when given.
QCoro::Task<Json> update_online_items_status(QString itemIds, QString status, QWidget *context,
                                             std::optional<QString> turnOnTime = std::nullopt);
QCoro::Task<Json> updateVarStatus(QString prefId, QString status, QWidget *context);
// status "enable" or "disable".
QCoro::Task<Json> updatePlatformStatus(QString kitchenName, QString status, QWidget *context);
QCoro::Task<Json> updateOnlineItem(QString itemId, QString price, QWidget *context);
QCoro::Task<Json> updateOnlineVar(QString prefId, QString price, QWidget *context);

} // namespace dataAPI

namespace weraFoodAPI {

extern const api::OnlineMenuEndpoints kMenu;
extern const api::Endpoint kChangeStatusOrderApp;

QCoro::Task<Json> wf_getPlatforms();
// status "enable" or "disable".
QCoro::Task<Json> wf_update_online_items_status(QString itemIds, QString status, QWidget *context);
QCoro::Task<Json> wf_updateVarStatus(QString prefId, QString status, QWidget *context);
// The ids of every platform that is on after the change, joined by ",".
QCoro::Task<Json> wf_updatePlatformStatus(QString activePlatformIds, QWidget *context);
QCoro::Task<Json> wf_updateOnlineItem(QString itemId, QString price, QWidget *context);
QCoro::Task<Json> wf_updateOnlineVar(QString prefId, QString price, QWidget *context);

// The status of one online order taken through the aggregator. The caller's
// fields come first in its order; the routine then sets restaurant_id,
// rest_unique_id, order_id and new_state (in place when the caller already
// has one of them) and, for the new state "1" only, user_id.
QCoro::Task<Json> changeStatusOrderApp(QString orderId, QString newState, FormFields fields, QWidget *context);

} // namespace weraFoodAPI
