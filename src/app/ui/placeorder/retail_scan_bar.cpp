/*
 * Takes scanned codes and typed searches for the billing screen and punches the matching item.
 * Typing runs through _onChanged() into a drop-down list; Enter and scan() run through
 * _onSubmit(), which handles one code at a time and queues the rest. A query number ties each
 * search to the list, so late answers are dropped. State changes end in redraw(), which updates
 * the bar at once and lets _syncPortal() show or hide the list on the next event loop turn.
 * Coroutines hold a QPointer to the bar, since it may be destroyed while they wait.
 */
#include "ui/placeorder/retail_scan_bar.h"

#include "apis/api_response.h"
#include "apis/retail_api.h"
#include "database/db_dishes.h"
#include "flows/item_punch_helper.h"
#include "database/key_const.h"
#include "rules/plu_helper.h"
#include "provider/place_order_provider.h"
#include "ui/dialog/custom_list_dialog.h"
#include "flows/billing_dialogs.h"
#include "provider/place_order_link.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/elided_label.h"
#include "ui/placeorder/quick_add_item_dialog.h"
#include "ui/common/plain_label.h"

#include <QAction>
#include <QHash>
#include <QDebug>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

// Shared by the price labels of one result list. The sizes hold only for the style and font
// recorded beside them; a null style means that nothing is recorded yet and the next label to ask
// sets both.
struct PriceSizeCache {
    const QStyle *style = nullptr; // with font: what the sizes were measured in
    QFont font;
    QHash<QString, std::pair<QSize, QSize>> sizes; // sizeHint and minimumSizeHint by text
};

namespace {

const QString kHint = QStringLiteral("Scan barcode or search item\u2026");

// A function-local static, so one opener serves every bar in the process. It is empty until
// setCustomerSearch() fills it, and an empty one means the registered dialog is used.
RetailScanBar::CustomerSearch &customerSearchOpener()
{
    static RetailScanBar::CustomerSearch open;
    return open;
}

// The customer search by its name, unless a test put its own opener here.
QCoro::Task<DialogResult> openCustomerSearch(QWidget *context)
{
    if (customerSearchOpener()) {
        QCoro::Task<DialogResult> opened = customerSearchOpener()(context);
        co_return co_await std::move(opened);
    }
    DialogResult r = co_await billingdlg::open(context, QStringLiteral("SearchCustDialog"));
    co_return r;
}

// The type is compared before the value is taken, so a dismissed dialog or a result of another
// type gives no customer instead of a default-built one.
std::optional<CustomerPojo> customerOf(const DialogResult &r)
{
    if (r && r->metaType() == QMetaType::fromType<CustomerPojo>())
        return r->value<CustomerPojo>();
    return std::nullopt;
}

// Tests the type first, so a reply that is not an object, or has "success" as text, counts as
// failure without throwing.
bool isSuccessOne(const Json &reply)
{
    if (!reply.is_object()) return false;
    const auto it = reply.find("success");
    return it != reply.end() && it->is_number() && it->get<double>() == 1.0;
}

// A tappable row of the drop-down list.
class ResultRow : public QFrame {
public:
    ResultRow(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_tap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QFrame::mouseReleaseEvent(e);
        // The release must fall inside the row: pressing a row and sliding off it before letting
        // go cancels the tap.
        if (rect().contains(e->position().toPoint()) && m_tap) m_tap();
    }

private:
    std::function<void()> m_tap;
};

// A row's name: one line in a row of fixed height, so its size never depends
// on the text. A new list then only sets the texts; laying the rows out
// measures none of them (each is elided when drawn).
class RowName : public ElidedLabel {
public:
    using ElidedLabel::ElidedLabel;
    QSize sizeHint() const override { return minimumSizeHint(); }
    QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        // The width of 0 lets the layout hand the name whatever space the price and icon leave.
        // The height depends on the font and margins alone, so it is the same for each text in the
        // same font.
        return QSize(0, fontMetrics().height() + m.top() + m.bottom() + 2 * margin());
    }
};

// A row's price: its sizes are those QLabel measures for its text, taken
// from what the list's price labels already measured for that text in the
// same font and style, so a new list measures only prices it has not shown
// before. A label of another font or style (the marked row's) measures
// itself; a font or style change of any of them empties the sizes.
class PriceLabel : public QLabel {
public:
    PriceLabel(std::shared_ptr<PriceSizeCache> cache, QWidget *parent) : QLabel(parent), m_cache(std::move(cache)) {}
    QSize sizeHint() const override { return sizes().first; }
    QSize minimumSizeHint() const override { return sizes().second; }

protected:
    void changeEvent(QEvent *e) override
    {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
            // Clearing the style as well makes the next label that asks record the new style and
            // font; emptying only the sizes would leave the old pair as the reference.
            m_cache->sizes.clear();
            m_cache->style = nullptr;
        }
        QLabel::changeEvent(e);
    }

