#pragma once
// What the documents with another party share, items and recipes alike: the
// supplier of a stock in, the supplier or location of a request, the
// accessors the screens show them through, the parts of the body they add,
// and the steps of "done" before the send (toasts, the list load and the
// picker, the confirmation). A screen takes one of them beside its document
// base and sends what the steps answer.

#include "rules/stock_document.h"
#include "ui/inventory/party_choice.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// A stock in's supplier: without one the stock in is plain, with one it is
// a purchase order received at once.
class SupplierParty {
public:
    const std::optional<Json> &suppliers() const { return m_party.list(); }
    const std::optional<Json> &selectedSupplier() const { return m_party.chosen(); }
    QCoro::Task<void> openSupplierDialog() { return m_party.pick(); }
    // The supplier button of the app bar.
    QCoro::Task<void> supplierButton() { return m_party.tap(); }

protected:
    // `owner` is the screen; `busy` and `changed` as for party::Choice.
    SupplierParty(QWidget *owner, std::function<void(int)> busy, std::function<void()> changed);

    struct Send {
        bool withSupplier;
        QString note;
    };
    // The confirmation of a stock in with lines, its message by `formOf`:
    // what to send, or none (closed, or the suppliers loaded for the picker).
    QCoro::Task<std::optional<Send>> confirmStockIn(stockdoc::ConfirmForm (*formOf)(stockdoc::StockInCase));
    // The purchase-order part of the body, when a supplier is chosen.
    std::optional<stockdoc::SupplierPart> supplierPart(const QString &note) const;

    QPointer<QWidget> m_owner;
    party::Choice m_party;
};

// A request's party: a supplier, or a location (a warehouse or another
// outlet), as `sendTo` says ("supplier" or anything else).
class RequestParty {
public:
    QString sendTo() const { return m_sendTo; }
    bool toSupplier() const { return m_sendTo == QLatin1String("supplier"); }
    const std::optional<Json> &suppliers() const { return m_party.listOf(party::Side::Supplier); }
    const std::optional<Json> &locations() const { return m_party.listOf(party::Side::Location); }
    const std::optional<Json> &selectedSupplier() const { return m_party.chosenOf(party::Side::Supplier); }
    const std::optional<Json> &selectedLocation() const { return m_party.chosenOf(party::Side::Location); }

    // The picker of the screen's side.
    QCoro::Task<void> openSupplierDialog() { return m_party.pick(); }
    QCoro::Task<void> partyButton() { return m_party.tap(); }

protected:
    RequestParty(QString sendTo, QWidget *owner, std::function<void(int)> busy, std::function<void()> changed);

    // The toasts, the list load and the picker until the request has lines
    // and a party, then the confirmation (its message and close label
    // given): the note to send with, or none.
    QCoro::Task<std::optional<QString>> confirmRequest(bool hasLines, QString message, QString closeLabel);
    stockdoc::RequestPart requestPart(const QString &note) const;
    // After a stored request: a location stays chosen for the next one; a
    // supplier goes, with its list when `withList`.
    void afterRequest(bool withList);

    QString m_sendTo;
    QPointer<QWidget> m_owner;
    party::Choice m_party;
};
