#pragma once
// Entry dialog for an item sold by weight while a scale is attached: the
// weight field takes each stable scale reading (or a typed weight), the
// line is priced like every weighed line, and the add button appends one
// cart line and closes with "added". Open it with
// trevkoAlert::openAlertDialog(context, new WeightScaleDialog(item)).

#include "model/dish_pojo.h"
#include "model/master_records.h"

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class ScaleWeightFeed;
class TrevkoTextField;
class WeightScaleService;

class WeightScaleDialog : public QWidget {
    Q_OBJECT
public:
    explicit WeightScaleDialog(DishPojo item, QWidget *parent = nullptr, WeightScaleService *service = nullptr);

    void setData();
    void weCal();
    void addClick();

    QLineEdit *weightField() const;
    ScaleWeightFeed *feed() const { return m_feed; }
    double weight() const { return m_weight; }
    double amount() const { return m_amount; }
    double amountWithoutTax() const { return m_amountWt; }
    QString unitId() const { return m_unitId; }
    QString quantity() const { return m_qty; }

private:
    bool inPurchasedUnit() const;
    void redrawAmount();
    void redrawChips();
    void selectUnit(const QString &id, const QString &name);

    DishPojo m_item;
    QString m_qty = QStringLiteral("1");
    QString m_unitId, m_unitName;
    QString m_taxType;
    double m_taxRate = 0;
    bool m_discountWithoutTax = false;
    UnitPojo m_unitConv;
    double m_unitPrice = 0, m_unitPriceWt = 0;
    double m_weight = 0, m_amount = 0, m_amountWt = 0;

    TrevkoTextField *m_name = nullptr;
    TrevkoTextField *m_price = nullptr;
    TrevkoTextField *m_weightField = nullptr;
    QLabel *m_amountLabel = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipRow = nullptr;
    QLabel *m_qtyLabel = nullptr;
    ScaleWeightFeed *m_feed = nullptr;
};
