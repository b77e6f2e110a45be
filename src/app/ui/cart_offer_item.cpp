/*
 * Lays out a cart line that can be pressed but not changed, with the texts, picture and foot rule
 * shared with CartItem. Everything is built once in the constructor, so a changed line needs a new
 * tile. The labels and the stepper let the mouse through, and a press on them reaches the tile and
 * runs the caller's action.
 */
#include "ui/cart_offer_item.h"

#include "ui/cart_item.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QLabel *makeLabel(const QString &t, QWidget *parent, const QString &name, int px, bool bold = false,
             const QColor &color = {})
{
    auto *l = new carttile::WrapLabel(t, parent);
    l->setObjectName(name);
    l->setFont(trevko::font(px, bold ? QFont::Bold : QFont::Normal));
    l->setWordWrap(true);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (color.isValid()) carttile::setTextColor(l, color);
    return l;
}
} // namespace

CartOfferItem::CartOfferItem(DishOrderPojo item, int fontSize, std::function<void()> onTap, QWidget *parent, int index)
    : QPushButton(parent), m_item(std::move(item))
{
    // A negative index, the default, means no position was given, and the tile gets the general
    // name.
    setObjectName(index >= 0 ? QStringLiteral("offerTile%1").arg(index) : QStringLiteral("CartOfferItem"));
    setFlat(true);
    m_rule = trevko::theme().divider;
    // The action is copied into the connection, so it lives as long as the tile; an empty one
    // makes the press do nothing.
    connect(this, &QPushButton::clicked, this, [onTap] {
        if (onTap) onTap();
    });
    const DishOrderPojo &l = m_item;
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);
    if (QWidget *pic = carttile::pictureFor(l, this)) outer->addWidget(pic, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    outer->addLayout(col, 1);

    QString title = l.dishname.value_or(QString());
    // Here the weight alone decides: it is shown even when the sort name is empty.
    if (!l.weight.value_or(QString()).isEmpty())
        title += QStringLiteral(" X ") + *l.weight + QLatin1Char(' ') + l.sortName.value_or(QString());
    col->addWidget(makeLabel(title, this, QStringLiteral("offerTitle"), fontSize));
    if (!l.prenm.value_or(QString()).isEmpty())
        col->addWidget(makeLabel(*l.prenm, this, QStringLiteral("offerModifiers"), 12));
    else if (l.preflag.value_or(QString()) == QLatin1String("true"))
        col->addWidget(makeLabel(trevko::tr(QStringLiteral("customise")).toUpper(), this, QStringLiteral("offerCustomise"), 12,
                            true, QColor(0x1E, 0x88, 0xE5)));
    if (!l.packageName.value_or(QString()).isEmpty())
        col->addWidget(makeLabel(*l.packageName, this, QStringLiteral("offerPackage"), 12));
    const QString cur = carttile::currencyPrefix();
    col->addWidget(makeLabel(cur + carttile::unitPriceText(l, this), this, QStringLiteral("offerPrice"), 14));
    const QString saving = carttile::savingText(l, this);
    if (!saving.isEmpty()) {
        QLabel *s = makeLabel(trevko::tr(QStringLiteral("txt_save")) + QStringLiteral(": ") + cur + saving, this,
                         QStringLiteral("savingNote"), 12, false, trevko::darkRed());
        s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        col->addWidget(s);
    }
    // Given no actions and no mouse, the stepper only shows the quantity.
    auto *qty = new TrevkoQty(l.qty.value_or(QString()), {}, {}, this);
    qty->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(qty, 0, Qt::AlignVCenter);
    // Set last, when all rows are in the layout, because the button's own size hint does not count
    // them.
    setMinimumHeight(layout()->sizeHint().height());
}

void CartOfferItem::paintEvent(QPaintEvent *) { carttile::paintFootRule(this, m_rule); }
