#pragma once
// Creates an item at the counter for a code the item table lacks: asks for
// name, price, opening stock and category, creates the item on the outlet
// server, copies the server's record into the local item table and closes
// with the stored item (a DishPojo), which the scan bar then punches. When
// the master catalogue knew the code, its record fills the form first.
// Closes with nothing when cancelled or dismissed, or when the stored item
// cannot be read back after saving.

#include "model/master_records.h"
#include "model/record_rules.h"
#include "ui/common/alert_dialog_style.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class QuickAddItemDialog : public AlertFrame {
    Q_OBJECT
public:
    // barcode: the unmatched code (trimmed); catalogItem: the master
    // catalogue's item for it ("name", "hsn", "mrp" are read), or none.
    QuickAddItemDialog(QString barcode, std::optional<Json> catalogItem, QWidget *parent = nullptr);

    bool fromCatalog() const { return m_catalog.has_value(); }
    QString barcode() const { return m_barcode; }
    QString hsn() const { return m_hsn; }
    const std::vector<CuisinePojo> &categories() const { return m_categories; }
    std::optional<QString> selectedCategory() const { return m_selected; }
    bool isSaving() const { return m_saving; }

    QLineEdit *nameField() const { return m_name; }
    QLineEdit *priceField() const { return m_price; }
    QLineEdit *stockField() const { return m_stock; }
    QComboBox *categoryBox() const { return m_category; }
    QLabel *note() const { return m_note; }
    QPushButton *saveButton() const { return m_saveBtn; }
    QPushButton *cancelButton() const { return m_cancelBtn; }

signals:
    // The categories arrived (or failed to) and the list was redrawn.
    void categoriesLoaded();
    // A save finished without closing the dialog.
    void saveEnded();

protected:
    void fitToWindow(const QWidget *window) override;

private:
    QCoro::Task<void> _loadCats();
    QCoro::Task<void> _save();
    // Closes with the code's item from the item table (nothing when absent).
    void closeWithStored(const QString &code);
    QWidget *_field(const QString &label, QLineEdit *input, bool numeric, bool digitsOnly);
    void redraw();

    QString m_barcode;
    std::optional<Json> m_catalog;
    QString m_hsn;
    std::vector<CuisinePojo> m_categories;
    std::optional<QString> m_selected;
    bool m_saving = false;

    QLabel *m_note = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_stock = nullptr;
    QComboBox *m_category = nullptr;
    QPushButton *m_saveBtn = nullptr;
    QPushButton *m_cancelBtn = nullptr;
};
