/*
 * Builds a button for each choice that possettings::itemColumnChoices() offers and closes with the
 * text of the tapped one. It stores nothing itself, so applying the count is up to the caller.
 */
#include "ui/settings/item_column_sheet.h"

#include "rules/pos_settings.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ItemColumnSheet::ItemColumnSheet(const QString &current, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("ItemColumnSheet"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#ItemColumnSheet { background: %1; }").arg(trevko::css(trevko::theme().surface)));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 12);
    auto *title = new QLabel(trevko::tr(QStringLiteral("sel_menu_item_col_cnt")));
    title->setAlignment(Qt::AlignCenter);
    v->addWidget(trevkoAppBar::trevkoAP(QString(), this, title));
    for (const QString &n : possettings::itemColumnChoices()) {
        auto *b = new QPushButton(n, this);
        b->setObjectName(QStringLiteral("columns_") + n);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        // With no current count, no button is marked. With "4", only the button named columns_4
        // gets the base colour and a true "current" property.
        const bool on = !current.isEmpty() && n == current;
        b->setProperty("current", on);
        b->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 20px; border: none; padding: 8px; }")
                             .arg(trevko::css(on ? trevko::baseColor() : trevko::theme().smallText)));
        // The text is captured by value because n is only a reference to the loop's element, while
        // the click comes long after the loop.
        connect(b, &QPushButton::clicked, this, [this, n] { choose(n); });
        v->addWidget(b);
    }
}

void ItemColumnSheet::choose(const QString &value) { trevkoNav::closeDialog(this, QVariant(value)); }
