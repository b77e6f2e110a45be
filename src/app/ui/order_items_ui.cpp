/*
 * Draws the lines of an order, the rows of its summary, and a stock item's tile with its edit form
 * and label printing. For order lines, view() first turns a line into finished texts and rowUI()
 * then only lays these out, leaving out the optional ones that are empty. The tile works through
 * dialogs: openForm() and printLabel() wait for a result and act on it, and PrintLabelSheet closes
 * with the route name that printLabel() opens. The tile may be destroyed while a dialog is up, so
 * whatever is needed afterwards is copied or guarded before the wait.
 */
#include "ui/order_items_ui.h"

#include "database/db_dishes.h"
#include "rules/print_format.h"
#include "model/dish_pojo.h"
#include "provider/place_order_provider.h"
#include "ui/common/base_text.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// An absent field and an empty one count as the same from here on.
QString opt(const OptText &t) { return t.value_or(QString()); }

// Plain text is forced because item names and comments are free text: QLabel would otherwise take
// something like "<b>" for markup.
QLabel *label(const QString &text, const QString &css, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(css);
    return l;
}
} // namespace

// --- OrderItemsUI -----------------------------------------------------------------

OrderItemsUI::OrderItemsUI(std::vector<OrderDetailPojo> lines, QString orderStatus, QWidget *parent)
    : QWidget(parent), m_lines(std::move(lines)), m_status(std::move(orderStatus)),
      m_format(std::make_unique<PrintFormat>(this))
{
    setObjectName(QStringLiteral("OrderItemsUI"));
    // Read at each build, without following later changes.
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) {
        // Must come before the rows are built, as view() uses both values. Without a provider the
        // members keep their initial values.
        m_showPriceWt = p->showPriceWt;
        m_currency = p->currency;
    }
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(8);
    int i = 0;
    for (const auto &line : m_lines) {
        QWidget *row = rowUI(line);
        row->setObjectName(QStringLiteral("line%1").arg(i++));
        col->addWidget(row);
    }
    // Lets the widget shrink but not grow beyond its content, so spare height does not spread the
    // lines apart.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// Defined here, where PrintFormat is a complete type, as the deletion of m_format requires.
OrderItemsUI::~OrderItemsUI() = default;

// Works out all texts of one line without touching a widget. Optional parts stay empty, which
// tells rowUI() to leave them out.
OrderItemsUI::LineView OrderItemsUI::view(const OrderDetailPojo &line) const
{
    LineView v;
    // Order status "4" voids every line; line status "3" voids just that one.
    v.isVoid = m_status == QLatin1String("4") || opt(line.status) == QLatin1String("3");
    v.title = opt(line.dishname);
    // Weight and displayName are added only as a pair: "Rice", "500" and "g" give "Rice 500 g",
    // but with either missing the title stays "Rice".
    if (!opt(line.weight).isEmpty() && !opt(line.displayName).isEmpty())
        v.title = opt(line.dishname) + QLatin1Char(' ') + opt(line.weight) + QLatin1Char(' ') + opt(line.displayName);
    const bool wt = m_showPriceWt == QLatin1String("true");
    // Each figure falls back on its own.
    const QString unit = wt && !opt(line.pricePerDishWithoutTax).isEmpty() ? opt(line.pricePerDishWithoutTax)
                                                                          : opt(line.priceperdish);
    // Chosen apart from the unit price: if only priceWithoutTax is filled, the amount is without
    // tax while the unit price still comes from priceperdish.
    const QString amount = wt && !opt(line.priceWithoutTax).isEmpty() ? opt(line.priceWithoutTax) : opt(line.price);
    v.quantity = opt(line.quantity);
    v.amount = m_currency + m_format->setFormat(amount);
    v.detail = opt(line.quantity) + QStringLiteral(" × ") + m_currency + m_format->setFormat(unit);
    // Without this flag modifiers are not shown, even if the line carries some. With it the first
    // filled source wins: preferencesJson with quantities and amounts, then the names in pre, then
    // the text in pref. They are not merged.
    if (opt(line.preflag) == QLatin1String("true")) {
        QStringList mods;
        if (line.preferencesJson && !line.preferencesJson->empty()) {
            for (const VarPojo &p : *line.preferencesJson)
                mods << opt(p.quantity) + QStringLiteral(" × ") + opt(p.name) + QStringLiteral("  ") + m_currency +
                            m_format->setFormat(wt ? opt(p.amountWt) : opt(p.amount));
        } else if (line.pre && !line.pre->empty()) {
            for (const Pre &p : *line.pre) mods << opt(p.prenm);
        } else if (!opt(line.pref).isEmpty()) {
            mods << opt(line.pref);
        }
        v.modifiers = mods.join(QLatin1Char('\n'));
    }
    if (!opt(line.comment).isEmpty()) v.comment = QStringLiteral("📝 ") + opt(line.comment);
    bool ok = false;
    const double disc = opt(line.discount).toDouble(&ok);
    // A discount that is no number shows no pill.
    if (ok && disc > 0)
        v.saving = trevko::tr(QStringLiteral("txt_save")) + QLatin1Char(' ') + m_currency +
                   m_format->setFormat(opt(line.discount));
    return v;
}

