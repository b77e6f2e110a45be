#pragma once
// Service packages: the packages a customer holds, and booking a walk-in
// appointment from a completed order.

#include "apis/endpoint.h"
#include "model/send_order_pojo.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace appointmentAPI {

extern const api::Endpoint kGetCustPacks;
extern const api::Endpoint kSendPackOrder;

QCoro::Task<Json> getCustPacks(QString customerId, QWidget *context);
// Sends the order as JSON. A reply with "success" gets the 101/102 toasts;
// one with "status" 200 stores the order's token numbers (and, with the
// display token switch on, its display token and the time); another status
// shows "Appointment booking fail". The reply is handed back in every case.
QCoro::Task<Json> sendPackOrder(SendOrderPojo order, QWidget *context);

} // namespace appointmentAPI
