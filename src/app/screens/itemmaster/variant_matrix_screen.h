#pragma once
// Creates a family of retail items in one go: a parent item and one variant
// per size and colour, each with its own stock and in-store EAN-13 barcode,
// every item its own "add_item" request. Opened as a full page without
// arguments; it closes with the chosen category id (a QString) once every
// variant is stored. When some variants fail, it says how many were created
// and stays open with the failed rows, which a new save sends again under
// the same parent.
//
//   std::optional<QString> cat = co_await VariantMatrixScreen::open(this);

#include "model/master_records.h"

#include <QFrame>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TextController;

class VariantMatrixScreen : public QFrame {
    Q_OBJECT
public:
    explicit VariantMatrixScreen(QWidget *parent = nullptr);
    ~VariantMatrixScreen() override;

    // Opens the page over the window of `context`; completes with its result.
    static QCoro::Task<std::optional<QString>> open(QWidget *context);

    // One combination of the grid.
    struct Cell {
        QString size;
        QString color;
        int position = 0;               // in the generated grid, from 0
        std::optional<QString> barcode; // given once the parent exists
        TextController *stock = nullptr;
        bool unknown = false; // sent, no answer: read back before a second send
    };

    enum class List { Sizes, Colors };

    const QStringList &sizes() const { return m_sizes; }
    const QStringList &colors() const { return m_colors; }
    const std::vector<Cell> &cells() const { return m_cells; }
    const std::vector<CuisinePojo> &categories() const { return m_categories; }
    const std::optional<QString> &categoryId() const { return m_categoryId; }
    bool isSaving() const { return m_saving; }
    int savedCount() const { return m_savedCount; }
    // The parent item created by an earlier, partly failed save ("" for none).
    QString parentId() const { return m_parentId; }
    TextController *controller(const QString &name) const;

    QCoro::Task<void> loadCats();
    // The add button or Enter of a chip editor.
    void addChip(List list);
    void removeChip(List list, int index);
    void chooseCategory(int index);
    void generate();
    QCoro::Task<void> saveAll();

signals:
    void categoriesLoaded();

private:
    void redraw();
    void rebuildChips(List list);
    void rebuildGrid();
    void clearCells();
    void msg(const QString &text, QWidget *messenger = nullptr);

    TextController *m_name;
    TextController *m_brand;
    TextController *m_price;
    TextController *m_hsn;
    TextController *m_size;
    TextController *m_color;
    std::vector<CuisinePojo> m_categories;
    std::optional<QString> m_categoryId;
    QStringList m_sizes;
    QStringList m_colors;
    std::vector<Cell> m_cells;
    int m_gridSize = 0;
    bool m_saving = false;
    int m_savedCount = 0;
    QString m_parentId;
    // The rows of this family the server has (or may have, an answer lost):
    // "size\ncolor" and their codes. A new grid never sends them again.
    QSet<QString> m_created;
    QSet<QString> m_createdCodes;

    QWidget *m_bar = nullptr;
    QWidget *m_page = nullptr;
    QComboBox *m_category = nullptr;
    QWidget *m_sizeChips = nullptr;
    QWidget *m_colorChips = nullptr;
    QPushButton *m_generate = nullptr;
    QWidget *m_grid = nullptr;
    QLabel *m_gridTitle = nullptr;
    QVBoxLayout *m_rows = nullptr;
    QPushButton *m_save = nullptr;
};
