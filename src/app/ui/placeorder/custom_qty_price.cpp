/*
 * Builds the dialog that collects a quantity, a unit price and a new item name, and hands them
 * back as text without pricing anything. The quantity and price live in m_qty and m_price. Keypad,
 * stepper, chips and price field change that state and then call redraw(), which pushes it back
 * into the widgets and decides which panels show. The add button runs btnUI(), which checks the
 * input and either keeps the dialog open with a message or yields the map it closes with. A static
 * initializer at the end registers the opener with punchdialogs.
 */
#include "ui/placeorder/custom_qty_price.h"

#include "apis/api_response.h"
#include "rules/entry_rules.h"
#include "rules/print_format.h"
#include "flows/punch_dialogs.h"
#include "provider/place_order_provider.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A missing value and an empty text read the same from here on.
QString val(const OptText &t) { return t.value_or(QString()); }
// Exact match: "True", "1" or a missing value all count as not set.
bool isTrue(const OptText &t) { return val(t) == QLatin1String("true"); }

// The quantity as a whole number (a fraction is cut off; no number is 0).
int64_t wholeQty(const QString &t)
{
    // "2.7" gives 2, and "abc" or an empty text gives 0, so the stepper can work from whatever the
    // keypad left in m_qty.
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? int64_t(std::floor(v)) : 0;
}

} // namespace

// A given qty does two things: it becomes the starting quantity, and its mere presence closes the
// price entry (see openPrice()).
CustomQtyPrice::CustomQtyPrice(DishPojo item, bool showQty, bool hideName, OptText qty, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_showQty(showQty), m_hideName(hideName), m_givenQty(std::move(qty))
{
    setObjectName(QStringLiteral("CustomQtyPrice"));
    // A QWidget subclass paints a style sheet background only with this attribute set. The
    // "#CustomQtyPrice" selector keeps the style off the child widgets.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#CustomQtyPrice { background: %1; border-radius: 8px; }")
                      .arg(trevko::css(trevko::theme().surface)));
    // "0" stands for nothing entered yet; btnUI() turns it into "1" when the user adds the item
    // without touching the quantity.
    m_qty = m_givenQty ? *m_givenQty : QStringLiteral("0");

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 10);
    col->setSpacing(10);

    // Header: the item's name and its price.
    auto *head = new QWidget(this);
    head->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    auto *name = new QLabel(val(m_item.dishname), head);
    name->setObjectName(QStringLiteral("title"));
    name->setFont(trevko::font(18, QFont::Bold));
    headRow->addWidget(name, 1);
    PlaceOrderProvider *model = PlaceOrderProvider::current();
    // The provider decides whether prices show with or without tax. Without a provider the taxed
    // price is shown, with no currency in front.
    const bool showWt = model && model->showPriceWt == QLatin1String("true");
    auto *price = new QLabel((model ? model->currency : QString())
                                 + PrintFormat(this).setFormat(val(showWt ? m_item.priceWithoutTax : m_item.price)),
                             head);
    price->setObjectName(QStringLiteral("headerPrice"));
    price->setFont(trevko::font(18, QFont::Bold));
    headRow->addWidget(price);
    col->addWidget(trevkoAppBar::trevkoAP1(QString(), this, head, [this] { trevkoNav::closeDialog(this); }));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    body->setSpacing(10);
    if (nameShown()) {
        TextFieldOpts o;
        o.hintTxt = trevko::tr(QStringLiteral("item_name"));
        o.autofocus = true;
        m_name = new TrevkoTextField(trevko::tr(QStringLiteral("change_item_name")), o, this);
        m_name->setObjectName(QStringLiteral("nameField"));
        body->addWidget(m_name);
    }
    // Only the empty row is made here; redraw() fills it, since the chips depend on the window's
    // shape.
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("chips"));
    auto *chipRow = new QHBoxLayout(m_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_chips);

    m_panels = new QHBoxLayout;
    m_panels->setSpacing(0);
    // Both panels are built even when the item allows neither, because redraw() uses their field,
    // keypads and stepper without null checks. Visibility alone decides what the user sees.
    m_pricePanel = priceUI();
    m_qtyPanel = qtyUI();
    m_panels->addWidget(m_pricePanel, 1);
    m_panels->addWidget(m_qtyPanel, 1);
    body->addLayout(m_panels, 1);
    col->addLayout(body, 1);

    // An empty result means btnUI() has already shown its message, so the dialog stays open with
    // the input kept.
    auto *add = new TrevkoButton(trevko::tr(QStringLiteral("btn_add_to_order")).toUpper(), [this] {
        if (std::optional<QVariantMap> r = btnUI()) {
            if (QWidget *f = focusWidget()) f->clearFocus();
            trevkoNav::closeDialog(this, QVariant(*r));
        }
    }, this);
    add->setObjectName(QStringLiteral("addButton"));
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(10, 0, 10, 0);
    addRow->addWidget(add);
    col->addLayout(addRow);
    redraw();
}

CustomQtyPrice::~CustomQtyPrice()
{
    // m_watched is a QPointer, so it is null here if the window was destroyed first.
    if (m_watched) m_watched->removeEventFilter(this);
}

