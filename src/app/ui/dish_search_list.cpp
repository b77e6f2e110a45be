/*
 * Lists the dishes that match a typed text and punches the highlighted one. search() fills
 * m_results and hands them to the model; m_selected is an index into m_results, moved by takeKey()
 * and tapRow() and read by punchSelected(). The list takes no focus, so typing stays in the search
 * field and key presses have to be passed to takeKey(). The delegate holds its own copy of the
 * highlighted row, which must change together with m_selected.
 */
#include "ui/dish_search_list.h"

#include "database/db_dishes.h"
#include "flows/billing_dialogs.h"
#include "ui/common/barcode_keyboard_listener.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/item_grid_model.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <exception>

DishSearchList::DishSearchList(QWidget *context, QString logName, QWidget *parent)
    : QListView(parent), m_context(context), m_logName(std::move(logName)),
      m_punch(std::make_unique<ItemPunchHelper>())
{
    setObjectName(QStringLiteral("searchResults"));
    m_model = new DishListModel(this);
    setModel(m_model);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // scrollToSelected() reckons in pixels, and the scroll bar counts pixels only in this mode.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    m_delegate = new MenuDishDelegate(QStringLiteral("list"), this);
    // The width is provisional; viewportEvent() sets the real one on resize.
    m_delegate->setCellSize(QSize(100, kRowHeight));
    m_delegate->setHighlightRow(0);
    m_delegate->setDark(trevko::theme().dark);
    setItemDelegate(m_delegate);

    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(150);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<DishSearchList> self(this);
    connect(m_scroll, &QVariantAnimation::valueChanged, this, [self](const QVariant &v) {
        if (self) self->verticalScrollBar()->setValue(v.toInt());
    });
    connect(this, &QListView::clicked, this, [self](const QModelIndex &i) {
        if (self) self->tapRow(i.row());
    });
    new TileLongPress(this, [self](int row) {
        if (self) self->longPressRow(row);
    });
}

DishSearchList::~DishSearchList() = default;

void DishSearchList::refresh()
{
    // search() resets the selection to 0, so the row is saved first and restored by number, not by
    // dish. With row 3 selected and only 3 results left, row 0 stays highlighted.
    const int keep = m_selected;
    search(m_lastText, m_lastAction);
    if (keep > 0 && keep < int(m_results.size())) highlight(keep);
}

void DishSearchList::search(const QString &text, const QString &action)
{
    m_lastText = text;
    m_lastAction = action;
    m_results.clear();
    m_selected = 0;
    // Below two characters the list is emptied without asking the database.
    if (text.size() >= 2) {
        ++m_searches;
        try {
            // If the query throws, m_results stays empty from the clear() above and the list shows
            // nothing.
            m_results = DBDishes::filterItems(m_context, text, action.isEmpty() ? std::nullopt : std::optional<QString>(action));
        } catch (const std::exception &e) {
            qWarning().noquote() << m_logName + QStringLiteral(" failed:") << e.what();
        }
    }
    m_model->setDishes(m_results, m_context);
    m_delegate->setHighlightRow(0);
    // A running animation would move the bar away again after it is set to 0.
    m_scroll->stop();
    verticalScrollBar()->setValue(0);
}

void DishSearchList::highlight(int row)
{
    m_selected = row;
    m_delegate->setHighlightRow(row);
    // A new row number in the delegate is no model change, so the view has to be told to repaint.
    viewport()->update();
}

bool DishSearchList::takeKey(QKeyEvent *event)
{
    const int last = int(m_results.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        highlight(std::clamp(m_selected + (event->key() == Qt::Key_Down ? 1 : -1), 0, last));
        scrollToSelected();
        return true;
    case Qt::Key_Return:
        // False leaves the key to the caller; a Return with the keypad modifier is not taken here.
        if (event->modifiers() & Qt::KeypadModifier) return false;
        // A wedge scan typed into the field ends with this Enter: the
        // hidden listener must not punch the same code again.
        BarcodeKeyboardListener::claimKey(event);
        punchSelected();
        return true;
    default: return false;
    }
}

