/*
 * Lets the cashier choose one variant of a parent item and hands the chosen record to a callback.
 * The dialog first draws a busy state; _load then reads the children and their stock from the
 * database and redraws. redraw shows a size by colour matrix when the children have both
 * attributes, else a list of chips. A tap in either view ends in _pick, which calls the callback
 * and then closes the dialog. openVariants wraps this for the punch flow and is registered as its
 * variant picker.
 */
#include "ui/placeorder/variant_picker_dialog.h"

#include "database/db_dishes.h"
#include "flows/item_punch_helper.h"
#include "flows/punch_dialogs.h"
#include "provider/place_order_provider.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/flow_layout.h"
#include "ui/placeorder/entry_dialog_helpers.h"
#include "ui/common/tap_frame.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString val(const OptText &t) { return t.value_or(QString()); }

using entrydlg::clearLayout;

// Distinct non-empty values, in plain character-code order.
QStringList sortedDistinct(const std::vector<DishPojo> &children, OptText DishPojo::*field)
{
    QStringList out;
    for (const DishPojo &c : children) {
        const QString v = val(c.*field);
        if (!v.isEmpty() && !out.contains(v)) out << v;
    }
    // Code order is not size order: "10" comes before "8", and "L" before "M" before "S". The
    // matrix rows and columns follow this order.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a < b; });
    return out;
}

QLabel *label(const QString &text, QFont font, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Names and attributes come from the item data, so they are shown literally even if they look
    // like markup.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(trevko::css(color)));
    return l;
}

} // namespace

