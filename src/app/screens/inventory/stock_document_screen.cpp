/*
 * Collects the lines of one stock document beside a searchable category list and sends them in one
 * request, with a DocConfig deciding how each document differs. getData fills the categories; a
 * tapped row, a scan or the camera turns an item into a line, and punchStockItem puts it into
 * m_lines. confirmSend leads to setSendData, which builds the body, posts it and lets afterSuccess
 * drop the lines once the server has stored them. Coroutines that use the screen after a wait hold
 * a QPointer to it, because the screen may be destroyed meanwhile.
 */
#include "screens/inventory/stock_document_screen.h"

#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/item_row.h"
#include "ui/inventory/line_dialog.h"
#include "ui/inventory/stock_dialog.h"

#include <QDebug>
#include <QLabel>
#include <QToolButton>

#include <stdexcept>

// The screen keeps a reference to the configuration, so the object passed in must outlive it. The
// rebuildAppBar call below reaches only this class's appBarActions, since virtual calls in a
// constructor do not go to a derived class; a subclass with its own actions has to rebuild the bar
// in its own constructor.
StockDocumentScreen::StockDocumentScreen(const stockdoc::DocConfig &config, QWidget *parent)
    : LinesDocumentScreen(config.screenName, config.titleKey, parent), m_cfg(config)
{
    QLabel *placeholder = nullptr;
    if (m_cfg.scanning) {
        placeholder = new QLabel(QStringLiteral("SCAN BARCODE"));
        placeholder->hide();
    }
    setBody(panes(itemPane(QStringLiteral("categoryList"), 8, placeholder), linePane(m_cfg.totalRow), 8));
    rebuildAppBar();
    redraw();
}

StockDocumentScreen::~StockDocumentScreen() = default;

QList<ItemRow *> StockDocumentScreen::shownCategories() const { return shownRows<ItemRow>(); }

QString StockDocumentScreen::searchText() const { return searchController()->text(); }

// --- layout ---------------------------------------------------------------------

QList<QWidget *> StockDocumentScreen::appBarActions()
{
    QList<QWidget *> actions;
    // Without scanning the base actions stand alone; with it the camera button goes in front of
    // them.
    if (!m_cfg.scanning) return DocumentScreen::appBarActions();
    auto *camera = new QToolButton;
    camera->setObjectName(QStringLiteral("cameraScan"));
    camera->setAutoRaise(true);
    camera->setFixedSize(35, 35);
    camera->setIconSize(QSize(25, 25));
    camera->setIcon(trevko::icon(QStringLiteral("qr_code_scanner"), 25, trevko::theme().primary));
    camera->setCursor(Qt::PointingHandCursor);
    connect(camera, &QToolButton::clicked, this, [this] { cameraScan(); });
    actions << camera << DocumentScreen::appBarActions();
    return actions;
}

QWidget *StockDocumentScreen::itemRow(int index, QWidget *list)
{
    // The tap handler holds a QPointer instead of a bare this, so a tap delivered after the screen
    // has gone does nothing.
    QPointer<StockDocumentScreen> self(this);
    auto onTap = [self](const StockItemPojo &item) {
        if (self) self->openItem(item);
    };
    // A reconcile lists every item of a shown category.
    const QString inside = m_cfg.filterInsideCategory ? searchText() : QString();
    // The current search text goes in at construction, so a row rebuilt in the middle of a search
    // starts out narrowed the way searchRow would narrow it.
    return new ItemRow(m_categories[size_t(index)], onTap, m_cfg.hideStock, inside, list);
}

// Tells whether a category row stays visible for q, passing the text on to the row first when
// items are filtered inside it. The cast relies on itemRow having made every row that is passed
// in.
bool StockDocumentScreen::searchRow(QWidget *row, const QString &q)
{
    auto *r = static_cast<ItemRow *>(row);
    if (m_cfg.filterInsideCategory) r->setSearchText(q);
    return stockdoc::categoryShown(r->category(), q);
}

QWidget *StockDocumentScreen::lineRow(int index, std::function<void()> onTap)
{
    return new ListItemRow(m_lines[size_t(index)], std::move(onTap));
}

// --- loading ----------------------------------------------------------------------

QCoro::Task<void> StockDocumentScreen::getData()
{
    QPointer<StockDocumentScreen> self(this);
    Running running(this);
    const Json reply = co_await cuisineDishAPI::getCatInventoryItem();
    if (!self) co_return;
    // An object reply is kept as it came and leaves the categories alone. A reply that is neither
    // object nor array changes neither field.
    if (reply.is_object()) {
        m_listReply = reply;
    } else if (reply.is_array()) {
        // Records are read into a local vector first: if the third of five cannot be read, the two
        // before it are dropped and m_categories keeps its former list.
        std::vector<CatInventoryPojo> cats;
        try {
            for (const Json &c : reply) cats.push_back(CatInventoryPojo::fromJson(c));
            m_listReply = Json::object();
            m_categories = std::move(cats);
            rebuildItems();
        } catch (const RecordTypeError &e) {
            // A list the records cannot be read from fails as a failed request.
            qWarning().noquote() << "inventory list:" << e.what();
            m_listReply = Json{{"success", 102}};
        }
    }
    // Drawn before afterLoad, so the list is on screen while a document loads what it needs next.
    redraw();
    co_await afterLoad();
    if (!self) co_return;
    finishLoad();
}

