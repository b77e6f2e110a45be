/*
 * Moves items or recipes from this outlet to another, with one screen class driven by a Config of
 * flags, texts and three request functions. getData loads the outlets and selects the first,
 * getItems loads what can be sent there, and the dialogs turn entries into m_lines. Changing the
 * outlet discards the lines, since they were picked from the former outlet's list. After a stored
 * transfer sendData prints a slip where configured and starts afresh; after any other outcome the
 * lines stay.
 */
#include "screens/inventory/transfer_stock_screen.h"
#include "ui/common/base_text.h"

#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "print/other_print_receipt.h"
#include "print/printer_info.h"
#include "rules/print_format.h"
#include "rules/stock_document.h"
#include "rules/stock_transfer.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_screen_theme.h"
#include "ui/inventory/line_dialog.h"
#include "ui/inventory/outlets_dialog.h"
#include "ui/inventory/transfer_item_row.h"
#include "ui/inventory/transfer_stock_dialog.h"
#include "ui/inventory/ts_confirmation_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// All or nothing: the first element that is not an object or cannot be read throws, and no partial
// list is returned. Callers assign the result only once it is complete, so a bad reply leaves
// their old list in place.
template <typename T>
std::vector<T> recordsOf(const Json &list)
{
    std::vector<T> out;
    for (const Json &e : list) out.push_back(T::fromJson(rec::requireObject(e, "list element")));
    return out;
}

// These wrappers give the item and recipe calls matching signatures, so that their addresses can
// stand in a Config. The string and body are taken by value and moved on.
QCoro::Task<Json> itemOutlets() { return cuisineDishAPI::getOutletsItem(); }
QCoro::Task<Json> itemsFor(QString id) { return cuisineDishAPI::getStockItem(std::move(id)); }
QCoro::Task<Json> sendItems(Json b, QWidget *c) { return cuisineDishAPI::transfer_item(std::move(b), c); }
QCoro::Task<Json> recipeOutlets() { return cuisineDishAPI::getOutletsRecipe(); }
QCoro::Task<Json> recipesFor(QString id) { return cuisineDishAPI::getStockRecipe(std::move(id)); }
QCoro::Task<Json> sendRecipes(Json b, QWidget *c) { return cuisineDishAPI::transfer_recipe(std::move(b), c); }

} // namespace

TransferScreen::TransferScreen(const Config &config, QWidget *parent)
    : LinesDocumentScreen(config.screenName, config.titleKey, parent), m_cfg(config)
{
    // This runs within the constructor, so it reaches appBarActions of this class and not an
    // override further down.
    rebuildAppBar();
    auto *loaded = new QWidget;
    loaded->setObjectName(QStringLiteral("loaded"));
    auto *col = new QVBoxLayout(loaded);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(8);
    col->addWidget(outletBar());
    QLabel *placeholder = nullptr;
    if (m_cfg.scanning) {
        // A hidden target in the background colour: the listener hears the
        // whole window, the text only marks where it sits.
        placeholder = new QLabel(QStringLiteral("SCAN BARCODE"));
        placeholder->setFixedHeight(10);
        const QString surface = trevko::css(trevko::theme().surface);
        placeholder->setStyleSheet(QStringLiteral("font-size: 8px; color: %1;").arg(surface));
    }
    // Kept in a member so that redrawMore can hide both panes together while there are no items.
    m_panes = panes(itemPane(QStringLiteral("itemList"), 6, placeholder), linePane(true), 0);
    col->addWidget(m_panes, 1);
    // While the panes are visible their stretch of 1 takes the free height. When they are hidden
    // this spacer takes it, which keeps the outlet bar at the top.
    col->addStretch(0);
    setBody(loaded);
    redraw();
}

TransferScreen::~TransferScreen() = default;

QList<TransferItemRowUI *> TransferScreen::shownItems() const { return shownRows<TransferItemRowUI>(); }

double TransferScreen::totalQty() const { return stocktransfer::totalQty(m_lines); }

