#pragma once
// The quantity dialog of the stock documents: one line of an inventory item
// entered or edited, with the fields its mode asks for ("add", "request",
// "audit", "minus", "reconcile"). It answers a new StockItemPojo line, the
// text "deleteStock" when an edited line is deleted, or nothing when closed.
// It computes no stock and talks to no server.

#include "model/stock_records.h"
#include "rules/stock_dialog_rules.h"
#include "ui/common/dialog_helper.h"

#include <QMetaType>
#include <QWidget>
#include <qcoro/qcorotask.h>

Q_DECLARE_METATYPE(StockItemPojo)

class InventoryDialogFrame;
class QVBoxLayout;
class TextController;
class TrevkoTextField;

class StockDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kDeleteStock = "deleteStock";

    // `mode` one of the five texts; another text counts as "audit" (the
    // fewest fields).
    StockDialog(StockItemPojo stockItem, bool isEdit, const QString &mode, QWidget *parent = nullptr);

    // What an opener gets back.
    struct Answer {
        enum class Kind { None, Line, Delete } kind = Kind::None;
        StockItemPojo line;
    };
    static Answer read(const DialogResult &r);
    static QCoro::Task<Answer> open(QWidget *context, StockItemPojo stockItem, bool isEdit, QString mode);

    stockdlg::Mode mode() const { return m_mode; }
    bool isEdit() const { return m_isEdit; }
    bool expiryEnabled() const { return m_expiryEnabled; }
    const stockdlg::Fields &fields() const { return m_fields; }
    const stockdlg::Entries &entries() const { return m_e; }
    QString title() const;
    InventoryDialogFrame *frame() const { return m_frame; }

    // The done icon: validates, then closes with the new line.
    void doneClick();
    // The delete icon (edits only): closes with "deleteStock".
    void deleteClick();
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
    TrevkoTextField *field(const QString &name, const QString &labelKey, const QString &hintKey,
                           TextController *ctrl, bool readOnly, std::function<void()> onClick = {});

    StockItemPojo m_item;
    bool m_isEdit;
    stockdlg::Mode m_mode;
    bool m_expiryEnabled = false;
    stockdlg::Fields m_fields;
    stockdlg::Entries m_e;
    InventoryDialogFrame *m_frame = nullptr;
    QVBoxLayout *m_form = nullptr;
    QWidget *m_units = nullptr;
    TextController *m_qty, *m_date, *m_price, *m_comment, *m_batch, *m_mfg, *m_expiry, *m_customUnit;
};
