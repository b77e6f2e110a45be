#pragma once
// The five stock documents of inventory items on the shared screen: stock
// in (route "AddItemStock"), stock request ("RequestStock" with the
// send-to text), stock audit ("AuditStockScreen"), consumption
// ("ConsumptionStock") and reconcile ("ReconcileStock").

#include "screens/inventory/party_documents.h"
#include "screens/inventory/stock_document_screen.h"

// Stock in: lines with price, dates and batch; optionally from a supplier,
// which makes the document a purchase order that is already received.
class AddStockScreen : public StockDocumentScreen, public SupplierParty {
    Q_OBJECT
public:
    explicit AddStockScreen(QWidget *parent = nullptr);

protected:
    QCoro::Task<void> confirmSend() override;
    Json body(const QString &note) override;
    QCoro::Task<Json> post(Json body) override;
    void afterSuccess() override;
};

// A request for stock from a supplier, or from a location (a warehouse or
// another outlet), sent as a pending purchase order.
class RequestStockScreen : public StockDocumentScreen, public RequestParty {
    Q_OBJECT
public:
    explicit RequestStockScreen(QString sendTo, QWidget *parent = nullptr);

protected:
    QCoro::Task<void> confirmSend() override;
    Json body(const QString &note) override;
    void afterSuccess() override;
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
