#pragma once
// The quantity dialog of a recipe stock document line: quantity, date, the
// price per quantity and a secondary unit (mode "add"), the purchased or
// used unit (modes "minus" and "reconcile") and a comment (required in
// "reconcile"). It answers a new ReceipeStockPojo line, the text
// "deleteRecipe" when an edited line is deleted, or nothing when closed. It
// converts nothing; the server does.

#include "model/stock_records.h"
#include "rules/recipe_document.h"
#include "ui/inventory/line_dialog.h"

#include <QMetaType>
#include <qcoro/qcorotask.h>

Q_DECLARE_METATYPE(ReceipeStockPojo)

class TextController;

class ReceipeDialog : public LineDialog {
    Q_OBJECT
public:
    static constexpr const char *kDeleteRecipe = "deleteRecipe";

    // `mode` "add", "minus" or "reconcile"; another text counts as "add".
    ReceipeDialog(ReceipeStockPojo item, bool isEdit, const QString &mode, QWidget *parent = nullptr);

    using Answer = LineAnswer<ReceipeStockPojo>;
    static Answer read(const DialogResult &r) { return readLineAnswer<ReceipeStockPojo>(r, kDeleteRecipe); }
    static QCoro::Task<Answer> open(QWidget *context, ReceipeStockPojo item, bool isEdit, QString mode);

    recipedlg::Mode mode() const { return m_mode; }
    const recipedlg::Fields &fields() const { return m_fields; }
    const recipedlg::Entries &entries() const { return m_e; }

    void doneClick() override;
    void selectUnit(const QString &unitId);
    QCoro::Task<void> selectDate();
    QCoro::Task<void> pickCustomUnit();

private:
    void redraw();
    void rebuildUnits();

    ReceipeStockPojo m_item;
    recipedlg::Mode m_mode;
    recipedlg::Fields m_fields;
    recipedlg::Entries m_e;
    QWidget *m_units = nullptr;
    TextController *m_qty, *m_date, *m_price, *m_comment, *m_customUnit;
};