void DishSearchList::scrollToSelected()
{
    QScrollBar *bar = verticalScrollBar();
    const int top = m_selected * kRowHeight;
    const int viewH = viewport()->height();
    // While an animation runs, its end value counts as the position, so quick key presses are
    // judged by where the list will stop.
    const int start = m_scroll->state() == QAbstractAnimation::Running ? m_scroll->endValue().toInt() : bar->value();
    int target = -1;
    if (top < start)
        target = top;
    else if (top + kRowHeight > start + viewH)
        target = top + kRowHeight - viewH;
    // Still -1 means the row is fully visible. With rows 50 high, a viewport of 200 and the bar at
    // 0, row 4 spans 200 to 250, so the target is 50.
    if (target < 0) return;
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

QCoro::Task<void> DishSearchList::punchSelected()
{
    if (m_selected < 0 || m_selected >= int(m_results.size())) co_return;
    // Copied, because a new search may replace m_results while dishClick() is still waiting.
    const DishPojo item = m_results[size_t(m_selected)];
    const ItemPunchOptions opts = m_punchOptions ? m_punchOptions() : ItemPunchOptions();
    co_await m_punch->dishClick(item, m_context, opts);
}

QCoro::Task<void> DishSearchList::tapRow(int row)
{
    if (row < 0 || row >= int(m_results.size())) co_return;
    // Has to come first, since punchSelected() takes its dish from m_selected.
    highlight(row);
    co_await punchSelected();
}

QCoro::Task<void> DishSearchList::longPressRow(int row)
{
    if (row < 0 || row >= int(m_results.size())) co_return;
    QVariantMap args;
    args.insert(QStringLiteral("item"), QVariant::fromValue(m_results[size_t(row)]));
    // The list may be destroyed while the dialog is open.
    QPointer<DishSearchList> self(this);
    const DialogResult r = co_await billingdlg::open(m_context, QStringLiteral("ShowStockDialog"), args);
    (void)r;
    // The dialog may have stored a new price or stock.
    if (self) self->refresh();
}

bool DishSearchList::viewportEvent(QEvent *e)
{
    if (e->type() == QEvent::Resize) {
        // Rows span the list's width.
        m_delegate->setCellSize(QSize(std::max(1, viewport()->width()), kRowHeight));
        // Deferred to the next turn of the event loop, so the layout does not run inside the
        // resize event.
        QTimer::singleShot(0, this, [v = QPointer<DishSearchList>(this)] {
            if (v) v->doItemsLayout();
        });
    }
    return QListView::viewportEvent(e);
}

QLineEdit *DishSearchList::makeField(QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("searchField"));
    field->setPlaceholderText(trevko::tr(QStringLiteral("txt_search")));
    field->setFont(trevko::font(16));
    field->setMinimumHeight(38);
    return field;
}

void DishSearchList::focusAfterFirstShow(QWidget *host, QLineEdit *field, bool &done)
{
    if (done) return;
    // Set before the timer fires, so a second show in between does not queue another focus change.
    // The reference itself is not captured and need not outlive this call.
    done = true;
    QPointer<QWidget> self(host);
    QPointer<QLineEdit> f(field);
    QTimer::singleShot(0, host, [self, f] {
        if (self && f && self->isVisible()) f->setFocus();
    });
}

QKeyEvent *DishSearchList::keyAtFirstReceiver(QObject *watched, QEvent *e)
{
    if (e->type() != QEvent::KeyPress || !watched->isWidgetType()) return nullptr;
    auto *w = static_cast<QWidget *>(watched);
    // Qt offers an unaccepted key press to the parent widgets in turn, so a filter can see one
    // press several times. Accepting just the focus widget, or the window when nothing has focus,
    // yields it once: the field's press counts, its repeat at the parent gives null.
    if (w == QApplication::focusWidget() || (!QApplication::focusWidget() && w->isWindow()))
        return static_cast<QKeyEvent *>(e);
    return nullptr;
}
