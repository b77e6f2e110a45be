#include "ui/common/item_master_theme.h"

#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
const QColor kChipGrey(0x5A, 0x5A, 0x5A);
}

ItemMasterChip::ItemMasterChip(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent)
    : QPushButton(label, parent), m_selected(!selected)
{
    setCursor(Qt::PointingHandCursor);
    setAutoDefault(false);
    setSelectedChip(selected);
    connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
}

void ItemMasterChip::setSelectedChip(bool selected)
{
    if (selected == m_selected) return;
    m_selected = selected;
    setProperty("selectedChip", selected);
    const QColor base = trevko::baseColor();
    setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: white; border: 1px solid %1;"
                                            " border-radius: 15px; padding: 6px 14px; font-size: 13px;"
                                            " font-weight: 600; }")
                                 .arg(trevko::css(base))
                           : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                                            " border-radius: 15px; padding: 6px 14px; font-size: 13px;"
                                            " font-weight: 600; }")
                                 .arg(trevko::css(kChipGrey), trevko::css(trevko::dividerColor())));
}

ItemMasterSectionTitle::ItemMasterSectionTitle(const QString &title, const QString &icon, QWidget *parent)
    : QWidget(parent), m_title(title)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 8);
    row->setSpacing(8);
    auto *tile = new QLabel(this);
    tile->setObjectName(QStringLiteral("sectionIcon"));
    tile->setFixedSize(28, 28);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(trevko::iconPixmap(icon, 15, trevko::baseColor()));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 7px;")
                            .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.12))));
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto *text = new QLabel(title, this);
    text->setObjectName(QStringLiteral("sectionText"));
    text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 700;")
                            .arg(trevko::css(trevko::theme().onSurface)));
    row->addWidget(text, 1, Qt::AlignVCenter);
}

namespace ItemMasterTheme {

QPushButton *saveBtn(const QString &label, std::function<void()> onTap, QWidget *parent)
{
    auto *b = new QPushButton(trevko::icon(QStringLiteral("check"), 20, Qt::white), label, parent);
    b->setObjectName(QStringLiteral("saveBtn"));
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setFixedHeight(46);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                    " font-size: 16px; font-weight: 700; }")
                         .arg(trevko::css(trevko::baseColor())));
    QObject::connect(b, &QPushButton::clicked, b, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return b;
}

} // namespace ItemMasterTheme