VariantPickerDialog::VariantPickerDialog(DishPojo item, std::function<void(const DishPojo &)> onPick, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_onPick(std::move(onPick))
{
    entrydlg::setSurface(this, QStringLiteral("VariantPickerDialog"), 10);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(14, 10, 14, 14);
    auto *title = new QHBoxLayout;
    auto *name = label(val(m_item.dishname), trevko::font(18, QFont::Bold), trevko::theme().onSurface, this);
    name->setObjectName(QStringLiteral("title"));
    title->addWidget(name, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("close"));
    close->setIcon(trevko::icon(QStringLiteral("close"), 22, trevko::theme().icon));
    close->setAutoRaise(true);
    // Closes without a result, which openVariants reports as no pick.
    connect(close, &QToolButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    title->addWidget(close);
    col->addLayout(title);
    auto *content = new QWidget(this);
    content->setFixedWidth(420);
    m_content = new QVBoxLayout(content);
    m_content->setContentsMargins(0, 0, 0, 0);
    col->addWidget(content);
    // Draws the state before the load. The timer below has the dialog as its context, so the load
    // is dropped if the dialog is destroyed first.
    redraw();
    // The load runs once the dialog is up, so the progress shows first.
    QTimer::singleShot(0, this, [this] { _load(); });
}

// Reads synchronously, and fills the member lists only after the reads are done, so redraw sees
// children, stock and axes that belong together.
void VariantPickerDialog::_load()
{
    const QString parentId = val(m_item.dishid);
    // Priced as the punch prices the child: by the order type's price list.
    const QString type = ItemPunchHelper::currentOrderType();
    // An empty order type is passed as none, so no price list is asked for by an empty name.
    std::vector<DishPojo> children =
        DBDishes::getVariantChildren(this, parentId, type.isEmpty() ? std::nullopt : std::optional<QString>(type));
    QMap<QString, QString> stock;
    for (const DishPojo &c : children) {
        // A child without an id gets no stock entry, and a missing entry reads as an empty text,
        // the same as an untracked child.
        if (!c.dishid) continue;
        // The stock comes from the child's own item row. The map keeps it as text with two special
        // cases: "" means not tracked or no row found, and "0" means tracked with none left.
        const std::optional<RowMap> row = DBDishes::getItemById(*c.dishid);
        QString s;
        if (row && rec::colTextForm(*row, "trackstock") == QLatin1String("true")) {
            // A tracked child with no stored stock has none left.
            const DbValue &v = row->get(QStringLiteral("currrentstock"));
            s = isNull(v) ? QString() : rec::valueTextForm(v);
            if (s.isEmpty()) s = QStringLiteral("0");
        }
        stock.insert(*c.dishid, s);
    }
    m_sizes = sortedDistinct(children, &DishPojo::attrSize);
    m_colours = sortedDistinct(children, &DishPojo::attrColor);
    // The chips and cells keep pointers into this vector. It must not be changed while they are
    // shown, unless a redraw follows at once to replace them.
    m_children = std::move(children);
    m_stock = std::move(stock);
    m_loading = false;
    redraw();
}

// An untracked child is not out of stock. A tracked one is out at 0 or below, and also when its
// stock text does not read as a number: "0.5" can be picked, "-2" cannot.
bool VariantPickerDialog::_outOfStock(const DishPojo &child) const
{
    const QString s = m_stock.value(val(child.dishid));
    if (s.isEmpty()) return false;
    bool ok = false;
    const double v = s.trimmed().toDouble(&ok);
    return (ok ? v : 0.0) <= 0;
}

// Gives "Out", then for a tracked child its stored figure as in "3 left", and "In stock" for an
// untracked one. The first test comes first so that a stock of 0 does not read "0 left".
QString VariantPickerDialog::stockLabel(const DishPojo &child) const
{
    if (_outOfStock(child)) return QStringLiteral("Out");
    const QString s = m_stock.value(val(child.dishid));
    if (!s.isEmpty()) return s + QStringLiteral(" left");
    return QStringLiteral("In stock");
}

// Returns a pointer into m_children, or null for a combination that does not exist. If two
// children share size and colour, the first one is used.
const DishPojo *VariantPickerDialog::_find(const QString &size, const QString &colour) const
{
    for (const DishPojo &c : m_children)
        if (val(c.attrSize) == size && val(c.attrColor) == colour) return &c;
    return nullptr;
}

// Takes null for an empty matrix cell and does nothing then. The stock is tested here again, so
// the rule does not rest on the chip being disabled.
void VariantPickerDialog::_pick(const DishPojo *child)
{
    if (!child || _outOfStock(*child)) return;
    // The pointer leads into m_children, so a copy is taken to keep the record valid through the
    // callback and the close.
    const DishPojo picked = *child;
    // The callback runs before the close because openVariants reads the picked record as soon as
    // the dialog has its result.
    if (m_onPick) m_onPick(picked);
    trevkoNav::closeDialog(this, QVariant(val(picked.dishid)));
}

// Rebuilds the body from the members, after removing the old one. Loading is tested before the
// empty list, since the list is also empty until the load ends.
void VariantPickerDialog::redraw()
{
    clearLayout(m_content);
    QWidget *body = nullptr;
    if (m_loading) {
        body = new QWidget(this);
        body->setObjectName(QStringLiteral("loading"));
        body->setFixedHeight(120);
        auto *l = new QVBoxLayout(body);
        l->addWidget(new TrevkoBusyIndicator(trevko::baseColor(), 40, body), 0, Qt::AlignCenter);
    } else if (m_children.empty()) {
        body = new QWidget(this);
        body->setObjectName(QStringLiteral("empty"));
        body->setFixedHeight(80);
        auto *l = new QVBoxLayout(body);
        auto *t = label(QStringLiteral("No variants found"), trevko::font(15), trevko::theme().onSurface, body);
        t->setObjectName(QStringLiteral("emptyText"));
        // A matrix needs values on both axes; children with sizes alone or colours alone go to the
        // list.
        l->addWidget(t, 0, Qt::AlignCenter);
    } else if (!m_sizes.isEmpty() && !m_colours.isEmpty()) {
        body = _matrixView();
    } else {
        body = _listView();
    }
    m_content->addWidget(body);
}

// Builds one chip for each child, in the order the database gave them. Children that are out stay
// visible, greyed and disabled.
QWidget *VariantPickerDialog::_listView()
{
    auto *list = new QWidget(this);
    list->setObjectName(QStringLiteral("list"));
    auto *flow = new FlowLayout(8, 8, list);
    for (const DishPojo &c : m_children) {
        const bool out = _outOfStock(c);
        // The tap handler keeps this pointer to the element in m_children, not to a copy.
        const DishPojo *child = &c;
        auto *chip = new TapFrame([this, child] { _pick(child); }, list);
        chip->setObjectName(QStringLiteral("child_") + val(c.dishid));
        chip->setTappable(!out);
        chip->setEnabled(!out);
        const QColor base = trevko::baseColor();
        chip->setStyleSheet(QStringLiteral("TapFrame { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                .arg(trevko::css(out ? trevko::lightGray() : trevko::withOpacity(base, 0.06)),
                                     trevko::css(out ? trevko::mediumGrey() : trevko::withOpacity(base, 0.4))));
        auto *lines = new QVBoxLayout(chip);
        lines->setContentsMargins(10, 6, 10, 6);
        lines->setSpacing(2);
        QStringList attrs;
        if (!val(c.attrSize).isEmpty()) attrs << val(c.attrSize);
        if (!val(c.attrColor).isEmpty()) attrs << val(c.attrColor);
        // Size and colour make the heading, as in "M · Red"; a child with one of them shows that
        // one, and a child with neither shows its name.
        const QString head = attrs.isEmpty() ? val(c.dishname) : attrs.join(QStringLiteral(" \u00B7 "));
        const QColor textColor = out ? trevko::mediumGrey() : trevko::theme().onSurface;
        auto *first = label(head, trevko::font(14, QFont::Bold), textColor, chip);
        first->setObjectName(QStringLiteral("title"));
        lines->addWidget(first);
        auto *second = new QLabel(chip);
        second->setObjectName(QStringLiteral("detail"));
        // Rich text is needed to colour the stock part apart from the price. The price and the
        // stock label are therefore escaped below, as they hold stored text.
        second->setTextFormat(Qt::RichText);
        const QColor stockColor = out ? trevko::redColor() : trevko::greenColor();
        // The three values are passed in one call, so a percent sign followed by a digit inside
        // one of them is not taken for a placeholder.
        second->setText(QStringLiteral("%1  \u00B7  <span style=\"color:%2\">%3</span>")
                            .arg((entrydlg::screenCurrency() + val(c.price)).toHtmlEscaped(), trevko::css(stockColor),
                                 stockLabel(c).toHtmlEscaped()));
        second->setFont(trevko::font(11));
        second->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                                  .arg(trevko::css(textColor)));
        lines->addWidget(second);
        flow->addWidget(chip);
    }
    return list;
}

QWidget *VariantPickerDialog::_headCell(const QString &text, QWidget *parent)
{
    auto *cell = new QLabel(parent);
    // The object name keeps the full text, while the text shown may be cut.
    cell->setObjectName(QStringLiteral("head_") + text);
    cell->setFixedSize(84, 34);
    cell->setAlignment(Qt::AlignCenter);
    cell->setFont(trevko::font(13, QFont::Bold));
    // The font has to be set before this line, because the text is measured with it. The 78 pixels
    // leave 3 on either side of the 84 wide cell.
    cell->setText(cell->fontMetrics().elidedText(text, Qt::ElideRight, 78));
    cell->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::theme().onSurface)));
    return cell;
}

