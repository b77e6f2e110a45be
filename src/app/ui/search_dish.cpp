#include "ui/search_dish.h"

#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "ui/common/barcode_keyboard_listener.h"
#include "ui/common/routegenerator.h"
#include "flows/billing_dialogs.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/item_grid_model.h"
#include "ui/menu_cuisine_dish.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

SearchDish::SearchDish(QString screen, QString action, QWidget *parent)
    : QWidget(parent), m_screen(std::move(screen)), m_action(std::move(action)),
      m_punchHelper(std::make_unique<ItemPunchHelper>())
{
    setObjectName(QStringLiteral("SearchDish"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(4);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("searchBar"));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(8, 6, 8, 6);
    QPointer<SearchDish> self(this);
    if (!placeOrderMode()) {
        auto *back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("searchBack"));
        back->setIcon(trevko::icon(QStringLiteral("arrow_back"), 22, trevko::theme().onSurface));
        back->setAutoRaise(true);
        connect(back, &QToolButton::clicked, this, [self] {
            if (self) trevkoNav::pop(self);
        });
        h->addWidget(back);
    }
    m_field = new QLineEdit(bar);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(trevko::tr(QStringLiteral("txt_search")));
    m_field->setFont(trevko::font(16));
    m_field->setMinimumHeight(38);
    h->addWidget(m_field, 1);
    auto *close = new QToolButton(bar);
    close->setObjectName(QStringLiteral("searchClear"));
    close->setIcon(trevko::icon(QStringLiteral("close"), 22, trevko::theme().onSurface));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [self] {
        if (self) self->clearSearch();
    });
    h->addWidget(close);
    root->addWidget(bar);

    auto *body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_emptyBody = new QWidget(body);
    m_emptyBody->setObjectName(QStringLiteral("searchEmpty"));
    m_model = new DishListModel(this);
    m_view = new QListView(body);
    m_view->setObjectName(QStringLiteral("searchResults"));
    m_view->setModel(m_model);
    m_view->setUniformItemSizes(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_delegate = new MenuDishDelegate(QStringLiteral("list"), this);
    m_delegate->setCellSize(QSize(100, kRowHeight));
    m_delegate->setHighlightRow(0);
    m_delegate->setDark(trevko::theme().dark);
    m_view->setItemDelegate(m_delegate);
    m_stack->addWidget(m_emptyBody);
    m_stack->addWidget(m_view);
    root->addWidget(body, 1);

    m_scrollAnim = new QVariantAnimation(this);
    m_scrollAnim->setDuration(150);
    m_scrollAnim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnim, &QVariantAnimation::valueChanged, this, [self](const QVariant &v) {
        if (self) self->m_view->verticalScrollBar()->setValue(v.toInt());
    });

    connect(m_view, &QListView::clicked, this, [self](const QModelIndex &i) {
        if (self) self->tapRow(i.row());
    });
    new TileLongPress(m_view, [self](int row) {
        if (self) self->longPressRow(row);
    });

    connect(m_field, &QLineEdit::textChanged, this, [self] {
        if (self) self->filterDish();
    });
    // A cursor move re-runs the search of the same text: the same results,
    // the highlight back on the first row.
    connect(m_field, &QLineEdit::cursorPositionChanged, this, [self] {
        if (!self || self->m_field->text() != self->m_lastText) return;
        self->m_selectedIndex = 0;
        self->m_delegate->setHighlightRow(0);
        self->m_view->viewport()->update();
    });
    filterDish();
    getData();
    qApp->installEventFilter(this);
}

SearchDish::~SearchDish() { qApp->removeEventFilter(this); }

void SearchDish::registerRoute()
{
    RouteGenerator::registerScreen(QStringLiteral("SearchDish"), [](const RouteTarget &t) {
        QString screen, action;
        if (t.values.size() > 0)
            if (const auto *s = std::any_cast<QString>(&t.values[0])) screen = *s;
        if (t.values.size() > 1)
            if (const auto *s = std::any_cast<QString>(&t.values[1])) action = *s;
        return std::unique_ptr<QWidget>(new SearchDish(screen, action));
    });
}

namespace {
const bool g_routeRegistered = (SearchDish::registerRoute(), true);
}

void SearchDish::filterDish()
{
    m_results.clear();
    m_selectedIndex = 0;
    const QString text = m_field->text();
    m_lastText = text;
    if (text.size() >= 2) {
        ++m_queries;
        try {
            const std::optional<QString> action =
                m_action.isEmpty() ? std::nullopt : std::optional<QString>(m_action);
            m_results = DBDishes::filterItems(this, text, action);
        } catch (const std::exception &e) {
            qWarning().noquote() << "SearchDish: search failed:" << e.what();
        }
    }
    m_model->setDishes(m_results, this);
    m_delegate->setHighlightRow(0);
    m_scrollAnim->stop();
    m_view->verticalScrollBar()->setValue(0);
    showBody();
}

void SearchDish::clearSearch()
{
    // Setting the text runs the search through the change listener.
    if (m_field->text().isEmpty()) filterDish();
    else m_field->clear();
    m_field->setFocus();
}

