/*
 * Shows one picker tile per text and keeps the choice in m_selectedIndex. A tap calls choose(),
 * which moves the index and lets rowUI() bring the tiles in line; submit closes with the index as
 * an int, which open() unpacks for the caller.
 */
#include "ui/inventory/choose_list_dialog.h"

#include "ui/common/alert_dialog_style.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_dialog_theme.h"

#include <QPushButton>
#include <QVBoxLayout>

// The starting index is stored unchecked. With -1, for instance, no tile is drawn selected, and
// submit answers -1 until a row is tapped.
ChooseListDialog::ChooseListDialog(QStringList items, int selected, const QString &title, QWidget *parent)
    : QWidget(parent), m_items(std::move(items)), m_selectedIndex(selected)
{
    setObjectName(QStringLiteral("ChooseListDialog"));
    auto *list = new QWidget;
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // Reads m_items, since `items` has been moved from. Tiles are appended in the same order, so
    // an index means the same row in both lists.
    for (int i = 0; i < m_items.size(); ++i) {
        auto *tile = new InventoryPickerTile(m_items[i], inventoryTheme::inventoryIcon(), i == m_selectedIndex,
                                             [this, i] { choose(i); }, list);
        tile->setObjectName(QStringLiteral("row%1").arg(i));
        col->addWidget(tile);
        m_tiles.append(tile);
    }
    auto *close = new QPushButton(trevko::tr(QStringLiteral("txt_close")));
    close->setObjectName(QStringLiteral("closeBtn"));
    // Inside a QDialog, Enter presses an auto-default button; both buttons opt out of that.
    close->setAutoDefault(false);
    close->setCursor(Qt::PointingHandCursor);
    const auto &t = trevko::theme();
    close->setStyleSheet(AlertDialogStyle::textButtonStyle(t.dark ? t.secondary : trevko::baseColor()));
    connect(close, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    auto *submit = new QPushButton(trevko::tr(QStringLiteral("btn_submit")));
    submit->setObjectName(QStringLiteral("submitBtn"));
    submit->setAutoDefault(false);
    submit->setCursor(Qt::PointingHandCursor);
    submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                         " padding: 8px 18px; font-weight: 700; }")
                              .arg(trevko::css(trevko::baseColor())));
    // The index is read at the click, not when the button is made, so the last tap counts.
    connect(submit, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(m_selectedIndex)); });
    InventoryDialogFrame::Params p;
    p.title = title;
    p.icon = QStringLiteral("checklist");
    p.child = list;
    // Given as actions, the buttons sit below the scrolling part and stay in view however long the
    // list is.
    p.actions = {close, submit};
    p.width = 460;
    InventoryDialogFrame::fill(this, std::move(p));
}

void ChooseListDialog::choose(int index)
{
    // An index outside the list leaves the choice as it was.
    if (index < 0 || index >= m_items.size()) return;
    m_selectedIndex = index;
    rowUI();
}

void ChooseListDialog::rowUI()
{
    // Passing the state to each tile is cheap: setSelected() ignores an unchanged one. Going from
    // row 0 to row 2, only those two fade.
    for (int i = 0; i < m_tiles.size(); ++i) m_tiles[i]->setSelected(i == m_selectedIndex);
}

QCoro::Task<std::optional<int>> ChooseListDialog::open(QWidget *context, QStringList items, int selected, QString title)
{
    auto *dialog = new ChooseListDialog(std::move(items), selected, title);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    // Only an int counts as a choice, matching what submit sends; closing gives none, which stays
    // distinct from index 0.
    if (!r || r->typeId() != QMetaType::Int) co_return std::nullopt;
    co_return r->toInt();
}