private:
    std::pair<QSize, QSize> sizes() const
    {
        PriceSizeCache &c = *m_cache;
        // The first label to ask after a reset decides which font and style the stored sizes
        // belong to.
        if (!c.style) {
            c.style = style();
            c.font = font();
        }
        // The result is returned without being stored, since sizes from another font would spoil
        // the entries of the other labels.
        if (c.style != style() || c.font != font()) return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
        const QString t = text();
        if (const auto it = c.sizes.constFind(t); it != c.sizes.constEnd()) return *it;
        const std::pair<QSize, QSize> s = measure(t);
        // At the limit everything is dropped, not just the oldest entry; the prices still in use
        // are measured again as they are asked for.
        if (c.sizes.size() >= 4096) c.sizes.clear(); // bounded: the prices of a large catalogue
        c.sizes.insert(t, s);
        return s;
    }
    // One line of plain text is as wide at any width: QLabel's hint and
    // minimum are then the same one text measure (QLabel takes it three
    // times). Anything else is left to QLabel.
    std::pair<QSize, QSize> measure(const QString &t) const
    {
        if (wordWrap() || indent() >= 0 || margin() != 0 || frameWidth() != 0 || textFormat() == Qt::RichText
            || (textFormat() == Qt::AutoText && Qt::mightBeRichText(t)) || t.contains(QLatin1Char('\n')))
            return {QLabel::sizeHint(), QLabel::minimumSizeHint()};
        const QMargins m = contentsMargins();
        const Qt::LayoutDirection dir = t.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
        const int flags = (int(QStyle::visualAlignment(dir, alignment())) | Qt::TextExpandTabs)
                          & ~int(Qt::AlignVCenter | Qt::AlignHCenter);
        const QRect br = fontMetrics().boundingRect(0, 0, 2000 - m.left() - m.right(), 2000, flags, t);
        // Contents margins are added and the label's minimum size is respected, because the result
        // stands in for both of QLabel's own hints.
        const QSize size = (br.size() + QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(minimumSize());
        return {size, size};
    }
    std::shared_ptr<PriceSizeCache> m_cache;
};

} // namespace

// --- punch service ---------------------------------------------------------------

namespace {
// Parameters live in the coroutine frame, so the punch outlives the bar.
QCoro::Task<void> punchWith(std::shared_ptr<ItemPunchHelper> helper, DishPojo item, QPointer<QWidget> context,
                            std::function<void()> searchCtrl)
{
    ItemPunchOptions options;
    // The callback runs from inside the punch, possibly after the bar is gone, so whoever passes
    // it has to guard against that, as _punchDish() does.
    options.searchCtrl = std::move(searchCtrl);
    co_await helper->dishClick(std::move(item), context, std::move(options));
}
} // namespace

// Supplies the two punch functions the bar uses by default. All taps on one service share a single
// helper, held by a shared_ptr in the function and in each running punch, so it lives until the
// last of them is done.
ScanBarPunch ScanBarPunch::service()
{
    ScanBarPunch p;
    auto helper = std::make_shared<ItemPunchHelper>();
    p.dishClick = [helper](DishPojo item, QWidget *context, std::function<void()> searchCtrl) {
        return punchWith(helper, std::move(item), context, std::move(searchCtrl));
    };
    // Scale-label and "#" codes: the billing screen's scanned-code entry,
    // which runs each code on a punch object of its own.
    p.capturbarcode = [](QString code, QWidget *context) {
        return BillingPunch::current().capturbarcode(std::move(code), context);
    };
    return p;
}

// --- results list ---------------------------------------------------------------------

ScanBarResults::ScanBarResults(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("scanBarResults"));
    setFrameShape(QFrame::NoFrame);
    // The rows' dividers take their colour from here, not from a style
    // sheet each (every sheet of its own is parsed and cached per widget).
    setStyleSheet(QStringLiteral("#scanBarResults { background: %1; border: 1px solid %2; } "
                                 "#scanBarResults QFrame#scanBarDivider { background: %2; }")
                      .arg(trevko::css(trevko::theme().surface), trevko::css(trevko::dividerColor())));
    // Its background covers it whole, so a new list does not draw the item
    // grid under it again first.
    setAttribute(Qt::WA_OpaquePaintEvent, trevko::theme().surface.alpha() == 255);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scanBarScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new QWidget;
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // The stretch stays the last entry of the column and keeps a short list at the top; build()
    // inserts every row before it.
    m_column->addStretch(1);
    m_scroll->setWidget(m_body);
    outer->addWidget(m_scroll);
}

// Rebuilds only when the version or the currency text differs from the last call, so an arrow key
// that merely moves the selection costs one mark() and no new texts.
void ScanBarResults::fill(const std::vector<DishPojo> &items, uint64_t version, int selected,
                          const QString &currencyPrefix, const std::function<void(int)> &onTap)
{
    if (!m_version || *m_version != version || m_prefix != currencyPrefix) {
        m_version = version;
        m_prefix = currencyPrefix;
        build(items, currencyPrefix, onTap);
        // The value -2 differs from every selection the bar passes (-1 for none, otherwise a row
        // index), so the mark() below does not return early after a rebuild.
        m_marked = -2;
    }
    mark(selected);
}