void SearchDish::getData()
{
    try {
        m_hasBestSelling = DBCuisine::isBestSelling();
    } catch (const std::exception &e) {
        qWarning().noquote() << "SearchDish: best-seller check failed:" << e.what();
        m_hasBestSelling = false;
    }
    showBody();
}

void SearchDish::showBody()
{
    if (!m_results.empty()) {
        if (m_best) {
            m_stack->removeWidget(m_best);
            delete m_best.data();
        }
        m_stack->setCurrentWidget(m_view);
        return;
    }
    if (placeOrderMode() && m_hasBestSelling) {
        if (!m_best) {
            m_best = new MenuCuisineDish(QStringLiteral("-2"), false, m_view->parentWidget());
            m_stack->addWidget(m_best);
        }
        m_stack->setCurrentWidget(m_best);
        return;
    }
    m_stack->setCurrentWidget(m_emptyBody);
}

void SearchDish::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_focusedOnce) {
        m_focusedOnce = true;
        QPointer<SearchDish> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible()) self->m_field->setFocus();
        });
    }
}

bool SearchDish::routeOnTop() const
{
    if (DialogHost *top = DialogHost::topmost(this); top && !top->isAncestorOf(this)) return false;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && !modal->isAncestorOf(this)) return false;
    if (Navigator *nav = Navigator::root(); nav && nav->isAncestorOf(this)) {
        QWidget *page = nav->topPage();
        if (page && page != this && !page->isAncestorOf(this)) return false;
    }
    return true;
}

bool SearchDish::handleKey(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isVisible()) return false;
    if (m_results.empty()) return false;
    if (!routeOnTop()) return false;
    const int last = int(m_results.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Down:
        m_selectedIndex = std::clamp(m_selectedIndex + 1, 0, last);
        m_delegate->setHighlightRow(m_selectedIndex);
        m_view->viewport()->update();
        scrollToSelected();
        return true;
    case Qt::Key_Up:
        m_selectedIndex = std::clamp(m_selectedIndex - 1, 0, last);
        m_delegate->setHighlightRow(m_selectedIndex);
        m_view->viewport()->update();
        scrollToSelected();
        return true;
    case Qt::Key_Return:
        if (event->modifiers() & Qt::KeypadModifier) return false;
        // A wedge scan typed into the field ends with this Enter: the
        // hidden listener must not punch the same code again.
        BarcodeKeyboardListener::claimKey(event);
        punchSelected();
        return true;
    default: return false;
    }
}

bool SearchDish::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_view->viewport() && e->type() == QEvent::Resize) {
        // Rows span the list's width.
        m_delegate->setCellSize(QSize(std::max(1, m_view->viewport()->width()), kRowHeight));
        QTimer::singleShot(0, m_view, [v = QPointer<QListView>(m_view)] {
            if (v) v->doItemsLayout();
        });
    }
    // One pass per key: the application-wide filter sees a key once for
    // every object it travels through; take it at its first receiver.
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w == QApplication::focusWidget() || (!QApplication::focusWidget() && w->isWindow())) {
            if (handleKey(static_cast<QKeyEvent *>(e))) return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void SearchDish::scrollToSelected()
{
    QScrollBar *bar = m_view->verticalScrollBar();
    const int top = m_selectedIndex * kRowHeight;
    const int view = m_view->viewport()->height();
    const int offset = m_scrollAnim->state() == QAbstractAnimation::Running ? m_scrollAnim->endValue().toInt()
                                                                           : bar->value();
    int target = -1;
    if (top < offset) target = top;
    else if (top + kRowHeight > offset + view) target = top + kRowHeight - view;
    if (target < 0) return;
    m_scrollAnim->stop();
    m_scrollAnim->setStartValue(bar->value());
    m_scrollAnim->setEndValue(target);
    m_scrollAnim->start();
}

QCoro::Task<void> SearchDish::punchSelected()
{
    if (m_selectedIndex < 0 || m_selectedIndex >= int(m_results.size())) co_return;
    DishPojo item = m_results[size_t(m_selectedIndex)];
    ItemPunchOptions opts;
    opts.isSearch = !placeOrderMode();
    if (placeOrderMode()) {
        QPointer<SearchDish> self(this);
        opts.searchCtrl = [self] {
            if (self) self->clearSearch();
        };
    }
    co_await m_punchHelper->dishClick(item, this, opts);
}

QCoro::Task<void> SearchDish::tapRow(int row)
{
    if (row < 0 || row >= int(m_results.size())) co_return;
    m_selectedIndex = row;
    m_delegate->setHighlightRow(row);
    m_view->viewport()->update();
    co_await punchSelected();
}

QCoro::Task<void> SearchDish::longPressRow(int row)
{
    if (row < 0 || row >= int(m_results.size())) co_return;
    QVariantMap args;
    args.insert(QStringLiteral("item"), QVariant::fromValue(m_results[size_t(row)]));
    const DialogResult r = co_await billingdlg::open(this, QStringLiteral("ShowStockDialog"), args);
    (void)r;
}