QSize CustomQtyPrice::sizeHint() const
{
    // As large as the window it covers, less the dialog margins.
    return (trevko::screenSize(this) - QSize(80, 48)).expandedTo(minimumSizeHint());
}

QString CustomQtyPrice::nameText() const { return m_name ? m_name->text() : QString(); }

// Tests whether a quantity was handed in, not what it says: even an empty text closes the price
// entry.
bool CustomQtyPrice::openPrice() const { return !m_givenQty && isTrue(m_item.allowOpenPrice); }

// Only an item marked "true" takes a new name.
bool CustomQtyPrice::nameShown() const { return !m_hideName && isTrue(m_item.allowOpenDishName); }

// True when both panels are allowed, the one case where there is something to switch between.
bool CustomQtyPrice::chipConditions() const { return openPrice() && m_showQty; }

bool CustomQtyPrice::chipsShown() const { return m_portrait && chipConditions(); }

// The flag says which panel is selected, openPrice() whether it is permitted; both must hold, so
// setting the flags alone cannot reveal a forbidden panel.
bool CustomQtyPrice::pricePanelShown() const { return m_priceFlag && openPrice(); }

bool CustomQtyPrice::qtyPanelShown() const { return m_qtyFlag && m_showQty; }

// Field and keypad edit the same m_price. Each writes it and calls redraw(), which brings the
// other one into line.
QWidget *CustomQtyPrice::priceUI()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pricePanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    TextFieldOpts o;
    o.hintTxt = trevko::tr(QStringLiteral("enter_amount_value"));
    o.textInputType = KeyboardKind::Decimal;
    o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
    m_priceField = new TrevkoTextField(trevko::tr(QStringLiteral("change_price_per_qty")), o, panel);
    m_priceField->setObjectName(QStringLiteral("priceField"));
    connect(m_priceField->lineEdit(), &QLineEdit::textChanged, this, [this](const QString &t) {
        // redraw() sets the field's text, which fires this signal again; stopping on an equal text
        // keeps that from running in circles.
        if (t == m_price) return;
        m_price = t;
        redraw();
    });
    col->addWidget(m_priceField);
    m_priceKeys = new TrevkoKeyPadNew([this](const QString &t) { setPriceText(t); }, m_price, panel);
    m_priceKeys->setObjectName(QStringLiteral("priceKeypad"));
    col->addWidget(m_priceKeys, 1);
    return panel;
}

QWidget *CustomQtyPrice::qtyUI()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("qtyPanel"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    auto *label = new QLabel(trevko::tr(QStringLiteral("txt_quantity")), panel);
    label->setFont(trevko::font(18, QFont::Bold));
    row->addWidget(label, 1);
    // Steps go from the whole part: from "2.5", plus gives 3 and minus gives 1. Minus does nothing
    // once the whole part is 1 or less, so stepping down never reaches 0.
    m_stepper = new TrevkoQty(
        m_qty, [this] { setQtyText(QString::number(wholeQty(m_qty) + 1)); },
        [this] {
            const int64_t q = wholeQty(m_qty);
            if (q > 1) setQtyText(QString::number(q - 1));
        },
        panel);
    m_stepper->setObjectName(QStringLiteral("quantity"));
    row->addWidget(m_stepper);
    col->addLayout(row);
    // A cleared keypad is stored as "0"; redraw() does the reverse and shows "0" to the keypad as
    // empty.
    m_qtyKeys = new TrevkoKeyPadNew([this](const QString &t) { setQtyText(t.isEmpty() ? QStringLiteral("0") : t); },
                                    QString(), panel);
    m_qtyKeys->setObjectName(QStringLiteral("qtyKeypad"));
    col->addWidget(m_qtyKeys, 1);
    return panel;
}

void CustomQtyPrice::setPriceText(const QString &t)
{
    m_price = t;
    redraw();
}

void CustomQtyPrice::setQtyText(const QString &t)
{
    m_qty = t;
    redraw();
}

