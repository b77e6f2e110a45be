#pragma once
// The outlet's payment types, and the form that adds one, renames one or
// deletes one on the outlet server (the last one is never deleted). The form
// closes with true once the server accepted the change; the list reloads
// whenever a form closes.

#include "screens/itemmaster/master_list.h"
#include "screens/itemmaster/master_widgets.h"

#include <optional>

class PaymentTypeList : public MasterListScreen {
    Q_OBJECT
public:
    explicit PaymentTypeList(QWidget *parent = nullptr);

protected:
    QCoro::Task<Json> request() override;
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;
    void addClick() override;
};

class PaymentTypeScreen : public masterUi::FormDialog {
    Q_OBJECT
public:
    // `row`: the payment type's row map with "cnt" (the number of types
    // listed), or nothing to add one.
    explicit PaymentTypeScreen(std::optional<Json> row = std::nullopt, QWidget *parent = nullptr);

    bool isNew() const { return !m_row.has_value(); }
    QString name() const { return m_name; }

    QCoro::Task<void> addClick();
    QCoro::Task<void> delClick();
    QCoro::Task<void> sendPaymentType(bool isDel = false);

private:
    std::optional<Json> m_row;
    QString m_name;
};