// --- layout ---------------------------------------------------------------------

QList<QWidget *> TransferScreen::appBarActions()
{
    QList<QWidget *> actions;
    // Without the printer button the bar gets no actions at all, as the base is not asked.
    if (!m_cfg.printerAction) return actions;
    auto *printer = new QToolButton;
    printer->setObjectName(QStringLiteral("printerSetup"));
    printer->setAutoRaise(true);
    printer->setFixedSize(35, 35);
    printer->setIconSize(QSize(25, 25));
    printer->setIcon(trevko::icon(QStringLiteral("settings"), 25, trevko::theme().primary));
    printer->setCursor(Qt::PointingHandCursor);
    connect(printer, &QToolButton::clicked, this,
            [this] { trevkoNav::openRoute(this, QStringLiteral("PrinterScreen"), QStringLiteral("cash")); });
    actions << printer;
    return actions;
}

// Also sets m_outletBar and m_outletName, which redrawMore uses without a null test, so the bar
// has to be built before the first redraw.
QWidget *TransferScreen::outletBar()
{
    auto *bar = new InventoryTappable([this] { changeOutlet(); });
    bar->setObjectName(QStringLiteral("outletBar"));
    bar->setLook(inventoryTheme::cardFill(), inventoryTheme::cardBorder(), 1, 8);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 10, 12, 10);
    auto *label = new QLabel(tr_("select_outlet"), bar);
    label->setStyleSheet(QStringLiteral("font-weight: 700;"));
    m_outletName = new QLabel(bar);
    m_outletName->setObjectName(QStringLiteral("outletName"));
    m_outletName->setStyleSheet(QStringLiteral("font-weight: 700; color: %1;").arg(trevko::css(trevko::baseText())));
    auto *arrow = new QLabel(bar);
    arrow->setPixmap(trevko::icon(QStringLiteral("arrow_drop_down"), 24, trevko::theme().onSurface).pixmap(24, 24));
    barRow->addWidget(label);
    barRow->addStretch(1);
    barRow->addWidget(m_outletName);
    barRow->addWidget(arrow);
    m_outletBar = bar;
    return bar;
}

// Shows the screen in stages: nothing before the outlets arrive, the bar alone once they are in,
// and the panes when the chosen outlet has items. An outlet without a name leaves its label empty.
void TransferScreen::redrawMore()
{
    m_outletBar->setVisible(!m_outlets.empty());
    m_outletName->setText(m_selectedOutlet ? m_selectedOutlet->name.value_or(QString()) : QString());
    m_panes->setVisible(!m_outletItems.empty());
}

QWidget *TransferScreen::itemRow(int index, QWidget *list)
{
    QPointer<TransferScreen> self(this);
    // Although this is a reference into m_outletItems, the lambda below captures a copy of the
    // item. A later reload of the list therefore cannot change or invalidate what a tap opens.
    const ItemPojo &item = m_outletItems[size_t(index)];
    auto *r = new TransferItemRowUI(item, [self, item] {
        if (self) self->openItem(item);
    }, list);
    r->setObjectName(QStringLiteral("item_") + item.itemId.value_or(QString()));
    return r;
}

// The cast holds because itemRow makes the rows of this list.
bool TransferScreen::searchRow(QWidget *row, const QString &q)
{
    return stocktransfer::nameMatches(static_cast<TransferItemRowUI *>(row)->item(), q);
}

QWidget *TransferScreen::lineRow(int index, std::function<void()> onTap)
{
    return new TransferItemRow(m_lines[size_t(index)], std::move(onTap));
}

// --- loading ----------------------------------------------------------------------

