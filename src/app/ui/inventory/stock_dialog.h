#pragma once
// The quantity dialog of the stock documents: one line of an inventory item
// entered or edited, with the fields its mode asks for ("add", "request",
// "audit", "minus", "reconcile"). It answers a new StockItemPojo line, the
// text "deleteStock" when an edited line is deleted, or nothing when closed.
// It computes no stock and talks to no server.

#include "model/stock_records.h"
#include "rules/stock_dialog_rules.h"
#include "ui/inventory/line_dialog.h"

#include <QMetaType>
#include <qcoro/qcorotask.h>

Q_DECLARE_METATYPE(StockItemPojo)

class QVBoxLayout;
class TextController;

class StockDialog : public LineDialog {
    Q_OBJECT
public:
    static constexpr const char *kDeleteStock = "deleteStock";

    // `mode` one of the five texts; another text counts as "audit" (the
    // fewest fields).
    StockDialog(StockItemPojo stockItem, bool isEdit, const QString &mode, QWidget *parent = nullptr);

    // What an opener gets back.
    using Answer = LineAnswer<StockItemPojo>;
    static Answer read(const DialogResult &r) { return readLineAnswer<StockItemPojo>(r, kDeleteStock); }
    static QCoro::Task<Answer> open(QWidget *context, StockItemPojo stockItem, bool isEdit, QString mode);

    stockdlg::Mode mode() const { return m_mode; }
    bool expiryEnabled() const { return m_expiryEnabled; }
    const stockdlg::Fields &fields() const { return m_fields; }
    const stockdlg::Entries &entries() const { return m_e; }
    QString title() const;

    void doneClick() override;
    // The date picker of "date", "mfg_date" or "exp_date".
    QCoro::Task<void> selectDate(QString kind);
    // The secondary-unit picker.
    QCoro::Task<void> pickCustomUnit();
    // A tap on a unit radio.
    void selectUnit(const QString &unitId);

private:
    void getInfo();
    void build();
    void redraw();
    void rebuildUnits();

    StockItemPojo m_item;
    stockdlg::Mode m_mode;
    bool m_expiryEnabled = false;
    stockdlg::Fields m_fields;
    stockdlg::Entries m_e;
    QVBoxLayout *m_form = nullptr;
    QWidget *m_units = nullptr;
    TextController *m_qty, *m_date, *m_price, *m_comment, *m_batch, *m_mfg, *m_expiry, *m_customUnit;
};
