/*
 * Shows a list of texts as tiles in a dialog frame and turns a tap into an element of the caller's
 * JSON list. The tap closes the dialog with the row's index, and pickFrom waits for that result
 * and lets pickedEntry look the element up. This works only while the row texts and the list have
 * the same order and length.
 */
#include "ui/inventory/list_picker.h"

#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_dialog_theme.h"

#include <QVBoxLayout>

InventoryListPicker::InventoryListPicker(const char *name, const QString &titleKey, const QString &titleIcon,
                                         const QString &rowIcon, const QStringList &rows, QWidget *parent, int width)
    : QWidget(parent)
{
    setObjectName(QString::fromLatin1(name));
    auto *list = new QWidget;
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    for (int i = 0; i < rows.size(); ++i) {
        // The index is captured by value, so each tile keeps its own; it also matches the tile's
        // place in m_tiles and its object name.
        auto *tile = new InventoryPickerTile(rows[i], rowIcon, false, [this, i] { pick(i); }, list);
        tile->setObjectName(QStringLiteral("row%1").arg(i));
        col->addWidget(tile);
        m_tiles.append(tile);
    }
    InventoryDialogFrame::Params p;
    p.title = trevko::tr(titleKey);
    p.icon = titleIcon;
    p.child = list;
    p.width = width;
    m_frame = InventoryDialogFrame::fill(this, std::move(p));
}

void InventoryListPicker::pick(int index)
{
    if (index < 0 || index >= m_tiles.size()) return;
    trevkoNav::closeDialog(this, QVariant(index));
}

QCoro::Task<std::optional<Json>> InventoryListPicker::pickFrom(QWidget *context, InventoryListPicker *picker,
                                                              Json list)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, picker, true);
    co_return pickedEntry(list, r);
}

std::optional<Json> pickedEntry(const Json &list, const DialogResult &answer)
{
    // A closed dialog, a result of another type and a value that is not an array all end here,
    // before anything is indexed.
    if (!answer || answer->typeId() != QMetaType::Int || !list.is_array()) return std::nullopt;
    const int i = answer->toInt();
    if (i < 0 || size_t(i) >= list.size()) return std::nullopt;
    return list[size_t(i)];
}
