#include "ui/inventory/receipe_dialog.h"

#include "helper/clock.h"
#include "rules/stock_dialog_rules.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/inventory/inventory_dialog_theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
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

} // namespace

ReceipeDialog::ReceipeDialog(ReceipeStockPojo item, bool isEdit, const QString &mode, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_isEdit(isEdit),
      m_mode(recipedlg::modeOf(mode).value_or(recipedlg::Mode::Add)), m_qty(new TextController({}, this)),
      m_date(new TextController({}, this)), m_price(new TextController({}, this)),
      m_comment(new TextController({}, this)), m_customUnit(new TextController({}, this))
{
    setObjectName(QStringLiteral("ReceipeDialog"));
    m_fields = recipedlg::fieldsFor(m_mode, m_item);
    m_e = recipedlg::initialEntries(m_item, m_isEdit, clockNow().date());
    m_qty->setText(m_e.qty);
    m_price->setText(m_e.price);
    m_comment->setText(m_e.comment);

    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("recipeForm"));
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
            if (auto key = recipedlg::qtyError(t)) return trevko::tr(*key);
            return std::nullopt;
        };
        o.autofocus = true;
        auto *qty = new TrevkoTextField(tr_("enter_qty"), std::move(o));
        qty->setObjectName(QStringLiteral("qtyField"));
        col->addWidget(qty);
    }
    QPointer<ReceipeDialog> self(this);
    if (m_fields.customUnit) {
        auto *unit = new TrevkoDropDown(tr_("select_secondary_unit"), m_customUnit, [self] {
            if (self) self->pickCustomUnit();
        });
        unit->setObjectName(QStringLiteral("customUnitField"));
        col->addWidget(unit);
    }
    if (m_fields.date) {
        TextFieldOpts o;
        o.hintTxt = tr_("txt_date");
        o.ctrl = m_date;
        o.isReadOnly = true;
        o.onClick = [self] {
            if (self) self->selectDate();
        };
        auto *date = new TrevkoTextField(tr_("select_date"), std::move(o));
        date->setObjectName(QStringLiteral("dateField"));
        col->addWidget(date);
    }
    if (m_fields.price) {
        TextFieldOpts o;
        o.hintTxt = tr_("txt_price");
        o.ctrl = m_price;
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
        o.validatorFun = [](const QString &t) -> std::optional<QString> {
            if (auto key = recipedlg::priceError(t)) return trevko::tr(*key);
            return std::nullopt;
        };
        auto *price = new TrevkoTextField(tr_("txt_price") + QLatin1Char('/') + tr_("txt_qty"), std::move(o));
        price->setObjectName(QStringLiteral("priceField"));
        col->addWidget(price);
    }
    if (m_fields.unitChoice) {
        m_units = new QWidget(form);
        m_units->setObjectName(QStringLiteral("unitChoice"));
        col->addWidget(m_units);
    }
    {
        TextFieldOpts o;
        o.hintTxt = tr_("txt_comment");
        o.ctrl = m_comment;
        o.textInputType = KeyboardKind::Multiline;
        o.minLine = 1;
        o.maxLine = 3;
        const recipedlg::Mode mode = m_mode;
        o.validatorFun = [mode](const QString &t) -> std::optional<QString> {
            if (auto key = recipedlg::commentError(mode, t)) return trevko::tr(*key);
            return std::nullopt;
        };
        auto *comment = new TrevkoTextField(tr_("enter_comment"), std::move(o));
        comment->setObjectName(QStringLiteral("commentField"));
        col->addWidget(comment);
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
    p.title = m_item.recipeItemName.value_or(QString());
    p.icon = QStringLiteral("restaurant_menu");
    p.child = form;
    p.headerActions = header;
    p.width = 560;
    m_frame = new InventoryDialogFrame(std::move(p), this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
    redraw();
}

ReceipeDialog::Answer ReceipeDialog::read(const DialogResult &r)
{
    Answer a;
    if (!r) return a;
    if (r->metaType() == QMetaType::fromType<ReceipeStockPojo>()) {
        a.kind = Answer::Kind::Line;
        a.line = r->value<ReceipeStockPojo>();
    } else if (r->typeId() == QMetaType::QString && r->toString() == QLatin1String(kDeleteRecipe)) {
        a.kind = Answer::Kind::Delete;
    }
    return a;
}

QCoro::Task<ReceipeDialog::Answer> ReceipeDialog::open(QWidget *context, ReceipeStockPojo item, bool isEdit,
                                                       QString mode)
{
    auto *dialog = new ReceipeDialog(std::move(item), isEdit, mode);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    co_return read(r);
}

void ReceipeDialog::redraw()
{
    m_date->setText(stockdlg::dateText(m_e.date));
    m_customUnit->setText(m_e.customUnit ? stockdlg::customUnitText(*m_e.customUnit) : tr_("select_secondary_unit"));
    rebuildUnits();
}

void ReceipeDialog::rebuildUnits()
{
    if (!m_units) return;
    if (QLayout *old = m_units->layout()) {
        while (QLayoutItem *it = old->takeAt(0)) {
            if (QWidget *w = it->widget()) {
                w->hide();
                w->setParent(nullptr);
                w->deleteLater();
            }
            delete it;
        }
        delete old;
    }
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
        auto *r = new TrevkoRadio(m_e.selectedUnitId == uid, unitName.value_or(QString()), 18,
                                  [this, uid] { selectUnit(uid); }, row);
        r->setObjectName(QString::fromLatin1(name));
        radios->addWidget(r);
    };
    radio("unitPurchased", m_item.purchasedUnitId, m_item.purchasedUnitName);
    if (m_fields.usedUnitRadio) radio("unitUsed", m_item.usedUnitId, m_item.usedUnitName);
    radios->addStretch(1);
    col->addWidget(row);
}

void ReceipeDialog::selectUnit(const QString &unitId)
{
    m_e.selectedUnitId = unitId;
    QMetaObject::invokeMethod(this, [this] { rebuildUnits(); }, Qt::QueuedConnection);
}

QCoro::Task<void> ReceipeDialog::selectDate()
{
    QPointer<ReceipeDialog> self(this);
    const QDate today = clockNow().date();
    const QDate initial = m_e.date.value_or(today);
    const std::optional<QDate> picked =
        co_await trevkoCustom::chooseDate(this, initial, QDate(2018, 1, 1), today.addDays(1));
    if (!self || !picked) co_return;
    m_e.date = picked;
    redraw();
}

QCoro::Task<void> ReceipeDialog::pickCustomUnit()
{
    QPointer<ReceipeDialog> self(this);
    const QStringList texts = recipedlg::customUnitTexts(m_item);
    auto *picker =
        new CustomListDialog(texts, recipedlg::customUnitIndex(m_item, m_e.customUnit), tr_("select_secondary_unit"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, picker, true);
    if (!self || !r || r->typeId() != QMetaType::Int) co_return;
    const int i = r->toInt();
    if (i < 0 || i >= int(texts.size())) co_return;
    m_e.customUnit = m_item.customUnits->at(size_t(i));
    redraw();
}

void ReceipeDialog::doneClick()
{
    if (!trevkoForm::validate(this)) return;
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    m_e.qty = m_qty->text();
    m_e.price = m_price->text();
    m_e.comment = m_comment->text();
    trevkoNav::closeDialog(this, QVariant::fromValue(recipedlg::buildLine(m_item, m_e)));
}

void ReceipeDialog::deleteClick()
{
    if (!m_isEdit) return;
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    trevkoNav::closeDialog(this, QVariant(QString::fromLatin1(kDeleteRecipe)));
}
