/*
 * Turns dishes into ready-to-draw tiles and paints them. setDishes() and appendDishes() take one
 * snapshot of the settings through currentLook(), and make() fixes name, price text and colours
 * with the menudish helpers; a later change of settings reaches the tiles only when the dishes are
 * set again. When painting, the delegate fetches the DishTile by row straight from the model and
 * paintTile() picks the drawing by the layout text. File lookups and fitted font sizes sit in
 * static hashes without a lock, shared by all instances, so this code belongs on the GUI thread.
 * TileLongPress stands apart and only filters a view's mouse events.
 */
#include "ui/item_grid_model.h"

#include "helper/color_helper.h"
#include "database/key_const.h"
#include "rules/item_image.h"
#include "rules/print_format.h"
#include "provider/place_order_provider.h"
#include "ui/common/trevko_theme.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTimer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QTextLayout>

#include <cmath>

// Watches the viewport rather than the view, because an item view receives its mouse events there.
// The single-shot timer measures the hold: a press on a tile starts it, and a release stops it.
TileLongPress::TileLongPress(QAbstractItemView *view, std::function<void(int)> onLongPress)
    : QObject(view), m_view(view), m_onLongPress(std::move(onLongPress)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    m_timer->setInterval(kHoldMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_row < 0) return;
        // Set before the callback runs: a callback that opens a dialog with its own event loop can
        // receive the release while it is still running, and eventFilter() must already know that
        // the hold has fired.
        m_fired = true;
        if (m_onLongPress) m_onLongPress(m_row);
    });
    view->viewport()->installEventFilter(this);
}

bool TileLongPress::eventFilter(QObject *watched, QEvent *e)
{
    if (watched != m_view->viewport()) return false;
    if (e->type() == QEvent::MouseButtonPress) {
        // The event position is relative to the viewport, which is what indexAt() expects. A press
        // beside the tiles gives row -1 and starts no timer.
        const QModelIndex i = m_view->indexAt(static_cast<QMouseEvent *>(e)->position().toPoint());
        m_fired = false;
        m_row = i.isValid() ? i.row() : -1;
        if (m_row >= 0) m_timer->start();
    } else if (e->type() == QEvent::MouseButtonRelease) {
        m_timer->stop();
        m_row = -1;
        // After a hold that fired, the release is swallowed, so the view does not report a click
        // on top of the long press. A shorter press passes through untouched.
        if (m_fired) {
            m_fired = false;
            return true;
        }
    }
    return false;
}

namespace menudish {

std::optional<QColor> parseColorCode(const OptText &code)
{
    if (!code) return std::nullopt;
    QString s = code->trimmed();
    if (s.startsWith(QLatin1Char('#'))) s.remove(0, 1);
    // The length is checked before parsing because toUInt() would also accept shorter numbers,
    // such as "FFF".
    if (s.size() != 6 && s.size() != 8) return std::nullopt;
    bool ok = false;
    const quint32 v = s.toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    // "#FF8000" parses to 0x00FF8000 and gets the alpha bits added, giving 0xFFFF8000; "80FF8000"
    // already carries its alpha of 0x80 and is used as it is.
    return QColor::fromRgba(s.size() == 6 ? (0xFF000000u | v) : v);
}

double luminance(const QColor &c)
{
    // Undoes the sRGB gamma, since the channel weights below hold for linear light. Pure green
    // comes to 0.7152 and gets black text from textOn(), pure red to 0.2126 and gets white.
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

QColor textOn(const QColor &tile) { return luminance(tile) > 0.5 ? QColor(Qt::black) : QColor(Qt::white); }

QColor tileColor(const DishPojo &dish, int index, const QString &colorStyle, const QWidget *context)
{
    if (const auto own = parseColorCode(dish.colorCode)) return *own;
    return ColorHelper::itemColor(index, colorStyle, context);
}

QString priceText(const DishPojo &dish, const QString &showPriceWt, QObject *formatContext)
{
    const PrintFormat fmt(formatContext);
    const QString wt = dish.priceWithoutTax.value_or(QString());
    // The setting is compared as exact text, so any value other than "true" selects the normal
    // price. A dish with neither price still goes through setFormat(), with an empty text.
    if (showPriceWt == QLatin1String("true") && !wt.isEmpty()) return fmt.setFormat(wt);
    return fmt.setFormat(dish.price.value_or(QString()));
}

namespace {
QHash<QString, QString> &imageCache()
{
    static QHash<QString, QString> cache;
    return cache;
}
} // namespace

QString imageFile(const DishPojo &dish)
{
    const QString path = itemimage::filePath(dish.dishimage.value_or(QString()));
    if (path.isEmpty()) return {};
    auto it = imageCache().constFind(path);
    if (it != imageCache().constEnd()) return *it;
    // A missing file is remembered too, as an empty text, so painting does not ask the disk again
    // for each tile. A picture that appears later is therefore found only after clearImageCache().
    const QString found = QFileInfo::exists(path) ? path : QString();
    imageCache().insert(path, found);
    return found;
}

// Forgets the file lookups only; the scaled pictures of drawImage() are held in QPixmapCache.
void clearImageCache() { imageCache().clear(); }

} // namespace menudish

// ---------------------------------------------------------------------------

DishListModel::DishListModel(QObject *parent) : QAbstractListModel(parent) {}

// A list has no children, so a valid parent must report no rows.
int DishListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_tiles.size()); }

