#include "screens/inventory/stock_document_screen.h"

#include "screens/inventory/document_frame.h"
#include "apis/api_response.h"
#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "helper/color_helper.h"
#include "ui/common/barcode_keyboard_listener.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/item_row.h"
#include "ui/inventory/stock_dialog.h"
#include "ui/order_items_ui.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

QString tr_(const QString &key) { return trevko::tr(key); }

void dropKeyboardFocus()
{
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
}

} // namespace

StockDocumentScreen::Running::Running(StockDocumentScreen *s) : screen(s) { ++s->m_running; }
StockDocumentScreen::Running::~Running()
{
    if (screen) --screen->m_running;
}

StockDocumentScreen::StockDocumentScreen(const stockdoc::DocConfig &config, QWidget *parent)
    : QWidget(parent), m_cfg(config), m_search(new TextController({}, this))
{
    setObjectName(QString::fromLatin1(m_cfg.screenName));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorHelper::bgClr(this));
    setPalette(pal);
    build();
    connect(m_search, &TextController::textChanged, this, [this] { applySearch(); });
    QPointer<StockDocumentScreen> self(this);
    // The list loads once the subclass is complete (its hooks run after the load).
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) self->getData();
        },
        Qt::QueuedConnection);
}

StockDocumentScreen::~StockDocumentScreen() = default;

QString StockDocumentScreen::searchText() const { return m_search->text(); }

bool StockDocumentScreen::isPanelVisible() const
{
    return m_items && m_items->isVisible() && !m_items->visibleRegion().isEmpty();
}

// --- layout ---------------------------------------------------------------------

void StockDocumentScreen::build()
{
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_panels = new QWidget;
    m_panels->setObjectName(QStringLiteral("panels"));
    auto *row = new QHBoxLayout(m_panels);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);
    row->addWidget(itemPanel(), 6);
    auto *divider = new QFrame(m_panels);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(trevko::theme().divider)));
    row->addWidget(divider);
    row->addWidget(linePanel(), 4);
    m_body = new DocumentBody(m_panels, [this] {
        // The busy marker again, then the same load.
        m_listReply.reset();
        redraw();
        getData();
    }, this);
    rebuildAppBar();
    m_root->addWidget(m_body, 1);
    redraw();
}

void StockDocumentScreen::rebuildAppBar()
{
    QWidget *bar = trevkoAppBar::trevkoAP2(tr_(QString::fromLatin1(m_cfg.titleKey)), this, appBarActions());
    documentFrame::replaceBar(m_root, m_appBar, bar);
}

QList<QWidget *> StockDocumentScreen::appBarActions()
{
    QList<QWidget *> actions;
    if (!m_cfg.scanning) return actions;
    auto *camera = new QToolButton;
    camera->setObjectName(QStringLiteral("cameraScan"));
    camera->setAutoRaise(true);
    camera->setFixedSize(35, 35);
    camera->setIconSize(QSize(25, 25));
    camera->setIcon(trevko::icon(QStringLiteral("qr_code_scanner"), 25, trevko::theme().primary));
    camera->setCursor(Qt::PointingHandCursor);
    connect(camera, &QToolButton::clicked, this, [this] { cameraScan(); });
    actions << camera;
    return actions;
}

QWidget *StockDocumentScreen::itemPanel()
{
    QWidget *scanTarget = nullptr;
    if (m_cfg.scanning) {
        auto *placeholder = new QLabel(QStringLiteral("SCAN BARCODE"));
        placeholder->hide();
        QPointer<StockDocumentScreen> self(this);
        m_listener = new BarcodeKeyboardListener(
            placeholder,
            [self](const QString &code) {
                if (self) self->searchStockItem(code);
            },
            std::chrono::milliseconds(100));
        scanTarget = m_listener;
    }
    QFrame *box = documentFrame::itemPane(m_search, scanTarget, QStringLiteral("categoryList"), 8, &m_itemScroll);
    m_items = box;
    return box;
}

QWidget *StockDocumentScreen::linePanel()
{
    QVBoxLayout *col = nullptr;
    QWidget *panel = documentFrame::linePane(&col, &m_lineList);
    if (m_cfg.totalRow) {
        QWidget *total = trevkoOrder::calRow(tr_(QStringLiteral("total_qty")).toUpper(), stockdoc::quantityText(0));
        total->setObjectName(QStringLiteral("totalRow"));
        m_total = total->findChild<QLabel *>(QStringLiteral("value"));
        col->addWidget(total);
    }
    auto *doneBtn = new TrevkoButton(tr_(QStringLiteral("done")).toUpper(), [this] { done(); });
    doneBtn->setObjectName(QStringLiteral("doneBtn"));
    col->addWidget(doneBtn);
    return panel;
}

void StockDocumentScreen::redraw()
{
    m_body->showFor(m_listReply, m_categories.empty());
    redrawLines();
    emit redrawn();
}

void StockDocumentScreen::rebuildItems()
{
    auto *list = m_itemScroll->widget();
    auto *rows = static_cast<QVBoxLayout *>(list->layout());
    for (ItemRow *r : m_rows) {
        rows->removeWidget(r);
        r->hide();
        r->setParent(nullptr);
        r->deleteLater();
    }
    m_rows.clear();
    QPointer<StockDocumentScreen> self(this);
    auto onTap = [self](const StockItemPojo &item) {
        if (self) self->openItem(item);
    };
    // A reconcile lists every item of a shown category.
    const QString inside = m_cfg.filterInsideCategory ? searchText() : QString();
    int at = 0;
    for (const CatInventoryPojo &c : m_categories) {
        auto *r = new ItemRow(c, onTap, m_cfg.hideStock, inside, list);
        rows->insertWidget(at++, r);
        m_rows.append(r);
    }
    applySearch();
}

