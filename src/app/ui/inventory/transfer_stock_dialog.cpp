/*
 * Asks for the quantity, unit and batch of one transfer line. The constructor draws the form at
 * once and queues getInfo, which fetches the item's batches when they are tracked, preselects one
 * and emits ready(). Unit and batch choices are kept in members and shown by redraw; doneClick
 * combines them with the typed quantity into the line that closes the dialog.
 */
#include "ui/inventory/transfer_stock_dialog.h"

#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "rules/stock_transfer.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_dialog_theme.h"

#include <QPointer>
#include <QVBoxLayout>

TransferStockDialog::TransferStockDialog(ItemPojo item, bool isEdit, QWidget *parent)
    : LineDialog(isEdit, kDeleteStock, parent), m_item(std::move(item)), m_qty(new TextController({}, this)),
      m_batch(new TextController({}, this))
{
    setObjectName(QStringLiteral("TransferStockDialog"));
    // Only an edited line brings its quantity along; a new one starts with an empty field.
    if (isEdit && m_item.transferStock) m_qty->setText(*m_item.transferStock);
    m_selectedUnitId = stocktransfer::initialUnitId(m_item, isEdit);

    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("transferForm"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(lineDialog::qtyField(m_qty, lineDialog::translated([](const QString &t) {
        return stocktransfer::qtyError(t);
    })));
    // Without a unit choice m_units stays null and redraw() skips the radios.
    if (stocktransfer::showsUnitChoice(m_item)) {
        m_units = new QWidget(form);
        m_units->setObjectName(QStringLiteral("unitChoice"));
        col->addWidget(m_units);
    }
    QPointer<TransferStockDialog> self(this);
    m_batchField = lineDialog::field("batchField", "batch_no", "batch_no", m_batch, true, [self] {
        if (self) self->pickBatch();
    });
    col->addWidget(m_batchField);

    setForm(form, stocktransfer::title(m_item), QStringLiteral("swap_horiz"), 540);
    redraw();
    // Queued so that a caller can connect to ready() first: for an item without batch tracking
    // getInfo() never waits, and a direct call would emit the signal inside the constructor.
    QMetaObject::invokeMethod(
        this, [this] { getInfo(); }, Qt::QueuedConnection);
}

TransferStockDialog::~TransferStockDialog() = default;

QCoro::Task<TransferStockDialog::Answer> TransferStockDialog::open(QWidget *context, ItemPojo item, bool isEdit)
{
    auto *dialog = new TransferStockDialog(std::move(item), isEdit);
    co_return read(co_await trevkoAlert::openAlertDialog(context, dialog, true));
}

QCoro::Task<void> TransferStockDialog::getInfo()
{
    QPointer<TransferStockDialog> self(this);
    // Starts from an empty array, so redraw() and pickBatch() find a list even when nothing is
    // fetched.
    m_batches = Json::array();
    m_batchMode = stocktransfer::batchTracking(KeyConst::retriveString(QStringLiteral("stock_expiry")),
                                               KeyConst::retriveString(QStringLiteral("brand_stock_expiry")), m_item);
    if (m_batchMode) {
        const Json reply = co_await cuisineDishAPI::getBatches(m_item.itemId.value_or(QString()), this);
        // The dialog can be closed while the server is answering.
        if (!self) co_return;
        // A failure reply leaves no batches: the line goes without one.
        if (reply.is_array()) m_batches = reply;
        // initialBatch gives a position in m_batches, or nothing, in which case no batch is
        // selected.
        if (const auto i = stocktransfer::initialBatch(m_batches, m_item, isEdit())) m_selectedBatch = m_batches[*i];
    }
    redraw();
    // Set before the signal, so a slot that checks the flag already sees it true.
    m_ready = true;
    emit ready();
}

void TransferStockDialog::redraw()
{
    // The batch field appears only when batches are tracked and at least one was received; an
    // empty list hides it, and the line can be finished without a batch.
    const bool showBatch = m_batchMode && m_batches.is_array() && !m_batches.empty();
    m_batchField->setVisible(showBatch);
    m_batch->setText(m_selectedBatch ? stocktransfer::batchText(*m_selectedBatch, stocktransfer::batchSuffix(m_item))
                                     : QString());
    // Comes after the batch part, which must be refreshed for items without a unit choice too.
    if (!m_units) return;
    const QList<lineDialog::UnitRadio> radios =
        lineDialog::unitRadios(m_item, stocktransfer::showsUsedUnit(m_item), m_selectedUnitId, true);
    lineDialog::drawUnitRadios(m_units, radios, {14, true, 4}, [this](const QString &id) { selectUnit(id); });
}

void TransferStockDialog::selectUnit(const QString &unitId)
{
    m_selectedUnitId = unitId;
    // Rebuilt after the tap that called here has been handled.
    QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
}

QCoro::Task<void> TransferStockDialog::pickBatch()
{
    QPointer<TransferStockDialog> self(this);
    const Json list = m_batches;
    const QString suffix = stocktransfer::batchSuffix(m_item);
    std::optional<Json> picked = co_await BatchDialog::open(this, list, suffix);
    // Closing the picker without a tap keeps the batch chosen before.
    if (!self || !picked) co_return;
    m_selectedBatch = std::move(picked);
    redraw();
}

// The quantity is read from its controller only now, after validation. The selected batch may be
// empty, and the line is then built without one.
void TransferStockDialog::doneClick()
{
    if (!validated()) return;
    const ItemPojo line = stocktransfer::buildLine(m_item, m_qty->text(), m_selectedUnitId, m_selectedBatch);
    closeWithLine(QVariant::fromValue(line));
}

// --- BatchDialog ----------------------------------------------------------------

namespace {

// Keeps one text per batch in list order, so that a tapped row matches its batch.
QStringList batchTexts(const Json &batches, const QString &unitSuffix)
{
    QStringList out;
    if (!batches.is_array()) return out;
    for (const Json &b : batches) out << stocktransfer::batchText(b, unitSuffix);
    return out;
}

} // namespace

BatchDialog::BatchDialog(const Json &batches, const QString &unitSuffix, QWidget *parent)
    : InventoryListPicker("BatchDialog", QStringLiteral("btn_select"), QStringLiteral("qr_code"),
                          inventoryTheme::inventoryIcon(), batchTexts(batches, unitSuffix), parent, 460)
{
}

QCoro::Task<std::optional<Json>> BatchDialog::open(QWidget *context, Json batches, QString unitSuffix)
{
    auto *dialog = new BatchDialog(batches, unitSuffix);
    // Moved only after the constructor has made its rows from the list.
    return pickFrom(context, dialog, std::move(batches));
}
