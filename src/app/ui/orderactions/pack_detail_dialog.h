#pragma once
// Redeems part of a customer's service package: the package's items with
// what is left of each and what is already in the cart; the picked items
// go into the cart as lines that carry the package's identity and cost
// nothing. Answers "added".

#include "model/record_rules.h"
#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <memory>

class QPushButton;
class QVBoxLayout;

class PackDetailDialog : public AlertFrame {
    Q_OBJECT
public:
    // The package map is the caller's: the working keys "selQty", "chk" and
    // "cart" are written into its items.
    explicit PackDetailDialog(std::shared_ptr<Json> package, QWidget *parent = nullptr);
    const Json &items() const;
    int roomLeft(int row) const;
    void tapRow(int row);
    void plus(int row);
    void minus(int row);
    void addClick();

    static QCoro::Task<bool> open(QWidget *ctx, std::shared_ptr<Json> package);

private:
    void childUI();
    Json &item(int row);
    std::shared_ptr<Json> m_package;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_area = nullptr;
    QPushButton *m_add = nullptr;
};