void ScanBarResults::build(const std::vector<DishPojo> &items, const QString &currencyPrefix,
                           const std::function<void(int)> &onTap)
{
    m_onTap = onTap;
    // The rows already there take the new items' texts; only the rows
    // that are missing are made, and the surplus ones go.
    if (m_marked >= 0) unmark(m_marked);
    if (m_rowPrefix != currencyPrefix) {
        // A new currency changes every price text, so the rows are made afresh instead of being
        // adapted.
        dropRows(0);
        m_rowPrefix = currencyPrefix;
    }
    const int n = int(items.size());
    // Rows past the list stay for the next one, hidden and unnamed.
    for (int i = n; i < int(m_rowWidgets.size()); ++i) {
        Row &r = m_rowWidgets[size_t(i)];
        // mark() looks rows up by object name; a hidden row that kept its name could still be
        // found and marked.
        r.row->setObjectName(QString());
        r.row->hide();
        if (r.divider) r.divider->hide();
    }
    const QColor base = trevko::baseColor();
    QPixmap addIcon;
    for (int i = 0; i < n; ++i) {
        const DishPojo &item = items[size_t(i)];
        const QString name = item.dishname.value_or(QString());
        const QString price = currencyPrefix + item.price.value_or(QString());
        if (i < int(m_rowWidgets.size())) {
            Row &r = m_rowWidgets[size_t(i)];
            // Setting an unchanged text is skipped to spare the label needless work; successive
            // searches often share rows.
            if (r.name->fullText() != name) r.name->setFullText(name);
            if (r.price->text() != price) r.price->setText(price);
            if (r.row->isHidden()) {
                r.row->setObjectName(QStringLiteral("row%1").arg(i));
                r.row->show();
                if (r.divider) r.divider->show();
            }
            continue;
        }
        Row r;
        // Before the list's closing stretch.
        const int at = std::max(0, m_column->count() - 1);
        // Each row except the first brings the divider above it, so hiding or dropping a row takes
        // its line along and none is left at the end.
        if (i > 0) {
            r.divider = new QFrame(m_body);
            r.divider->setObjectName(QStringLiteral("scanBarDivider"));
            r.divider->setFixedHeight(1);
            m_column->insertWidget(at, r.divider);
        }
        QPointer<ScanBarResults> self(this);
        // The row remembers its position, not its item. m_onTap is replaced on every build, so a
        // reused row acts on the list shown now.
        auto *row = new ResultRow([self, i] {
            if (self && self->m_onTap) self->m_onTap(i);
        }, m_body);
        row->setObjectName(QStringLiteral("row%1").arg(i));
        row->setFixedHeight(RetailScanBar::kRowHeight);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 10, 0);
        line->setSpacing(10);
        auto *marker = new QFrame(row);
        marker->setObjectName(QStringLiteral("marker"));
        marker->setFixedWidth(3);
        line->addWidget(marker);
        r.name = new RowName(name, row);
        r.name->setObjectName(QStringLiteral("name"));
        line->addWidget(r.name, 1);
        if (!m_priceSizes) m_priceSizes = std::make_shared<PriceSizeCache>();
        r.price = new PriceLabel(m_priceSizes, row);
        r.price->setObjectName(QStringLiteral("price"));
        QFont pf = r.price->font();
        pf.setBold(true);
        pf.setStyleHint(QFont::Monospace); // digits of equal width
        pf.setFamilies(QStringList() << QStringLiteral("Roboto Mono") << QStringLiteral("Noto Sans Mono")
                                     << QStringLiteral("monospace"));
        // Set before the text, so the price is first laid out in its final font.
        r.price->setFont(pf);
        r.price->setText(price);
        line->addWidget(r.price);
        auto *add = new QLabel(row);
        if (addIcon.isNull()) addIcon = trevko::iconPixmap(QStringLiteral("add_circle_outline"), 20, base);
        add->setPixmap(addIcon); // one pixmap shared by the rows
        line->addWidget(add);
        r.row = row;
        m_column->insertWidget(m_column->count() - 1, row);
        if (r.divider) r.divider->show();
        row->show();
        m_rowWidgets.push_back(r);
    }
    m_rows = n;
    // Each row takes its height plus one divider pixel, less the divider the first row lacks: for
    // three rows of height h that is 3(h + 1) - 1 = 3h + 2. The 2 added below is the border, one
    // pixel at the top and one at the bottom.
    const int content = m_rows > 0 ? m_rows * (RetailScanBar::kRowHeight + 1) - 1 : 0;
    setFixedHeight(std::min(content + 2, RetailScanBar::kListMaxHeight));
    m_body->adjustSize();
}