QCoro::Task<void> TransferScreen::getData()
{
    QPointer<TransferScreen> self(this);
    Running running(this);
    // The outlet request comes from the Config, so the same code loads item and recipe outlets.
    const Json reply = co_await m_cfg.getOutlets();
    if (!self) co_return;
    if (reply.is_array()) {
        try {
            // An unreadable list throws before the assignment. On a first load m_outlets is then
            // still empty, and the screen closes below just as it does for an empty list.
            m_outlets = recordsOf<RestaurantPojo>(reply);
            if (!m_outlets.empty()) m_selectedOutlet = m_outlets.front();
        } catch (const RecordTypeError &e) {
            qWarning().noquote() << "transfer outlets:" << e.what();
        }
    }
    // Without another outlet there is nothing to transfer to. The load is finished before pop,
    // because the screen may not survive being popped.
    if (m_outlets.empty()) {
        toast(QStringLiteral("other_outlet_not_found"));
        finishLoad();
        trevkoNav::pop(this);
        co_return;
    }
    // getItems ends with finishLoad itself, so it is not called again here.
    co_await getItems();
}

QCoro::Task<void> TransferScreen::getItems()
{
    QPointer<TransferScreen> self(this);
    Running running(this);
    const QString to = m_selectedOutlet ? m_selectedOutlet->id.value_or(QString()) : QString();
    // Each load takes a ticket. If outlet A is asked first and B second, A's late answer no longer
    // holds the latest ticket and is dropped; B's call then does the redraw and finishes the load.
    const int ticket = m_itemLoads.begin();
    const Json reply = co_await m_cfg.getItems(to);
    // A list is taken only for the outlet chosen now: an earlier outlet's
    // slow answer would put its items under this outlet's name.
    if (!self || !m_itemLoads.isLatest(ticket)) co_return;
    // An object reply is stored for the redraw and leaves the items as they are; after a change of
    // outlet that means none.
    if (reply.is_object()) {
        m_listReply = reply;
    } else if (reply.is_array()) {
        try {
            m_outletItems = recordsOf<ItemPojo>(reply);
            m_listReply = Json::object();
        } catch (const RecordTypeError &e) {
            // A list the records cannot be read from fails as a failed request.
            qWarning().noquote() << "transfer items:" << e.what();
            m_listReply = Json{{"success", 102}};
        }
        // Runs after a failed read as well, when the rows are rebuilt from the items held before.
        rebuildItems();
    }
    redraw();
    finishLoad();
}

QCoro::Task<void> TransferScreen::changeOutlet()
{
    QPointer<TransferScreen> self(this);
    // The pick is not compared with the current outlet, so choosing the same one again also asks
    // about the lines and reloads the items.
    std::optional<RestaurantPojo> picked = co_await OutletsDialog::open(this, m_outlets);
    if (!self || !picked) co_return;
    // Asked only when something would be lost; with no lines the outlet changes at once.
    if (!m_lines.empty()) {
        QWidget *ctx = this;
        // The alert's buttons call these handlers, which close the topmost dialog with a text.
        // That text comes back as the result awaited below.
        auto yes = [ctx] {
            if (DialogHost *top = DialogHost::topmost(ctx)) top->closeWith(QVariant(QStringLiteral("yes")));
        };
        auto no = [ctx] {
            if (DialogHost *top = DialogHost::topmost(ctx)) top->closeWith(QVariant(QStringLiteral("no")));
        };
        const DialogResult r = co_await TrevkoAlert::customAlertDialog(tr_("item_remove_alert"),
                                                                       tr_("item_remove_alert_msg"), yes, no, ctx);
        if (!self) co_return;
        // Only "yes" goes on. Dismissing the alert counts as no and keeps both the old outlet and
        // its lines.
        if (!r || r->typeId() != QMetaType::QString || r->toString() != QLatin1String("yes")) co_return;
        m_lines.clear();
    }
    // Set only after the question, so a refusal leaves the selection untouched.
    m_selectedOutlet = std::move(picked);
    // The last outlet's items are not this one's: none can be picked until its list is in.
    m_outletItems.clear();
    rebuildItems();
    redraw();
    co_await getItems();
}

// --- lines -------------------------------------------------------------------------

