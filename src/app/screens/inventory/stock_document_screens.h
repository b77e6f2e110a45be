#pragma once
// The five stock documents of inventory items on the shared screen: stock
// in (route "AddItemStock"), stock request ("RequestStock" with the
// send-to text), stock audit ("AuditStockScreen"), consumption
// ("ConsumptionStock") and reconcile ("ReconcileStock").

#include "screens/inventory/stock_document_screen.h"
#include "ui/inventory/party_choice.h"

// Stock in: lines with price, dates and batch; optionally from a supplier,
// which makes the document a purchase order that is already received.
class AddStockScreen : public StockDocumentScreen {
    Q_OBJECT
public:
    explicit AddStockScreen(QWidget *parent = nullptr);

    const std::optional<Json> &suppliers() const { return m_party.list(); }
    const std::optional<Json> &selectedSupplier() const { return m_party.chosen(); }

    QCoro::Task<void> openSupplierDialog() { return m_party.pick(); }
    // The supplier button of the app bar.
    QCoro::Task<void> supplierButton() { return m_party.tap(); }

protected:
    QList<QWidget *> appBarActions() override;
    QCoro::Task<void> afterLoad() override;
    QCoro::Task<void> confirmSend() override;
    Json body(const QString &note) override;
    QCoro::Task<Json> post(Json body) override;
    void afterSuccess() override;

private:
    party::Choice m_party;
};

// A request for stock from a supplier, or from a location (a warehouse or
// another outlet), sent as a pending purchase order.
class RequestStockScreen : public StockDocumentScreen {
    Q_OBJECT
public:
    explicit RequestStockScreen(QString sendTo, QWidget *parent = nullptr);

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
    QList<QWidget *> appBarActions() override;
    QCoro::Task<void> afterLoad() override;
    QCoro::Task<void> confirmSend() override;
    Json body(const QString &note) override;
    void afterSuccess() override;

private:
    QString m_sendTo;
    party::Choice m_party;
};

// A blind count: the list shows no stock; each scan counts one.
class Auditstockscreen : public StockDocumentScreen {
    Q_OBJECT
public:
    explicit Auditstockscreen(QWidget *parent = nullptr);
};

// Items consumed, damaged or otherwise taken out of stock.
class ConsumptionScreen : public StockDocumentScreen {
    Q_OBJECT
public:
    explicit ConsumptionScreen(QWidget *parent = nullptr);
};

// A reconciliation of stock; every line carries a comment.
class ReconcileStockScreen : public StockDocumentScreen {
    Q_OBJECT
public:
    explicit ReconcileStockScreen(QWidget *parent = nullptr);
};