// Lays out one line: quantity badge, title and amount on top, then the indented detail, modifiers,
// comment and saving, and a divider. The row is made without a parent; the constructor's layout
// adopts it.
QWidget *OrderItemsUI::rowUI(const OrderDetailPojo &line)
{
    const LineView v = view(line);
    const auto &t = trevko::theme();
    const QColor main = v.isVoid ? trevko::redColor() : t.onSurface;
    // A void line turns the badge, texts and amount red and strikes out the title; the saving pill
    // stays green.
    const QColor badge = v.isVoid ? trevko::redColor() : trevko::onTheme(trevko::baseColor());
    const QColor dim = trevko::withOpacity(v.isVoid ? trevko::redColor() : t.onSurface, 0.6);
    auto *row = new QWidget;
    // Lets other code tell a void row without looking at its colours.
    row->setProperty("void", v.isVoid);
    auto *col = new QVBoxLayout(row);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(3);

    auto *top = new QHBoxLayout;
    top->setSpacing(10);
    auto *qty = label(v.quantity,
                      QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 2px 6px;"
                                     " font-weight: 700; font-size: 13px;")
                          .arg(trevko::css(badge), trevko::css(trevko::withOpacity(badge, 0.12))),
                      row);
    qty->setObjectName(QStringLiteral("qty"));
    top->addWidget(qty, 0, Qt::AlignTop);
    auto *title = label(v.title,
                        QStringLiteral("color: %1; font-size: 15px; font-weight: 600; %2")
                            .arg(trevko::css(main), v.isVoid ? QStringLiteral("text-decoration: line-through;")
                                                             : QString()),
                        row);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    // Stretching items take no layout alignment (it would pin them to one side in RTL).
    title->setAlignment(trevko::startAlign() | Qt::AlignTop);
    // The title takes all spare width and wraps, so badge and amount keep their natural size.
    top->addWidget(title, 1);
    auto *amount = label(v.amount, QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(trevko::css(main)),
                         row);
    amount->setObjectName(QStringLiteral("amount"));
    top->addWidget(amount, 0, Qt::AlignTop);
    col->addLayout(top);

    // The badge's width plus the 10 px spacing of the top row, so the lines below start under the
    // title: a 34 px badge gives 44. It has to follow the badge's text and style, which decide its
    // size.
    const int indent = qty->sizeHint().width() + 10;
    // Captures by reference, so it must not be kept beyond this function.
    auto addIndented = [&](QLabel *l) {
        auto *h = new QHBoxLayout;
        h->setContentsMargins(indent, 0, 0, 0);
        h->addWidget(l, 1);
        col->addLayout(h);
    };
    auto *detail = label(v.detail, QStringLiteral("color: %1; font-size: 13px;").arg(trevko::css(dim)), row);
    detail->setObjectName(QStringLiteral("detail"));
    addIndented(detail);
    if (!v.modifiers.isEmpty()) {
        auto *mods = label(v.modifiers, QStringLiteral("color: %1; font-size: 13px; font-style: italic;")
                                            .arg(trevko::css(dim)),
                           row);
        mods->setObjectName(QStringLiteral("modifiers"));
        addIndented(mods);
    }
    if (!v.comment.isEmpty()) {
        auto *c = label(v.comment, QStringLiteral("color: %1; font-size: 13px;").arg(trevko::css(dim)), row);
        c->setObjectName(QStringLiteral("comment"));
        c->setWordWrap(true);
        addIndented(c);
    }
    if (!v.saving.isEmpty()) {
        auto *pill = label(v.saving,
                           QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 2px 8px;"
                                          " font-size: 12px; font-weight: 600;")
                               .arg(trevko::css(trevko::greenColor()),
                                    trevko::css(trevko::withOpacity(trevko::greenColor(), 0.12))),
                           row);
        pill->setObjectName(QStringLiteral("saving"));
        // Not done through addIndented(), which would stretch the pill's background over the full
        // width; here the spacer takes the rest.
        auto *h = new QHBoxLayout;
        h->setContentsMargins(indent, 0, 0, 0);
        h->addWidget(pill, 0);
        h->addStretch(1);
        col->addLayout(h);
    }
    col->addSpacing(8);
    auto *div = new QFrame(row);
    div->setFixedHeight(1);
    div->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(t.divider)));
    col->addWidget(div);
    return row;
}

// --- summary rows ------------------------------------------------------------------

