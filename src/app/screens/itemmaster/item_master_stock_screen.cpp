/*
 * Finds items of the local dish table by code or name, takes in stock for them and sends one to a
 * printing screen. Typing runs _search(), which fills m_results and calls redraw(); redraw()
 * replaces the one widget under the search field with progress, a hint or the rows, depending on
 * m_loading, the field text and m_results. Row buttons start coroutines that open a dialog, wait
 * for its answer and then act on it; the dialogs only collect input, while the screen talks to
 * server and database. After a wait the screen's own members are touched only once a QPointer
 * shows that it still exists.
 */
#include "screens/itemmaster/item_master_stock_screen.h"

#include "ui/common/base_text.h"
#include "apis/api_response.h"
#include "apis/cuisine_dish_api_stock.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "provider/place_order_provider.h"
#include "rules/item_master_lists.h"
#include "screens/itemmaster/master_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using masterUi::tx;

namespace {

// Initialising this constant runs the registration as a side effect, so the route name works
// without any call to this file. The factory ignores the route target and builds a new screen for
// each request, which means no search or focus state is carried over from an earlier visit.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("ItemMasterStockScreen"),
                                   [](const RouteTarget &) { return std::make_unique<ItemMasterStockScreen>(); });
    return true;
}();

// Turns an absent optional text into an empty one, so callers can join or show it without testing
// it first.
QString val(const OptText &t) { return t.value_or(QString()); }

// Builds the icon-over-text button used in a result row. The connection uses parent as its context
// object, so it ends when the row is destroyed and the stored callback cannot run for a row that
// is gone.
QWidget *actionBtn(const QString &objectName, const QString &icon, const QString &label, std::function<void()> onTap,
                   QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // On a faint tint of the theme's own ground.
    const QColor colour = trevko::baseText();
    b->setIcon(trevko::icon(icon, 22, colour));
    b->setIconSize(QSize(22, 22));
    b->setText(label);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; background: %2; border: none; border-radius: 8px;"
                                    " padding: 4px 8px; font-size: 11px; font-weight: 600; }")
                         .arg(trevko::css(colour), trevko::css(trevko::withOpacity(colour, 0.08))));
    QObject::connect(b, &QToolButton::clicked, parent, std::move(onTap));
    return b;
}

} // namespace

ItemMasterStockScreen::ItemMasterStockScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ItemMasterStockScreen"));
    // A subclass of QWidget does not paint a style sheet background by itself; without this
    // attribute the page colour set below would not show.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ItemMasterStockScreen { background: %1; }").arg(trevko::css(trevko::theme().pageBg)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    QPointer<ItemMasterStockScreen> self(this);
    auto *customise = new QToolButton(this);
    customise->setObjectName(QStringLiteral("customise"));
    customise->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    customise->setIcon(trevko::icon(QStringLiteral("settings"), 20, Qt::white));
    customise->setText(tx("customise"));
    customise->setCursor(Qt::PointingHandCursor);
    customise->setAutoRaise(true);
    customise->setStyleSheet(QStringLiteral("QToolButton { color: white; background: transparent; border: none;"
                                            " font-size: 14px; font-weight: 600; }"));
    // The pointer is handed to the inner coroutine as a parameter, not captured. A parameter is
    // copied into the coroutine's frame and lives as long as the wait, while a capture belongs to
    // the lambda object, which is gone as soon as this click handler returns.
    connect(customise, &QToolButton::clicked, this, [self] {
        if (!self) return;
        auto open = [](QPointer<ItemMasterStockScreen> s) -> QCoro::Task<void> {
            if (!s) co_return;
            const DialogResult r = co_await trevkoNav::openRoute(s, QStringLiteral("BarcodeFormatConfig"));
            (void)r;
        };
        open(self);
    });
    col->addWidget(masterUi::appBar(this, tx("item_master"), {customise}));

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("searchBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#searchBar { background: %1; }").arg(trevko::css(trevko::baseColor())));
    auto *bh = new QHBoxLayout(bar);
    bh->setContentsMargins(12, 4, 12, 12);
    auto *box = new QFrame(bar);
    box->setObjectName(QStringLiteral("searchBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#searchBox { background: %1; border-radius: 10px; }")
                           .arg(trevko::css(trevko::theme().surface)));
    auto *sh = new QHBoxLayout(box);
    sh->setContentsMargins(10, 2, 4, 2);
    auto *icon = new QLabel(box);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("search"), 22, trevko::onTheme(trevko::grayColor())));
    sh->addWidget(icon);
    m_field = new QLineEdit(box);
    m_field->setObjectName(QStringLiteral("stockSearch"));
    m_field->setPlaceholderText(itemmaster::searchHint(tx("item_desc")));
    m_field->setMaxLength(60);
    m_field->setMinimumHeight(40);
    m_field->setFrame(false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; font-size: 16px; color: %1; }")
                               .arg(trevko::css(trevko::theme().onSurface)));
    sh->addWidget(m_field, 1);
    m_clear = new QToolButton(box);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setIcon(trevko::icon(QStringLiteral("close"), 20, trevko::onTheme(trevko::grayColor())));
    m_clear->setAutoRaise(true);
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    m_clear->hide();
    sh->addWidget(m_clear);
    bh->addWidget(box);
    col->addWidget(bar);

    // Searches on each change of the text, so the rows follow the typing without Enter. _search()
    // is an ordinary function that has finished when it returns, so the list is already up to date
    // when the next character is handled.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_clear->setVisible(!t.isEmpty());
        _search(t);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { _onSubmit(m_field->text()); });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        {
            // Keeps clear() from sending textChanged, which would run the empty search once
            // through the handler above and again through the explicit call below. Because the
            // handler is silenced, hiding the clear button has to be done by hand as well.
            const QSignalBlocker quiet(m_field);
            m_field->clear();
        }
        m_clear->hide();
        _search(QString());
        m_field->setFocus();
    });

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("resultScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    // The layout is put on the inner widget before the scroll area takes that widget over.
    // m_area->parentWidget() is therefore this inner widget, which the builders of hints, progress
    // and lists use as their parent.
    m_area = new QVBoxLayout(inner);
    m_area->setContentsMargins(12, 12, 12, 12);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
    // The first draw comes last because _resultsUI() reads m_field and places its widget through
    // m_area; both must exist by now. With the field still empty it shows the scan hint.
    redraw();
    m_field->setFocus();
}