// Removes rows from the end until keep are left; build() passes 0 to start over. Taking them from
// the back keeps the remaining positions equal to the indexes their tap handlers captured.
void ScanBarResults::dropRows(int keep)
{
    while (int(m_rowWidgets.size()) > keep) {
        const Row r = m_rowWidgets.back();
        m_rowWidgets.pop_back();
        for (QWidget *w : {static_cast<QWidget *>(r.divider), static_cast<QWidget *>(r.row)}) {
            if (!w) continue;
            m_column->removeWidget(w);
            // A row may be the one being tapped: it goes on the next turn.
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
    }
}

// Works by position, not by name, so it needs no name lookup in the list. An index outside the
// rows is ignored.
void ScanBarResults::unmark(int i)
{
    if (i < 0 || i >= int(m_rowWidgets.size())) return;
    QFrame *row = m_rowWidgets[size_t(i)].row;
    row->setProperty("selected", false);
    row->setStyleSheet(QString());
    if (auto *marker = row->findChild<QFrame *>(QStringLiteral("marker"))) marker->setStyleSheet(QString());
    QFont nf = m_rowWidgets[size_t(i)].name->font();
    nf.setBold(false);
    m_rowWidgets[size_t(i)].name->setFont(nf);
}

void ScanBarResults::mark(int selected)
{
    if (selected == m_marked) return;
    const QColor base = trevko::baseColor();
    // Only the row that loses the mark and the one that gains it are restyled, however long the
    // list is. Moving from 2 to 3 touches these two; from -1 to 0 touches just the first row.
    for (int i : {m_marked, selected}) {
        if (i < 0) continue;
        auto *row = m_body->findChild<QFrame *>(QStringLiteral("row%1").arg(i), Qt::FindDirectChildrenOnly);
        if (!row) continue;
        const bool sel = i == selected;
        row->setProperty("selected", sel);
        // The selector names the row itself, so the tint does not spread to the labels inside it.
        row->setStyleSheet(sel ? QStringLiteral("#row%1 { background: %2; }").arg(i).arg(trevko::css(trevko::withOpacity(base, 0.08)))
                               : QString());
        if (auto *marker = row->findChild<QFrame *>(QStringLiteral("marker")))
            marker->setStyleSheet(sel ? QStringLiteral("background: %1;").arg(trevko::css(base)) : QString());
        if (auto *name = row->findChild<ElidedLabel *>(QStringLiteral("name"))) {
            QFont nf = name->font();
            nf.setBold(sel);
            name->setFont(nf);
        }
    }
    m_marked = selected;
}

// --- bar ---------------------------------------------------------------------------------

RetailScanBar::Search RetailScanBar::localSearch()
{
    // The lambda captures nothing and takes its texts by value. They live in the coroutine frame,
    // while captures would vanish with the function object if that were destroyed during a wait.
    return [](QWidget *context, QString text, QString action) -> QCoro::Task<std::vector<DishPojo>> {
        const std::optional<QString> orderType = action;
        co_return DBDishes::filterItems(context, text, orderType);
    };
}

// Replaces the opener for all bars, not just one. Passing an empty function brings the registered
// dialog back.
void RetailScanBar::setCustomerSearch(CustomerSearch open) { customerSearchOpener() = std::move(open); }

RetailScanBar::RetailScanBar(QString action, Callback onItemAdded, Callback onEmptySubmit, QWidget *parent)
    : QFrame(parent), m_action(std::move(action)), m_onItemAdded(std::move(onItemAdded)),
      m_onEmptySubmit(std::move(onEmptySubmit)), m_punch(ScanBarPunch::service()), m_search(localSearch())
{
    setObjectName(QStringLiteral("retailScanBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(8);
    m_lead = new QLabel(this);
    m_lead->setObjectName(QStringLiteral("leadSymbol"));
    row->addWidget(m_lead);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("scanField"));
    m_field->setPlaceholderText(kHint);
    m_field->setFixedHeight(40);
    m_field->addAction(trevko::icon(QStringLiteral("search"), 20, trevko::theme().icon), QLineEdit::LeadingPosition);
    m_clearAction = m_field->addAction(trevko::icon(QStringLiteral("close"), 18, trevko::theme().icon),
                                       QLineEdit::TrailingPosition);
    m_clearAction->setObjectName(QStringLiteral("clearAction"));
    m_clearAction->setVisible(false);
    connect(m_clearAction, &QAction::triggered, this, [this] { _clear(); });
    // The filter sees key presses before the field does, which lets the arrows and Enter work on
    // the result list while the focus stays in the field.
    m_field->installEventFilter(this);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &t) {
        // One line, whatever is typed or pasted.
        if (t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r'))) {
            QString one = t;
            one.remove(QLatin1Char('\n'));
            one.remove(QLatin1Char('\r'));
            const int cursor = m_field->cursorPosition();
            // This emits textChanged again with the cleaned text, and that inner call updates the
            // clear button; hence the return below.
            m_field->setText(one);
            m_field->setCursorPosition(std::min(cursor, int(one.size())));
            return;
        }
        m_clearAction->setVisible(!t.isEmpty());
    });
    // textEdited fires for the user's edits but not for setText(), so putting a code back into the
    // field does not start a search. The text is read from the field again because the handler
    // above may have cleaned it.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &) {
        QString t = m_field->text();
        t.remove(QLatin1Char('\n'));
        t.remove(QLatin1Char('\r'));
        _onChanged(t);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { _onSubmit(m_field->text(), true); });
    row->addWidget(m_field, 1);

    m_customerChip = new QToolButton(this);
    m_customerChip->setObjectName(QStringLiteral("customerChip"));
    m_customerChip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_customerChip->setFocusPolicy(Qt::NoFocus);
    connect(m_customerChip, &QToolButton::clicked, this, [this] { customerTap(); });
    row->addWidget(m_customerChip);

    m_estimateChip = new QToolButton(this);
    m_estimateChip->setObjectName(QStringLiteral("estimateChip"));
    m_estimateChip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_estimateChip->setFocusPolicy(Qt::NoFocus);
    connect(m_estimateChip, &QToolButton::clicked, this, [this] { estimateTap(); });
    row->addWidget(m_estimateChip);

    // The provider can change from elsewhere, for instance its estimate mode, and the bar then
    // redraws itself. Without a provider the bar works from the stored currency.
    if (PlaceOrderProvider *provider = PlaceOrderProvider::current())
        connect(provider, &PlaceOrderProvider::changed, this, [this] { redraw(); });
    // The bar watches its own moves and resizes, so that the list, which is not its child, can be
    // moved along.
    installEventFilter(this);
    redraw();
}