// Brings the widgets in line with the state and may be called at any time after construction. It
// changes only the shape and panel flags, never the entered texts.
void CustomQtyPrice::redraw()
{
    const QSize win = trevko::screenSize(this);
    // A square window counts as portrait.
    m_portrait = !(win.width() > win.height());
    if (!m_portrait) {
        // Landscape selects both panels; the permission checks still hide one that the item or
        // caller does not allow.
        m_priceFlag = m_qtyFlag = true;
    } else if (m_priceFlag == m_qtyFlag) {
        // Equal flags mean no choice has been made for portrait: both false at the start, both
        // true after landscape. The price goes first if it is open, otherwise the quantity. Once
        // the flags differ they are left alone, so a chip choice survives later redraws.
        const bool price = openPrice();
        m_priceFlag = price;
        m_qtyFlag = !price;
    }

    // Chips, rebuilt so the one on view is marked.
    QLayout *chipRow = m_chips->layout();
    // takeAt() hands over the layout item but not its widget, so both need disposing. A chip's own
    // click can lead here, so the chip is deleted later rather than under its running handler.
    // Until then it is hidden and nameless, so a lookup by name finds the new chip.
    while (QLayoutItem *it = chipRow->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete it;
    }
    m_priceChip = m_qtyChip = nullptr;
    if (chipsShown()) {
        const bool onPrice = pricePanelShown() && !qtyPanelShown();
        m_priceChip = trevkoCustom::trevkoChip1(this, onPrice, trevko::tr(QStringLiteral("txt_price")), [this] {
            m_priceFlag = true;
            m_qtyFlag = false;
            redraw();
        });
        m_priceChip->setObjectName(QStringLiteral("priceChip"));
        m_qtyChip = trevkoCustom::trevkoChip1(this, !onPrice, trevko::tr(QStringLiteral("txt_qty")), [this] {
            m_priceFlag = false;
            m_qtyFlag = true;
            redraw();
        });
        m_qtyChip->setObjectName(QStringLiteral("qtyChip"));
        chipRow->addWidget(m_priceChip);
        chipRow->addWidget(m_qtyChip);
    }
    m_chips->setVisible(chipsShown());

    m_pricePanel->setVisible(pricePanelShown());
    m_qtyPanel->setVisible(qtyPanelShown());
    m_panels->setSpacing(!m_portrait && chipConditions() ? 10 : 0);

    // Written only when different, so text the user types into the field is not set back on it at
    // each key.
    if (m_priceField->text() != m_price) m_priceField->setText(m_price);
    m_priceKeys->setText(m_price);
    m_stepper->quantityLabel()->setText(m_qty);
    // With "0" passed as empty, the first digit typed starts a new number instead of following a
    // zero.
    m_qtyKeys->setText(m_qty == QLatin1String("0") ? QString() : m_qty);
}

// The order matters: the price check comes first, then the default quantity, then the
// whole-quantity check, which must see the final text.
std::optional<QVariantMap> CustomQtyPrice::btnUI()
{
    entryrules::CheckInput in;
    in.dialog = entryrules::Dialog::CustomQtyPrice;
    in.item = &m_item;
    // An open price left empty counts as not typed, which the check can tell apart from a typed 0.
    in.priceTyped = openPrice() && !m_price.isEmpty();
    bool ok = false;
    const double typed = m_price.toDouble(&ok);
    // Text that is no number, such as a lone point, is compared as 0.
    in.comparedPrice = ok ? typed : 0.0;
    const std::optional<QString> failed =
        entryrules::firstFailingCheck(in, [](const QString &k) { return trevko::tr(k); });
    if (failed) {
        ApiResponse().showMsg(this, *failed);
        return std::nullopt;
    }
    // No quantity entered (also a lone point) counts one.
    if (m_qty.isEmpty() || m_qty == QLatin1String("0") || m_qty == QLatin1String(".")) setQtyText(QStringLiteral("1"));
    if (!entryrules::countedQtyAllowed(m_item, m_qty)) {
        ApiResponse().showMsg(this, trevko::tr(QStringLiteral("txt_whole_qty")));
        return std::nullopt;
    }
    QVariantMap m;
    m.insert(QStringLiteral("qty"), m_qty);
    // This key is present in every result, while "changeName" is left out unless a name was typed.
    m.insert(QStringLiteral("changePrice"), openPrice() ? m_price : QString());
    if (nameShown() && !nameText().isEmpty()) m.insert(QStringLiteral("changeName"), nameText());
    return m;
}

void CustomQtyPrice::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Fills the window it covers, and lays itself out again when that turns.
    QWidget *w = window();
    // The window is known for certain only once the dialog is shown, and a host may place it in
    // another one later, so the filter moves along with it. A dialog that is its own window
    // installs none.
    if (w != m_watched) {
        if (m_watched) m_watched->removeEventFilter(this);
        m_watched = w;
        if (w && w != this) w->installEventFilter(this);
    }
    updateGeometry();
    redraw();
    // After the host has placed its own focus.
    QTimer::singleShot(0, this, [this] {
        if (m_name && m_name->lineEdit()) m_name->lineEdit()->setFocus();
    });
}

bool CustomQtyPrice::eventFilter(QObject *o, QEvent *e)
{
    // Only watches: the event is passed on through the base class, so the window still handles its
    // own resize.
    if (o == m_watched && e->type() == QEvent::Resize) {
        updateGeometry();
        redraw();
    }
    return QWidget::eventFilter(o, e);
}

namespace {

// The arguments come by value so they live in the coroutine's frame. The result is whatever the
// dialog was closed with: the map from the add button, or no value from the header's close.
QCoro::Task<DialogResult> openCustom(QWidget *ctx, punchdialogs::CustomQtyPriceArgs a)
{
    auto *dlg = new CustomQtyPrice(std::move(a.item), a.showQty, a.hideName, std::move(a.qty));
    DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dlg);
    co_return r;
}

// The variable exists for its initializer, which puts openCustom into the table of openers during
// static initialization. Callers reach the dialog through that table and need not know the class.
const bool registered = punchdialogs::install([](punchdialogs::Openers &o) { o.customQtyPrice = openCustom; });

} // namespace