// --- lines -------------------------------------------------------------------------

void StockDocumentScreen::punchStockItem(const StockItemPojo &line)
{
    // The request already holds its lines and afterSuccess clears them all, so a line added during
    // the send would vanish unsent.
    if (refuseWhileSending()) return;
    if (m_cfg.doc == stockdoc::Doc::Audit && !stockdoc::auditIdentifiable(line)) {
        toast(QStringLiteral("item_not_identified"));
        return;
    }
    stockdoc::punchStockItem(m_lines, line);
    redrawLines();
    emit redrawn();
}

StockItemPojo StockDocumentScreen::getItemStock(const StockItemPojo &item) const
{
    return m_cfg.doc == stockdoc::Doc::Audit ? stockdoc::auditScanLine(item) : stockdoc::scanLine(item);
}

void StockDocumentScreen::searchStockItem(const QString &code)
{
    if (!m_cfg.scanning || code.isEmpty() || !isPanelVisible()) return;
    // Two items sharing a barcode give two lines from one scan; a code that matches nothing
    // changes nothing.
    for (const StockItemPojo &item : stockdoc::itemsWithBarcode(m_categories, code)) punchStockItem(getItemStock(item));
}

// The item is taken by value because the coroutine outlives the caller's reference once the dialog
// suspends it. A send started while the dialog is open is still caught, by the check in
// punchStockItem.
QCoro::Task<void> StockDocumentScreen::openItem(StockItemPojo item)
{
    QPointer<StockDocumentScreen> self(this);
    lineDialog::dropKeyboardFocus();
    const QString mode = QString::fromLatin1(m_cfg.dialogMode);
    const StockDialog::Answer a = co_await StockDialog::open(this, item, false, mode);
    if (!self || a.kind != StockDialog::Answer::Kind::Line) co_return;
    punchStockItem(a.line);
}

QCoro::Task<void> StockDocumentScreen::editLine(int index)
{
    QPointer<StockDocumentScreen> self(this);
    if (index < 0 || size_t(index) >= m_lines.size()) co_return;
    lineDialog::dropKeyboardFocus();
    // This copy fills the dialog and afterwards lets lineNow find the line again, as the index
    // alone may be stale by then.
    const StockItemPojo line = m_lines[size_t(index)];
    const QString mode = QString::fromLatin1(m_cfg.dialogMode);
    const StockDialog::Answer a = co_await StockDialog::open(this, line, true, mode);
    if (!self || a.kind == StockDialog::Answer::Kind::None) co_return;
    // Checked after the dialog, because a send can begin while it is open.
    if (refuseWhileSending()) co_return;
    // A scan may have merged into the line while the dialog was open.
    applyLineAnswer(m_lines, stockdoc::lineNow(m_lines, size_t(index), line), line, a, stockdoc::editedLine,
                    stockdoc::lineLeft);
    redrawLines();
    emit redrawn();
}

QCoro::Task<void> StockDocumentScreen::cameraScan()
{
    QPointer<StockDocumentScreen> self(this);
    const QString route = QStringLiteral("ScanBarcode");
    const DialogResult r = co_await trevkoNav::openRoute(this, route);
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    const QString code = r->toString();
    if (code == QLatin1String("-1")) co_return; // cancelled
    // Takes the same path as a wedge scan, so the panel has to be visible here too.
    searchStockItem(code);
}

// --- sending -----------------------------------------------------------------------

QCoro::Task<void> StockDocumentScreen::confirmSend()
{
    if (nothingToSend()) co_return;
    co_await setSendData(QString());
}

Json StockDocumentScreen::body(const QString &)
{
    return stockdoc::documentBody(m_cfg, KeyConst::retriveString(QStringLiteral("rest_id")),
                                  KeyConst::retriveString(QStringLiteral("rest_uniq_id")), m_lines);
}

QCoro::Task<Json> StockDocumentScreen::post(Json b) { return m_cfg.send(std::move(b), this); }

void StockDocumentScreen::afterSuccess() { m_lines.clear(); }

// Returns false when the body cannot be built, the screen has gone or the reply is no success.
// True does not promise that the screen still exists, since the reload at the end waits again;
// callers must test their own pointer.
QCoro::Task<bool> StockDocumentScreen::setSendData(QString note)
{
    QPointer<StockDocumentScreen> self(this);
    Running running(this);
    Json b;
    try {
        b = body(note);
    } catch (const std::invalid_argument &e) {
        // A line the server could not price; the quantity dialog lets none through.
        qWarning().noquote() << "stock document:" << e.what();
        toast(QStringLiteral("api_catch_error_msg"));
        co_return false;
    }
    // Taken before the wait, so the outcome is noted under the key this request went out with.
    const QString key = sendKey();
    const Json reply = co_await post(std::move(b));
    noteSendOutcome(key, reply);
    if (!self) co_return false;
    if (!stockdoc::isSuccess(reply, m_cfg.success)) {
        emit sendFinished(false);
        co_return false;
    }
    // An empty string means no toast; the pointer itself must not be null.
    if (*m_cfg.successToast) toast(QString::fromLatin1(m_cfg.successToast));
    // The lines go before the redraw and the signal, so listeners to sendFinished find the
    // document already emptied.
    afterSuccess();
    rebuildAppBar();
    redraw();
    emit sendFinished(true);
    if (m_cfg.reloadAfterSuccess) co_await getData();
    co_return true;
}
