#pragma once
// The exchange checkout: while an exchange handed over by the sale-return
// screen is active, Checkout values the replacement items against the
// returned ones, asks for confirmation and sends the whole exchange to the
// outlet server. Also the banner that names the exchange on the billing
// screen. Installed as the billing screen's "ExchangeCheckout" opener.

#include "billing/bill_models.h"
#include "model/dish_order_pojo.h"
#include "model/master_records.h"
#include "model/record_rules.h"

#include <QFrame>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class PlaceOrderLink;

namespace exchangeCheckout {

struct Valuation {
    double newTotal = 0;
    Json newItems = Json::array();
    QString label; // "To COLLECT", "To REFUND", "Settled — nothing due"
    QString mode;  // "collect", "refund", "none"
    QString amount; // |difference| with the outlet's decimals
    std::vector<double> lineTotals; // what each replacement line costs, as valued
};

// The slip the customer gets: the new items, the returned value off, the
// difference and the mode it was paid in (`payMode` empty when nothing was due).
Json exchangeSlip(const QString &slipNo, const QString &billNo, const QString &custName, const QString &date,
                  double returnTotal, double returnedQty, const std::vector<DishOrderPojo> &lines, const Valuation &v,
                  const QString &payMode);

// An amount as the exchange sends and shows it: the outlet's decimals (a
// three-decimal outlet's 1.375 is not sent as 1.38).
QString amountText(double v);
// One cart line as the request's new-item record: its batch, and its
// discount as the bill takes it (the line priced by itself when `priced` is
// not given).
Json newItemRecord(const DishOrderPojo &line, const std::optional<BillLineResult> &priced = std::nullopt);
// The replacements the customer takes: the cart lines and the offers' lines
// (free units) after them.
std::vector<DishOrderPojo> replacementLines();
// The new items against the returned value (dead band 0.0001).
Valuation value(const std::vector<DishOrderPojo> &lines, double returnTotal);

// The checkout (Checkout calls it while an exchange is active). `screen` is
// the billing screen: the dialogs cover it and the messages show on it.
QCoro::Task<void> exchangeCheckout(QWidget *screen);

// Shows or hides the banner at the top of the billing screen `screen`
// (whose layout is a box layout) from the exchange state. `redraw` redraws
// the screen after the banner's cancel.
void syncExchangeBanner(PlaceOrderLink &link, QWidget *screen, std::function<void()> redraw);

} // namespace exchangeCheckout

// The confirmation: closes with "confirm" on "Confirm exchange", else nothing.
// When money is due either way and `modes` is not empty, it asks how it is
// paid ("mode0", ... chips) and keeps the choice in `payMode` (preset by the caller).
class ExchangeConfirmDialog : public QFrame {
    Q_OBJECT
public:
    ExchangeConfirmDialog(const QString &billNo, double returnTotal, const exchangeCheckout::Valuation &v,
                          QWidget *parent = nullptr);
    ExchangeConfirmDialog(const QString &billNo, double returnTotal, const exchangeCheckout::Valuation &v,
                          std::vector<PaymentMode> modes, std::shared_ptr<std::optional<PaymentMode>> payMode,
                          QWidget *parent = nullptr);

private:
    void redrawModes();

    std::vector<PaymentMode> m_modes;
    std::shared_ptr<std::optional<PaymentMode>> m_payMode;
    class QVBoxLayout *m_modeBox = nullptr;
};