// Builds the cell for one size and colour. A combination without a child is treated like one that
// is out, grey and disabled, and shows a dash.
QWidget *VariantPickerDialog::_cell(const DishPojo *child, const QString &name, QWidget *parent)
{
    auto *cell = new TapFrame([this, child] { _pick(child); }, parent);
    cell->setObjectName(name);
    cell->setFixedSize(84, 52);
    auto *lines = new QVBoxLayout(cell);
    lines->setContentsMargins(2, 2, 2, 2);
    lines->setSpacing(0);
    const bool out = !child || _outOfStock(*child);
    cell->setTappable(!out);
    cell->setEnabled(!out);
    const QColor base = trevko::baseColor();
    // The rule names TapFrame, so the border and background do not spread to the labels inside.
    cell->setStyleSheet(QStringLiteral("TapFrame { background: %1; border: 1px solid %2; border-radius: 6px; }")
                            .arg(trevko::css(out ? trevko::lightGray() : trevko::withOpacity(base, 0.06)),
                                 trevko::css(out ? trevko::mediumGrey() : trevko::withOpacity(base, 0.4))));
    if (!child) {
        auto *dash = label(QStringLiteral("\u2014"), trevko::font(14), trevko::mediumGrey(), cell);
        dash->setObjectName(QStringLiteral("title"));
        lines->addWidget(dash, 0, Qt::AlignCenter);
        // Returns before the price and stock labels, which read through the child pointer.
        return cell;
    }
    auto *price = label(entrydlg::screenCurrency() + val(child->price), trevko::font(13, QFont::Bold),
                        out ? trevko::mediumGrey() : trevko::theme().onSurface, cell);
    price->setObjectName(QStringLiteral("title"));
    lines->addWidget(price, 0, Qt::AlignCenter);
    auto *stock = label(stockLabel(*child), trevko::font(11), out ? trevko::redColor() : trevko::greenColor(), cell);
    stock->setObjectName(QStringLiteral("detail"));
    lines->addWidget(stock, 0, Qt::AlignCenter);
    return cell;
}

