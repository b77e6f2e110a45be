/*
 * Builds the form for one stock line and turns what was entered into a new line. The stockdlg
 * rules choose the fields, check the texts and build the line; this class connects them to
 * widgets. Typed texts stay in their controllers until doneClick copies them, while dates and
 * units go straight into m_e and redraw shows them from there. The constructor therefore fills m_e
 * first, then the field choice, then the widgets, then their texts.
 */
#include "ui/inventory/stock_dialog.h"

#include "database/key_const.h"
#include "helper/clock.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_dialog_theme.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

QString tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

} // namespace

StockDialog::StockDialog(StockItemPojo stockItem, bool isEdit, const QString &mode, QWidget *parent)
    : LineDialog(isEdit, kDeleteStock, parent), m_item(std::move(stockItem)),
      m_mode(stockdlg::modeOf(mode).value_or(stockdlg::Mode::Audit)),
      m_qty(new TextController({}, this)), m_date(new TextController({}, this)), m_price(new TextController({}, this)),
      m_comment(new TextController({}, this)), m_batch(new TextController({}, this)),
      m_mfg(new TextController({}, this)), m_expiry(new TextController({}, this)),
      m_customUnit(new TextController({}, this))
{
    setObjectName(QStringLiteral("StockDialog"));
    // Reads m_item because stockItem has already been moved from.
    m_e = stockdlg::initialEntries(m_item, isEdit, m_mode, clockNow().date());
    m_qty->setText(m_e.qty);
    m_price->setText(m_e.totalPrice);
    m_batch->setText(m_e.batchNo);
    m_comment->setText(m_e.comment);
    // The order matters: getInfo() sets m_fields, build() creates only the widgets those fields
    // ask for, and redraw() fills them.
    getInfo();
    build();
    redraw();
}

QCoro::Task<StockDialog::Answer> StockDialog::open(QWidget *context, StockItemPojo stockItem, bool isEdit, QString mode)
{
    auto *dialog = new StockDialog(std::move(stockItem), isEdit, mode);
    co_return read(co_await trevkoAlert::openAlertDialog(context, dialog, true));
}

QString StockDialog::title() const { return stockdlg::title(m_item, m_mode); }

// Expiry is settled first because fieldsFor takes it as an input. Both settings and the item
// itself are weighed in expiryEnabled.
void StockDialog::getInfo()
{
    m_expiryEnabled = stockdlg::expiryEnabled(m_mode, KeyConst::retriveString(QStringLiteral("stock_expiry")),
                                              KeyConst::retriveString(QStringLiteral("brand_stock_expiry")), m_item);
    m_fields = stockdlg::fieldsFor(m_mode, m_item, m_expiryEnabled);
}

void StockDialog::build()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("stockForm"));
    m_form = new QVBoxLayout(form);
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setSpacing(10);
    // A local copy lets the validators capture the mode by value instead of holding on to the
    // dialog.
    const stockdlg::Mode mode = m_mode;

    m_form->addWidget(lineDialog::qtyField(
        m_qty, lineDialog::translated([mode](const QString &t) { return stockdlg::qtyError(mode, t); })));
    if (m_fields.customUnit) {
        QPointer<StockDialog> self(this);
        m_form->addWidget(lineDialog::customUnitField(m_customUnit, [self] {
            if (self) self->pickCustomUnit();
        }));
    }
    if (m_fields.date) {
        QPointer<StockDialog> self(this);
        m_form->addWidget(lineDialog::field("dateField", "select_date", "txt_date", m_date, true, [self] {
            if (self) self->selectDate(QStringLiteral("date"));
        }));
    }
    // m_units stays null in a mode without this choice, which rebuildUnits() takes as nothing to
    // draw.
    if (m_fields.unitChoice) {
        m_units = new QWidget(form);
        m_units->setObjectName(QStringLiteral("unitChoice"));
        m_form->addWidget(m_units);
        // Drawn here because redraw() returns early in audit mode and would leave the box empty
        // there.
        rebuildUnits();
    }
    if (m_fields.totalPrice) {
        TextFieldOpts o;
        o.hintTxt = tr_("total_price");
        o.ctrl = m_price;
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
        o.validatorFun = lineDialog::translated([](const QString &t) { return stockdlg::priceError(t); });
        auto *price = new TrevkoTextField(tr_("total_price"), std::move(o));
        price->setObjectName(QStringLiteral("totalPriceField"));
        m_form->addWidget(price);
    }
    // Batch number, manufacturing date and expiry date come as a group under one flag. The date
    // kinds passed here must match the texts selectDate() compares with; another text would set
    // the stock date.
    if (m_fields.batch) {
        QPointer<StockDialog> self(this);
        m_form->addWidget(lineDialog::field("batchField", "batch_no", "batch_no", m_batch, false));
        m_form->addWidget(lineDialog::field("mfgField", "mfg_date", "mfg_date", m_mfg, true, [self] {
            if (self) self->selectDate(QStringLiteral("mfg_date"));
        }));
        m_form->addWidget(lineDialog::field("expiryField", "expiry_date", "expiry_date", m_expiry, true, [self] {
            if (self) self->selectDate(QStringLiteral("exp_date"));
        }));
    }
    if (m_fields.comment) {
        m_form->addWidget(lineDialog::commentField(
            m_comment, lineDialog::translated([mode](const QString &t) { return stockdlg::commentError(mode, t); })));
    }
    setForm(form, title(), inventoryTheme::inventoryIcon(), 580);
}