void StockDocumentScreen::applySearch()
{
    const QString q = searchText();
    for (ItemRow *r : m_rows) {
        if (m_cfg.filterInsideCategory) r->setSearchText(q);
        r->setVisible(stockdoc::categoryShown(r->category(), q));
    }
    emit redrawn();
}

QList<ItemRow *> StockDocumentScreen::shownCategories() const
{
    QList<ItemRow *> out;
    for (ItemRow *r : m_rows)
        if (!r->isHidden()) out.append(r);
    return out;
}

void StockDocumentScreen::redrawLines()
{
    if (!m_lineList) return;
    while (m_lineList->count() > 1) {
        QLayoutItem *it = m_lineList->takeAt(0);
        if (QWidget *w = it->widget()) {
            // Out of the tree at once: lookups see only the new rows.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete it;
    }
    QPointer<StockDocumentScreen> self(this);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const int index = int(i);
        auto *row = new ListItemRow(m_lines[i], [self, index] {
            if (self) self->editLine(index);
        });
        row->setObjectName(QStringLiteral("line%1").arg(index));
        m_lineList->insertWidget(index, row);
    }
    if (m_total) m_total->setText(stockdoc::quantityText(totalQty()));
}

void StockDocumentScreen::toast(const QString &key) { ApiResponse().showMsg(this, tr_(key)); }

// --- loading ----------------------------------------------------------------------

QCoro::Task<void> StockDocumentScreen::getData()
{
    QPointer<StockDocumentScreen> self(this);
    Running running(this);
    const Json reply = co_await cuisineDishAPI::getCatInventoryItem();
    if (!self) co_return;
    if (reply.is_object()) {
        m_listReply = reply;
    } else if (reply.is_array()) {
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
    redraw();
    co_await afterLoad();
    if (!self) co_return;
    ++m_loadsFinished;
    emit loadFinished();
}

QCoro::Task<void> StockDocumentScreen::afterLoad() { co_return; }

// --- lines -------------------------------------------------------------------------

void StockDocumentScreen::punchStockItem(const StockItemPojo &line)
{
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
    for (const StockItemPojo &item : stockdoc::itemsWithBarcode(m_categories, code)) punchStockItem(getItemStock(item));
}

QCoro::Task<void> StockDocumentScreen::openItem(StockItemPojo item)
{
    QPointer<StockDocumentScreen> self(this);
    dropKeyboardFocus();
    const QString mode = QString::fromLatin1(m_cfg.dialogMode);
    const StockDialog::Answer a = co_await StockDialog::open(this, item, false, mode);
    if (!self || a.kind != StockDialog::Answer::Kind::Line) co_return;
    punchStockItem(a.line);
}

QCoro::Task<void> StockDocumentScreen::editLine(int index)
{
    QPointer<StockDocumentScreen> self(this);
    if (index < 0 || size_t(index) >= m_lines.size()) co_return;
    dropKeyboardFocus();
    const StockItemPojo line = m_lines[size_t(index)];
    const QString mode = QString::fromLatin1(m_cfg.dialogMode);
    const StockDialog::Answer a = co_await StockDialog::open(this, line, true, mode);
    if (!self || a.kind == StockDialog::Answer::Kind::None) co_return;
    // A scan may have merged into the line while the dialog was open.
    const std::optional<size_t> at = stockdoc::lineNow(m_lines, size_t(index), line);
    if (a.kind == StockDialog::Answer::Kind::Delete) {
        if (at) m_lines.erase(m_lines.begin() + std::ptrdiff_t(*at));
    } else if (at) {
        m_lines[*at] = stockdoc::editedLine(line, m_lines[*at], a.line);
    } else {
        m_lines.push_back(a.line);
    }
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
    searchStockItem(code);
}

// --- sending -----------------------------------------------------------------------

QCoro::Task<void> StockDocumentScreen::done()
{
    QPointer<StockDocumentScreen> self(this);
    Running running(this);
    co_await confirmSend();
}

QCoro::Task<void> StockDocumentScreen::confirmSend()
{
    if (m_lines.empty()) {
        toast(QStringLiteral("txt_fill_data"));
        co_return;
    }
    co_await setSendData(QString());
}

Json StockDocumentScreen::body(const QString &)
{
    return stockdoc::documentBody(m_cfg, KeyConst::retriveString(QStringLiteral("rest_id")),
                                  KeyConst::retriveString(QStringLiteral("rest_uniq_id")), m_lines);
}

QCoro::Task<Json> StockDocumentScreen::post(Json b) { return m_cfg.send(std::move(b), this); }

void StockDocumentScreen::afterSuccess() { m_lines.clear(); }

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
    const Json reply = co_await post(std::move(b));
    if (!self) co_return false;
    if (!stockdoc::isSuccess(reply, m_cfg.success)) {
        emit sendFinished(false);
        co_return false;
    }
    if (*m_cfg.successToast) toast(QString::fromLatin1(m_cfg.successToast));
    afterSuccess();
    rebuildAppBar();
    redraw();
    emit sendFinished(true);
    if (m_cfg.reloadAfterSuccess) co_await getData();
    co_return true;
}