// The list belongs to the window, so it would stay behind if the bar did not delete it here. If
// the window went first, the guarded pointer is already null and the delete does nothing.
RetailScanBar::~RetailScanBar()
{
    if (m_scrollAnim) m_scrollAnim->stop();
    delete m_list.data();
}

void RetailScanBar::setCallbacks(Callback onItemAdded, Callback onEmptySubmit)
{
    m_onItemAdded = std::move(onItemAdded);
    m_onEmptySubmit = std::move(onEmptySubmit);
}

bool RetailScanBar::listShown() const { return m_list && m_list->isVisible(); }
QWidget *RetailScanBar::resultsList() const { return m_list.data(); }

void RetailScanBar::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // Takes the focus the first time only; a later hide and show leaves it where the cashier put
    // it.
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        m_field->setFocus(Qt::OtherFocusReason);
    }
    placeList();
}

// Writes the provider's state, the chosen customer and the results to the widgets. An existing
// list is refilled at once, but creating, showing or hiding it is left to _syncPortal() on the
// next turn.
void RetailScanBar::redraw()
{
    PlaceOrderProvider *provider = PlaceOrderProvider::current();
    const QString currency = provider ? provider->currency : KeyConst::retriveString(QStringLiteral("currency"));
    m_currencyPrefix = currency + QLatin1Char(' ');
    const bool estimate = provider && provider->estimateOrder;
    if (!m_styled || *m_styled != estimate) {
        // Restyling touches every child: only when the mode changes.
        m_styled = estimate;
        const QColor bg = estimate ? trevko::orange() : trevko::baseColor();
        setStyleSheet(QStringLiteral("#retailScanBar { background: %1; } #retailScanBar QToolButton { color: white; "
                                     "border: 1px solid rgba(255,255,255,0.6); border-radius: 14px; "
                                     "padding: 4px 10px; }")
                          .arg(trevko::css(bg)));
    }
    // Exposes the mode as a dynamic property on the bar, updated on every redraw, even when the
    // style sheet is left alone.
    setProperty("estimate", estimate);
    m_lead->setPixmap(trevko::iconPixmap(estimate ? QStringLiteral("description") : QStringLiteral("qr_code_scanner"),
                                         24, Qt::white));

    const std::optional<CustomerPojo> &cust = PlaceOrderGlobals::saleCustomer;
    // A customer whose name is missing or empty is shown as "Guest", although saleCustomer is
    // still set and a tap still offers to change it.
    const bool named = cust && cust->name && !cust->name->isEmpty();
    m_customerChip->setText(trevko::literalText(named ? *cust->name : QStringLiteral("Guest")));
    m_customerChip->setIcon(trevko::icon(named ? QStringLiteral("person") : QStringLiteral("person_add"), 18, Qt::white));
    m_estimateChip->setText(estimate ? QStringLiteral("ESTIMATE \u00B7 tap for Bill") : QStringLiteral("Estimate"));
    m_estimateChip->setIcon(
        trevko::icon(estimate ? QStringLiteral("receipt") : QStringLiteral("description"), 18, Qt::white));

    if (m_list) _resultsList();
    // The list follows once this redraw is on screen.
    QPointer<RetailScanBar> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->_syncPortal();
    });
    emit redrawn();
}

void RetailScanBar::setResults(uint64_t query, std::vector<DishPojo> items)
{
    if (query != m_query) return; // a newer search owns the list
    m_results = std::move(items);
    // The raised version makes fill() take the new items even when there are as many as before.
    ++m_resultsVersion;
    // No row is selected in a new list, so Enter submits the text in the field until an arrow key
    // picks a row.
    m_selected = -1;
    redraw();
}

