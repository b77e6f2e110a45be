#pragma once
// Entry dialog for an item sold by weight when no scale is attached: weight
// and amount chips, a keypad for a custom weight (W) or amount (P), an open
// price and name where the item allows them, modifiers instead of a weight
// where the setting weight_variation allows them, and the pack quantity.
// Add (the button, Enter) appends one cart line and closes with "added";
// a weight handed in by the punch (a scanned label) adds itself after 1 s.
//   trevkoAlert::openAlertDialog(ctx, new WeightDialog(item, weight, qty));

#include "model/dish_pojo.h"
#include "model/master_records.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TrevkoTextField;

class WeightDialog : public QFrame {
    Q_OBJECT
public:
    // Chip selection: an index into the chip list, none or the custom entry.
    static constexpr int kNone = -1;
    static constexpr int kCustom = -2;

    WeightDialog(DishPojo item, OptText weight = std::nullopt, OptText qty = std::nullopt, QWidget *parent = nullptr);

    // Reads settings, taxes, units and chips, then applies a handed-in weight.
    QCoro::Task<void> setData();
    void customWeClick();
    void weCal();
    void selPre(const QString &preid, const QString &pretype, int64_t max);
    void addClick();
    QCoro::Task<void> _openWeightNumpad();
    QCoro::Task<void> _openPriceNumpad();
    // W, P, Enter; W and P typed into a text field stay there.
    bool _handleWeightKey(QKeyEvent *e, QWidget *target = nullptr);

    // Chip taps, as the grids make them.
    void weightChipTap(int index);
    void amountChipTap(int index);
    void unitChipTap(const QString &unitId, const QString &unitName);

    bool isReady() const { return m_ready; }
    bool modifiersInUse() const { return m_modifiersInUse; }
    const DishPojo &item() const { return m_item; }
    QString qty() const { return m_qty; }
    QString unitId() const { return m_unitId; }
    QString unitName() const { return m_unitName; }
    bool weightMode() const { return m_weightMode; }
    int selectedWeightChip() const { return m_selWeight; }
    int selectedAmountChip() const { return m_selAmount; }
    QString weightText() const { return m_weightText; }
    QString amountText() const { return m_amountText; }
    double weight() const { return m_weight; }
    double amount() const { return m_amount; }
    double amountWithoutTax() const { return m_amountWt; }
    // Used-unit chips first, then the purchased-unit chips.
    const QStringList &weightChips() const { return m_weightChips; }
    const QStringList &amountChips() const { return m_amountChips; }
    bool isUsedUnitChip(int index) const { return index >= 0 && index < m_usedChipCount; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    void build();
    void redraw();
    void redrawSummary();
    void redrawChips();
    void redrawModifiers();
    void setUnit(const QString &id, const QString &name);
    void fillGrid(QGridLayout *grid, const QStringList &labels, int selected, bool weightGrid);
    QCoro::Task<void> autoAdd();
    bool portrait() const;
    QString t(const char *key) const;

    DishPojo m_item;
    OptText m_weightArg, m_qtyArg;
    QString m_qty = QStringLiteral("1");
    QString m_unitId, m_unitName;
    bool m_weightMode = true;
    bool m_weightRead = false; // the weight came from a scale label
    int m_selWeight = kNone, m_selAmount = kNone;
    double m_weight = 0, m_amount = 0, m_amountWt = 0, m_unitPrice = 0, m_unitPriceWt = 0;
    QString m_weightText, m_amountText;
    bool m_discountWithoutTax = false;
    bool m_modifiersInUse = false;
    double m_taxRate = 0;
    UnitPojo m_unitInfo;
    QStringList m_weightChips, m_amountChips;
    int m_usedChipCount = 0;
    bool m_ready = false;
    bool m_adding = false;
    int m_chooserGen = 0; // a replaced chooser's late taps are dropped

    QLabel *m_title = nullptr;
    QLabel *m_amountValue = nullptr;
    QLabel *m_weightValue = nullptr;
    TrevkoTextField *m_name = nullptr;
    TrevkoTextField *m_price = nullptr;
    QVBoxLayout *m_modifierBox = nullptr;
    QPointer<QWidget> m_modifierChooser;
    QGridLayout *m_weightGrid = nullptr;
    QGridLayout *m_amountGrid = nullptr;
    QHBoxLayout *m_unitRow = nullptr;
    QLabel *m_qtyLabel = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_weightCustom = nullptr;
};
