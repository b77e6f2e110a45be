/*
 * Searches dishes as the user types and shows one of three bodies: the result list, a best-seller
 * menu or a blank page. A text change runs filterDish(), which has the list search and then lets
 * showBody() choose the body. placeOrderMode() separates use within billing from use as a page of
 * its own, which has a back button. Keys arrive through an application-wide event filter and go to
 * the list only while this screen is visible, has results and is not covered. Punching and row
 * taps are passed on to the list.
 */
#include "ui/search_dish.h"

#include "database/db_cuisine.h"
#include "ui/common/barcode_keyboard_listener.h"
#include "ui/common/routegenerator.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/menu_cuisine_dish.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStackedLayout>
#include <QToolButton>

SearchDish::SearchDish(QString screen, QString action, QWidget *parent)
    : QWidget(parent), m_screen(std::move(screen)), m_action(std::move(action))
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
    m_field = DishSearchList::makeField(bar);
    // On the billing screen the scans go into it: each is a code of its own.
    if (placeOrderMode()) m_field->setProperty(BarcodeKeyboardListener::kScanEntry, true);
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
    m_view = new DishSearchList(this, QStringLiteral("SearchDish: search"), body);
    // The options are worked out anew at each call. In billing they carry a callback that empties
    // the search, which the list can use after a punch; outside billing isSearch is set instead.
    m_view->setPunchOptions([this] {
        ItemPunchOptions opts;
        opts.isSearch = !placeOrderMode();
        if (placeOrderMode()) {
            QPointer<SearchDish> self(this);
            opts.searchCtrl = [self] {
                if (self) self->clearSearch();
            };
        }
        return opts;
    });
    m_stack->addWidget(m_emptyBody);
    m_stack->addWidget(m_view);
    root->addWidget(body, 1);

    connect(m_field, &QLineEdit::textChanged, this, [self] {
        if (self) self->filterDish();
    });
    // A cursor move re-runs the search of the same text: the same results,
    // the highlight back on the first row.
    connect(m_field, &QLineEdit::cursorPositionChanged, this, [self] {
        if (!self || self->m_field->text() != self->m_lastText) return;
        self->m_view->highlight(0);
    });
    // The first search runs before the best-seller check; getData() then picks the body a second
    // time with the flag known.
    filterDish();
    getData();
    // Installed on the application, so keys are seen whichever widget has the focus. The
    // destructor takes it off again before the members go.
    qApp->installEventFilter(this);
}

SearchDish::~SearchDish() { qApp->removeEventFilter(this); }

void SearchDish::registerRoute()
{
    RouteGenerator::registerScreen(QStringLiteral("SearchDish"), [](const RouteTarget &t) {
        QString screen, action;
        // The first value is the screen and the second the action. The pointer form of any_cast
        // gives null on a type mismatch, so a missing or differently typed value leaves its string
        // empty instead of throwing.
        if (t.values.size() > 0)
            if (const auto *s = std::any_cast<QString>(&t.values[0])) screen = *s;
        if (t.values.size() > 1)
            if (const auto *s = std::any_cast<QString>(&t.values[1])) action = *s;
        return std::unique_ptr<QWidget>(new SearchDish(screen, action));
    });
}

namespace {
// The comma expression runs the registration while static variables are initialised; the constant
// itself only gives the call a place.
const bool g_routeRegistered = (SearchDish::registerRoute(), true);
}

void SearchDish::filterDish()
{
    // Stored first, because the cursor listener compares against it to tell a mere cursor move
    // from a text not yet searched.
    m_lastText = m_field->text();
    m_view->search(m_lastText, m_action);
    showBody();
}

void SearchDish::refresh() { m_view->refresh(); }

// Clearing an already empty line edit emits no textChanged, so that case has to run the search
// itself. The focus returns to the field either way, ready for the next entry.
void SearchDish::clearSearch()
{
    // Setting the text runs the search through the change listener.
    if (m_field->text().isEmpty()) filterDish();
    else m_field->clear();
    m_field->setFocus();
}

// A failing database check is logged and counts as having no best sellers, so the search itself
// keeps working.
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

// Results come first, then the best-seller menu in billing, then the blank page. The menu is built
// only when needed and deleted as soon as results appear, so a later empty search builds a fresh
// one.
void SearchDish::showBody()
{
    if (!results().empty()) {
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
    DishSearchList::focusAfterFirstShow(this, m_field, m_focusedOnce);
}

// Checks the topmost dialog, the active modal widget and the navigator's top page in turn. Each
// one blocks only if it does not contain this screen, so a search placed inside a dialog still
// takes keys. Where none of them exists, the screen counts as on top.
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

// Returning false lets the key continue to its normal receiver, so typing into other widgets is
// untouched while there are no results or something covers the screen.
bool SearchDish::handleKey(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || !isVisible()) return false;
    if (results().empty()) return false;
    if (!routeOnTop()) return false;
    return m_view->takeKey(event);
}

// Qt offers an unhandled key to one parent after another, and an application filter sees each of
// these deliveries. keyAtFirstReceiver picks the event to act on, and returning true ends its
// delivery once the list has used it.
bool SearchDish::eventFilter(QObject *watched, QEvent *e)
{
    if (QKeyEvent *key = DishSearchList::keyAtFirstReceiver(watched, e); key && handleKey(key)) return true;
    return QWidget::eventFilter(watched, e);
}

void SearchDish::scrollToSelected() { m_view->scrollToSelected(); }
QCoro::Task<void> SearchDish::punchSelected() { return m_view->punchSelected(); }
QCoro::Task<void> SearchDish::tapRow(int row) { return m_view->tapRow(row); }
QCoro::Task<void> SearchDish::longPressRow(int row) { return m_view->longPressRow(row); }
