/*
 * Runs the item search page: a text box above a scrolling column of result tiles. A text change
 * starts filterDish(), which asks the server, keeps the answer in m_results and has redraw() turn
 * it into tiles. The state shared across the wait is the text in m_searchCtrl, and a reply counts
 * only while that text is still the one it was asked for.
 */
#include "screens/itemmaster/search_item_screen.h"

#include "apis/cuisine_dish_api.h"
#include "rules/item_master_lists.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"
#include "ui/common/clear_layout.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Runs during static initialisation, so the route name is known before any code asks for the page
// by name.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("SearchItemScreen"),
                                   [](const RouteTarget &) { return std::make_unique<SearchItemScreen>(); });
    return true;
}();

QToolButton *iconButton(const QString &name, const QString &icon, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(trevko::icon(icon, 22, trevko::baseColor()));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; }"));
    return b;
}

} // namespace

SearchItemScreen::SearchItemScreen(QWidget *parent) : QWidget(parent), m_searchCtrl(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("SearchItemScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SearchItemScreen { background: %1; }").arg(trevko::css(trevko::theme().pageBg)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setFixedHeight(64);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 6, 8, 6);
    h->setSpacing(4);
    QToolButton *back = iconButton(QStringLiteral("back"), QStringLiteral("arrow_back"), bar);
    connect(back, &QToolButton::clicked, this, [this] { trevkoNav::pop(this); });
    h->addWidget(back);
    QToolButton *close = iconButton(QStringLiteral("clearSearch"), QStringLiteral("close"), bar);
    connect(close, &QToolButton::clicked, this, [this] { clearSearch(); });
    SearchOpts opts;
    opts.suffix = close;
    m_search = new TrevkoSearch(m_searchCtrl, opts, bar);
    m_search->setObjectName(QStringLiteral("search"));
    h->addWidget(m_search, 1);
    col->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("resultScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    auto *innerLay = new QVBoxLayout(inner);
    innerLay->setContentsMargins(10, 8, 10, 10);
    m_listBox = new QWidget(inner);
    m_listBox->setObjectName(QStringLiteral("results"));
    m_list = new QVBoxLayout(m_listBox);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(6);
    innerLay->addWidget(m_listBox);
    innerLay->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);

    // Connected last, when m_list and m_listBox exist; redraw() uses both.
    connect(m_searchCtrl, &TextController::textChanged, this, [this] { filterDish(); });
}

void SearchItemScreen::clearSearch()
{
    if (m_searchCtrl->text().isEmpty()) return;
    // The change runs the search, which leaves the results empty.
    m_searchCtrl->clear();
}

QCoro::Task<void> SearchItemScreen::filterDish()
{
    // The page can be closed while the request is pending, so no member may be touched after the
    // wait until this pointer has been checked.
    QPointer<SearchItemScreen> self(this);
    const QString text = m_searchCtrl->text();
    // Old results go before the length check, so a text cut from three characters to two empties
    // the page without a request.
    m_results = Json::array();
    if (text.size() >= 3) {
        // Clears the old tiles from view during the wait. With "tea" typed and then "teas", the
        // reply to "tea" fails the text comparison below and returns without drawing or emitting
        // searched().
        redraw();
        const Json reply = co_await cuisineDishAPI::searchItem(text);
        if (!self) co_return;
        // A reply to an older text never replaces the results of the newer one.
        if (m_searchCtrl->text() != text) co_return;
        // A reply that is not an array leaves the results empty, and searched() is still emitted.
        if (reply.is_array()) m_results = reply;
    }
    redraw();
    emit searched();
}

void SearchItemScreen::redraw()
{
    trevko::clearLayout(m_list);
    if (!m_results.is_array()) return;
    QPointer<SearchItemScreen> self(this);
    int i = 0;
    for (const Json &item : m_results) {
        if (!item.is_object()) continue;
        auto *tile = new ItemUI(itemmaster::variantOf(item).toMap(),
                                [self](const QString &) {
                                    // Closing with true is passed on only if the page still exists
                                    // when the tile calls back.
                                    if (self) trevkoNav::pop(self, QVariant(true));
                                },
                                m_listBox);
        // Counts the tiles made, not the positions in m_results: for an object, a null and an
        // object the tiles get 0 and 1.
        tile->setProperty("resultIndex", i++);
        m_list->addWidget(tile);
    }
}
