/*
 * Edits one recipe line: the constructor works out which fields the mode and item need, fills the
 * entries in m_e and builds the form. Date, secondary unit and unit radio write to m_e as soon as
 * they are picked, while quantity, price and comment stay in their controllers until doneClick.
 * After validation doneClick copies those texts into m_e and closes with the line built from it.
 */
#include "ui/inventory/receipe_dialog.h"

#include "helper/clock.h"
#include "rules/stock_dialog_rules.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

QString tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

} // namespace

ReceipeDialog::ReceipeDialog(ReceipeStockPojo item, bool isEdit, const QString &mode, QWidget *parent)
    : LineDialog(isEdit, kDeleteRecipe, parent), m_item(std::move(item)),
      m_mode(recipedlg::modeOf(mode).value_or(recipedlg::Mode::Add)), m_qty(new TextController({}, this)),
      m_date(new TextController({}, this)), m_price(new TextController({}, this)),
      m_comment(new TextController({}, this)), m_customUnit(new TextController({}, this))
{
    setObjectName(QStringLiteral("ReceipeDialog"));
    m_fields = recipedlg::fieldsFor(m_mode, m_item);
    m_e = recipedlg::initialEntries(m_item, isEdit, clockNow().date());
    // The controllers are filled even for fields the form leaves out. Without a price field,
    // doneClick still reads the initial price back from m_price.
    m_qty->setText(m_e.qty);
    m_price->setText(m_e.price);
    m_comment->setText(m_e.comment);

    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("recipeForm"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(lineDialog::qtyField(m_qty, lineDialog::translated([](const QString &t) {
        return recipedlg::qtyError(t);
    })));
    // The picker callbacks hold a QPointer, so one that fires after the dialog is gone does
    // nothing.
    QPointer<ReceipeDialog> self(this);
    if (m_fields.customUnit) {
        col->addWidget(lineDialog::customUnitField(m_customUnit, [self] {
            if (self) self->pickCustomUnit();
        }));
    }
    if (m_fields.date) {
        col->addWidget(lineDialog::field("dateField", "select_date", "txt_date", m_date, true, [self] {
            if (self) self->selectDate();
        }));
    }
    if (m_fields.price) {
        TextFieldOpts o;
        o.hintTxt = tr_("txt_price");
        o.ctrl = m_price;
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
        o.validatorFun = lineDialog::translated([](const QString &t) { return recipedlg::priceError(t); });
        auto *price = new TrevkoTextField(tr_("txt_price") + QLatin1Char('/') + tr_("txt_qty"), std::move(o));
        price->setObjectName(QStringLiteral("priceField"));
        col->addWidget(price);
    }
    if (m_fields.unitChoice) {
        m_units = new QWidget(form);
        m_units->setObjectName(QStringLiteral("unitChoice"));
        col->addWidget(m_units);
    }
    // The mode is copied to a local so that the validator carries the value and needs no pointer
    // to the dialog.
    const recipedlg::Mode m = m_mode;
    col->addWidget(lineDialog::commentField(m_comment, lineDialog::translated([m](const QString &t) {
        return recipedlg::commentError(m, t);
    })));

    setForm(form, m_item.recipeItemName.value_or(QString()), QStringLiteral("restaurant_menu"), 560);
    // Runs last because it fills the date, secondary unit and radios, and the radios need m_units
    // to be in place.
    redraw();
}

QCoro::Task<ReceipeDialog::Answer> ReceipeDialog::open(QWidget *context, ReceipeStockPojo item, bool isEdit,
                                                       QString mode)
{
    auto *dialog = new ReceipeDialog(std::move(item), isEdit, mode);
    co_return read(co_await trevkoAlert::openAlertDialog(context, dialog, true));
}

void ReceipeDialog::redraw()
{
    m_date->setText(stockdlg::dateText(m_e.date));
    // With no unit chosen the controller holds the prompt text, so the choice must be read from
    // m_e.customUnit and not from this field.
    m_customUnit->setText(m_e.customUnit ? stockdlg::customUnitText(*m_e.customUnit) : tr_("select_secondary_unit"));
    rebuildUnits();
}

void ReceipeDialog::rebuildUnits()
{
    if (!m_units) return;
    const QList<lineDialog::UnitRadio> radios =
        lineDialog::unitRadios(m_item, m_fields.usedUnitRadio, m_e.selectedUnitId);
    // Font size 18, radios side by side, and a gap of 4 under the caption.
    lineDialog::drawUnitRadios(m_units, radios, {18, true, 4}, [this](const QString &id) { selectUnit(id); });
}

void ReceipeDialog::selectUnit(const QString &unitId)
{
    m_e.selectedUnitId = unitId;
    // The redraw clears the holder of the radio whose tap is still running, so it is queued until
    // that handler has returned. The entry above is already set, so a done click in between uses
    // the new unit, and Qt drops the call if the dialog is destroyed first.
    QMetaObject::invokeMethod(this, [this] { rebuildUnits(); }, Qt::QueuedConnection);
}

QCoro::Task<void> ReceipeDialog::selectDate()
{
    QPointer<ReceipeDialog> self(this);
    // One reading of the clock serves as both fallback and limit: on 10 May 2024 the range runs
    // from 1 January 2018 to 11 May 2024.
    const QDate today = clockNow().date();
    const QDate initial = m_e.date.value_or(today);
    const std::optional<QDate> picked =
        co_await trevkoCustom::chooseDate(this, initial, QDate(2018, 1, 1), today.addDays(1));
    // The dialog may have been destroyed during the wait, so self is tested before m_e is touched;
    // a cancelled picker keeps the old date.
    if (!self || !picked) co_return;
    m_e.date = picked;
    redraw();
}

QCoro::Task<void> ReceipeDialog::pickCustomUnit()
{
    QPointer<ReceipeDialog> self(this);
    const int current = recipedlg::customUnitIndex(m_item, m_e.customUnit);
    const std::optional<int> i =
        co_await lineDialog::pickIndex(this, recipedlg::customUnitTexts(m_item), current, tr_("select_secondary_unit"));
    if (!self || !i) co_return;
    // The index counts rows of customUnitTexts, so that function must give one text per custom
    // unit in the same order.
    m_e.customUnit = m_item.customUnits->at(size_t(*i));
    redraw();
}

void ReceipeDialog::doneClick()
{
    if (!validated()) return;
    m_e.qty = m_qty->text();
    m_e.price = m_price->text();
    m_e.comment = m_comment->text();
    // buildLine's return type becomes the QVariant's type, and readLineAnswer accepts a line only
    // when that type matches exactly.
    closeWithLine(QVariant::fromValue(recipedlg::buildLine(m_item, m_e)));
}
