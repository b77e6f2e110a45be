#pragma once
// The cart line editor: one punched line with its item reloaded from the
// item table, offering a changed name, an open price, the modifier chooser
// or (weighed lines) a weight and amount section with its keypad, combo and
// package contents, a note and predefined comments, the quantity, a line
// discount by percent or amount, and the complimentary switch. It closes
// with "updated" once the save has replaced the line, "removed" for the
// caller to delete it, or nothing. The cart is touched only by the save.
//   trevkoAlert::openAlertDialog(ctx, new UpdateDish(line, index, isOffer));

#include "model/dish_order_pojo.h"
#include "ui/placeorder/update_dish_rules.h"

#include <QFrame>
#include <QPointer>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class TrevkoKeyPad;
class TrevkoTextField;

class UpdateDish : public QFrame {
    Q_OBJECT
public:
    UpdateDish(DishOrderPojo dishOrder, int index, bool isOffer = false, QWidget *parent = nullptr);

    // Fills the state from the line and the reloaded item.
    QCoro::Task<void> setData();
    void selPre(const QString &preid, const QString &pretype, int64_t max);
    void updateQty(const Pre &pre);
    void weCal();
    QCoro::Task<void> openCommentDialog();
    // The save button: a message, or the line replaced and "updated".
    void save();

    bool isReady() const { return m_ready; }
    const updateDishSave::UpdateDishState &state() const { return m_s; }
    updateDishSave::UpdateDishState &state() { return m_s; }
    const DishOrderPojo &editedLine() const { return m_edited.line; }
    bool isWeighed() const;
    // Whether the footer offers the discount row and the complimentary switch.
    bool discountOffered() const;
    bool complimentaryOffered() const;
    void redraw();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QCoro::Task<void> start();
    std::optional<DishOrderPojo> buildAsIs();
    void build();
    void fitToWindow();
    void redrawTitle();
    void redrawFields();
    void redrawMiddle();
    void redrawWeight();
    void redrawFooter();
    void capDiscountAmount();
    QCoro::Task<void> editName();
    QCoro::Task<void> editPrice();
    QCoro::Task<void> editNote();
    QCoro::Task<void> openQtyKeypad();
    QString t(const char *key) const;

    updateDishSave::UpdateDishState m_s;
    updateDishSave::EditedLine m_edited;
    // The line the editor would save as it opened: a save that builds the
    // same line changed nothing, and the line stays as it came.
    std::optional<DishOrderPojo> m_asOpened;
    bool m_ready = false;
    bool m_rebuildModifiers = true;
    int m_chooserGen = 0; // a replaced chooser's late taps are dropped

    QVBoxLayout *m_titleBox = nullptr;
    TrevkoTextField *m_name = nullptr;
    TrevkoTextField *m_price = nullptr;
    QHBoxLayout *m_fieldRow = nullptr;
    QVBoxLayout *m_middle = nullptr;
    QPointer<QWidget> m_chooser;
    QWidget *m_weightSection = nullptr;
    QBoxLayout *m_weightRow = nullptr;
    QHBoxLayout *m_tabs = nullptr;
    QLabel *m_weighLine = nullptr;
    QHBoxLayout *m_unitChips = nullptr;
    TrevkoTextField *m_weightField = nullptr;
    TrevkoTextField *m_amountField = nullptr;
    TrevkoKeyPad *m_keypad = nullptr;
    QVBoxLayout *m_combo = nullptr;
    bool m_comboDrawn = false;
    TrevkoTextField *m_note = nullptr;
    QHBoxLayout *m_qtyBox = nullptr;
    QWidget *m_commentRow = nullptr;
    QLabel *m_commentLabel = nullptr;
    QWidget *m_discountRow = nullptr;
    QHBoxLayout *m_radios = nullptr;
    QWidget *m_perChips = nullptr;
    QLayout *m_perChipRow = nullptr;
    TrevkoTextField *m_customPer = nullptr;
    TrevkoTextField *m_disAmt = nullptr;
    QWidget *m_removeButton = nullptr;
    QWidget *m_complimentaryRow = nullptr;
    QHBoxLayout *m_switchBox = nullptr;
};