QVariant DishListModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, which tile() answers with null, so no separate validity check
    // is needed.
    const DishTile *t = tile(index.row());
    if (!t) return {};
    switch (role) {
    case Qt::DisplayRole: return t->name;
    case Qt::ToolTipRole: return t->name;
    case IdRole: return t->dish.dishid.value_or(QString());
    default: return {};
    }
}

// The pointer leads into m_tiles and holds only until the next setDishes(), appendDishes() or
// clear(); do not keep it.
const DishTile *DishListModel::tile(int row) const
{
    if (row < 0 || row >= int(m_tiles.size())) return nullptr;
    return &m_tiles[size_t(row)];
}

DishListModel::Look DishListModel::currentLook()
{
    Look l;
    // The provider's values win while one exists; otherwise the stored settings are read. Either
    // way the defaults written in Look are overwritten.
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) {
        l.colorStyle = p->colorStyle;
        l.showPriceWt = p->showPriceWt;
    } else {
        l.colorStyle = KeyConst::retriveString(QStringLiteral("colorstyle"));
        l.showPriceWt = KeyConst::retriveString(QStringLiteral("show_pricewt"));
    }
    return l;
}

// formatContext serves twice: for the price format and, if it happens to be a widget, for the
// palette colour. With any other object the colour lookup gets a null widget.
DishTile DishListModel::make(DishPojo dish, int index, const Look &look, QObject *formatContext) const
{
    DishTile t;
    t.name = dish.dishname.value_or(QString());
    t.price = menudish::priceText(dish, look.showPriceWt, formatContext);
    t.color = menudish::tileColor(dish, index, look.colorStyle,
                                  qobject_cast<QWidget *>(formatContext));
    t.text = menudish::textOn(t.color);
    // Moved last, because the name, price and colour above are still read from dish.
    t.dish = std::move(dish);
    return t;
}

void DishListModel::setDishes(std::vector<DishPojo> dishes, QObject *formatContext)
{
    const Look look = currentLook();
    std::vector<DishTile> tiles;
    tiles.reserve(dishes.size());
    // The tiles are built before the reset begins, so views are told of it only around the quick
    // swap of the vector.
    for (size_t i = 0; i < dishes.size(); ++i) tiles.push_back(make(std::move(dishes[i]), int(i), look, formatContext));
    beginResetModel();
    m_tiles = std::move(tiles);
    endResetModel();
}

void DishListModel::appendDishes(std::vector<DishPojo> dishes, QObject *formatContext)
{
    // With no dishes the last row would come before the first, a range that beginInsertRows() does
    // not accept.
    if (dishes.empty()) return;
    const Look look = currentLook();
    const int first = int(m_tiles.size());
    // The last row is inclusive: 20 dishes added to 40 tiles announce rows 40 to 59. The same
    // offset is passed to make(), so the palette colours carry on from the tiles before.
    beginInsertRows({}, first, first + int(dishes.size()) - 1);
    m_tiles.reserve(m_tiles.size() + dishes.size());
    for (size_t i = 0; i < dishes.size(); ++i)
        m_tiles.push_back(make(std::move(dishes[i]), first + int(i), look, formatContext));
    endInsertRows();
}

void DishListModel::clear()
{
    beginResetModel();
    m_tiles.clear();
    endResetModel();
}

// ---------------------------------------------------------------------------

