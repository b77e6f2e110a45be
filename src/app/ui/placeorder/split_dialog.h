#pragma once
// Pays one sale with several payment types: rows of an amount and a type,
// optionally with the customer's name and phone. Closes with the parts only
// when the rows add up to the total exactly.

#include "model/customer_records.h"
#include "model/send_order_pojo.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/placeorder/payment_model.h"

#include <QMetaType>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

Q_DECLARE_METATYPE(std::vector<SplitPojo>)

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QPushButton;

class SplitDialog : public AlertFrame {
    Q_OBJECT
public:
    SplitDialog(const CustomerPojo &splitCustomer, QString billTotalText, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<std::vector<SplitPojo>>> openSplitDialog(QWidget *context, CustomerPojo splitCustomer,
                                                                                QString billTotalText);

    SplitModel &model() { return *m_model; }
    bool customerShown() const { return m_addCustPh; }
    void charge();

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void rebuildRows();
    void refreshTotals();
    std::unique_ptr<SplitModel> m_model;
    bool m_addCustPh = false;
    QLabel *m_remaining, *m_totalTile, *m_remainingTile, *m_countTile, *m_count;
    QPushButton *m_minus;
    QVBoxLayout *m_rows;
    std::vector<QLineEdit *> m_fields;
};
