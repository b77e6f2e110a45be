/*
 * Builds one cart line as a pressable tile and hands its plus, minus, discount and remove presses
 * to the cart's helpers. The carttile functions turn a line into texts, colours and a picture and
 * serve the read-only offer tile too. The constructor reads the stock note first, then redraw
 * builds the whole body from the stored line and that note. The four actions are coroutines that
 * may wait on a dialog or a fetch while the cart replaces the tile, so they copy what they need
 * beforehand and hold widgets by QPointer. None of them writes to the stored line.
 */
#include "ui/cart_item.h"

#include "apis/cuisine_dish_api.h"
#include "database/db_dishes.h"
#include "database/db_unit.h"
#include "helper/color_helper.h"
#include "flows/item_punch_helper.h"
#include "database/key_const.h"
#include "rules/entry_rules.h"
#include "rules/print_format.h"
#include "flows/punch_dialogs.h"
#include "provider/place_order_provider.h"
#include "provider/place_order_link.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/base_text.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/quick_discount_dialog.h"
#include "flows/quick_discount_helper.h"
#include "services/bounded_fetch.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace carttile {

QString currencyPrefix()
{
    // The running order's currency is taken as it stands; the blank is added here only to the
    // stored setting, which is read when no order provider exists.
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->currency;
    return KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
}

QString unitPriceText(const DishOrderPojo &line, QObject *formatContext)
{
    const PrintFormat fmt(formatContext);
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    const QString showWt = p ? p->showPriceWt : KeyConst::retriveString(QStringLiteral("show_pricewt"));
    const QString pWt = line.pWt.value_or(QString());
    // Both conditions count: a line without a price before tax falls back to its price even with
    // the setting on.
    if (showWt == QLatin1String("true") && !pWt.isEmpty()) return fmt.setFormat(pWt);
    return fmt.setFormat(line.price.value_or(QString()));
}

QString savingText(const DishOrderPojo &line, QObject *formatContext)
{
    const QString disc = line.totDiscount.value_or(QString());
    if (disc.isEmpty()) return {};
    bool ok = false;
    const double v = disc.toDouble(&ok);
    // Compared as a number, so "0" and "0.00" both mean no saving.
    if (ok && v == 0) return {};
    if (line.offer.value_or(QString()).contains(QLatin1String("membership_card_wise"))) return {};
    // Shown as the bill takes it off: a worked figure held unrounded (a
    // loyalty percent, a split line's share) rounded by the display's rule
    // could show a unit under what the bill and the cart's total take.
    if (ok) return PrintFormat(formatContext).billAmount(v);
    // Reached only by a discount text that is not a number; it cannot be rounded as a bill amount,
    // so it goes through the display format.
    return PrintFormat(formatContext).setFormat(disc);
}

// Multiplies the unit price text already shown, not the line's raw price, so the two figures on
// the tile agree. With "1.125" and "3" the product is 3.375. A price text that does not parse
// counts as 0.
QString lineTotal(const QString &unitPriceText, const OptText &qty, QObject *formatContext)
{
    bool ok = false;
    double price = unitPriceText.toDouble(&ok);
    if (!ok) price = 0;
    int n = 1;
    if (qty) {
        bool qok = false;
        const int q = qty->toInt(&qok);
        if (qok) n = q;
    }
    return PrintFormat(formatContext).setFormat(rec::numberText(price * n));
}