ItemMasterStockScreen::~ItemMasterStockScreen() = default;

void ItemMasterStockScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Only the first showing moves the focus. Coming back to the screen later leaves the focus
    // where it was.
    if (m_focusedOnce) return;
    m_focusedOnce = true;
    // Once more after the first frame, when the window can take the focus.
    QPointer<ItemMasterStockScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_field) self->m_field->setFocus();
    });
}

// Gives the text put directly in front of a price. The provider's currency is used as it stands;
// the stored setting gets a space added, so a stored "Rs" and a price of "40" are shown as "Rs
// 40".
QString ItemMasterStockScreen::_cur() const
{
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->currency;
    return KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
}

double ItemMasterStockScreen::_stockOf(const DishPojo &item) { return itemmaster::stockOf(item); }

// Looks up the trimmed text and replaces the whole result list. An exact barcode match goes first,
// followed by the filter's matches without the ids already listed: a barcode hit on item 5 and
// filter hits 3, 5 and 8 give 5, 3, 8. Blank text empties the list without touching the database.
void ItemMasterStockScreen::_search(const QString &text)
{
    const QString q = text.trimmed();
    m_query = q;
    if (q.isEmpty()) {
        m_results.clear();
        m_loading = false;
        redraw();
        return;
    }
    m_loading = true;
    redraw();
    std::vector<DishPojo> found;
    try {
        if (std::optional<DishPojo> exact = DBDishes::getItemByBarcode(this, q)) found.push_back(*exact);
        for (const DishPojo &d : DBDishes::filterItems(this, q)) {
            bool listed = false;
            for (const DishPojo &f : found)
                if (f.dishid == d.dishid) listed = true;
            if (!listed) found.push_back(d);
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "stock search failed:" << e.what();
    }
    // A later query has taken over: this list is dropped.
    if (m_query != q) return;
    m_results = std::move(found);
    m_loading = false;
    redraw();
}

// Runs the search again, so the decision rests on exactly the submitted text. One hit opens the
// stock dialog; with none or several the user has to choose a row or change the text. The text is
// taken by value because a coroutine's reference parameters can dangle once it waits.
QCoro::Task<void> ItemMasterStockScreen::_onSubmit(QString text)
{
    _search(text);
    if (m_results.size() == 1) co_await _addStock(m_results.front());
}

// Asks for a quantity, reports it to the server and only then raises the local stock. The item is
// a copy held by the coroutine, since a new search may replace m_results while the dialog or the
// request is open. Each early return before the server's acceptance leaves the local stock
// untouched.
QCoro::Task<void> ItemMasterStockScreen::_addStock(DishPojo item)
{
    QPointer<ItemMasterStockScreen> self(this);
    // Either of the two settings is enough to ask for a batch number; the second is read only when
    // the first is off.
    bool batchWise = KeyConst::retriveVal(QStringLiteral("stock_expiry"));
    if (!batchWise) batchWise = KeyConst::retriveVal(QStringLiteral("brand_stock_expiry"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new AddStockDialog(item, batchWise), true);
    // A cancelled dialog gives no value, and only the map built by AddStockDialog::add() is
    // accepted as an answer.
    if (!self || !r || r->typeId() != QMetaType::QVariantMap) co_return;
    const QVariantMap answer = r->toMap();
    const double qty = answer.value(QStringLiteral("qty")).toDouble();
    const QString batch = answer.value(QStringLiteral("batch")).toString();
    // Written as a negated comparison so that not-a-number is refused along with zero and negative
    // amounts. A missing "qty" reads as 0 and ends here too.
    if (!(qty > 0)) co_return;

    const QString id = val(item.dishid);
    const Json doc = itemmaster::stockUpdate(KeyConst::retriveString(QStringLiteral("rest_id")), id, qty, batch,
                                             Clock::current().now().date());
    const Json reply = co_await cuisineDishAPI::add_stock(doc, this);
    // The object and key tests come first because indexing is only valid for a key that is
    // present. The status must be the number 200; the text "200" does not count as accepted.
    const bool accepted = reply.is_object() && reply.contains("status") && reply["status"] == Json(200);
    // The local stock follows only a stock the server took, so a refused
    // update sent again is not counted twice.
    if (!accepted) co_return;
    // Added to the stock as stored now: sales made since the search (a LAN
    // counter's on this master too) have lowered it. Read and written with
    // no wait between, so nothing comes in between.
    double now = _stockOf(item) + qty;
    try {
        if (const std::optional<RowMap> row = DBDishes::getItemStockById(id)) {
            DishPojo stored;
            stored.inStock = rec::colTextForm(*row, "currrentstock");
            now = _stockOf(stored) + qty;
        }
        DBDishes::updateStock(id, rec::numberText(now));
    } catch (const std::exception &e) {
        qWarning().noquote() << "stock entry: local stock not written:" << e.what();
    }
    // The screen is tested only after the database write. Stock the server accepted is therefore
    // stored even if the user left during the request, which works because _stockOf() is static
    // and the id and quantity live in the coroutine.
    if (!self) co_return;
    // Brings the shown rows in line without a new search. An item that is no longer in the list is
    // simply not found; an empty batch leaves the row's earlier batch number in place.
    for (DishPojo &d : m_results)
        if (d.dishid == item.dishid) {
            d.inStock = rec::numberText(now);
            if (!batch.isEmpty()) d.batchNo = batch;
        }
    redraw();
    ApiResponse().showMsg(this, tx("txt_add_success") + QStringLiteral(" (") + val(item.dishname) + QStringLiteral(": +") +
                                    itemmaster::shownQty(qty) + QLatin1Char(')'));
    emit stockSent();
}

// The sheet answers with the name of the route to open, so a further printer needs an entry in
// StockPrintSheet and no change here. The item travels along as the route's argument; closing the
// sheet without a choice opens nothing.
QCoro::Task<void> ItemMasterStockScreen::_printBarcode(DishPojo item)
{
    QPointer<ItemMasterStockScreen> self(this);
    const DialogResult r = co_await trevkoAlert::openBottomSheetDialog(this, new StockPrintSheet());
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    const QString route = r->toString();
    const QVariant arg = QVariant::fromValue(item);
    const DialogResult done = co_await trevkoNav::openRoute(this, route, arg);
    (void)done;
}

// Swaps the widget under the search field for one built from the present state. The old one is
// hidden and detached at once, so two never share the layout, but it is deleted later, because the
// call may come from an event that one of its own children is still handling.
void ItemMasterStockScreen::redraw()
{
    if (m_shown) {
        m_shown->hide();
        m_shown->setParent(nullptr);
        m_shown->deleteLater();
    }
    m_shown = _resultsUI();
    m_area->addWidget(m_shown, 1);
}

QWidget *ItemMasterStockScreen::_hint(const QString &icon, const QString &text)
{
    auto *w = new QWidget(m_area->parentWidget());
    w->setObjectName(QStringLiteral("hint"));
    auto *c = new QVBoxLayout(w);
    c->addStretch(1);
    auto *i = new QLabel(w);
    i->setPixmap(trevko::iconPixmap(icon, 64, trevko::theme().hint));
    i->setAlignment(Qt::AlignCenter);
    c->addWidget(i);
    auto *l = new QLabel(text, w);
    l->setObjectName(QStringLiteral("hintText"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(trevko::css(trevko::theme().hint)));
    c->addWidget(l);
    c->addStretch(2);
    return w;
}

// Chooses what to show, and the order of the tests matters. Loading wins over everything; an empty
// field then gives the scan hint, so "no data" appears only after a real search that found
// nothing.
QWidget *ItemMasterStockScreen::_resultsUI()
{
    if (m_loading) {
        QWidget *p = TrevkoProgress::CustProgress(this);
        p->setParent(m_area->parentWidget());
        return p;
    }
    if (m_field->text().trimmed().isEmpty()) return _hint(QStringLiteral("qr_code_scanner"), tx("txt_scan_barcode"));
    if (m_results.empty()) return _hint(QStringLiteral("inventory_2"), tx("txt_no_data"));
    auto *list = new QWidget(m_area->parentWidget());
    list->setObjectName(QStringLiteral("resultList"));
    auto *c = new QVBoxLayout(list);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(8);
    for (int i = 0; i < int(m_results.size()); ++i) c->addWidget(_itemRow(m_results[size_t(i)], i));
    c->addStretch(1);
    return list;
}

// Builds one row without a parent; the list's layout adopts it when _resultsUI() adds it. The
// index gives each row its own object name, and the style sheet selects by that name so that
// background and border do not spread to the labels inside.
QWidget *ItemMasterStockScreen::_itemRow(const DishPojo &item, int index)
{
    const auto &t = trevko::theme();
    auto *row = new QFrame;
    const QString name = QStringLiteral("stockRow%1").arg(index);
    row->setObjectName(name);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                           .arg(name, trevko::css(t.surface), trevko::css(trevko::withOpacity(t.divider, 0.5))));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(12, 10, 10, 10);
    h->setSpacing(10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *title = new QLabel(row);
    title->setObjectName(QStringLiteral("itemName"));
    // Item names are data, so they are shown literally and not read as rich text.
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 700;").arg(trevko::css(t.onSurface)));
    title->setText(title->fontMetrics().elidedText(val(item.dishname), Qt::ElideRight, 520));
    // With an ignored width the label takes the space the row leaves it. Its own text width would
    // otherwise force a long name's row wider than the scroll area.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    auto *line = new QHBoxLayout;
    line->setSpacing(6);
    const QString code = itemmaster::codeOf(item);
    if (!code.isEmpty()) {
        auto *qr = new QLabel(row);
        qr->setPixmap(trevko::iconPixmap(QStringLiteral("qr_code_2"), 14, trevko::onTheme(trevko::grayColor())));
        line->addWidget(qr);
        auto *c = new QLabel(code, row);
        c->setObjectName(QStringLiteral("code"));
        c->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::onTheme(trevko::grayColor()))));
        line->addWidget(c);
    }
    auto *price = new QLabel(_cur() + (item.price ? *item.price : QStringLiteral("0")), row);
    price->setObjectName(QStringLiteral("price"));
    price->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600;").arg(trevko::css(trevko::baseText())));
    line->addWidget(price);
    line->addStretch(1);
    texts->addLayout(line);
    const double stock = _stockOf(item);
    auto *s = new QLabel(tx("current_stock") + QStringLiteral(": ") + itemmaster::shownQty(stock), row);
    s->setObjectName(QStringLiteral("stock"));
    // Zero already counts as low: 0 and -2 are marked and drawn red, 0.5 is not.
    s->setProperty("low", stock <= 0);
    s->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;")
                         .arg(trevko::css(stock <= 0 ? trevko::redColor() : t.onSurface)));
    texts->addWidget(s);
    h->addLayout(texts, 1);
    QPointer<ItemMasterStockScreen> self(this);
    // The buttons keep their own copy of the item, as the vector behind the reference is replaced
    // by the next search.
    const DishPojo copy = item;
    h->addWidget(actionBtn(QStringLiteral("addStock"), QStringLiteral("add_box"), tx("add_stock"),
                           [self, copy] { if (self) self->_addStock(copy); }, row));
    h->addWidget(actionBtn(QStringLiteral("print"), QStringLiteral("print"), tx("btn_print"),
                           [self, copy] { if (self) self->_printBarcode(copy); }, row));
    return row;
}