QCoro::Task<void> TransferScreen::openItem(ItemPojo item)
{
    QPointer<TransferScreen> self(this);
    // A stored transfer replaces the screen: a line typed into a dialog
    // opened during the send would go with the old one, unsent and unsaid.
    if (refuseWhileSending()) co_return;
    lineDialog::dropKeyboardFocus();
    const TransferStockDialog::Answer a = co_await TransferStockDialog::open(this, std::move(item), false);
    if (!self || a.kind != TransferStockDialog::Answer::Kind::Line) co_return;
    // The send state is tested again inside punchStockItem, as a send may have started while the
    // dialog was open.
    punchStockItem(a.line);
}

// Lets stocktransfer place the line in m_lines, then redraws the lines only; the item list does
// not depend on them.
void TransferScreen::punchStockItem(const ItemPojo &line)
{
    if (refuseWhileSending()) return;
    stocktransfer::punchStockItem(m_lines, line);
    redrawLines();
    emit redrawn();
}

// Unlike the stock documents, a scan here adds nothing by itself: it opens the dialog for one
// matching item, and the line comes from the answer. Unknown codes, and scans before the items are
// in, are ignored.
void TransferScreen::searchStockItem(const QString &code)
{
    if (!m_cfg.scanning || code.isEmpty() || m_outletItems.empty() || !scanVisible()) return;
    // openItem is started without being awaited, and it takes its own copy, so the local item may
    // go out of scope.
    if (std::optional<ItemPojo> item = stocktransfer::itemWithBarcode(m_outletItems, code)) openItem(*item);
}

QCoro::Task<void> TransferScreen::editLine(int index)
{
    QPointer<TransferScreen> self(this);
    // A tap can carry an index that no longer exists once lines have been removed.
    if (index < 0 || size_t(index) >= m_lines.size()) co_return;
    lineDialog::dropKeyboardFocus();
    // A copy, because the vector may change while the dialog is open. lineNow compares against it
    // to find where the line is now.
    const ItemPojo line = m_lines[size_t(index)];
    const TransferStockDialog::Answer a = co_await TransferStockDialog::open(this, line, true);
    if (!self || a.kind == TransferStockDialog::Answer::Kind::None) co_return;
    // The answer is dropped if a send began meanwhile, since the request already carries the old
    // line.
    if (refuseWhileSending()) co_return;
    // A scan may have added to the line while the dialog was open.
    applyLineAnswer(m_lines, stocktransfer::lineNow(m_lines, size_t(index), line), line, a, stocktransfer::editedLine,
                    stocktransfer::lineLeft);
    redrawLines();
    emit redrawn();
}

// --- sending -----------------------------------------------------------------------

QCoro::Task<void> TransferScreen::confirmSend()
{
    QPointer<TransferScreen> self(this);
    if (nothingToSend()) co_return;
    const std::optional<TSConfirmationDialog::Answer> a =
        co_await TSConfirmationDialog::open(this, tr_(m_cfg.confirmTitleKey));
    // No answer means the dialog was left, and the lines stay as they are.
    if (!self || !a) co_return;
    co_await sendData(a->cmt, a->inv);
}