namespace trevkoOrder {

// Case does not matter and part of a word is enough, so "Grand Total" and "Subtotal" both match.
// It tests the text as displayed: a label in another language with neither word stays plain.
bool isEmphasised(const QString &label)
{
    const QString l = label.toLower();
    return l.contains(QLatin1String("grand")) || l.contains(QLatin1String("total"));
}

// One summary row, emphasised according to its label alone: full colour at 17 px, or faded at 14
// px. The result has no parent, so the caller must place it in a layout or delete it.
QWidget *calRow(const QString &labelText, const QString &value)
{
    const auto &t = trevko::theme();
    const bool strong = isEmphasised(labelText);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("calRow"));
    // Exposes the outcome of isEmphasised() on the widget, so it can be read without parsing the
    // style.
    w->setProperty("emphasised", strong);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 5, 0, 5);
    // Shared by label and value. Each arg() call fills the lowest number left, so colour, size and
    // weight must be passed in this order.
    const QString css = QStringLiteral("color: %1; font-size: %2px; font-weight: %3;");
    auto *l = label(labelText,
                    css.arg(trevko::css(strong ? t.onSurface : trevko::withOpacity(t.onSurface, 0.6)))
                        .arg(strong ? 17 : 14)
                        .arg(strong ? 700 : 400),
                    w);
    l->setObjectName(QStringLiteral("label"));
    l->setWordWrap(true);
    l->setAlignment(trevko::startAlign() | Qt::AlignTop);
    // The label takes the spare width and wraps, so a long one grows downwards and leaves the
    // value whole.
    row->addWidget(l, 1);
    auto *v = label(value,
                    css.arg(trevko::css(strong ? t.onSurface : trevko::withOpacity(t.onSurface, 0.8)))
                        .arg(strong ? 17 : 14)
                        .arg(strong ? 800 : 500),
                    w);
    v->setObjectName(QStringLiteral("value"));
    v->setAlignment(Qt::AlignTrailing | Qt::AlignTop);
    row->addWidget(v, 0, Qt::AlignTop);
    return w;
}

// Like calRow() but with a note under the label, and in fixed styles: even a label containing
// "total" is not emphasised here. The caller owns the result.
QWidget *calPointRow(const QString &labelText, const QString &value, const QString &note)
{
    const auto &t = trevko::theme();
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("calPointRow"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 5, 0, 5);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    auto *l = label(labelText, QStringLiteral("color: %1; font-size: 14px;")
                                   .arg(trevko::css(trevko::withOpacity(t.onSurface, 0.6))),
                    w);
    l->setObjectName(QStringLiteral("label"));
    col->addWidget(l);
    auto *n = label(note, QStringLiteral("color: %1; font-size: 12px;")
                              .arg(trevko::css(trevko::withOpacity(t.onSurface, 0.4))),
                    w);
    n->setObjectName(QStringLiteral("note"));
    col->addWidget(n);
    row->addLayout(col, 1);
    auto *v = label(value, QStringLiteral("color: %1; font-size: 14px; font-weight: 500;")
                               .arg(trevko::css(trevko::withOpacity(t.onSurface, 0.8))),
                    w);
    v->setObjectName(QStringLiteral("value"));
    row->addWidget(v, 0, Qt::AlignTop);
    return w;
}

} // namespace trevkoOrder

// --- ItemUI ------------------------------------------------------------------------

std::function<QWidget *(const QVariantMap &)> &ItemUI::itemForm()
{
    static std::function<QWidget *(const QVariantMap &)> form;
    return form;
}

ItemUI::ItemUI(QVariantMap item, std::function<void(QString)> onChange, QWidget *parent)
    : QFrame(parent), m_item(std::move(item)), m_onChange(std::move(onChange))
{
    setObjectName(QStringLiteral("ItemUI"));
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    const auto &t = trevko::theme();
    // The #ItemUI selector keeps border and background off the child widgets; it works only while
    // the object name above matches.
    setStyleSheet(QStringLiteral("#ItemUI { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(trevko::css(t.surface), trevko::css(t.divider)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(8);
    auto *icon = new QLabel(this);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("inventory_2"), 20, trevko::baseColor()));
    row->addWidget(icon);
    auto *name = new QLabel(this);
    name->setObjectName(QStringLiteral("name"));
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(trevko::css(t.onSurface)));
    name->setText(m_item.value(QStringLiteral("dishname")).toString());
    name->setMinimumWidth(40);
    // The name's own width is ignored: it takes what icon, price and button leave and can be cut
    // down to 40 px, so a long name cannot push the price out of the tile.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(name, 1);
    // The price exactly as the map holds it.
    const QString currency = PlaceOrderProvider::current() ? PlaceOrderProvider::current()->currency : QString();
    auto *price = new QLabel(currency + m_item.value(QStringLiteral("price")).toString(), this);
    price->setObjectName(QStringLiteral("price"));
    price->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 8px;"
                                        " font-weight: 700;")
                             .arg(trevko::css(trevko::onTheme(trevko::baseColor())),
                                  trevko::css(trevko::withOpacity(trevko::baseColor(), 0.1))));
    row->addWidget(price);
    auto *qr = new QToolButton(this);
    qr->setObjectName(QStringLiteral("qr"));
    qr->setIcon(trevko::icon(QStringLiteral("qr_code_2"), 22, trevko::baseColor()));
    qr->setIconSize(QSize(22, 22));
    qr->setAutoRaise(true);
    qr->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    row->addWidget(qr);
    m_qr = qr;
    // The button handles its own left clicks, so they do not open the form as well.
    connect(qr, &QToolButton::clicked, this, [this] { printLabel(); });
}

