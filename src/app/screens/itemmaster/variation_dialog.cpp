/*
 * Draws the outlet's groups as tappable rows under two tabs and hands the ticked ids back when the
 * dialog closes. The constructor builds the fixed parts once: app bar, tabs, scroll area and
 * buttons. The tab styles and the rows are drawn by redraw() from m_showSingle and m_selectedIds;
 * tapTab() and tapRow() change one of these and then call it. One id list serves both tabs, so
 * ticks made on one survive a switch to the other. ok() passes that list on, while cancel() closes
 * without a value.
 */
#include "screens/itemmaster/variation_dialog.h"

#include "rules/item_master_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/pick_rows.h"
#include "ui/common/tap_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

QString txt(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// One group: a round tick and the name; a ticked row is tinted.
class GroupRow : public TapFrame {
public:
    // The ticked look is fixed at construction and has no setter; after a tap, redraw() replaces
    // the row with a new one in the other state.
    GroupRow(const QString &name, bool ticked, std::function<void()> onTap) : TapFrame(std::move(onTap))
    {
        const auto &t = trevko::theme();
        const QColor base = trevko::baseColor();
        setObjectName(QStringLiteral("groupRow"));
        setProperty("ticked", ticked);
        setAttribute(Qt::WA_StyledBackground);
        // The #groupRow selector keeps tint and border on the row itself; a bare rule would also
        // reach the tick and the label inside it.
        setStyleSheet(QStringLiteral("#groupRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                          .arg(ticked ? trevko::css(trevko::withOpacity(base, 0.08)) : QStringLiteral("transparent"),
                               trevko::css(ticked ? base : t.divider)));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(12);
        auto *tick = new QLabel(this);
        tick->setObjectName(QStringLiteral("tick"));
        // The radius of 11 used below is half of this side of 22, which makes the square label a
        // circle; the two numbers must change together.
        tick->setFixedSize(22, 22);
        tick->setAlignment(Qt::AlignCenter);
        if (ticked) {
            tick->setPixmap(trevko::iconPixmap(QStringLiteral("check"), 16, Qt::white));
            tick->setStyleSheet(QStringLiteral("background: %1; border-radius: 11px;").arg(trevko::css(base)));
        } else {
            tick->setStyleSheet(QStringLiteral("background: transparent; border: 2px solid %1; border-radius: 11px;")
                                    .arg(trevko::css(t.divider)));
        }
        row->addWidget(tick);
        auto *label = new QLabel(name, this);
        label->setObjectName(QStringLiteral("name"));
        label->setWordWrap(true);
        label->setStyleSheet(ticked ? QStringLiteral("color: %1; font-size: 14px; font-weight: 700;").arg(trevko::css(base))
                                    : QStringLiteral("color: %1; font-size: 14px;").arg(trevko::css(t.onSurface)));
        row->addWidget(label, 1);
    }
};

} // namespace

// m_selectedIds is copied from m_assigned and not from the parameter, which has already been moved
// from. This relies on the header declaring m_assigned before m_selectedIds, because members are
// initialised in declaration order.
VariationDialog::VariationDialog(QStringList assignedGroupIds, Json variationGroups, QWidget *parent)
    : QFrame(parent), m_assigned(std::move(assignedGroupIds)), m_groups(std::move(variationGroups)),
      m_selectedIds(m_assigned)
{
    setObjectName(QStringLiteral("VariationDialog"));
    ItemMasterTheme::applyDialogShape(this, trevko::theme().surface);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(trevkoAppBar::trevkoAP1(txt("assign_variation_to_item"), this));

    auto *content = new QWidget;
    auto *c = new QVBoxLayout(content);
    c->setContentsMargins(16, 14, 16, 16);
    c->setSpacing(12);
    m_tabs = new QFrame(content);
    m_tabs->setObjectName(QStringLiteral("tabs"));
    m_tabs->setAttribute(Qt::WA_StyledBackground);
    m_tabs->setStyleSheet(QStringLiteral("#tabs { background: %1; border-radius: 10px; }")
                              .arg(trevko::css(trevko::withOpacity(trevko::lightGray(), 0.5))));
    auto *tabRow = new QHBoxLayout(m_tabs);
    tabRow->setContentsMargins(4, 4, 4, 4);
    tabRow->setSpacing(4);
    for (bool single : {true, false}) {
        auto *tab = new QPushButton(single ? txt("variation") : txt("add_ons"), m_tabs);
        tab->setObjectName(single ? QStringLiteral("tabVariation") : QStringLiteral("tabAddOns"));
        tab->setAutoDefault(false);
        tab->setCursor(Qt::PointingHandCursor);
        tab->setMinimumHeight(36);
        connect(tab, &QPushButton::clicked, this, [this, single] { tapTab(single); });
        tabRow->addWidget(tab, 1);
    }
    c->addWidget(m_tabs);

    // Also sets m_rows, the layout that redraw() fills with the group rows.
    auto *scroll = pickrows::scrollArea(content, &m_rows);
    scroll->setMaximumHeight(320);
    c->addWidget(scroll);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *cancelBtn = new QPushButton(txt("cancel"), content);
    cancelBtn->setObjectName(QStringLiteral("cancel"));
    cancelBtn->setAutoDefault(false);
    cancelBtn->setMinimumHeight(42);
    cancelBtn->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                            " border-radius: 10px; font-size: 14px; font-weight: 600; }")
                                 .arg(trevko::css(trevko::baseColor())));
    connect(cancelBtn, &QPushButton::clicked, this, [this] { cancel(); });
    auto *okBtn = new QPushButton(txt("ok"), content);
    okBtn->setObjectName(QStringLiteral("ok"));
    okBtn->setAutoDefault(false);
    okBtn->setMinimumHeight(42);
    okBtn->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none;"
                                        " border-radius: 10px; font-size: 14px; font-weight: 700; }")
                             .arg(trevko::css(trevko::baseColor())));
    connect(okBtn, &QPushButton::clicked, this, [this] { ok(); });
    buttons->addWidget(cancelBtn, 1);
    buttons->addWidget(okBtn, 1);
    c->addLayout(buttons);

    col->addWidget(new ItemMasterDialogBody(content, this));
    // Must come last: redraw() uses m_tabs and m_rows and searches the dialog's children for the
    // scroll area, so the content has to be in place.
    redraw();
}