QWidget *VariantPickerDialog::_matrixView()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("matrix"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *grid = new QWidget(scroll);
    auto *g = new QGridLayout(grid);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(4);
    // The empty corner cell takes row 0 and column 0, which is why sizes and colours are placed
    // one further down and to the right.
    g->addWidget(_headCell(QString(), grid), 0, 0);
    for (int c = 0; c < m_colours.size(); ++c) g->addWidget(_headCell(m_colours[c], grid), 0, c + 1);
    for (int r = 0; r < m_sizes.size(); ++r) {
        g->addWidget(_headCell(m_sizes[r], grid), r + 1, 0);
        for (int c = 0; c < m_colours.size(); ++c)
            g->addWidget(_cell(_find(m_sizes[r], m_colours[c]),
                               QStringLiteral("cell_%1_%2").arg(m_sizes[r], m_colours[c]), grid),
                         r + 1, c + 1);
    }
    scroll->setWidget(grid);
    const QSize want = grid->sizeHint();
    // The height follows the grid up to a cap of 360. Three sizes need 34 for the heads plus 3
    // times 56 for cells and gaps, 202, so 206 is set. Six sizes would need 374, so 360 is set and
    // the rest scrolls.
    scroll->setMinimumHeight(std::min(want.height() + 4, 360));
    return scroll;
}

namespace {

// The dialog's result carries only the id, so the full record comes through the callback.
QCoro::Task<std::optional<DishPojo>> openVariants(QWidget *ctx, punchdialogs::VariantPickerArgs a)
{
    // Shared between this coroutine and the dialog's callback, so the slot stays valid whichever
    // of the two ends first.
    auto picked = std::make_shared<std::optional<DishPojo>>();
    auto *dlg = new VariantPickerDialog(std::move(a.item), [picked](const DishPojo &c) { *picked = c; });
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dlg);
    // Without a result the dialog was closed and not picked from, so the slot is not looked at.
    if (!r) co_return std::nullopt;
    std::optional<DishPojo> out = *picked;
    co_return out;
}

// Registers the opener while static objects are initialised, so the punch flow can reach the
// picker through punchdialogs without knowing this dialog. The constant exists to make that call
// run.
const bool registered = punchdialogs::install([](punchdialogs::Openers &o) { o.variantPicker = openVariants; });

} // namespace
