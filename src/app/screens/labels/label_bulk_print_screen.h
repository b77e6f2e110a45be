#pragma once
// Printing one label template for a list of items: find items by name or
// code (typed or scanned), set each one's copies, see the labels and rows the
// job makes, and print on the label printer with a progress dialog that can
// cancel the job.

#include "labels/label_bulk_list.h"
#include "labels/label_template.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class ElidedLabel;
class LabelAppBar;
class LabelPrintProgressDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TrevkoBusyIndicator;

class LabelBulkPrintScreen : public QWidget {
    Q_OBJECT
public:
    explicit LabelBulkPrintScreen(const LabelTemplate &tpl, QWidget *parent = nullptr);

    const LabelTemplate &labelTemplate() const { return m_tpl; }
    const LabelBulkList &chosen() const { return m_list; }
    const std::vector<DishPojo> &results() const { return m_results; }
    bool searching() const { return m_searching; }
    const std::optional<QString> &printerText() const { return m_printerText; }
    const LabelOutlet &outlet() const { return m_outlet; }
    QLineEdit *searchField() const { return m_search; }

    QCoro::Task<void> runSearch(QString text);
    void add(const DishPojo &item);
    QCoro::Task<void> scan();
    QCoro::Task<void> changePrinter();
    QCoro::Task<void> print();
    QCoro::Task<void> loadPrinterName();

    // Where the item search looks (tests put a source of their own in, to
    // finish searches in an order they choose); none restores the stored items.
    using SearchFn = std::function<QCoro::Task<std::vector<DishPojo>>(const QWidget *context, QString text)>;
    static void setSearchSource(SearchFn fn);

signals:
    void printerTextChanged();
    void searchFinished();

private:
    void redraw();
    void rebuildResults();
    void rebuildChosen();

    LabelTemplate m_tpl;
    LabelBulkList m_list;
    std::vector<DishPojo> m_results;
    LabelOutlet m_outlet;
    bool m_searching = false;
    std::optional<QString> m_printerText;
    LatestOnly m_latest;
    bool m_printing = false;

    LabelAppBar *m_bar = nullptr;
    QLineEdit *m_search = nullptr;
    TrevkoBusyIndicator *m_ring = nullptr;
    QWidget *m_resultsBox = nullptr;
    QVBoxLayout *m_resultsColumn = nullptr;
    QWidget *m_chosenHolder = nullptr;
    QVBoxLayout *m_chosenColumn = nullptr;
    ElidedLabel *m_printerLabel = nullptr;
    QLabel *m_totals = nullptr;
    QPushButton *m_print = nullptr;
};
