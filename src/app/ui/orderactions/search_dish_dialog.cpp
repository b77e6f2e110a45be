#include "ui/orderactions/search_dish_dialog.h"

#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "ui/common/barcode_keyboard_listener.h"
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
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

SearchDishDialog::SearchDishDialog(QString orderAction, QWidget *parent)
    : QFrame(parent), m_action(std::move(orderAction)), m_punch(std::make_unique<ItemPunchHelper>())
{
    setObjectName(QStringLiteral("SearchDishDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SearchDishDialog { background: %1; border-radius: 12px; }")
                      .arg(trevko::css(trevko::theme().surface)));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(14, 10, 14, 14);
    root->setSpacing(8);

    auto *title = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("search"), 22, trevko::baseColor()));
    title->addWidget(icon);
    auto *text = new QLabel(QStringLiteral("Search Items"), this);
    text->setFont(trevko::font(17, QFont::Bold));
    title->addWidget(text, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("titleClose"));
    close->setAutoRaise(true);
    close->setIcon(trevko::icon(QStringLiteral("close"), 20, trevko::theme().icon));
    connect(close, &QToolButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    title->addWidget(close);
    root->addLayout(title);

    auto *searchRow = new QHBoxLayout;
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setPlaceholderText(trevko::tr(QStringLiteral("txt_search")));
    m_field->setFont(trevko::font(16));
    m_field->setMinimumHeight(38);
    m_field->addAction(trevko::icon(QStringLiteral("search"), 20, trevko::grayColor()), QLineEdit::LeadingPosition);
    searchRow->addWidget(m_field, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setAutoRaise(true);
    m_clear->setIcon(trevko::icon(QStringLiteral("close"), 20, trevko::theme().icon));
    connect(m_clear, &QToolButton::clicked, this, [this] { clearSearch(); });
    searchRow->addWidget(m_clear);
    root->addLayout(searchRow);

    auto *body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_emptyBox = new QWidget(body);
    auto *ev = new QVBoxLayout(m_emptyBox);
    m_empty = new QLabel(m_emptyBox);
    m_empty->setObjectName(QStringLiteral("emptyText"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    ev->addWidget(m_empty);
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
    m_view->viewport()->installEventFilter(this);
    m_stack->addWidget(m_emptyBox);
    m_stack->addWidget(m_view);
    root->addWidget(body, 1);

    m_scroll = new QVariantAnimation(this);
    m_scroll->setDuration(150);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<SearchDishDialog> self(this);
    connect(m_scroll, &QVariantAnimation::valueChanged, this, [self](const QVariant &v) {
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

    m_body = body;
    fit();

    getData();
    filterDish();
    qApp->installEventFilter(this);
}

SearchDishDialog::~SearchDishDialog() { qApp->removeEventFilter(this); }

void SearchDishDialog::getData()
{
    try {
        m_bestSelling = DBCuisine::isBestSelling();
    } catch (const std::exception &e) {
        qWarning().noquote() << "item search: best-seller check failed:" << e.what();
    }
    m_closeOnSelect = KeyConst::retriveVal(QStringLiteral("close_search_on_select"));
}

void SearchDishDialog::filterDish()
{
    m_results.clear();
    m_selected = 0;
    const QString text = m_field->text();
    if (text.size() >= 2) {
        ++m_searches;
        try {
            m_results = DBDishes::filterItems(this, text, m_action.isEmpty() ? std::nullopt : std::optional<QString>(m_action));
        } catch (const std::exception &e) {
            qWarning().noquote() << "item search failed:" << e.what();
        }
    }
    m_model->setDishes(m_results, this);
    m_delegate->setHighlightRow(0);
    m_scroll->stop();
    m_view->verticalScrollBar()->setValue(0);
    showBody();
}

bool SearchDishDialog::bestSellingShown() const { return m_best && m_stack->currentWidget() == m_best; }

QString SearchDishDialog::emptyText() const
{
    return m_stack->currentWidget() == m_emptyBox ? m_empty->text() : QString();
}

void SearchDishDialog::showBody()
{
    m_clear->setVisible(!m_field->text().isEmpty());
    if (!m_results.empty()) {
        m_stack->setCurrentWidget(m_view);
        return;
    }
    if (m_bestSelling && m_field->text().isEmpty()) {
        if (!m_best) {
            m_best = new MenuCuisineDish(QStringLiteral("-2"), false, m_view->parentWidget());
            m_stack->addWidget(m_best);
        }
        m_stack->setCurrentWidget(m_best);
        return;
    }
    m_empty->setText(m_field->text().size() < 2 ? QStringLiteral("Type at least 2 characters to search")
                                                : QStringLiteral("No items found"));
    m_stack->setCurrentWidget(m_emptyBox);
}

void SearchDishDialog::clearSearch()
{
    if (m_field->text().isEmpty())
        filterDish();
    else
        m_field->clear(); // the change listener searches again
    m_field->setFocus();
}

void SearchDishDialog::fit()
{
    const QSize screen = trevko::screenSize(this);
    setFixedWidth(std::clamp(int(screen.width() * 0.42), 320, 460));
    m_body->setFixedHeight(std::clamp(int(screen.height() * 0.45), 180, 380));
}

void SearchDishDialog::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    fit();
    if (m_focused) return;
    m_focused = true;
    QPointer<SearchDishDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible()) self->m_field->setFocus();
    });
}

bool SearchDishDialog::onTop() const
{
    DialogHost *mine = DialogHost::of(this);
    if (!mine || mine->isClosed()) return false;
    return DialogHost::topmost(this) == mine;
}

bool SearchDishDialog::handleKey(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isVisible() || m_results.empty() || !onTop()) return false;
    const int last = int(m_results.size()) - 1;
    switch (event->key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
        m_selected = std::clamp(m_selected + (event->key() == Qt::Key_Down ? 1 : -1), 0, last);
        m_delegate->setHighlightRow(m_selected);
        m_view->viewport()->update();
        scrollToSelected();
        return true;
    case Qt::Key_Return:
        if (event->modifiers() & Qt::KeypadModifier) return false;
        // A wedge scan typed into the field ends with this Enter.
        BarcodeKeyboardListener::claimKey(event);
        punchSelected();
        return true;
    default: return false;
    }
}

