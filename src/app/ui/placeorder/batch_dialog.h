#pragma once
// Picks the batch an item's goods come from and how many, within the
// batch's remaining stock. Works on the server's batch records (JSON
// objects with "id", "batch_no", "remaining_stock"), writing "qty" and "sel"
// into them. Submit closes with {"batchId": text, "qty": whole number};
// without a chosen row it shows "Select Batch" and stays open.
// Rows are named "batch<i>", their steppers "qty<i>", the button "submit".

#include "model/record_rules.h"

#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QVBoxLayout;

class Batchdialog : public QWidget {
    Q_OBJECT
public:
    Batchdialog(const QString &title, const QString &offerText, Json batches, bool preselect,
                QWidget *parent = nullptr);

    // The offer label ("" for none) and the batch ids the offer covers.
    QString offerLabel() const { return m_offerLabel.value_or(QString()); }
    const QStringList &offerBatchIds() const { return m_offerIds; }
    const Json &batches() const { return m_rows; }
    // As a tap on row i, on its plus and on its minus.
    void selectRow(size_t i);
    void plus(size_t i);
    void minus(size_t i);
    // Submit: the result map, or none (after the message) without a chosen row.
    std::optional<QVariantMap> submit();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void getData(const QString &offerText);
    void rowsUI();

    std::optional<QString> m_offerLabel;
    QStringList m_offerIds;
    Json m_rows;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_body = nullptr;
};
