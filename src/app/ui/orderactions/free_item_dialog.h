/*
 * Declares a dialog that keeps its own copies of the candidate dishes and of the current pick, and
 * redraws its rows after each accepted tap.
 */
#pragma once
// Picks the one item a customer gets free under a "free_items" bill offer.

#include "model/dish_pojo.h"
#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;

class FreeItemDialog : public AlertFrame {
    Q_OBJECT
public:
    FreeItemDialog(std::vector<DishPojo> candidates, std::optional<DishPojo> chosen, QWidget *parent = nullptr);
    const std::optional<DishPojo> &chosen() const { return m_chosen; }
    void tapRow(int index);
    void save();

    static QCoro::Task<std::optional<DishPojo>> open(QWidget *ctx, std::vector<DishPojo> candidates,
                                                     std::optional<DishPojo> chosen);

private:
    void rowsUI();
    std::vector<DishPojo> m_candidates;
    // Empty until a dish is passed in or tapped; no method empties it again.
    std::optional<DishPojo> m_chosen;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_area = nullptr;
};