void VariationDialog::tapTab(bool single)
{
    if (single == m_showSingle) return;
    m_showSingle = single;
    redraw();
}

void VariationDialog::tapRow(const QString &groupId)
{
    // Toggles the id. With a and b ticked, a tap on a leaves b, and a second tap gives b, a, so a
    // newly ticked id goes to the end. removeAll also drops duplicates in the list the dialog was
    // given, so one tap is enough to untick.
    if (m_selectedIds.contains(groupId)) m_selectedIds.removeAll(groupId);
    else m_selectedIds << groupId;
    redraw();
}

// The result covers both tabs. It also keeps assigned ids for which no row is shown, since an id
// leaves the list only through tapRow().
void VariationDialog::ok() { trevkoNav::closeDialog(this, QVariant(m_selectedIds)); }

void VariationDialog::cancel() { trevkoNav::closeDialog(this, std::nullopt); }

void VariationDialog::redraw()
{
    const auto &t = trevko::theme();
    for (auto *tab : m_tabs->findChildren<QPushButton *>()) {
        // Each tab compares its own kind with the open one. With m_showSingle false, the add-ons
        // tab gives false == false and is drawn as open, while the variation tab gives true ==
        // false.
        const bool shown = (tab->objectName() == QLatin1String("tabVariation")) == m_showSingle;
        tab->setProperty("shown", shown);
        tab->setStyleSheet(shown ? QStringLiteral("QPushButton { background: %1; color: %2; border: none;"
                                                  " border-radius: 8px; font-size: 14px; font-weight: 700; }")
                                       .arg(trevko::css(t.surface), trevko::css(trevko::baseColor()))
                                 : QStringLiteral("QPushButton { background: transparent; color: %1; border: none;"
                                                  " font-size: 14px; font-weight: 500; }")
                                       .arg(trevko::css(t.hint)));
    }
    // The old rows go first; otherwise every tap would append another set below them.
    pickrows::clear(m_rows);
    const std::vector<Json> shownGroups =
        itemmaster::groupsOfType(m_groups, m_showSingle ? QStringLiteral("Single") : QStringLiteral("Multi"));
    if (shownGroups.empty()) {
        auto *none = new QLabel(txt("txt_no_data"));
        none->setObjectName(QStringLiteral("noData"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(80);
        none->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(trevko::css(t.hint)));
        m_rows->addWidget(none);
    }
    for (const Json &g : shownGroups) {
        const QString id = itemmaster::textOf(g, "id");
        // The lambda holds its own copy of id, because the loop variable is gone by the time the
        // row is tapped.
        auto *row = new GroupRow(itemmaster::textOf(g, "category_name"), m_selectedIds.contains(id),
                                 [this, id] { tapRow(id); });
        row->setProperty("groupId", id);
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    // Runs after the rows are in place, as their number can differ between the tabs; 320 is the
    // same limit the constructor sets on the scroll area.
    pickrows::fit(findChild<QScrollArea *>(QStringLiteral("rows")), 320);
}
