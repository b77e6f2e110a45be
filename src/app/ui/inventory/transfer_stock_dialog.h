#pragma once
// The quantity dialog of a transfer line (items and recipe items): the
// quantity, the unit of a weighed item and, where batches are tracked, the
// batch picked through BatchDialog. It answers a new ItemPojo line, the text
// "deleteStock" when an edited line is deleted, or nothing when closed; the
// record it was given is never changed.

#include "model/stock_records.h"
#include "ui/inventory/line_dialog.h"
#include "ui/inventory/list_picker.h"

#include <QMetaType>
#include <qcoro/qcorotask.h>

#include <optional>

Q_DECLARE_METATYPE(ItemPojo)

class TextController;

class TransferStockDialog : public LineDialog {
    Q_OBJECT
public:
    static constexpr const char *kDeleteStock = "deleteStock";

    TransferStockDialog(ItemPojo item, bool isEdit, QWidget *parent = nullptr);
    ~TransferStockDialog() override;

    using Answer = LineAnswer<ItemPojo>;
    static Answer read(const DialogResult &r) { return readLineAnswer<ItemPojo>(r, kDeleteStock); }
    static QCoro::Task<Answer> open(QWidget *context, ItemPojo item, bool isEdit);

    const ItemPojo &item() const { return m_item; }
    bool batchMode() const { return m_batchMode; }
    const Json &batches() const { return m_batches; }
    const std::optional<Json> &selectedBatch() const { return m_selectedBatch; }
    QString selectedUnitId() const { return m_selectedUnitId; }
    // Whether getInfo (and its batch request) has finished.
    bool isReady() const { return m_ready; }

    void doneClick() override;
    void selectUnit(const QString &unitId);
    QCoro::Task<void> pickBatch();

signals:
    void ready();

private:
    QCoro::Task<void> getInfo();
    void redraw();

    ItemPojo m_item;
    QString m_selectedUnitId;
    Json m_batches = Json::array();
    bool m_batchMode = false;
    bool m_ready = false;
    std::optional<Json> m_selectedBatch;
    QWidget *m_units = nullptr;
    QWidget *m_batchField = nullptr;
    TextController *m_qty, *m_batch;
};

// The batches of an item; answers the entry tapped, or nothing.
class BatchDialog : public InventoryListPicker {
    Q_OBJECT
public:
    BatchDialog(const Json &batches, const QString &unitSuffix, QWidget *parent = nullptr);
    static QCoro::Task<std::optional<Json>> open(QWidget *context, Json batches, QString unitSuffix);
};
