/*
 * Runs the shared life of a document screen: load, draw, edit lines, send. The constructor queues
 * the first getData(); by the first redraw() or rebuildItems() the subclass must have built its
 * panes and called setBody(), since those widgets are used unchecked. redraw() picks the body's
 * page from m_listReply and remakes the lines, while the item rows are remade by rebuildItems()
 * and only shown or hidden by the search. done() wraps the subclass's confirmSend() in two counts,
 * one behind isBusy() and one behind isSending().
 */
#include "screens/inventory/document_screen.h"

#include "ui/common/unanswered_send.h"
#include "apis/request_outcome.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "rules/stock_document.h"
#include "screens/inventory/document_frame.h"
#include "ui/common/barcode_keyboard_listener.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_layout.h"
#include "ui/inventory/inventory_screen_theme.h"
#include "ui/inventory/line_dialog.h"
#include "ui/inventory/party_choice.h"
#include "ui/order_items_ui.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

DocumentScreen::DocumentScreen(const char *screenName, const char *titleKey, QWidget *parent)
    : QWidget(parent), m_titleKey(titleKey), m_search(new TextController({}, this))
{
    m_root = inventoryTheme::screenRoot(this, screenName);
    connect(m_search, &TextController::textChanged, this, [this] { applySearch(); });
    documentFrame::loadSoon(this);
}

DocumentScreen::~DocumentScreen() = default;

bool DocumentScreen::itemPaneShown() const
{
    // isVisible() stays true for a pane that is fully covered or clipped away, so the visible
    // region is checked too. Before the pane is built the answer is false.
    return m_items && m_items->isVisible() && !m_items->visibleRegion().isEmpty();
}

void DocumentScreen::toast(const QString &key) { ApiResponse().showMsg(this, trevko::tr(key)); }

bool DocumentScreen::nothingToSend()
{
    if (lineCount() > 0) return false;
    toast(QStringLiteral("txt_fill_data"));
    return true;
}

void DocumentScreen::finishLoad()
{
    // Counted before the signal, so a slot that reads loadsFinished() sees this load included.
    ++m_loadsFinished;
    emit loadFinished();
}

// --- layout ---------------------------------------------------------------------

QFrame *DocumentScreen::itemPane(const QString &listName, int spacing, QWidget *scanPlaceholder)
{
    QWidget *scanTarget = nullptr;
    if (scanPlaceholder) {
        QPointer<DocumentScreen> self(this);
        m_listener = new BarcodeKeyboardListener(
            scanPlaceholder,
            [self](const QString &code) {
                if (self) self->scanned(code);
            },
            std::chrono::milliseconds(100));
        scanTarget = m_listener;
    }
    m_items = documentFrame::itemPane(m_search, scanTarget, listName, spacing, &m_itemScroll);
    return m_items;
}

QWidget *DocumentScreen::linePane(bool totalRow)
{
    QVBoxLayout *col = nullptr;
    QWidget *panel = documentFrame::linePane(&col, &m_lineList);
    if (totalRow) {
        QWidget *total =
            trevkoOrder::calRow(trevko::tr(QStringLiteral("total_qty")).toUpper(), stockdoc::quantityText(0));
        total->setObjectName(QStringLiteral("totalRow"));
        // Found by object name inside the row calRow() made. Without a total row m_total stays
        // null, and redrawLines() then skips the total.
        m_total = total->findChild<QLabel *>(QStringLiteral("value"));
        col->addWidget(total);
    }
    auto *doneBtn = new TrevkoButton(trevko::tr(QStringLiteral("done")).toUpper(), [this] { done(); });
    doneBtn->setObjectName(QStringLiteral("doneBtn"));
    col->addWidget(doneBtn);
    return panel;
}

QWidget *DocumentScreen::panes(QWidget *items, QWidget *lines, int margin)
{
    auto *panels = new QWidget;
    panels->setObjectName(QStringLiteral("panels"));
    auto *row = new QHBoxLayout(panels);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(0);
    // The panes share the width 6 to 4 after the fixed divider: with margin 0 and 1001 pixels,
    // that is 600 and 400 unless a minimum size forces otherwise.
    row->addWidget(items, 6);
    auto *divider = new QFrame(panels);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(trevko::theme().divider)));
    row->addWidget(divider);
    row->addWidget(lines, 4);
    return panels;
}