bool SearchDishDialog::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_view->viewport() && e->type() == QEvent::Resize) {
        m_delegate->setCellSize(QSize(std::max(1, m_view->viewport()->width()), kRowHeight));
        QTimer::singleShot(0, m_view, [v = QPointer<QListView>(m_view)] {
            if (v) v->doItemsLayout();
        });
    }
    // The application-wide filter sees a key once per object it passes:
    // take it at its first receiver.
    if (e->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        if (w == QApplication::focusWidget() || (!QApplication::focusWidget() && w->isWindow()))
            if (handleKey(static_cast<QKeyEvent *>(e))) return true;
    }
    return QFrame::eventFilter(watched, e);
}

void SearchDishDialog::scrollToSelected()
{
    QScrollBar *bar = m_view->verticalScrollBar();
    const int top = m_selected * kRowHeight;
    const int viewH = m_view->viewport()->height();
    const int start = m_scroll->state() == QAbstractAnimation::Running ? m_scroll->endValue().toInt() : bar->value();
    int target = -1;
    if (top < start)
        target = top;
    else if (top + kRowHeight > start + viewH)
        target = top + kRowHeight - viewH;
    if (target < 0) return;
    m_scroll->stop();
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

QCoro::Task<void> SearchDishDialog::punchSelected()
{
    if (m_selected < 0 || m_selected >= int(m_results.size())) co_return;
    const DishPojo item = m_results[size_t(m_selected)];
    ItemPunchOptions opts;
    opts.isSearch = false;
    QPointer<SearchDishDialog> self(this);
    opts.searchCtrl = [self] {
        if (self) self->afterPunch();
    };
    co_await m_punch->dishClick(item, this, opts);
}

QCoro::Task<void> SearchDishDialog::tapRow(int row)
{
    if (row < 0 || row >= int(m_results.size())) co_return;
    m_selected = row;
    m_delegate->setHighlightRow(row);
    m_view->viewport()->update();
    co_await punchSelected();
}

void SearchDishDialog::afterPunch()
{
    if (!isVisible()) return;
    if (!m_closeOnSelect) {
        clearSearch();
        return;
    }
    // After the current frame, and only this dialog's own page.
    QPointer<SearchDishDialog> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        DialogHost *host = DialogHost::of(self);
        if (host && !host->isClosed()) host->closeWith(std::nullopt);
    });
}

QCoro::Task<void> SearchDishDialog::longPressRow(int row)
{
    if (row < 0 || row >= int(m_results.size())) co_return;
    QVariantMap args;
    args.insert(QStringLiteral("item"), QVariant::fromValue(m_results[size_t(row)]));
    const DialogResult r = co_await billingdlg::open(this, QStringLiteral("ShowStockDialog"), args);
    (void)r;
}

QCoro::Task<void> SearchDishDialog::open(QWidget *ctx, QString orderAction)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new SearchDishDialog(std::move(orderAction)));
    (void)r;
}
