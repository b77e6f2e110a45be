/*
 * Lets the user mark one text in a list and confirm it. A tap only moves m_selected and redraws
 * the rows; the dialog closes with a result when the submit button is pressed. The choice is held
 * as an index, so equal texts stay distinct.
 */
#include "ui/dialog/custom_list_dialog.h"

#include "ui/dialog/pick_rows.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The range test reads m_items because items has already been moved from; this relies on m_items
// being declared before m_selected. With three items, 2 is kept and 3 becomes -1.
CustomListDialog::CustomListDialog(QStringList items, int initialIndex, const QString &title, QWidget *parent)
    : AlertFrame(parent), m_items(std::move(items)),
      // An index outside the list selects no row.
      m_selected(initialIndex >= 0 && initialIndex < m_items.size() ? initialIndex : -1)
{
    trevko::dialogSurface(this, QStringLiteral("CustomListDialog"));
    column()->addWidget(AlertDialogStyle::title(this, title, QStringLiteral("list"), {.showClose = false}));
    auto *scroll = pickrows::scrollArea(this, &m_rows);
    m_scroll = scroll;
    column()->addWidget(scroll, 1);
    QPushButton *submit = pickrows::closeSubmitRow(this, column());
    connect(submit, &QPushButton::clicked, this, [this] {
        // Callers index their own lists with the result: no choice, no index.
        if (m_selected < 0) trevkoNav::closeDialog(this);
        else trevkoNav::closeDialog(this, QVariant(m_selected));
    });
    setMinimumWidth(380);
    // Needs m_rows and m_scroll, so it comes after the scroll area is made.
    redraw();
}

// An index outside the list is ignored and keeps the earlier choice, so a valid choice is not
// undone here.
void CustomListDialog::selectRow(int index)
{
    if (index < 0 || index >= m_items.size()) return;
    m_selected = index;
    redraw();
}

void CustomListDialog::redraw()
{
    pickrows::clear(m_rows);
    for (int i = 0; i < m_items.size(); ++i) {
        auto *row = pickrows::radioRow(m_items[i], i == m_selected, {.gap = 8, .iconPx = 22, .textPx = 14,
                                                                     .weight = 700, .tint = 0.08, .border = 0.22,
                                                                     .plainBorderOpacity = 1.0},
                                       [this, i] { selectRow(i); });
        row->setObjectName(QStringLiteral("row%1").arg(i));
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    pickrows::fit(m_scroll);
}