// Returns the grey label at once and lets the fetch fill it in later, so building a tile never
// waits for the network. If the fetch or the decoding fails, the grey square stays.
QWidget *pictureFor(const DishOrderPojo &line, QWidget *parent)
{
    const QString address = line.dishimage.value_or(QString());
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    const bool on = p ? p->cartItemImg : KeyConst::retriveVal(QStringLiteral("cart_item_img"));
    if (address.isEmpty() || !on) return nullptr;
    auto *pic = new QLabel(parent);
    pic->setObjectName(QStringLiteral("cartPicture"));
    pic->setFixedSize(50, 50);
    pic->setAlignment(Qt::AlignCenter);
    pic->setStyleSheet(QStringLiteral("background: #E0E0E0; border-radius: 4px;"));
    const QUrl url(address);
    // Only web addresses are fetched; a line with another kind of address keeps the grey square.
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) return pic;
    // One manager serves the pictures of all tiles and belongs to the application, so a running
    // request does not depend on the tile that started it.
    static QNetworkAccessManager *nam = new QNetworkAccessManager(qApp);
    // The platform's normal certificate checks apply (no error is ignored).
    [](QUrl url, QPointer<QLabel> target) -> QCoro::Task<void> {
        // The address and the label come in as parameters, not captures: parameters are kept in
        // the coroutine's frame, while captures would go with the temporary lambda at the first
        // suspension.
        const boundedFetch::Limits limits = boundedFetch::pictureLimits();
        const boundedFetch::Result got = co_await boundedFetch::get(*nam, QNetworkRequest(url), limits);
        // The label may have been deleted with its tile during the fetch, so it is checked before
        // use.
        if (!target || !got.body) co_return;
        QPixmap pm;
        if (!pm.loadFromData(*got.body)) co_return;
        // Scaled until both sides cover 50, then cut from the top left corner: a 200 × 100 picture
        // becomes 100 × 50 and its left half is kept.
        target->setPixmap(pm.scaled(50, 50, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation).copy(0, 0, 50, 50));
    }(url, QPointer<QLabel>(pic));
    return pic;
}

void setTextColor(QWidget *w, const QColor &color)
{
    // Every role a text can be drawn in: a label on a tile takes the
    // button's ground and so draws in ButtonText.
    QPalette p;
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) p.setColor(role, color);
    w->setPalette(p);
}

// Opens a painter on the widget, so it may only be called from that widget's paintEvent. In a tile
// 60 high the rule fills row 59.
void paintFootRule(QWidget *w, const QColor &color)
{
    QPainter p(w);
    p.fillRect(QRect(0, w->height() - 1, w->width(), 1), color);
}

WrapLabel::WrapLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    // Dish names and modifiers are data: as plain text, a "<" or "&" in them is shown and not read
    // as markup.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    m_heights.fill({-1, 0});
}

// Looks the width up among the kept heights and lets QLabel measure only on a miss. The four slots
// are overwritten in turn, so after slot 3 comes slot 0 again. A later setText would not clear
// them, and the old text's heights would still be returned.
int WrapLabel::heightForWidth(int width) const
{
    for (const auto &[w, h] : m_heights)
        if (w == width) return h;
    const int h = QLabel::heightForWidth(width);
    m_heights[m_next] = {width, h};
    m_next = (m_next + 1) % m_heights.size();
    return h;
}

void WrapLabel::changeEvent(QEvent *e)
{
    // A new font or style measures anew.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) m_heights.fill({-1, 0});
    QLabel::changeEvent(e);
}

} // namespace carttile

namespace {

QLabel *makeLabel(const QString &t, QWidget *parent, const QString &name, int px, bool bold = false,
             const QColor &color = QColor())
{
    auto *l = new carttile::WrapLabel(t, parent);
    l->setObjectName(name);
    l->setFont(trevko::font(px, bold ? QFont::Bold : QFont::Normal));
    l->setWordWrap(true);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The default colour is invalid and leaves the label with the palette it inherits.
    if (color.isValid()) carttile::setTextColor(l, color);
    return l;
}

QToolButton *iconButton(const QString &icon, const QString &name, const QColor &color, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(trevko::icon(icon, 26, color));
    b->setIconSize(QSize(26, 26));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Leaves *out untouched when the text is not a whole number, such as "2.5" or an empty text.
bool isWhole(const QString &s, int *out)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    if (ok && out) *out = v;
    return ok;
}

// The line comes by value and the helper is held in the coroutine's frame, so both last until
// decQty has finished, even if the tile is gone by then.
QCoro::Task<void> runDec(DishOrderPojo line, int index, QPointer<QWidget> ctx)
{
    auto helper = std::make_shared<ItemPunchHelper>();
    QWidget *over = ctx ? ctx.data() : ItemPunchHelper::billingContext();
    co_await helper->decQty(line, index, over);
}

// Works as runDec does; selQty carries the quantity chosen in the batch picker and is empty for a
// line without a batch.
QCoro::Task<void> runInc(DishOrderPojo line, int index, QPointer<QWidget> ctx, std::optional<int> selQty)
{
    auto helper = std::make_shared<ItemPunchHelper>();
    QWidget *over = ctx ? ctx.data() : ItemPunchHelper::billingContext();
    co_await helper->incQty(line, index, over, selQty);
}

} // namespace

