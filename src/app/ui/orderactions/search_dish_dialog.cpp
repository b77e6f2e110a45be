/*
 * Runs a quick item search and puts chosen items into the cart through a shared result list. A
 * text change leads through filterDish() to the list's search, after which showBody() picks one of
 * three pages: results, best sellers or a fixed text. Key presses arrive through a filter on the
 * whole application and go to the list only while this dialog is visible, on top and has results.
 * The list reports back through the punch options, and afterPunch() then clears the search or
 * closes the dialog.
 */
#include "ui/orderactions/search_dish_dialog.h"

#include "database/db_cuisine.h"
#include "database/key_const.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/menu_cuisine_dish.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

SearchDishDialog::SearchDishDialog(QString orderAction, QWidget *parent)
    : QFrame(parent), m_action(std::move(orderAction))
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
    m_field = DishSearchList::makeField(this);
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
    m_view = new DishSearchList(this, QStringLiteral("item search"), body);
    // The options are built by a callback, and their searchCtrl holds a guarded pointer, so a
    // punch that ends after the dialog is gone does nothing here.
    m_view->setPunchOptions([this] {
        ItemPunchOptions opts;
        opts.isSearch = false;
        QPointer<SearchDishDialog> self(this);
        opts.searchCtrl = [self] {
            if (self) self->afterPunch();
        };
        return opts;
    });
    m_stack->addWidget(m_emptyBox);
    m_stack->addWidget(m_view);
    root->addWidget(body, 1);

    QPointer<SearchDishDialog> self(this);
    connect(m_field, &QLineEdit::textChanged, this, [self] {
        if (self) self->filterDish();
    });

    m_body = body;
    // fit() sets the height of m_body, so the member must be assigned first.
    fit();

    // The switches are read before the first search, because showBody() needs m_bestSelling to
    // choose the page for an empty field.
    getData();
    filterDish();
    qApp->installEventFilter(this);
}

// Pairs with the installation at the end of the constructor, so the application stops passing
// events here before the members are destroyed.
SearchDishDialog::~SearchDishDialog() { qApp->removeEventFilter(this); }

void SearchDishDialog::getData()
{
    try {
        m_bestSelling = DBCuisine::isBestSelling();
    } catch (const std::exception &e) {
        // A failed check leaves m_bestSelling false: the dialog still opens, and an empty field
        // shows the typing hint in place of the best sellers.
        qWarning().noquote() << "item search: best-seller check failed:" << e.what();
    }
    m_closeOnSelect = KeyConst::retriveVal(QStringLiteral("close_search_on_select"));
}

void SearchDishDialog::filterDish()
{
    m_view->search(m_field->text(), m_action);
    showBody();
}

// m_best is null until the best-seller page is first needed, hence the test before the comparison.
bool SearchDishDialog::bestSellingShown() const { return m_best && m_stack->currentWidget() == m_best; }

QString SearchDishDialog::emptyText() const
{
    return m_stack->currentWidget() == m_emptyBox ? m_empty->text() : QString();
}

// Results win over the other pages. Without any, the best sellers appear if they are enabled and
// the field is empty; otherwise a text is shown.
void SearchDishDialog::showBody()
{
    m_clear->setVisible(!m_field->text().isEmpty());
    if (!results().empty()) {
        m_stack->setCurrentWidget(m_view);
        return;
    }
    if (m_bestSelling && m_field->text().isEmpty()) {
        // Created on first need and then kept in the stack, so later empty searches reuse the same
        // page.
        if (!m_best) {
            m_best = new MenuCuisineDish(QStringLiteral("-2"), false, m_view->parentWidget());
            m_stack->addWidget(m_best);
        }
        m_stack->setCurrentWidget(m_best);
        return;
    }
    // With no results, "a" gives the typing hint and "ab" gives "No items found".
    m_empty->setText(m_field->text().size() < 2 ? QStringLiteral("Type at least 2 characters to search")
                                                : QStringLiteral("No items found"));
    m_stack->setCurrentWidget(m_emptyBox);
}

void SearchDishDialog::clearSearch()
{
    // Clearing an already empty field emits no textChanged, so the search has to be started
    // directly to refresh the page.
    if (m_field->text().isEmpty())
        filterDish();
    else
        m_field->clear(); // the change listener searches again
    m_field->setFocus();
}

// A screen of 1920 x 1080 yields 806 and 486, cut to 460 and 380; one 600 wide yields 252, raised
// to 320.
void SearchDishDialog::fit()
{
    const QSize screen = trevko::screenSize(this);
    setFixedWidth(std::clamp(int(screen.width() * 0.42), 320, 460));
    m_body->setFixedHeight(std::clamp(int(screen.height() * 0.45), 180, 380));
}

void SearchDishDialog::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // Measured again, because open() creates the dialog without a parent and the constructor ran
    // before it was hosted.
    fit();
    DishSearchList::focusAfterFirstShow(this, m_field, m_focused);
}

bool SearchDishDialog::onTop() const
{
    DialogHost *mine = DialogHost::of(this);
    if (!mine || mine->isClosed()) return false;
    return DialogHost::topmost(this) == mine;
}

bool SearchDishDialog::handleKey(QKeyEvent *event)
{
    // The application filter also sees keys meant for other windows, so a dialog lying above this
    // one keeps its keys. Returning false lets the key travel on, for instance into the search
    // field.
    if (event->type() != QEvent::KeyPress || !isVisible() || results().empty() || !onTop()) return false;
    return m_view->takeKey(event);
}

bool SearchDishDialog::eventFilter(QObject *watched, QEvent *e)
{
    // Returning true consumes the key, so the focused widget does not act on it as well.
    if (QKeyEvent *key = DishSearchList::keyAtFirstReceiver(watched, e); key && handleKey(key)) return true;
    return QFrame::eventFilter(watched, e);
}

void SearchDishDialog::scrollToSelected() { m_view->scrollToSelected(); }
QCoro::Task<void> SearchDishDialog::punchSelected() { return m_view->punchSelected(); }
QCoro::Task<void> SearchDishDialog::tapRow(int row) { return m_view->tapRow(row); }
QCoro::Task<void> SearchDishDialog::longPressRow(int row) { return m_view->longPressRow(row); }

void SearchDishDialog::afterPunch()
{
    // A punch can finish after the dialog was hidden; the search is then left alone.
    if (!isVisible()) return;
    if (!m_closeOnSelect) {
        clearSearch();
        return;
    }
    // After the current frame, and only this dialog's own page.
    QPointer<SearchDishDialog> self(this);
    // The close waits for the event loop because this runs inside the list's punch callback. By
    // then the host may already be closed, so that is checked again.
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        DialogHost *host = DialogHost::of(self);
        if (host && !host->isClosed()) host->closeWith(std::nullopt);
    });
}

QCoro::Task<void> SearchDishDialog::open(QWidget *ctx, QString orderAction)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new SearchDishDialog(std::move(orderAction)));
    (void)r;
}