void DocumentScreen::setBody(QWidget *content)
{
    m_body = new DocumentBody(content, [this] {
        // The busy marker again, then the same load.
        m_listReply.reset();
        // With the reply reset, this shows the busy page; it has to run before getData(), which
        // may store a new reply.
        redraw();
        getData();
    }, this);
    // Appended to the root, while replaceBar() inserts a first bar at index 0, so the bar ends up
    // on top whichever of the two is called first.
    m_root->addWidget(m_body, 1);
}

QList<QWidget *> DocumentScreen::appBarActions()
{
    if (!m_otherParty) return {};
    return {m_otherParty->button()};
}

QCoro::Task<void> DocumentScreen::afterLoad()
{
    if (m_otherParty) co_await m_otherParty->load(false);
}

void DocumentScreen::rebuildAppBar()
{
    QWidget *bar = trevkoAppBar::trevkoAP2(trevko::tr(QString::fromLatin1(m_titleKey)), this, appBarActions());
    documentFrame::replaceBar(m_root, m_appBar, bar);
}

// --- drawing --------------------------------------------------------------------

void DocumentScreen::redraw()
{
    m_body->showFor(m_listReply, isListEmpty());
    redrawMore();
    redrawLines();
    emit redrawn();
}

void DocumentScreen::rebuildItems()
{
    auto *list = m_itemScroll->widget();
    auto *rows = static_cast<QVBoxLayout *>(list->layout());
    for (QWidget *r : m_rows) {
        rows->removeWidget(r);
        inventoryLayout::dispose(r);
    }
    m_rows.clear();
    for (int i = 0; i < itemCount(); ++i) {
        QWidget *r = itemRow(i, list);
        // Inserting at i keeps the rows in item order and the list's closing stretch behind them:
        // after two rows the stretch sits at index 2.
        rows->insertWidget(i, r);
        m_rows.append(r);
    }
    // New rows start out unfiltered, so the text already in the search field is applied to them
    // here.
    applySearch();
}

void DocumentScreen::applySearch()
{
    const QString q = m_search->text();
    for (QWidget *r : m_rows) r->setVisible(searchRow(r, q));
    emit redrawn();
}

void DocumentScreen::redrawLines()
{
    if (!m_lineList) return;
    // Out of the tree at once: lookups see only the new rows.
    inventoryLayout::clearLayout(m_lineList, 1);
    QPointer<DocumentScreen> self(this);
    for (int index = 0; index < lineCount(); ++index) {
        // The tap carries the line's position at drawing time. Any change to the lines needs a
        // redrawLines() after it, or a tap would edit a different line.
        QWidget *row = lineRow(index, [self, index] {
            if (self) self->editLine(index);
        });
        row->setObjectName(QStringLiteral("line%1").arg(index));
        m_lineList->insertWidget(index, row);
    }
    if (m_total) m_total->setText(stockdoc::quantityText(totalQty()));
}

// --- sending ----------------------------------------------------------------------

QCoro::Task<void> DocumentScreen::done()
{
    QPointer<DocumentScreen> self(this);
    // Lives in the coroutine's frame, so the busy count drops on every way out, including the
    // early return.
    Running running(this);
    // Raised before the first question is asked, so refuseWhileSending() already holds the lines
    // still while the cashier is deciding.
    ++m_sending;
    const auto finished = [&] {
        if (self) --m_sending;
    };
    // The last send may be on the server already: a second one is the
    // cashier's choice, made knowingly.
    const bool go = co_await unansweredSend::mayGo(this, sendKey(), QStringLiteral("Check the stock before sending it again."));
    // The screen can be destroyed during the wait, so `self` is tested before any member is
    // touched. If the cashier declined, finished() lowers the count again; if the screen is gone,
    // it does nothing.
    if (!self || !go) {
        finished();
        co_return;
    }
    co_await confirmSend();
    finished();
}

void DocumentScreen::noteSendOutcome(const QString &key, const Json &reply) { unansweredSend::note(key, reply); }

// The class name comes from the object's real type, so it tells documents apart only if each
// subclass declares Q_OBJECT. Two screens of the same class share one key.
QString DocumentScreen::sendKey() const { return QString::fromLatin1(metaObject()->className()); }

bool DocumentScreen::refuseWhileSending()
{
    if (!isSending()) return false;
    // Shown directly, not through toast(), because this is finished text and toast() expects a
    // translation key.
    ApiResponse().showMsg(this, QStringLiteral("The document is being sent: add this after it is done"));
    return true;
}
