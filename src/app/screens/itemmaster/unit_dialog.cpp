/*
 * Builds a dialog with a title bar and a scrolling column of unit names, and hands back the tapped
 * unit. Each row remembers only its index into m_units; tapRow() turns that into the unit's map
 * and closes the dialog with it. Callers pass the dialog's result through unitOf() to get the map
 * back out.
 */
#include "screens/itemmaster/unit_dialog.h"

#include "rules/item_master_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"

#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One unit's name with a divider under it; a tap picks it.
class UnitRow : public TapFrame {
public:
    // Made without a parent; adding the row to the dialog's layout gives it one, which then owns
    // it.
    UnitRow(const QString &name, int textSize, std::function<void()> onTap) : TapFrame(std::move(onTap))
    {
        auto *col = new QVBoxLayout(this);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        auto *label = new QLabel(name, this);
        label->setObjectName(QStringLiteral("name"));
        label->setWordWrap(true);
        label->setContentsMargins(10, 10, 10, 10);
        label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px;")
                                 .arg(trevko::css(trevko::theme().onSurface))
                                 .arg(textSize));
        col->addWidget(label);
        auto *line = new QFrame(this);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(trevko::theme().divider)));
        col->addWidget(line);
    }
};

} // namespace

// Anything but an array becomes an empty list, so the dialog opens without rows and the loop can
// index freely.
UnitDialog::UnitDialog(const QString &title, Json units, int textSize, QWidget *parent)
    : QFrame(parent), m_units(units.is_array() ? std::move(units) : Json::array())
{
    setObjectName(QStringLiteral("UnitDialog"));
    ItemMasterTheme::applyDialogShape(this, trevko::theme().pageBg);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(trevkoAppBar::trevkoAP1(title, this));

    auto *rows = new QWidget;
    auto *r = new QVBoxLayout(rows);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(0);
    for (int i = 0; i < int(m_units.size()); ++i) {
        // The index is captured by value, so each row keeps its own number after the loop moves
        // on.
        auto *row = new UnitRow(itemmaster::textOf(m_units[size_t(i)], "unit_name"), textSize, [this, i] { tapRow(i); });
        row->setObjectName(QStringLiteral("unit%1").arg(i));
        r->addWidget(row);
    }
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("rows"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *body = new ItemMasterDialogBody(rows);
    scroll->setWidget(body);
    rows->adjustSize();
    // Short lists fit without scrolling and long ones cannot force a tall dialog: rows 300 high
    // give a minimum of 302, rows 600 high give 420. The area may still grow to 560.
    scroll->setMinimumHeight(qMin(rows->sizeHint().height() + 2, 420));
    scroll->setMaximumHeight(560);
    col->addWidget(scroll);
}

// Public, so the index is checked here; one out of range leaves the dialog open.
void UnitDialog::tapRow(int index)
{
    if (index < 0 || index >= int(m_units.size())) return;
    trevkoNav::closeDialog(this, QVariant::fromValue(m_units[size_t(index)]));
}

std::optional<Json> UnitDialog::unitOf(const std::optional<QVariant> &result)
{
    // The exact type is compared before unpacking, so a dialog closed with nothing, or with
    // another type such as a bool, yields no unit.
    if (!result || result->metaType() != QMetaType::fromType<Json>()) return std::nullopt;
    const Json unit = result->value<Json>();
    if (!unit.is_object()) return std::nullopt;
    return unit;
}