// Copies the dates and the secondary unit from m_e to their controllers. Quantity, price, batch
// number and comment are left alone, so picking a date does not overwrite text typed since the
// dialog opened.
void StockDialog::redraw()
{
    if (m_mode == stockdlg::Mode::Audit) return;
    m_date->setText(stockdlg::dateText(m_e.stockDate));
    m_mfg->setText(stockdlg::dateText(m_e.mfgDate));
    m_expiry->setText(stockdlg::dateText(m_e.expiryDate));
    // With no secondary unit chosen the field shows the prompt, which is display text only;
    // doneClick() does not read this controller.
    m_customUnit->setText(m_e.customUnit ? stockdlg::customUnitText(*m_e.customUnit) : tr_("select_secondary_unit"));
    rebuildUnits();
}

void StockDialog::rebuildUnits()
{
    if (!m_units) return;
    const QList<lineDialog::UnitRadio> radios =
        lineDialog::unitRadios(m_item, m_fields.usedUnitRadio, m_e.selectedUnitId);
    lineDialog::drawUnitRadios(m_units, radios, {14, false, 4}, [this](const QString &id) { selectUnit(id); });
}

void StockDialog::selectUnit(const QString &unitId)
{
    m_e.selectedUnitId = unitId;
    // Rebuilt after the tap that called here has been handled.
    QMetaObject::invokeMethod(this, [this] { rebuildUnits(); }, Qt::QueuedConnection);
}

// Opens the picker on the date already held, or on today when there is none. For "exp_date" with
// no expiry date yet it starts at today, and the picked day goes to m_e.expiryDate. `kind` is
// taken by value because it is read again after the wait, when a caller's text could be gone.
QCoro::Task<void> StockDialog::selectDate(QString kind)
{
    QPointer<StockDialog> self(this);
    const QDate today = clockNow().date();
    std::optional<QDate> *target = &m_e.stockDate;
    if (kind == QLatin1String("mfg_date")) target = &m_e.mfgDate;
    else if (kind == QLatin1String("exp_date")) target = &m_e.expiryDate;
    const stockdlg::DateBounds b = stockdlg::dateBounds(kind, today);
    const QDate initial = target->value_or(today);
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, initial, b.first, b.last);
    // Closing the picker without a choice keeps the earlier date.
    if (!self || !picked) co_return;
    if (kind == QLatin1String("mfg_date")) m_e.mfgDate = picked;
    else if (kind == QLatin1String("exp_date")) m_e.expiryDate = picked;
    else m_e.stockDate = picked;
    redraw();
}

QCoro::Task<void> StockDialog::pickCustomUnit()
{
    QPointer<StockDialog> self(this);
    // The picker opens on the unit already chosen, so submitting keeps it.
    const int current = stockdlg::customUnitIndex(m_item, m_e.customUnit);
    const std::optional<int> i =
        co_await lineDialog::pickIndex(this, stockdlg::customUnitTexts(m_item), current, tr_("select_secondary_unit"));
    if (!self || !i) co_return;
    // The index refers to the list given to the picker, so customUnitTexts must keep the order of
    // customUnits: a tap on the third text gives 2 and takes customUnits->at(2). The list must
    // exist here.
    m_e.customUnit = m_item.customUnits->at(size_t(*i));
    redraw();
}

// Nothing is copied until the form is valid, so a refused press leaves m_e as it was. Dates and
// units are already in m_e. A text field the mode does not show still has its controller with the
// constructor's text, so its entry keeps the initial value.
void StockDialog::doneClick()
{
    if (!validated()) return;
    m_e.qty = m_qty->text();
    m_e.totalPrice = m_price->text();
    m_e.batchNo = m_batch->text();
    m_e.comment = m_comment->text();
    closeWithLine(QVariant::fromValue(stockdlg::buildLine(m_item, m_mode, m_e)));
}
