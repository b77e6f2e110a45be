#pragma once
// Process-wide state of one window: the billing screen's cart, a snapshot of
// it while a loyalty offer rewrites it, the sale-exchange hand-over, two
// message templates, the device id, log lines and the advertisement folder.
// Nothing here is persisted. UI thread only; whoever changes the cart keeps
// dishorederlist and selidlist parallel (same position, same line).

#include "model/dish_order_pojo.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <vector>

class AppConst {
public:
    // The cart lines, in cart order, and the item id of each (parallel lists).
    static inline std::vector<DishOrderPojo> dishorederlist;
    static inline std::vector<int64_t> selidlist;
    // Copies taken before a loyalty offer rewrites the cart.
    static inline std::vector<DishOrderPojo> tempItemList;
    static inline std::vector<int64_t> tempIdList;

    // Sale exchange: filled by the sale-return screen, read by the billing screen.
    static inline bool exchangeActive = false;
    static inline int64_t exchangeOrderId = 0;
    static inline QString exchangeBillNo;
    static inline QList<QVariantMap> exchangeReturnedItems;
    static inline double exchangeReturnTotal = 0.0;
    static inline QString exchangeCustId;
    static inline QString exchangeCustName;
    // Back to the start values (a new empty returned-items list).
    static void clearExchange();

    // The invitation text the outlet screens share.
    static const QString &share();
    // The messaging-app receipt template ({{brandname}}, {{amount}}, {{order_no}}).
    static const QString &sendBillFormat();
    // Where the share text points.
    static const QString &storeLink();

    // This counter's device id: the computer name (DeviceInfo). Throws when
    // the platform gives none.
    static QString getDeviceId();

    // One line on the console (stdout): the text form of the value.
    static void printLog(const QString &value);
    // A line to the developer log (Qt's debug output, not stdout).
    static void printLogString(const QString &text);

    // <application-support folder>/AdImg, created when missing. Throws when
    // it cannot be created.
    static QString createAndReturnAdDirectory();
};

namespace appconst {
// The date range of a report preset, by the clock in force (local dates):
// "start", "end" ("yyyy-MM-dd") and "duration" (the name unchanged).
// "yesterday"; "this_week": the Sunday to the Saturday of the week that
// holds today; "this_month"; "last_month"; any other name gives today for both.
QMap<QString, QString> getDates(const QString &duration);
} // namespace appconst

namespace checkconnection {
// True when the PC has a mobile, Wi-Fi or Ethernet link now.
bool isConnection();
} // namespace checkconnection