QCoro::Task<void> RetailScanBar::_onChanged(QString text)
{
    const QString trimmed = text.trimmed();
    // Taken before the length is tested, so shortening the text to one character also retires a
    // search still under way.
    const uint64_t query = nextQuery();
    // Searching starts at two characters after trimming: "ab" searches, while "a" or " a " falls
    // through and empties the list.
    if (trimmed.size() >= 2) {
        QPointer<RetailScanBar> self(this);
        const Search searchFn = m_search; // kept in this frame
        QCoro::Task<std::vector<DishPojo>> search = searchFn(this, trimmed, m_action);
        std::vector<DishPojo> found;
        try {
            found = co_await std::move(search);
        } catch (const std::exception &e) {
            qWarning().noquote() << "scan bar search failed:" << e.what();
            // A failed search leaves the list as it was and releases nothing, since no busy flag
            // is held here.
            co_return;
        }
        if (!self) co_return;
        setResults(query, std::move(found));
        co_return;
    }
    if (!m_results.empty()) {
        m_results.clear();
        ++m_resultsVersion;
        m_selected = -1;
        redraw();
    }
}

// Entry for codes that do not come through the field. Passing false keeps whatever is being typed
// there untouched.
void RetailScanBar::scan(const QString &code) { _onSubmit(code, false); }

QString RetailScanBar::notFoundText(const QString &code) { return QStringLiteral("No item found for \"%1\"").arg(code); }

// Makes sure that one code is handled at a time. The first call becomes the worker and empties the
// queue; calls arriving meanwhile only append to it and return.
QCoro::Task<void> RetailScanBar::_onSubmit(QString raw, bool fromField)
{
    const QString text = raw.trimmed();
    if (m_busy) {
        // A code that comes while another is handled waits its turn; one
        // typed into the field leaves it, so the next does not join it.
        if (!text.isEmpty()) m_waiting.push_back(text);
        if (fromField) m_field->clear();
        co_return;
    }
    if (text.isEmpty()) {
        // Enter on an empty field is handed to the owner of the bar. This is reached only while no
        // code is being handled; an empty Enter during that time is ignored.
        if (m_onEmptySubmit) m_onEmptySubmit();
        co_return;
    }
    QPointer<RetailScanBar> self(this);
    m_busy = true;
    // The field is free for the next scan while this one is handled.
    if (fromField) m_field->clear();
    redraw();
    QString current = text;
    // m_busy stays true through the whole loop. With A in work and B and C arriving, the queue is
    // B, C and the order handled is A, B, C. _handleCode() catches standard exceptions, so one
    // failing code does not leave the flag set.
    while (true) {
        QCoro::Task<void> one = _handleCode(current);
        co_await std::move(one);
        if (!self) co_return;
        if (m_waiting.empty()) break;
        current = m_waiting.front();
        m_waiting.pop_front();
    }
    m_busy = false;
    redraw();
}

// Tries the cheapest and most specific match first: scale or "#" codes, then an exact item code,
// then a text search. One hit is punched, several are listed, and none leads to _handleNotFound().
QCoro::Task<void> RetailScanBar::_handleCode(QString text)
{
    QPointer<RetailScanBar> self(this);
    try {
        bool scaleCode = text.contains(QLatin1Char('#'));
        // A "#" settles the question, so the asynchronous check is skipped for such codes.
        if (!scaleCode) {
            QCoro::Task<bool> plu = PluHelper::matches(text);
            scaleCode = co_await std::move(plu);
            if (!self) co_return;
        }
        if (scaleCode) {
            // Kept in this frame: the call may outlive the bar.
            const auto capturbarcode = m_punch.capturbarcode;
            QCoro::Task<void> capture = capturbarcode(text, this);
            co_await std::move(capture);
            if (self) _clear();
        } else {
            const std::optional<QString> platform = m_action;
            const std::optional<DishPojo> byCode = PluHelper::itemByCode(this, text, platform);
            if (byCode) {
                QCoro::Task<void> punch = _punchDish(*byCode);
                co_await std::move(punch);
            } else {
                // Retires a search still running for the typed text, so its late answer cannot
                // open a list over the outcome of this code.
                const uint64_t query = nextQuery();
                const Search searchFn = m_search; // kept in this frame
                QCoro::Task<std::vector<DishPojo>> search = searchFn(this, text, m_action);
                std::vector<DishPojo> found = co_await std::move(search);
                if (!self) co_return;
                if (found.size() == 1) {
                    QCoro::Task<void> punch = _punchDish(found.front());
                    co_await std::move(punch);
                } else if (found.empty()) {
                    QCoro::Task<bool> notFound = _handleNotFound(text);
                    const bool added = co_await std::move(notFound);
                    // Not rung up: the code stays to be corrected, marked,
                    // so a next scan takes its place instead of joining it.
                    if (self && !added && m_field->text().isEmpty() && m_waiting.empty()) {
                        m_field->setText(text);
                        m_field->selectAll();
                    }
                } else {
                    // A search: its text stays over its list, unless the
                    // next code is already on its way.
                    if (m_field->text().isEmpty() && m_waiting.empty()) m_field->setText(text);
                    // Dropped if typing has started a newer query during the search, because the
                    // number no longer matches.
                    setResults(query, std::move(found));
                    m_field->setFocus(Qt::OtherFocusReason);
                }
            }
        }
    } catch (const std::exception &e) {
        // The next Enter must be handled; the cashier is not told.
        qWarning().noquote() << "scan bar: Enter failed:" << e.what();
    }
}

