#pragma once
// What one sale on the billing screen keeps from its first try to its
// last, whichever payment dialog sends it: a dialog closed after a try that
// stopped (or whose answer never came) hands the same sale to the next one.

#include "helper/request_ticket.h"

#include <QDateTime>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

struct SaleIdentity {
    // The client_uid of its hand-over to the LAN master: the master answers
    // a repeated uid with the result it stored for it.
    QString lanUid;
    // A try whose answer was lost, on whichever road (the LAN master, the
    // food court, a road to the outlet server): it may be stored there, so
    // every later try goes by that road with the record as it first went,
    // paid the same way, until that road answers. One road at a time: a
    // sale goes to one book only.
    struct UnsettledTry {
        QString road;
        nlohmann::ordered_json body;
        QString payment; // its mode and amount, as tries are compared
        QString paidAs;  // the same as the cashier reads it
    };
    std::optional<UnsettledTry> unsettled;
    // The order time of a hand-over to the master left unanswered.
    QDateTime lanOrderTime;
    // The master that hand-over went to: only that one can tell whether it
    // stored it, whatever master the counter is pointed at since.
    QString lanMaster;
    // The numbers it was first sent straight to the server under: the server
    // may have stored it though its answer was lost.
    QString sentOrderNo, sentToken, sentDisplayToken;
    // A terminal or gateway payment taken for it: the customer has paid, so
    // a later try of the same amount settles with it instead of charging again.
    struct TerminalPayment {
        QString provider, kind, amount, txn;
        QString modeName; // the mode it was taken by, as the cashier knows it
    };
    std::optional<TerminalPayment> terminalPaid;
    // The name it is stored under: the outlet and the bill it was taken for.
    QString keptSlot;
    // A Bingage redemption the member confirmed for it, and the payable it
    // was taken from: Bingage gave those points once.
    std::optional<nlohmann::ordered_json> bingageRedemption;
    double bingagePayable = 0;
    // The advance-loyalty balance request it already told the programme of
    // (customer, apply, total, points, reward; it spends the points) and
    // its answer: a later try asks again only for another redemption.
    std::optional<std::vector<QString>> advLoyaltyTold;
    nlohmann::ordered_json advLoyaltyAnswer;
    // Brought back from a held cart or a sale tab: its lines' times are
    // from before it was parked, so its order time is the time it is sold.
    bool resumedFromPark = false;
    // A try on its way: a second one waits for it to end.
    OneAtATime onItsWay;
};