// --- the add-stock dialog --------------------------------------------------------------

AddStockDialog::AddStockDialog(DishPojo item, bool batchWise, QWidget *parent) : QFrame(parent), m_item(std::move(item))
{
    setObjectName(QStringLiteral("AddStockDialog"));
    ItemMasterTheme::applyDialogShape(this, trevko::theme().surface);
    setMinimumWidth(360);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(12);
    auto *title = new QLabel(tx("add_stock") + QStringLiteral(" \u00B7 ") + val(m_item.dishname), this);
    title->setObjectName(QStringLiteral("title"));
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 17px; font-weight: 700;")
                             .arg(trevko::css(trevko::theme().onSurface)));
    col->addWidget(title);
    TextFieldOpts q;
    q.hintTxt = QStringLiteral("How many?");
    q.textInputType = KeyboardKind::Decimal;
    q.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
    q.autofocus = true;
    m_qty = new TrevkoTextField(tx("enter_qty"), q, this);
    m_qty->setObjectName(QStringLiteral("qty"));
    col->addWidget(m_qty);
    // The batch field exists only while batches are kept; otherwise m_batch stays null and add()
    // sends an empty batch. A stored batch that is the literal text "null" is treated as absent
    // and not offered as a default.
    if (batchWise) {
        TextFieldOpts b;
        if (m_item.batchNo && *m_item.batchNo != QLatin1String("null")) b.val = *m_item.batchNo;
        m_batch = new TrevkoTextField(tx("batch_no"), b, this);
        m_batch->setObjectName(QStringLiteral("batch"));
        col->addWidget(m_batch);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(tx("cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; font-size: 14px;"
                                         " font-weight: 600; padding: 6px 12px; }")
                              .arg(trevko::css(trevko::grayColor())));
    // Closes with no value, which _addStock() reads as a cancel.
    connect(cancel, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    buttons->addWidget(cancel);
    buttons->addWidget(masterUi::filledButton(QStringLiteral("add"), tx("add"), QStringLiteral("add"), [this] { add(); },
                                              this));
    col->addLayout(buttons);
    if (m_qty->lineEdit()) {
        QPointer<TrevkoTextField> f(m_qty);
        // Sets the focus from the event loop, after the constructor has returned and the caller
        // has had the chance to show the dialog.
        QTimer::singleShot(0, this, [f] {
            if (f && f->lineEdit()) f->lineEdit()->setFocus();
        });
        connect(m_qty->lineEdit(), &QLineEdit::returnPressed, this, [this] { add(); });
    }
}

// Runs for the button and for Enter in the quantity field. An amount that is not above zero gives
// a message and keeps the dialog open with its text; otherwise the dialog closes with the two keys
// that _addStock() reads.
void AddStockDialog::add()
{
    const double qty = itemmaster::parseQty(m_qty->text());
    if (!(qty > 0)) {
        ApiResponse().showMsg(this, tx("empty_qty"));
        return;
    }
    const QString batch = m_batch ? m_batch->text().trimmed() : QString();
    trevkoNav::closeDialog(this, QVariant(QVariantMap{{QStringLiteral("qty"), qty}, {QStringLiteral("batch"), batch}}));
}

// --- the print choice ----------------------------------------------------------------------

StockPrintSheet::StockPrintSheet(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("StockPrintSheet"));
    const auto &t = trevko::theme();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 16);
    col->setSpacing(4);
    struct Entry {
        const char *name, *title, *subtitle, *route, *icon;
    };
    for (const Entry &e : {Entry{"labelPrinter", "label_printer", "TSPL label printer", "BarcodePrint", "label"},
                           Entry{"barcodePrinter", "barcode_printer", "ESC/POS printer", "EscposPrint", "receipt"}}) {
        // Each tap handler captures its own QString copy of the route, since the loop's entry is
        // gone by the time a row is tapped.
        const QString route = QString::fromLatin1(e.route);
        auto *row = new TapFrame([this, route] { trevkoNav::closeDialog(this, QVariant(route)); }, this);
        row->setObjectName(QString::fromLatin1(e.name));
        row->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(8, 8, 8, 8);
        h->setSpacing(12);
        h->addWidget(masterUi::iconTile(QString::fromLatin1(e.icon), 36, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *a = new QLabel(tx(e.title), row);
        a->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(trevko::css(t.onSurface)));
        texts->addWidget(a);
        auto *b = new QLabel(QString::fromLatin1(e.subtitle), row);
        b->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::grayColor())));
        texts->addWidget(b);
        h->addLayout(texts, 1);
        col->addWidget(row);
    }
}