namespace {

QFont tileFont(int px, bool bold) { return trevko::font(px, bold ? QFont::Bold : QFont::Normal); }

// Text wrapped into `box` on at most `lines` lines, the last one cut with
// an ellipsis when more would follow.
void drawWrapped(QPainter *p, const QRect &box, const QString &text, const QFont &font, int lines,
                 Qt::Alignment align)
{
    const QFontMetrics fm(font);
    QTextLayout layout(text, font);
    QTextOption opt;
    // Breaks inside a word when it is wider than the box, instead of letting it run over the edge.
    opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(opt);
    QStringList out;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(box.width());
        // The last permitted line takes all the remaining text, not just its own part, so
        // elidedText() adds the dots only if that rest is too wide.
        if (int(out.size()) == lines - 1) {
            out << fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, box.width());
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Measured from the lines really produced, so short names are centred too: two lines of 18 px
    // in a 60 px box start 12 px below its top.
    const int h = fm.lineSpacing() * int(out.size());
    int y = box.top();
    if (align & Qt::AlignVCenter) y = box.top() + (box.height() - h) / 2;
    else if (align & Qt::AlignBottom) y = box.bottom() - h;
    p->setFont(font);
    for (const QString &l : out) {
        const QRect lr(box.left(), y, box.width(), fm.lineSpacing());
        p->drawText(lr, int(align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, l);
        y += fm.lineSpacing();
    }
}

void drawImage(QPainter *p, const QRect &r, const QString &path)
{
    if (path.isEmpty()) return;
    // The size is part of the key because the cached pixmap is already cropped to the box; the
    // same file in another cell size needs its own entry.
    const QString key = path + QLatin1Char('@') + QString::number(r.width()) + QLatin1Char('x') + QString::number(r.height());
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        QPixmap src(path);
        if (src.isNull()) return;
        // Cropped to fill the box.
        pm = src.scaled(r.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // Takes the middle of the overhang. A 400x200 picture for a 100x100 box is scaled to
        // 200x100 and copied from x = 50.
        pm = pm.copy((pm.width() - r.width()) / 2, (pm.height() - r.height()) / 2, r.width(), r.height());
        QPixmapCache::insert(key, pm);
    }
    p->drawPixmap(r.topLeft(), pm);
}

} // namespace

MenuDishDelegate::MenuDishDelegate(QString layout, QObject *parent)
    : QStyledItemDelegate(parent), m_layout(std::move(layout))
{
}

QSize MenuDishDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const { return m_cell; }

void MenuDishDelegate::warmUp()
{
    // The work is done once per process, however many delegates call it.
    static bool done = false;
    if (done) return;
    done = true;
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);
    const QString glyphs = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,-()&/%");
    // The sizes the tile layouts use (names shrink from 21 to 12 px).
    for (int px = 12; px <= 21; ++px) {
        // Twenty fonts in all, ten sizes in two weights. A layout that starts using a size outside
        // 12 to 21 px needs this range widened to profit from the warm-up.
        for (const bool bold : {false, true}) {
            const QFont f = tileFont(px, bold);
            p.setFont(f);
            (void)QFontMetrics(f).boundingRect(QRect(0, 0, 60, 10000), Qt::TextWordWrap, glyphs);
            p.drawText(0, 40, glyphs);
        }
    }
}

int MenuDishDelegate::fittingSize(const QString &text, const QSize &box, int maxPx, int minPx, int lines, bool bold)
{
    static QHash<QString, int> cache;
    // The text is appended after the arg() calls, so a "%1" in a dish name is not taken for a
    // placeholder. "Tea", bold, in a 100x40 box from 21 to 12 px on 3 lines gives
    // "100|40|21|12|3|1Tea".
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6").arg(box.width()).arg(box.height()).arg(maxPx).arg(minPx)
                            .arg(lines).arg(bold ? 1 : 0) + text;
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    int found = minPx;
    for (int px = maxPx; px >= minPx; --px) {
        const QFontMetrics fm(tileFont(px, bold));
        const QRect need = fm.boundingRect(QRect(0, 0, box.width(), 10000), Qt::TextWordWrap, text);
        // The width test catches a single long word, which TextWordWrap does not break. As sizes
        // are tried downwards, the first that passes is the largest; if none does, minPx stays and
        // drawWrapped() breaks or shortens the text.
        if (need.height() <= box.height() && need.height() <= fm.lineSpacing() * lines && need.width() <= box.width()) {
            found = px;
            break;
        }
    }
    // Bounds the memory by dropping everything at once; the sizes are simply measured again when
    // next needed.
    if (cache.size() > 20000) cache.clear();
    cache.insert(key, found);
    return found;
}

void MenuDishDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view must use a DishListModel directly. Behind a proxy model the cast gives null and
    // nothing is painted.
    const auto *model = qobject_cast<const DishListModel *>(index.model());
    const DishTile *t = model ? model->tile(index.row()) : nullptr;
    if (!t) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    paintTile(p, option.rect, *t);
    if (index.row() == m_highlight) {
        // Over the row, taking no input: frame, translucent fill, soft glow.
        QColor base = ColorHelper::BASECLR();
        QColor fill = base;
        fill.setAlphaF(m_dark ? 0.35 : 0.15);
        QColor glow = base;
        glow.setAlphaF(0.25);
        const QRectF r = QRectF(option.rect).adjusted(2, 2, -2, -2);
        // The glow goes first because both pens follow the same outline: the 2.5 px frame covers
        // its middle and leaves 1.75 px of the 6 px glow on each side.
        p->setPen(QPen(glow, 6));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(r, 6, 6);
        p->setPen(QPen(base, 2.5));
        p->setBrush(fill);
        p->drawRoundedRect(r, 6, 6);
    }
    p->restore();
}

// Each named layout draws the whole tile and returns; any other text falls through to the plain
// grid at the end.
void MenuDishDelegate::paintTile(QPainter *p, const QRect &cell, const DishTile &t) const
{
    const QColor onBg = m_dark ? QColor(Qt::white) : QColor(Qt::black);
    const QColor cardBg = m_dark ? QColor(0x30, 0x30, 0x30) : QColor(Qt::white);
    const QString &layout = m_layout;

    if (layout == QLatin1String("list")) {
        // 5 px between tiles.
        const QRect r = cell.adjusted(2, 2, -3, -3);
        p->setPen(Qt::NoPen);
        p->setBrush(t.color);
        p->drawRoundedRect(r, 4, 4);
        p->setPen(t.text);
        const QFont f = tileFont(16, false);
        p->setFont(f);
        const QFontMetrics fm(f);
        const QRect inner = r.adjusted(12, 0, -12, 0);
        // The price is measured first and the name gets the rest: with 200 px inside and a 42 px
        // price, 50 px are kept back and the name is cut at 150.
        const int priceW = fm.horizontalAdvance(t.price) + 8;
        p->drawText(inner.adjusted(0, 0, -priceW, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    fm.elidedText(t.name, Qt::ElideRight, inner.width() - priceW));
        p->drawText(inner, Qt::AlignVCenter | Qt::AlignRight, t.price);
        return;
    }
    if (layout == QLatin1String("modernList")) {
        // Two columns sit edge to edge; the one-column list has its dividers.
        const QRect r = m_dividers ? cell.adjusted(4, 3, -4, -3) : cell;
        p->setPen(Qt::NoPen);
        p->setBrush(cardBg);
        p->drawRoundedRect(r, 6, 6);
        int x = r.left() + 8;
        if (m_mlAvatar) {
            const QRect sq(x, r.center().y() - 22, 44, 44);
            p->setBrush(t.color);
            p->drawRoundedRect(sq, 6, 6);
            p->setPen(t.text);
            p->setFont(tileFont(20, true));
            const QString letter = t.name.isEmpty() ? QStringLiteral("?") : t.name.left(1).toUpper();
            p->drawText(sq, Qt::AlignCenter, letter);
            x = sq.right() + 10;
        } else {
            p->setBrush(t.color);
            p->drawRect(QRect(r.left(), r.top(), 4, r.height()));
            x = r.left() + 14;
        }
        const QFont pf = tileFont(13, true);
        const QFontMetrics pfm(pf);
        // The chip grows with the price text, so it is placed before the name, whose box ends 8 px
        // to its left.
        const int chipW = pfm.horizontalAdvance(t.price) + 16;
        const QRect chip(r.right() - 8 - chipW, r.center().y() - 12, chipW, 24);
        p->setPen(Qt::NoPen);
        p->setBrush(t.color);
        p->drawRoundedRect(chip, 12, 12);
        p->setPen(t.text);
        p->setFont(pf);
        p->drawText(chip, Qt::AlignCenter, t.price);
        p->setPen(onBg);
        drawWrapped(p, QRect(x, r.top() + 4, chip.left() - 8 - x, r.height() - 8), t.name, tileFont(15, false), 2,
                    Qt::AlignLeft | Qt::AlignVCenter);
        if (m_dividers) {
            p->setPen(QPen(ColorHelper::DIVIDERCLR(), 1));
            // Starts 70 px in, clear of the avatar square, which ends about 55 px from the cell's
            // left edge.
            p->drawLine(cell.left() + 70, cell.bottom(), cell.right() - 12, cell.bottom());
        }
        return;
    }
    if (layout == QLatin1String("modernGrid")) {
        const QRect r = cell.adjusted(4, 4, -4, -4);
        // A tile 92 px high would give a fifth of 18 px, too low for the price, so 24 is used; at
        // 150 px the band is 30.
        const int band = std::max(24, r.height() / 5);
        p->setPen(Qt::NoPen);
        p->setBrush(t.color);
        p->drawRoundedRect(r, 6, 6);
        // 4 px border on the top, left and right; the band closes the bottom.
        p->setBrush(cardBg);
        p->drawRect(r.adjusted(4, 4, -4, -band));
        p->setPen(onBg);
        drawWrapped(p, r.adjusted(8, 8, -8, -band - 4), t.name, tileFont(15, false), 3, Qt::AlignCenter);
        p->setPen(t.text);
        p->setFont(tileFont(14, true));
        p->drawText(QRect(r.left(), r.bottom() - band, r.width(), band), Qt::AlignCenter, t.price);
        return;
    }
    if (layout == QLatin1String("modernGridImg")) {
        const QRect r = cell.adjusted(4, 4, -4, -4);
        const int band = std::max(24, r.height() / 6);
        p->setPen(Qt::NoPen);
        p->setBrush(cardBg);
        p->drawRoundedRect(r, 6, 6);
        // The name gets what picture and band leave over: at 180 px high the picture takes 108 and
        // the band 30, and of the remaining 42 the name box uses 38.
        const QRect pic(r.left(), r.top(), r.width(), r.height() * 3 / 5);
        const QString file = menudish::imageFile(t.dish);
        if (!file.isEmpty()) {
            drawImage(p, pic, file);
        } else {
            p->setBrush(t.color);
            p->drawRect(pic);
            const QPixmap icon = trevko::iconPixmap(QStringLiteral("image"), std::min(40, pic.height() / 2), t.text);
            p->drawPixmap(pic.center() - QPoint(icon.width() / 2, icon.height() / 2), icon);
        }
        p->setPen(m_dark ? QColor(Qt::white) : QColor(Qt::black));
        drawWrapped(p, QRect(r.left() + 6, pic.bottom() + 2, r.width() - 12, r.bottom() - band - pic.bottom() - 4),
                    t.name, tileFont(13, false), 3, Qt::AlignCenter);
        p->setPen(Qt::NoPen);
        p->setBrush(t.color);
        const QRect bandR(r.left(), r.bottom() - band, r.width(), band);
        p->drawRect(bandR);
        p->setPen(t.text);
        p->setFont(tileFont(13, true));
        p->drawText(bandR, Qt::AlignCenter, t.price);
        return;
    }
    if (layout == QLatin1String("gridImg")) {
        const QRect r = cell.adjusted(4, 4, -4, -4);
        p->setPen(Qt::NoPen);
        p->setBrush(t.color);
        p->drawRoundedRect(r, 6, 6);
        const QRect pic(r.left(), r.top(), r.width(), r.height() / 2);
        // Without a picture file nothing is drawn here and the tile colour already painted shows
        // through.
        drawImage(p, pic, menudish::imageFile(t.dish));
        const QFont pf = tileFont(14, false);
        const int priceH = QFontMetrics(pf).lineSpacing() + 4;
        const QRect nameBox(r.left() + 4, pic.bottom() + 2, r.width() - 8, r.bottom() - pic.bottom() - priceH - 2);
        const int px = fittingSize(t.name, nameBox.size(), 19, 12, 3, false);
        p->setPen(t.text);
        drawWrapped(p, nameBox, t.name, tileFont(px, false), 3, Qt::AlignCenter);
        p->setFont(pf);
        p->drawText(QRect(r.left(), r.bottom() - priceH, r.width(), priceH), Qt::AlignCenter, t.price);
        return;
    }
    // The plain grid.
    const QRect r = cell.adjusted(4, 4, -4, -4);
    p->setPen(Qt::NoPen);
    p->setBrush(t.color);
    p->drawRoundedRect(r, 6, 6);
    const QFont pf = tileFont(15, true);
    const int priceH = QFontMetrics(pf).lineSpacing() + 6;
    // The price strip is taken off the bottom first. In the default 120x72 cell the tile is
    // 112x64, and with a line spacing of 18 the strip is 24, leaving 100x34 for the name.
    const QRect nameBox = r.adjusted(6, 6, -6, -priceH);
    // Sized with the same weight and line limit that drawWrapped() gets below; if they differed, a
    // name judged to fit could still be cut.
    const int px = fittingSize(t.name, nameBox.size(), 21, 12, 3, true);
    p->setPen(t.text);
    drawWrapped(p, nameBox, t.name, tileFont(px, true), 3, Qt::AlignCenter);
    p->setFont(pf);
    p->drawText(QRect(r.left(), r.bottom() - priceH, r.width(), priceH), Qt::AlignCenter, t.price);
}
