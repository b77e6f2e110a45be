#pragma once
// CartItem: one cart line on the billing screen with the controls that
// change it in place (quantity stepper, quick discount, remove), its stock
// note and its saving. Every change goes through the cart service; the tile
// keeps the line and position it was made with and is made anew when the
// cart's composition changes.

#include "model/dish_order_pojo.h"
#include "model/row.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <optional>
#include <utility>

class TrevkoQty;
class QToolButton;

namespace carttile {
// The currency text of the billing settings, followed by one blank.
QString currencyPrefix();
// The unit price text: the price without tax when show_pricewt is "true"
// and the line has one, else the price; in the outlet's display form.
QString unitPriceText(const DishOrderPojo &line, QObject *formatContext);
// The saving text, "" for none (empty or 0 discount, membership-card offer).
QString savingText(const DishOrderPojo &line, QObject *formatContext);
// Unit price text × quantity (whole number, 1 when it is not one), in the
// outlet's display form as the unit price (3 × 1.125 shows 3.375, not 3.38).
QString lineTotal(const QString &unitPriceText, const OptText &qty, QObject *formatContext);
// A 50 × 50 picture from the line's image address on a grey ground, or
// null when the line has none or pictures are off.
QWidget *pictureFor(const DishOrderPojo &line, QWidget *parent);
// The text colour of a tile's label, set through its palette: a style
// sheet of its own would give every tile a style sheet engine to polish and
// measure its children with.
void setTextColor(QWidget *w, const QColor &color);
// A tile's face: nothing but the one-pixel rule along its foot, pressed,
// focused or not.
void paintFootRule(QWidget *w, const QColor &color);

// A word-wrapped tile text that keeps its height for the last widths asked:
// the cart list asks every row again whenever one row comes or goes, at the
// widths with and without its scroll bar. The text is set once, when made.
class WrapLabel : public QLabel {
public:
    WrapLabel(const QString &text, QWidget *parent);
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent *e) override;

private:
    mutable std::array<std::pair<int, int>, 4> m_heights; // width, height; width -1 unused
    mutable size_t m_next = 0;
};
} // namespace carttile

class CartItem : public QPushButton {
    Q_OBJECT
public:
    CartItem(DishOrderPojo item, int index, std::function<void()> onTap, QWidget *parent = nullptr);

    const DishOrderPojo &model() const { return m_model; }
    int index() const { return m_index; }
    const QString &stockText() const { return m_stockText; }
    // Reads the stock note from the item table (once, when made).
    void getStock();
    // The stock note of a line from its item's stock row (trackstock,
    // currrentstock, purchase_unit_id, used_unit_id); "" for an item not
    // stored (row null) or not tracked.
    static QString stockNote(const DishOrderPojo &line, const RowMap *row);
    // Whether the note for this stock row differs from the one shown.
    bool stockDiffers(const RowMap *row) const; // row: none for an item not stored
    // Redraws from model.
    void redraw();

    QCoro::Task<void> decrease();
    QCoro::Task<void> increase();
    QCoro::Task<void> discount();
    QCoro::Task<void> remove();

    TrevkoQty *stepper() const { return m_qty; }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    DishOrderPojo m_model;
    int m_index;
    std::function<void()> m_onTap;
    QString m_stockText;
    std::optional<RowMap> m_stockRow; // what the note was made from
    QWidget *m_body = nullptr;
    TrevkoQty *m_qty = nullptr;
    QColor m_rule;
};
