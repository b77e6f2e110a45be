#pragma once
// The modifier chooser: the categories of one item with their modifiers,
// variations ("Single") as chips and add-ons ("Multi") as chips or, with
// addonsQty, as rows with a check box and a quantity stepper. It keeps no
// selection: it draws the item's own records and reports taps to its host,
// which changes the records (entryrules::selPre) and calls redraw().
//
// Object names: "cat_<catId>" per category block, "pre_<preid>" per chip or
// row, "qty_<preid>" per row stepper.

#include "model/item_option_records.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QVBoxLayout;

class PreUI : public QWidget {
    Q_OBJECT
public:
    // A tap on a modifier, with its category's modifierSelection (0: no limit).
    using SelectFn = std::function<void(const Pre &pre, int64_t max)>;
    // The chooser changed the modifier's qty on the host's record.
    using QtyFn = std::function<void(const Pre &pre)>;

    // modifiers: the host's list of all the item's modifiers (not owned; the
    // steppers change Pre.qty on it). categories: those to draw, in order.
    PreUI(bool addonsQty, std::vector<ModifierCat> categories, std::vector<Pre> *modifiers, SelectFn onSelect,
          QtyFn onQty, bool setDefault = true, QWidget *parent = nullptr);

    // The same over a list of its own (for hosts that rebuild the chooser
    // after each change): a stepper change reaches the host only through
    // onQty, so the host writes the reported Pre.qty back.
    PreUI(bool addonsQty, std::vector<ModifierCat> categories, std::vector<Pre> ownModifiers, SelectFn onSelect,
          QtyFn onQty, bool setDefault = true, QWidget *parent = nullptr);

    // Add-ons as rows with steppers (takes effect at the next redraw).
    void setAddonsQty(bool on) { m_addonsQty = on; }

    // Draws again from the host's records, optionally with other categories.
    void redraw();
    void redraw(std::vector<ModifierCat> categories);

    // The category's modifiers in list order.
    std::vector<Pre *> modifiersOf(const ModifierCat &cat) const;
    // The heading text of a category.
    QString headingText(const ModifierCat &cat) const;
    // The chip label of a modifier.
    QString chipLabel(const Pre &pre) const;
    // Whether the category is drawn as rows.
    bool drawnAsRows(const ModifierCat &cat) const;

private:
    QWidget *categoryBlock(const ModifierCat &cat);
    QWidget *chip(const ModifierCat &cat, Pre &pre);
    QWidget *row(const ModifierCat &cat, Pre &pre);
    void plus(const QString &preid, int64_t max);
    void minus(const QString &preid, int64_t max);
    Pre *find(const QString &preid) const;
    void scheduleDefaults();

    bool m_addonsQty;
    std::vector<ModifierCat> m_categories;
    std::vector<Pre> m_own;
    std::vector<Pre> *m_modifiers;
    SelectFn m_onSelect;
    QtyFn m_onQty;
    bool m_setDefault;
    QVBoxLayout *m_col;
    quint64 m_generation = 0;
};
