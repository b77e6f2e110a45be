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

    const std::optional<Json> &suppliers() const { return m_suppliers; }
    const std::optional<Json> &selectedSupplier() const { return m_selectedSupplier; }

    // Loads the supplier list; `show` opens the picker once it is in.
    QCoro::Task<void> getSupplier(bool show = true);
    QCoro::Task<void> openSupplierDialog();
    // The supplier button of the app bar.
    QCoro::Task<void> supplierButton();

protected:
    QList<QWidget *> appBarActions() override;
    QCoro::Task<void> afterLoad() override;
    QCoro::Task<void> confirmSend() override;
    Json body(const QString &note) override;
    QCoro::Task<Json> post(Json body) override;
    void afterSuccess() override;

private:
    std::optional<Json> m_suppliers;
    std::optional<Json> m_selectedSupplier;
};

// A request for stock from a supplier, or from a location (a warehouse or
// another outlet), sent as a pending purchase order.
class RequestStockScreen : public StockDocumentScreen {
    Q_OBJECT
public:
    explicit RequestStockScreen(QString sendTo, QWidget *parent = nullptr);

    QString sendTo() const { return m_sendTo; }
    bool toSupplier() const { return m_sendTo == QLatin1String("supplier"); }
    const std::optional<Json> &suppliers() const { return m_suppliers; }
    const std::optional<Json> &locations() const { return m_locations; }
    const std::optional<Json> &selectedSupplier() const { return m_selectedSupplier; }
    const std::optional<Json> &selectedLocation() const { return m_selectedLocation; }

    QCoro::Task<void> getSupplier(bool show = true);
    QCoro::Task<void> fetchLocation(bool show = true);
    // The picker of the screen's side.
    QCoro::Task<void> openSupplierDialog();
    QCoro::Task<void> partyButton();

protected:
    QList<QWidget *> appBarActions() override;
    QCoro::Task<void> afterLoad() override;
    QCoro::Task<void> confirmSend() override;
    Json body(const QString &note) override;
    void afterSuccess() override;

private:
    QString m_sendTo;
    std::optional<Json> m_suppliers, m_locations;
    std::optional<Json> m_selectedSupplier, m_selectedLocation;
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
