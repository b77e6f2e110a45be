#pragma once
// The bill counter ("BarcodeOrderDetail", app bar "Token Orders"): orders
// rung up elsewhere without payment carry a barcode of their
// "order_timestamp"; the cashier scans or types it, sees the order with its
// lines and totals, and takes the payment, cancels it, prints its receipt or
// opens the server order list. Opened as the only route, so it has no back
// button; the cashier leaves it by logging out.

#include "model/order_records.h"
#include "model/record_rules.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

class OtherPrintReceipt;
class QVBoxLayout;
class TextController;
class TrevkoSearch;

class BarcodeOrderDetail : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kScanLineColor = "#00BCD4";

    explicit BarcodeOrderDetail(QWidget *parent = nullptr);
    ~BarcodeOrderDetail() override;

    const std::optional<Order_DetailPojo> &order() const { return m_order; }
    QString code() const { return m_code; }
    QString roundingAmount() const { return m_rounding; }
    const std::optional<Json> &redeemPoints() const { return m_points; }
    TextController *searchText() const { return m_search; }

    // Fetches the order of the look-up code and redraws.
    QCoro::Task<void> getData();
    // The search button: the field's text becomes the look-up code, which
    // is looked up when it is not empty.
    QCoro::Task<void> searchClick();
    // The close button of the field: empties the text and the code (the
    // shown order stays).
    void clearSearch();
    QCoro::Task<void> scan();
    QCoro::Task<void> pay();
    QCoro::Task<void> cancelOrder();
    // Prints the shown order's receipt on the cash printer; a second print
    // of the same order is a duplicate.
    QCoro::Task<void> print();
    // The settings menu: "orders" or "logout".
    QCoro::Task<void> chooseMenu(QString value);
    // The staff PIN gate; true only when it closed with true.
    QCoro::Task<bool> openPinDialog(QString title, QString pin);

private:
    static QCoro::Task<void> checkUserSoon(QPointer<BarcodeOrderDetail> self);
    QCoro::Task<std::optional<Order_DetailPojo>> current(bool readReturns);
    void build();
    void redraw();
    QWidget *orderArea();
    QWidget *calListUI();
    void showMenu();

    TextController *m_search = nullptr;
    QString m_code;
    std::optional<Order_DetailPojo> m_order;
    std::map<QString, int> m_returned;
    QString m_rounding;
    std::optional<Json> m_points;
    int m_printedFor = -1; // the look-up whose order was printed
    int m_lookups = 0;
    std::shared_ptr<OtherPrintReceipt> m_printer;

    QWidget *m_form = nullptr;
    TrevkoSearch *m_field = nullptr;
    QVBoxLayout *m_body = nullptr;
    QPointer<QWidget> m_area;
};