// Returns true only when the dialog gave an item and it was punched. In every other case it
// returns false, and the caller puts the code back into the field.
QCoro::Task<bool> RetailScanBar::_handleNotFound(QString text)
{
    if (!KeyConst::retriveVal(QStringLiteral("allow_pos_add_item"))) {
        ApiResponse().showMsg(this, notFoundText(text));
        co_return false;
    }
    QPointer<RetailScanBar> self(this);
    std::optional<Json> catalogItem;
    // Only texts made of six or more digits are looked up in the master catalogue: "123456" is,
    // while "12345" and "AB123456" go straight to an empty form.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{6,}$"));
    if (digits.match(text).hasMatch()) {
        const Json reply = co_await retailAPI::lookupMasterItem(text);
        if (isSuccessOne(reply)) {
            // A failed reply, or one without an "item" object, leaves catalogItem empty; the
            // dialog opens all the same and treats the code as a new item.
            const auto item = reply.find("item");
            if (item != reply.end() && item->is_object()) catalogItem = *item;
        }
    }
    if (!self) co_return false;
    auto *dialog = new QuickAddItemDialog(text, catalogItem);
    const DialogResult result = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self) co_return false;
    // A cancelled dialog has no result. Checking the type as well keeps a value of another kind
    // from being punched as an empty item.
    if (result && result->metaType() == QMetaType::fromType<DishPojo>()) {
        const DishPojo item = result->value<DishPojo>();
        QCoro::Task<void> punch = _punchDish(item);
        co_await std::move(punch);
        if (self) _clear();
        co_return true;
    }
    co_return false;
}

// The one way from the bar to the punch function, used by taps, Enter and code matches. The item
// is taken by value, so it stays intact when _clear() empties the results meanwhile.
QCoro::Task<void> RetailScanBar::_punchDish(DishPojo item)
{
    QPointer<RetailScanBar> self(this);
    // Handed to the punch, which may call it after the bar is gone; the guarded pointer then makes
    // it do nothing.
    const std::function<void()> clear = [self] {
        if (self) self->_clear();
    };
    const auto dishClick = m_punch.dishClick; // kept in this frame: the punch may outlive the bar
    QCoro::Task<void> punch = dishClick(item, this, clear);
    co_await std::move(punch);
    if (!self) co_return;
    if (m_onItemAdded) m_onItemAdded();
}

