#pragma once
// Picks one payment mode out of a given list, shown as a grid of cards with
// an icon by the mode's name; "btn_submit" answers the selection.

#include "model/master_records.h"

#include <QFrame>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QGridLayout;

class PaymentModeDialog : public QFrame {
    Q_OBJECT
public:
    PaymentModeDialog(std::vector<PaymentMode> modes, std::optional<PaymentMode> preselected,
                      QWidget *parent = nullptr);
    const std::optional<PaymentMode> &selected() const { return m_selected; }
    int columns() const { return m_columns; }
    void tapCard(int index);
    void submit();

    static QCoro::Task<std::optional<PaymentMode>> open(QWidget *ctx, std::vector<PaymentMode> modes,
                                                        std::optional<PaymentMode> preselected);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fit();
    void drawGrid();
    void sizeCards();
    std::vector<PaymentMode> m_modes;
    std::optional<PaymentMode> m_selected;
    int m_columns = 3;
    QWidget *m_gridHost = nullptr;
    QWidget *m_area = nullptr;
    QGridLayout *m_grid = nullptr;
};
