#include "ui/inventory/transfer_stock_dialog.h"

#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "rules/stock_transfer.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_dialog_theme.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QString tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

QToolButton *headerIcon(const char *name, const char *icon, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    const auto &t = trevko::theme();
    b->setIcon(trevko::icon(QString::fromLatin1(icon), 24, t.dark ? QColor(Qt::white) : trevko::baseColor()));
    b->setIconSize(QSize(24, 24));
    return b;
}

void clearLayout(QWidget *w)
{
    QLayout *old = w->layout();
    if (!old) return;
    while (QLayoutItem *it = old->takeAt(0)) {
        if (QWidget *c = it->widget()) {
            c->hide();
            c->setParent(nullptr);
            c->deleteLater();
        }
        delete it;
    }
    delete old;
}

} // namespace

TransferStockDialog::TransferStockDialog(ItemPojo item, bool isEdit, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_isEdit(isEdit), m_qty(new TextController({}, this)),
      m_batch(new TextController({}, this))
{
    setObjectName(QStringLiteral("TransferStockDialog"));
    if (m_isEdit && m_item.transferStock) m_qty->setText(*m_item.transferStock);
    m_selectedUnitId = stocktransfer::initialUnitId(m_item, m_isEdit);

    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("transferForm"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    {
        TextFieldOpts o;
        o.hintTxt = tr_("txt_qty");
        o.ctrl = m_qty;
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
        o.validatorFun = [](const QString &t) -> std::optional<QString> {
            if (auto key = stocktransfer::qtyError(t)) return trevko::tr(*key);
            return std::nullopt;
        };
        o.autofocus = true;
        auto *qty = new TrevkoTextField(tr_("enter_qty"), std::move(o));
        qty->setObjectName(QStringLiteral("qtyField"));
        col->addWidget(qty);
    }
    if (stocktransfer::showsUnitChoice(m_item)) {
        m_units = new QWidget(form);
        m_units->setObjectName(QStringLiteral("unitChoice"));
        col->addWidget(m_units);
    }
    {
        QPointer<TransferStockDialog> self(this);
        TextFieldOpts o;
        o.hintTxt = tr_("batch_no");
        o.ctrl = m_batch;
        o.isReadOnly = true;
        o.onClick = [self] {
            if (self) self->pickBatch();
        };
        auto *batch = new TrevkoTextField(tr_("batch_no"), std::move(o));
        batch->setObjectName(QStringLiteral("batchField"));
        m_batchField = batch;
        col->addWidget(batch);
    }

    QList<QWidget *> header;
    if (m_isEdit) {
        QToolButton *del = headerIcon("deleteBtn", "delete", this);
        connect(del, &QToolButton::clicked, this, [this] { deleteClick(); });
        header << del;
    }
    QToolButton *done = headerIcon("doneBtn", "done", this);
    connect(done, &QToolButton::clicked, this, [this] { doneClick(); });
    header << done;

    InventoryDialogFrame::Params p;
    p.title = stocktransfer::title(m_item);
    p.icon = QStringLiteral("swap_horiz");
    p.child = form;
    p.headerActions = header;
    p.width = 540;
    m_frame = new InventoryDialogFrame(std::move(p), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    redraw();
    QMetaObject::invokeMethod(
        this, [this] { getInfo(); }, Qt::QueuedConnection);
}

TransferStockDialog::~TransferStockDialog() = default;

TransferStockDialog::Answer TransferStockDialog::read(const DialogResult &r)
{
    Answer a;
    if (!r) return a;
    if (r->metaType() == QMetaType::fromType<ItemPojo>()) {
        a.kind = Answer::Kind::Line;
        a.line = r->value<ItemPojo>();
    } else if (r->typeId() == QMetaType::QString && r->toString() == QLatin1String(kDeleteStock)) {
        a.kind = Answer::Kind::Delete;
    }
    return a;
}

QCoro::Task<TransferStockDialog::Answer> TransferStockDialog::open(QWidget *context, ItemPojo item, bool isEdit)
{
    auto *dialog = new TransferStockDialog(std::move(item), isEdit);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    co_return read(r);
}

QCoro::Task<void> TransferStockDialog::getInfo()
{
    QPointer<TransferStockDialog> self(this);
    m_batches = Json::array();
    m_batchMode = stocktransfer::batchTracking(KeyConst::retriveString(QStringLiteral("stock_expiry")),
                                               KeyConst::retriveString(QStringLiteral("brand_stock_expiry")), m_item);
    if (m_batchMode) {
        const Json reply = co_await cuisineDishAPI::getBatches(m_item.itemId.value_or(QString()), this);
        if (!self) co_return;
        // A failure reply leaves no batches: the line goes without one.
        if (reply.is_array()) m_batches = reply;
        if (const auto i = stocktransfer::initialBatch(m_batches, m_item, m_isEdit)) m_selectedBatch = m_batches[*i];
    }
    redraw();
    m_ready = true;
    emit ready();
}

void TransferStockDialog::redraw()
{
    const bool showBatch = m_batchMode && m_batches.is_array() && !m_batches.empty();
    m_batchField->setVisible(showBatch);
    m_batch->setText(m_selectedBatch ? stocktransfer::batchText(*m_selectedBatch, stocktransfer::batchSuffix(m_item))
                                     : QString());
    if (!m_units) return;
    clearLayout(m_units);
    auto *col = new QVBoxLayout(m_units);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *caption = new QLabel(tr_("select_unit"), m_units);
    caption->setStyleSheet(QStringLiteral("font-weight: 700;"));
    col->addWidget(caption);
    auto *row = new QWidget(m_units);
    auto *radios = new QHBoxLayout(row);
    radios->setContentsMargins(0, 0, 0, 0);
    auto radio = [&](const char *name, const OptText &id, const OptText &unitName) {
        const QString uid = id.value_or(QString());
        // A unit without a name shows its id.
        const QString label = unitName && !unitName->isEmpty() ? *unitName : uid;
        auto *r = new TrevkoRadio(!m_selectedUnitId.isEmpty() && m_selectedUnitId == uid, label, 14,
                                  [this, uid] { selectUnit(uid); }, row);
        r->setObjectName(QString::fromLatin1(name));
        radios->addWidget(r);
    };
    radio("unitPurchased", m_item.purchasedUnitId, m_item.purchasedUnitName);
    if (stocktransfer::showsUsedUnit(m_item)) radio("unitUsed", m_item.usedUnitId, m_item.usedUnitName);
    radios->addStretch(1);
    col->addWidget(row);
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
    if (!self || !picked) co_return;
    m_selectedBatch = std::move(picked);
    redraw();
}

void TransferStockDialog::doneClick()
{
    if (!trevkoForm::validate(this)) return;
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    const ItemPojo line = stocktransfer::buildLine(m_item, m_qty->text(), m_selectedUnitId, m_selectedBatch);
    trevkoNav::closeDialog(this, QVariant::fromValue(line));
}

void TransferStockDialog::deleteClick()
{
    if (!m_isEdit) return;
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    trevkoNav::closeDialog(this, QVariant(QString::fromLatin1(kDeleteStock)));
}

// --- BatchDialog ----------------------------------------------------------------

BatchDialog::BatchDialog(Json batches, QString unitSuffix, QWidget *parent)
    : QWidget(parent), m_batches(std::move(batches)), m_unitSuffix(std::move(unitSuffix))
{
    setObjectName(QStringLiteral("BatchDialog"));
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("batchList"));
    InventoryDialogFrame::Params p;
    p.title = tr_("btn_select");
    p.icon = QStringLiteral("qr_code");
    p.child = list;
    p.width = 460;
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new InventoryDialogFrame(std::move(p), this));
    rowUI();
}

void BatchDialog::rowUI()
{
    auto *list = findChild<QWidget *>(QStringLiteral("batchList"));
    auto *col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    if (!m_batches.is_array()) return;
    for (size_t i = 0; i < m_batches.size(); ++i) {
        const int index = int(i);
        auto *tile = new InventoryPickerTile(stocktransfer::batchText(m_batches[i], m_unitSuffix),
                                             inventoryTheme::inventoryIcon(), false,
                                             [this, index] { trevkoNav::closeDialog(this, QVariant(index)); }, list);
        tile->setObjectName(QStringLiteral("row%1").arg(index));
        col->addWidget(tile);
        m_tiles.append(tile);
    }
}

QCoro::Task<std::optional<Json>> BatchDialog::open(QWidget *context, Json batches, QString unitSuffix)
{
    auto *dialog = new BatchDialog(batches, unitSuffix);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    if (!r || r->typeId() != QMetaType::Int || !batches.is_array()) co_return std::nullopt;
    const int i = r->toInt();
    if (i < 0 || size_t(i) >= batches.size()) co_return std::nullopt;
    co_return batches[size_t(i)];
}