// QWidget ignores presses by default, and the release would then go to a parent instead of this
// tile.
void ItemUI::mousePressEvent(QMouseEvent *e) { e->accept(); }

void ItemUI::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    // Sliding off the tile before letting go cancels the tap.
    if (rect().contains(e->position().toPoint())) openForm();
}

QCoro::Task<void> ItemUI::openForm()
{
    QPointer<ItemUI> self(this);
    // Copied before the wait: the tile may be deleted while the form is open, so no member is used
    // after it.
    auto onChange = m_onChange;
    QWidget *form = itemForm() ? itemForm()(m_item) : nullptr;
    if (!form) co_return;
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, form, true);
    // Only a text result (the item's category id) reloads the list.
    if (r && r->typeId() == QMetaType::QString && onChange) onChange(r->toString());
    Q_UNUSED(self);
}

// Asks for the kind of printer, then opens that print screen with the item. Choosing the first
// entry, for example, returns "BarcodePrint", which becomes the route.
QCoro::Task<void> ItemUI::printLabel()
{
    QPointer<ItemUI> self(this);
    const QString id = m_item.value(QStringLiteral("dishid")).toString();
    // Read from the database again by id, so the label gets the stored values and not those the
    // tile was built with.
    const std::optional<RowMap> row = DBDishes::getItemById(id);
    // Not stored, or the tile is gone: nothing at all.
    if (!row || !self) co_return;
    const DishPojo dish = DishPojo::fromMap(*row);
    // The print screen opens over this window. It is noted now because the tile may be gone after
    // the sheet closes, and as a QPointer because the window may go too.
    QPointer<QWidget> screen = window();
    const QString name = dish.dishname.value_or(QString());
    QWidget *sheet = new PrintLabelSheet(name);
    const DialogResult r = co_await trevkoAlert::openBottomSheetDialog(this, sheet);
    // A sheet closed without a choice ends here.
    if (!r || !screen) co_return;
    const QString route = r->toString();
    const QVariant arg = QVariant::fromValue(dish);
    QWidget *over = screen;
    co_await trevkoNav::openRoute(over, route, arg);
}

// Offers one button for each printer kind; clicking one closes the sheet with that entry's route
// name as its result.
PrintLabelSheet::PrintLabelSheet(const QString &itemName, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("PrintLabelSheet"));
    const auto &t = trevko::theme();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(6);
    auto *title = label(QStringLiteral("Print label — ") + itemName,
                        QStringLiteral("color: %1; font-size: 17px; font-weight: 700;").arg(trevko::css(t.onSurface)),
                        this);
    title->setObjectName(QStringLiteral("title"));
    col->addWidget(title);
    struct Entry {
        const char *name, *text, *sub, *route, *icon;
    };
    // The route strings are handed to openRoute() unchanged, so they must match names it knows;
    // the texts can change freely.
    for (const Entry &e : {Entry{"labelPrinter", "Label printer (barcode label roll)", "TSPL / TSC label printer",
                                 "BarcodePrint", "label"},
                           Entry{"receiptPrinter", "Receipt / ESC-POS printer",
                                 "Print barcode on a thermal ESC/POS printer", "EscposPrint", "receipt"}}) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(e.name));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIcon(trevko::icon(QString::fromLatin1(e.icon), 24, trevko::baseColor()));
        b->setIconSize(QSize(24, 24));
        b->setText(QString::fromUtf8(e.text) + QLatin1Char('\n') + QString::fromUtf8(e.sub));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: transparent; border: none; text-align: left;"
                                        " padding: 8px; font-size: 14px; }"
                                        "QToolButton:hover { background: %2; }")
                             .arg(trevko::css(t.onSurface), trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
        // Captured by value, since the loop's entries are gone by the time a button is clicked.
        const QString route = QString::fromLatin1(e.route);
        connect(b, &QToolButton::clicked, this, [this, route] { trevkoNav::closeDialog(this, QVariant(route)); });
        col->addWidget(b);
    }
}