CartItem::CartItem(DishOrderPojo item, int index, std::function<void()> onTap, QWidget *parent)
    : QPushButton(parent), m_model(std::move(item)), m_index(index), m_onTap(std::move(onTap))
{
    setObjectName(QStringLiteral("cartTile%1").arg(index));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    m_rule = trevko::theme().divider;
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    QPointer<CartItem> self(this);
    connect(this, &QPushButton::clicked, this, [self] {
        if (self && self->m_onTap) self->m_onTap();
    });
    // Must come before redraw, which puts the note into the body. The tile is not visible yet, so
    // getStock does not redraw by itself and the body is built once.
    getStock();
    redraw();
}

void CartItem::paintEvent(QPaintEvent *) { carttile::paintFootRule(this, m_rule); }

QString CartItem::stockNote(const DishOrderPojo &line, const RowMap *row)
{
    if (!row || rec::colText(*row, "trackstock").value_or(QString()) != QLatin1String("true")) return QString();
    const QString stock = rec::colTextForm(*row, "currrentstock");
    if (line.soldBy.value_or(QString()) != QLatin1String("weight")) return stock;
    // The note in the used unit is made first and stands whenever the conversion below yields
    // nothing: no formula, a stock that is not a number, or a failed unit read.
    QString note = stock + QLatin1Char(' ') + line.uNm.value_or(QString());
    if (line.pId != line.uId) {
        try {
            DishPojo units;
            units.purchasedUnitName = line.pNm;
            units.usedUnitName = line.uNm;
            // The formula is how many used units make one purchased unit. With 1000 g to the kg, a
            // stock of 5000 is divided by 1000 and noted as 5 kg.
            const std::optional<double> formula = entryrules::usedUnitsPerPurchased(
                units, DBUnit::getUnitInfo(rec::colTextForm(*row, "purchase_unit_id"),
                                           rec::colTextForm(*row, "used_unit_id")));
            bool okS = false;
            const double amount = stock.toDouble(&okS);
            if (formula && okS)
                note = rec::numberText(amount / *formula) + QLatin1Char(' ') + line.pNm.value_or(QString());
        } catch (const std::exception &e) {
            qWarning().noquote() << "CartItem: unit read failed:" << e.what();
        }
    }
    return note;
}

void CartItem::getStock()
{
    // Cleared before the read, so after a failure no note of an earlier read is left behind.
    m_stockText.clear();
    m_stockRow.reset();
    std::optional<RowMap> row;
    try {
        row = DBDishes::getItemStockById(m_model.dishid.value_or(QString()));
    } catch (const std::exception &e) {
        qWarning().noquote() << "CartItem: stock read failed:" << e.what();
        return;
    }
    // Kept beside the text so that stockDiffers can compare rows before it works out a note.
    m_stockRow = row;
    m_stockText = stockNote(m_model, row ? &*row : nullptr);
    if (isVisible()) redraw();
}

// Compares the four columns first, which spares the unit read for a row that has not changed. It
// only answers; the kept row and text change in getStock alone.
bool CartItem::stockDiffers(const RowMap *row) const
{
    if (bool(row) == m_stockRow.has_value()) {
        if (!row) return false;
        static const QString keys[] = {QStringLiteral("trackstock"), QStringLiteral("currrentstock"),
                                       QStringLiteral("purchase_unit_id"), QStringLiteral("used_unit_id")};
        bool same = true;
        for (const QString &key : keys) same = same && row->get(key) == m_stockRow->get(key);
        if (same) return false; // the note follows from these alone
    }
    // Differing rows can still give the same note: an untracked item and one not stored both give
    // an empty text, so the texts decide.
    return stockNote(m_model, row) != m_stockText;
}

