#pragma once
// The shared frame of the inventory pickers (suppliers, locations, outlets,
// batches): the whole list it is handed, one tile per row in order; a tap
// answers the row's index (the caller keeps the element itself), closing
// answers nothing. It fetches, filters and remembers nothing.

#include "model/record_rules.h"
#include "ui/common/dialog_helper.h"

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class InventoryDialogFrame;
class InventoryPickerTile;

// One tile per row text under the title.
class InventoryListPicker : public QWidget {
    Q_OBJECT
public:
    QList<InventoryPickerTile *> tiles() const { return m_tiles; }
    InventoryDialogFrame *frame() const { return m_frame; }
    // Taps row `index` (closes with it).
    void pick(int index);

protected:
    InventoryListPicker(const char *name, const QString &titleKey, const QString &titleIcon, const QString &rowIcon,
                        const QStringList &rows, QWidget *parent, int width = 480);
    // Opens the picker over `context`: the element of `list` tapped, or none.
    static QCoro::Task<std::optional<Json>> pickFrom(QWidget *context, InventoryListPicker *picker, Json list);

private:
    QList<InventoryPickerTile *> m_tiles;
    InventoryDialogFrame *m_frame;
};

// The element of a JSON list whose index a picker answered; none for no
// answer, or one that is not an index of the list.
std::optional<Json> pickedEntry(const Json &list, const DialogResult &answer);