bool RetailScanBar::eventFilter(QObject *watched, QEvent *event)
{
    // A true result from _handleKey() swallows the key; with false the field handles it as usual,
    // and Enter then arrives as returnPressed.
    if (watched == m_field && (event->type() == QEvent::KeyPress))
        return _handleKey(static_cast<QKeyEvent *>(event));
    // The list is placed in window coordinates, so it has to follow when the bar moves or resizes
    // and when the window itself is resized. These events are passed on, not consumed.
    if ((watched == this && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        || (watched == m_listHost && event->type() == QEvent::Resize))
        placeList();
    return QFrame::eventFilter(watched, event);
}

bool RetailScanBar::_handleKey(QKeyEvent *event)
{
    // Key presses (repeats included) only; nothing while the list is empty.
    if (m_results.empty()) return false;
    const int last = int(m_results.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Down:
        // From no selection (-1) the first press gives 0; on the last row the selection stays
        // there and does not wrap round.
        m_selected = std::clamp(m_selected + 1, 0, last);
        redraw();
        _scrollToSel();
        return true;
    case Qt::Key_Up:
        // Stops at the first row, and from no selection it goes to 0 as well, so both arrows enter
        // the list at the top.
        m_selected = m_selected > 0 ? m_selected - 1 : 0;
        redraw();
        _scrollToSel();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With a row selected, Enter punches it and the key is consumed, so the text is not
        // submitted too. Without a selection the key goes on to the field and _onSubmit().
        if (m_selected >= 0 && m_selected <= last) {
            // Copied out because the punch can clear m_results through its callback.
            const DishPojo item = m_results[size_t(m_selected)];
            _punchDish(item); // not waited for
            return true;
        }
        return false;
    default:
        return false;
    }
}

void RetailScanBar::_scrollToSel()
{
    if (!listShown() || m_selected < 0) return;
    QScrollBar *bar = m_list->scroll()->verticalScrollBar();
    // A row and its divider take kRowHeight + 1 pixels, so row 3 starts at 3 × (kRowHeight + 1),
    // which brings it to the top of the view. Near the end the scroll bar's maximum limits this.
    const int target = std::clamp(m_selected * (kRowHeight + 1), 0, bar->maximum());
    m_scrollTarget = target;
    // An earlier animation is stopped first, or two of them would drive the same scroll bar when
    // an arrow key repeats quickly.
    if (m_scrollAnim) m_scrollAnim->stop();
    auto *anim = new QPropertyAnimation(bar, "value", this);
    anim->setDuration(120);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(bar->value());
    anim->setEndValue(target);
    m_scrollAnim = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void RetailScanBar::_clear()
{
    m_field->clear();
    // clear() does not emit textEdited, so _onChanged() does not run; the query number is advanced
    // here to keep a running search from refilling the emptied list.
    nextQuery();
    m_results.clear();
    ++m_resultsVersion;
    m_selected = -1;
    redraw();
    // The focus goes back to the field so that the next scan lands there, also after a tap on a
    // row or a closed dialog.
    m_field->setFocus(Qt::OtherFocusReason);
}

void RetailScanBar::_resultsList()
{
    if (!m_list) return;
    QPointer<RetailScanBar> self(this);
    m_list->fill(m_results, m_resultsVersion, m_selected, m_currencyPrefix, [self](int i) {
        // The results can have changed between drawing the row and the tap, so the index is
        // checked against the list as it is now.
        if (!self || i < 0 || i >= int(self->m_results.size())) return;
        const DishPojo item = self->m_results[size_t(i)];
        self->_punchDish(item);
    });
    placeList();
}

// Brings the drop-down in line with m_results. It runs from the timer in redraw(), so several
// changes in one turn lead to at most one showing or hiding.
void RetailScanBar::_syncPortal()
{
    if (!m_results.empty() && !listShown()) {
        QWidget *host = window();
        // If the bar has been moved to another window, the old list lies in the wrong one. It is
        // made anew there, and the resize filter moves from the old window to the new.
        if (!m_list || m_list->parentWidget() != host) {
            delete m_list.data();
            m_list = new ScanBarResults(host);
            if (m_listHost) m_listHost->removeEventFilter(this);
            m_listHost = host;
            host->installEventFilter(this);
        }
        // Filled and placed before it is shown, so it does not appear empty or in the wrong spot;
        // raise() then lifts it above the window's other widgets.
        _resultsList();
        m_list->show();
        m_list->raise();
    } else if (m_results.empty() && listShown()) {
        m_list->hide();
    }
}

void RetailScanBar::placeList()
{
    if (!m_list || !m_listHost) return;
    QWidget *host = m_listHost;
    const bool landscape = host->width() > host->height();
    // The bar's lower left corner in the window's coordinates, which is where the list begins.
    const QPoint under = mapTo(host, QPoint(0, height()));
    // A window of 1000 by 700 gives a list 650 wide that starts at the bar's left edge; one of 600
    // by 900 gives the full 600 from the window's left edge.
    const int width = landscape ? int(host->width() * 0.65) : host->width();
    m_list->setFixedWidth(width);
    m_list->move(landscape ? under.x() : 0, under.y());
}

// Without a customer the search opens directly; with one, a small menu first asks whether to
// change the customer or go back to Guest.
QCoro::Task<void> RetailScanBar::customerTap()
{
    QPointer<RetailScanBar> self(this);
    if (!PlaceOrderGlobals::saleCustomer) {
        co_await pickCustomer();
        co_return;
    }
    const OptText name = PlaceOrderGlobals::saleCustomer->name;
    const QString title = name ? *name : QStringLiteral("Customer");
    QStringList entries;
    entries << QStringLiteral("Change customer") << QStringLiteral("Switch to Guest");
    auto *choice = new CustomListDialog(entries, -1, title);
    const DialogResult picked = co_await trevkoAlert::openAlertDialog(this, choice);
    // Dismissing the menu leaves the customer as it is.
    if (!self || !picked) co_return;
    bool ok = false;
    const int index = picked->toInt(&ok);
    if (!ok) co_return;
    // The numbers are positions in entries above, so the order there and the tests here have to
    // change together.
    if (index == 0) {
        co_await pickCustomer();
    } else if (index == 1) {
        PlaceOrderGlobals::saleCustomer.reset();
        redraw();
    }
}

QCoro::Task<void> RetailScanBar::pickCustomer()
{
    QPointer<RetailScanBar> self(this);
    const DialogResult r = co_await openCustomerSearch(this);
    if (!self) co_return;
    // A cancelled search gives no customer, and the one chosen before stays in place.
    if (const std::optional<CustomerPojo> cust = customerOf(r)) {
        PlaceOrderGlobals::saleCustomer = *cust;
        redraw();
    }
}

void RetailScanBar::estimateTap()
{
    QPointer<RetailScanBar> self(this);
    // Switching the mode can set off handlers outside the bar, which is why self is tested again
    // before the redraw.
    if (PlaceOrderProvider *provider = PlaceOrderProvider::current()) provider->setEstimateOrder(!provider->estimateOrder);
    if (self) redraw();
}