// Throws the old body away and builds a new one. The old stepper and buttons are deleted at once,
// so a pointer taken from stepper() does not outlive a redraw.
void CartItem::redraw()
{
    if (m_body) {
        layout()->removeWidget(m_body);
        delete m_body;
    }
    m_body = new QWidget(this);
    m_body->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    layout()->addWidget(m_body);
    auto *outer = new QHBoxLayout(m_body);
    outer->setContentsMargins(8, 6, 10, 6);
    if (QWidget *pic = carttile::pictureFor(m_model, m_body)) outer->addWidget(pic, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(2);
    outer->addLayout(col, 1);

    const DishOrderPojo &l = m_model;
    // The title grows by the parts the line has: "Rice", changed name "Basmati", weight "2" and
    // sort name "kg" give "Rice (Basmati) X 2 kg". The weight is left out unless both it and the
    // sort name are there.
    QString title = l.dishname.value_or(QString());
    if (!l.changename.value_or(QString()).isEmpty()) title += QStringLiteral(" (") + *l.changename + QLatin1Char(')');
    if (!l.weight.value_or(QString()).isEmpty() && !l.sortName.value_or(QString()).isEmpty())
        title += QStringLiteral(" X ") + *l.weight + QLatin1Char(' ') + *l.sortName;
    col->addWidget(makeLabel(title, m_body, QStringLiteral("lineTitle"), 15, true));
    if (!l.prenm.value_or(QString()).isEmpty())
        col->addWidget(makeLabel(*l.prenm, m_body, QStringLiteral("lineModifiers"), 12, false, ColorHelper::SECONDARYTEXT()));
    if (!l.packageName.value_or(QString()).isEmpty())
        col->addWidget(makeLabel(*l.packageName, m_body, QStringLiteral("linePackage"), 12));

    const QString cur = carttile::currencyPrefix();
    const QString unit = carttile::unitPriceText(l, this);
    auto *priceRow = new QHBoxLayout;
    priceRow->addWidget(makeLabel(cur + unit, m_body, QStringLiteral("unitPrice"), 14));
    priceRow->addWidget(makeLabel(QStringLiteral("= ") + cur + carttile::lineTotal(unit, l.qty, this), m_body,
                             QStringLiteral("lineTotal"), 14, true, trevko::baseText()));
    priceRow->addStretch(1);
    col->addLayout(priceRow);

    QPointer<CartItem> self(this);
    m_qty = new TrevkoQty(l.qty.value_or(QString()), [self] { if (self) self->increase(); },
                          [self] { if (self) self->decrease(); }, m_body);
    outer->addWidget(m_qty, 0, Qt::AlignVCenter);
    QToolButton *tag = iconButton(QStringLiteral("local_offer"), QStringLiteral("lineDiscount"), trevko::baseText(), m_body);
    connect(tag, &QToolButton::clicked, this, [self] { if (self) self->discount(); });
    outer->addWidget(tag, 0, Qt::AlignVCenter);
    QToolButton *cross = iconButton(QStringLiteral("close"), QStringLiteral("lineRemove"), trevko::redColor(), m_body);
    connect(cross, &QToolButton::clicked, this, [self] { if (self) self->remove(); });
    outer->addWidget(cross, 0, Qt::AlignVCenter);

    if (!m_stockText.isEmpty())
        col->addWidget(makeLabel(trevko::tr(QStringLiteral("current_stock")) + QLatin1Char(':') + m_stockText, m_body,
                            QStringLiteral("stockNote"), 12, false, trevko::darkRed()));
    // While a quick discount on the whole bill is set, the line's own saving is not shown.
    const QString saving = PlaceOrderGlobals::billQuickDiscount ? QString() : carttile::savingText(l, this);
    if (!saving.isEmpty()) {
        QLabel *s = makeLabel(trevko::tr(QStringLiteral("txt_save")) + QStringLiteral(": ") + cur + saving, m_body,
                         QStringLiteral("savingNote"), 12, false, trevko::darkRed());
        s->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        col->addWidget(s);
    }
    // Labels let the press through to the tile; the buttons keep theirs.
    for (QLabel *lab : m_body->findChildren<QLabel *>())
        if (!m_qty->isAncestorOf(lab)) lab->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_body->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // Shown before it is measured: a body made while the row is on screen
    // starts hidden, and a hidden body would measure nothing. A body made
    // before the row is shown shows with it, and laying it out now, before
    // the row has its width, would be work thrown away.
    if (m_body->isHidden()) m_body->show();
    // A push button takes its own size hint from its text and icon, not from its layout, so the
    // body's height has to be set as the minimum or the row would be too low for it.
    setMinimumHeight(layout()->sizeHint().height());
}

QCoro::Task<void> CartItem::decrease()
{
    // The billing screen is preferred as the owner of dialogs; the tile is only the fallback,
    // since it may be replaced while the cart changes.
    QPointer<QWidget> ctx(ItemPunchHelper::billingContext());
    if (!ctx) ctx = this;
    co_await runDec(m_model, m_index, ctx);
}

QCoro::Task<void> CartItem::increase()
{
    QPointer<CartItem> self(this);
    QPointer<QWidget> ctx(ItemPunchHelper::billingContext());
    if (!ctx) ctx = this;
    // Copied before the first wait; from here on the members are not touched, as the tile may be
    // gone when the coroutine resumes.
    const DishOrderPojo line = m_model;
    const int index = m_index;
    if (line.batchId.value_or(QString()).isEmpty()) {
        co_await runInc(line, index, ctx, std::nullopt);
        co_return;
    }
    const QString dishid = line.dishid.value_or(QString());
    QWidget *over = ctx ? ctx.data() : nullptr;
    const Json answer = co_await cuisineDishAPI::getItemBatch(dishid, over);
    // Without a usable list of batches the line stays as it is.
    if (!answer.is_array() || answer.empty()) co_return;
    Json selected = Json::array();
    const QString batchId = line.batchId.value_or(QString());
    // Only the line's own batch is offered, not the dish's other ones; the ids are compared as
    // text.
    for (const Json &b : answer)
        if (b.is_object() && b.contains("id") && rec::textForm(b["id"]) == batchId) selected.push_back(b);
    if (!selected.empty()) {
        // The picker starts from the line's present quantity, or from 0 when that is not a whole
        // number.
        int q = 0;
        if (!isWhole(line.qty.value_or(QString()), &q)) q = 0;
        selected[0]["qty"] = q;
    }
    punchdialogs::BatchPickerArgs args;
    args.dishname = line.dishname.value_or(QString());
    args.offers = line.offer.value_or(QString());
    args.batches = selected;
    args.edit = true;
    // Read again after the wait: the screen may have closed meanwhile, and the pointer taken
    // earlier would then dangle.
    QWidget *c = ctx ? ctx.data() : nullptr;
    const DialogResult r = co_await punchdialogs::openBatchPicker(c, args);
    const std::optional<QVariantMap> m = punchdialogs::asMap(r);
    // A picker closed without a result changes nothing.
    if (!m) co_return;
    const int selQty = m->value(QStringLiteral("qty")).toInt();
    co_await runInc(line, index, ctx, selQty);
}

QCoro::Task<void> CartItem::discount()
{
    QPointer<CartItem> self(this);
    QPointer<QWidget> ctx(ItemPunchHelper::billingContext());
    if (!ctx) ctx = this;
    bool ok = false;
    const double d = m_model.totDiscount.value_or(QString()).toDouble(&ok);
    // Clearing is offered only when the line has a discount to clear: "5" offers it, "0.00" or an
    // empty text does not.
    const bool showClear = ok && d != 0;
    const QString title = QStringLiteral("Discount \u2014 ") + m_model.dishname.value_or(QString());
    const int index = m_index;
    QWidget *over = ctx ? ctx.data() : nullptr;
    const DialogResult r = co_await QuickDiscountDialog::open(over, title, showClear);
    const std::optional<QVariantMap> m = punchdialogs::asMap(r);
    if (!m) co_return;
    // Taken anew from the QPointer, because the dialog may have been open for long and its owner
    // may be gone.
    over = ctx ? ctx.data() : nullptr;
    co_await QuickDiscountHelper::applyToItem(over, index, *m);
    // Applying the discount may have replaced this tile, so it is redrawn only if it still exists.
    if (self) self->redraw();
}

// Hands over the position alone, not the line, so the tile's index must still be the line's place
// in the cart.
QCoro::Task<void> CartItem::remove()
{
    auto helper = std::make_shared<ItemPunchHelper>();
    const int index = m_index;
    co_await helper->refreshCart(index, QStringLiteral("remove"));
}