QCoro::Task<void> TransferScreen::sendData(QString comment, QString consume)
{
    QPointer<TransferScreen> self(this);
    Running running(this);
    // Guards the dereferences below; without an outlet nothing is sent.
    if (!m_selectedOutlet) co_return;
    const QString from = KeyConst::retriveString(QStringLiteral("rest_id"));
    const QString to = m_selectedOutlet->id.value_or(QString());
    Json body = stocktransfer::body(from, to, comment, consume, m_lines);
    // Built before the wait from the same lines, outlet and comment as the body, so the paper
    // shows what was sent even if the screen has changed by the time it prints.
    const Json slip = stocktransfer::slip(KeyConst::retriveString(QStringLiteral("restaurant_name")),
                                          m_selectedOutlet->name.value_or(QString()), comment, m_lines);
    // Read ahead of the request, so noteSendOutcome records the reply under the key that belongs
    // to this send.
    const QString key = sendKey();
    const Json reply = co_await m_cfg.send(std::move(body), this);
    noteSendOutcome(key, reply);
    if (!self) co_return;
    const stocktransfer::Outcome o = stocktransfer::outcome(reply);
    switch (o.kind) {
    case stocktransfer::Outcome::Kind::Stored:
        toast(QStringLiteral("transfer_success_msg"));
        // Announced before printing, so listeners do not wait for the printer.
        emit sendFinished(true);
        if (m_cfg.printsSlip) co_await printStock(slip);
        // Printing waits too, so the screen has to be tested again before startAfresh uses it.
        if (!self) co_return;
        startAfresh();
        co_return;
    case stocktransfer::Outcome::Kind::Refused:
        // The server said why; the lines stay for another try.
        co_await TrevkoAlert::customAlert(QString(), o.message, this);
        if (!self) co_return;
        emit sendFinished(false);
        co_return;
    // No message is shown from here; the lines remain for another send.
    case stocktransfer::Outcome::Kind::Kept: emit sendFinished(false); co_return;
    }
}

// Printing problems end here and do not reach sendData. The transfer is already stored by then, so
// a printer fault must not stop the fresh start and leave sent lines on screen.
QCoro::Task<void> TransferScreen::printStock(Json slip)
{
    // The shared pointer lives in the coroutine's frame and keeps the receipt object alive until
    // the awaited call is done.
    auto printer = std::make_shared<OtherPrintReceipt>(this, PrintFormat::tStock);
    OtherPrintReceipt::Args a;
    a.data = SlipData(std::move(slip));
    try {
        co_await printer->createOtherReceiptData(a);
    } catch (const PrinterInfoError &) {
        // the print request has shown why
    } catch (const std::exception &e) {
        qWarning().noquote() << "transfer slip:" << e.what();
    }
}

void TransferScreen::startAfresh()
{
    Navigator *nav = Navigator::root();
    if (nav && nav->topPage() == this) {
        // The replacement may destroy this screen, so nothing of it is used afterwards. The new
        // page loads outlets and items from the beginning.
        nav->pushReplacementNamed(QString::fromLatin1(m_cfg.route));
        return;
    }
    // Not the top page (shown some other way): the same screen, emptied.
    m_lines.clear();
    // On this path the chosen outlet and its item list stay; only the lines are gone.
    redraw();
}

// --- the two screens -----------------------------------------------------------------

const TransferScreen::Config &TransferStockScreen::itemConfig()
{
    // Built once on the first call and shared by later screens. The values are matched by
    // position, so a change in the order of the Config fields has to be repeated here. The three
    // flags turn on scanning, the printer button and the slip.
    static const Config c{"TransferStockScreen", "TransferStock", "transfer_item_stock", "transfer_stock",
                          true, true, true, &itemOutlets, &itemsFor, &sendItems};
    return c;
}

TransferStockScreen::TransferStockScreen(QWidget *parent) : TransferScreen(itemConfig(), parent) {}

const TransferScreen::Config &TransferRecipeScreen::recipeConfig()
{
    // With the three flags off, searchStockItem returns at once, the app bar has no printer button
    // and sendData skips the slip. Otherwise recipes run through the same steps as items, with
    // their own requests.
    static const Config c{"TransferRecipeScreen", "TransferRecipe", "transfer_recipe_stock", "transfer_item_stock",
                          false, false, false, &recipeOutlets, &recipesFor, &sendRecipes};
    return c;
}

TransferRecipeScreen::TransferRecipeScreen(QWidget *parent) : TransferScreen(recipeConfig(), parent) {}

namespace {
// Evaluated during static initialisation, so both names are known to RouteGenerator without any
// call from elsewhere.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("TransferStockScreen"),
                                   [](const RouteTarget &) { return std::make_unique<TransferStockScreen>(); });
    RouteGenerator::registerScreen(QStringLiteral("TransferRecipeScreen"),
                                   [](const RouteTarget &) { return std::make_unique<TransferRecipeScreen>(); });
    return true;
}();
} // namespace
