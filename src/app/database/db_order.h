#pragma once
// The order outbox tblorder: one row per sale this counter numbered, holding
// its store-form JSON until the server accepts it, and afterwards as the
// device's record of its orders.
//
// Send states of issend: "no" (waiting), "queue" (an upload is in flight),
// "yes" (accepted, or not ours to upload). Every operation is one statement
// in a transaction of its own, so a crash leaves each row in one of these
// states; a row left in "queue" goes back to "no" at the end of the next
// upload pass (updatestatustoallfail). No operation deletes a single row.
//
// Look-ups by order number compare the JSON member "order_no" itself (not a
// text search through the whole JSON), so "12" never finds "120" or an
// amount of 12. Every value is bound. Failures throw to the caller.

#include "model/order_records.h"
#include "model/row.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class DBOrder {
public:
    static constexpr int kPageSize = 500;

    // Stores a row; gives its id (the order's local id).
    static int64_t addOrder(const LocalOrderPojo &order);
    // The id of a stored row with this order number and order timestamp (the
    // last one in table order), or nothing. The checkout stores a sale only
    // when this answers nothing, so a sale saved twice keeps one row.
    static std::optional<int64_t> checkOrder(const QString &orderNo, const QString &timestamp);

    static void updateStatus(const QString &id);      // -> "yes"
    static void updateStatusfail(const QString &id);  // -> "no"
    static void updateStatusqueue(const QString &id); // -> "queue"
    // Every row still in "queue" back to "no" (end of an upload pass).
    static void updatestatustoallfail();

    // The on-device cancel: replaces orderdata only while the row is "no",
    // test and change in one statement. False (nothing changed) otherwise.
    static bool updateOrderStatus(const QString &orderJson, const QString &id);
    // Replaces orderdata of the row whatever its state; throws
    // std::invalid_argument when the record has no id or no orderdata.
    static void updateOrder(const LocalOrderPojo &order);

    // With orderId (not empty): that row while it is "no". Otherwise the
    // unsent row with the lowest id. Never a "queue" or "yes" row.
    static std::optional<LocalOrderPojo> getPending(const std::optional<QString> &orderId = std::nullopt);
    static int64_t getPendingcount();
    static int64_t getCount();
    // The user's row with the highest id, in any state.
    static std::optional<LocalOrderPojo> getLastOrder(const QString &userId);
    // The row with the highest id whose order number begins with the prefix.
    static std::optional<LocalOrderPojo> getLastTerminalOrder(const QString &prefix);
    // The order numbers beginning with the prefix of the rows stamped at or
    // after since ("yyyy-MM-dd HH:mm:ss" text order).
    static QStringList orderNosSince(const QString &prefix, const QString &since);
    // The row with that id; a record with every field absent when none.
    static LocalOrderPojo getByOrderId(const QString &id);
    // The last row (table order) whose order number is exactly orderNo; a
    // record with every field absent when none.
    static LocalOrderPojo getInfo(const QString &orderNo);
    // Page (from 1) of 500 rows, newest first, without the "{}" rows.
    static std::vector<LocalOrderPojo> getOrders(int page);
    // Raw rows whose ordertime lies in [from, to] (both "yyyy-MM-dd HH:mm:ss").
    static std::vector<RowMap> deviceSummary(const QString &from, const QString &to);
    static void deleteAll();
    // Deletes the rows in "yes" (uploaded); every other row stays. Gives how
    // many went, and the rows left, newest first, read in the same
    // transaction.
    static int deleteUploaded(std::vector<LocalOrderPojo> *kept = nullptr);

    // What the look-ups answer for no row: every field absent.
    static LocalOrderPojo emptyRecord();
};
