#include "ui/inventory/stock_dialog.h"

#include "database/key_const.h"
#include "helper/clock.h"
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
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

Validator translated(std::function<std::optional<QString>(const QString &)> check)
{
    return [check = std::move(check)](const QString &t) -> std::optional<QString> {
        if (auto key = check(t)) return trevko::tr(*key);
        return std::nullopt;
    };
}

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

StockDialog::StockDialog(StockItemPojo stockItem, bool isEdit, const QString &mode, QWidget *parent)
    : QWidget(parent), m_item(std::move(stockItem)), m_isEdit(isEdit),
      m_mode(stockdlg::modeOf(mode).value_or(stockdlg::Mode::Audit)),
      m_qty(new TextController({}, this)), m_date(new TextController({}, this)), m_price(new TextController({}, this)),
      m_comment(new TextController({}, this)), m_batch(new TextController({}, this)),
      m_mfg(new TextController({}, this)), m_expiry(new TextController({}, this)),
      m_customUnit(new TextController({}, this))
{
    setObjectName(QStringLiteral("StockDialog"));
    m_e = stockdlg::initialEntries(m_item, m_isEdit, m_mode, clockNow().date());
    m_qty->setText(m_e.qty);
    m_price->setText(m_e.totalPrice);
    m_batch->setText(m_e.batchNo);
    m_comment->setText(m_e.comment);
    getInfo();
    build();
    redraw();
}

StockDialog::Answer StockDialog::read(const DialogResult &r)
{
    Answer a;
    if (!r) return a;
    if (r->metaType() == QMetaType::fromType<StockItemPojo>()) {
        a.kind = Answer::Kind::Line;
        a.line = r->value<StockItemPojo>();
    } else if (r->typeId() == QMetaType::QString && r->toString() == QLatin1String(kDeleteStock)) {
        a.kind = Answer::Kind::Delete;
    }
    return a;
}

QCoro::Task<StockDialog::Answer> StockDialog::open(QWidget *context, StockItemPojo stockItem, bool isEdit, QString mode)
{
    auto *dialog = new StockDialog(std::move(stockItem), isEdit, mode);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    co_return read(r);
}

QString StockDialog::title() const { return stockdlg::title(m_item, m_mode); }

void StockDialog::getInfo()
{
    m_expiryEnabled = stockdlg::expiryEnabled(m_mode, KeyConst::retriveString(QStringLiteral("stock_expiry")),
                                              KeyConst::retriveString(QStringLiteral("brand_stock_expiry")), m_item);
    m_fields = stockdlg::fieldsFor(m_mode, m_item, m_expiryEnabled);
}

TrevkoTextField *StockDialog::field(const QString &name, const QString &labelKey, const QString &hintKey,
                                    TextController *ctrl, bool readOnly, std::function<void()> onClick)
{
    TextFieldOpts o;
    o.hintTxt = trevko::tr(hintKey);
    o.ctrl = ctrl;
    o.isReadOnly = readOnly;
    o.onClick = std::move(onClick);
    auto *f = new TrevkoTextField(trevko::tr(labelKey), std::move(o));
    f->setObjectName(name);
    return f;
}

void StockDialog::build()
{
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("stockForm"));
    m_form = new QVBoxLayout(form);
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setSpacing(10);
    const stockdlg::Mode mode = m_mode;

    {
        TextFieldOpts o;
        o.hintTxt = tr_("txt_qty");
        o.ctrl = m_qty;
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
        o.validatorFun = translated([mode](const QString &t) { return stockdlg::qtyError(mode, t); });
        o.autofocus = true;
        auto *qty = new TrevkoTextField(tr_("enter_qty"), std::move(o));
        qty->setObjectName(QStringLiteral("qtyField"));
        m_form->addWidget(qty);
    }
    if (m_fields.customUnit) {
        QPointer<StockDialog> self(this);
        auto *unit = new TrevkoDropDown(tr_("select_secondary_unit"), m_customUnit, [self] {
            if (self) self->pickCustomUnit();
        });
        unit->setObjectName(QStringLiteral("customUnitField"));
        m_form->addWidget(unit);
    }
    if (m_fields.date) {
        QPointer<StockDialog> self(this);
        m_form->addWidget(field(QStringLiteral("dateField"), QStringLiteral("select_date"), QStringLiteral("txt_date"),
                                m_date, true, [self] {
                                    if (self) self->selectDate(QStringLiteral("date"));
                                }));
    }
    if (m_fields.unitChoice) {
        m_units = new QWidget(form);
        m_units->setObjectName(QStringLiteral("unitChoice"));
        m_form->addWidget(m_units);
        rebuildUnits();
    }
    if (m_fields.totalPrice) {
        TextFieldOpts o;
        o.hintTxt = tr_("total_price");
        o.ctrl = m_price;
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
        o.validatorFun = translated([](const QString &t) { return stockdlg::priceError(t); });
        auto *price = new TrevkoTextField(tr_("total_price"), std::move(o));
        price->setObjectName(QStringLiteral("totalPriceField"));
        m_form->addWidget(price);
    }
    if (m_fields.batch) {
        QPointer<StockDialog> self(this);
        m_form->addWidget(field(QStringLiteral("batchField"), QStringLiteral("batch_no"), QStringLiteral("batch_no"),
                                m_batch, false));
        m_form->addWidget(field(QStringLiteral("mfgField"), QStringLiteral("mfg_date"), QStringLiteral("mfg_date"),
                                m_mfg, true, [self] {
                                    if (self) self->selectDate(QStringLiteral("mfg_date"));
                                }));
        m_form->addWidget(field(QStringLiteral("expiryField"), QStringLiteral("expiry_date"),
                                QStringLiteral("expiry_date"), m_expiry, true, [self] {
                                    if (self) self->selectDate(QStringLiteral("exp_date"));
                                }));
    }
    if (m_fields.comment) {
        TextFieldOpts o;
        o.hintTxt = tr_("txt_comment");
        o.ctrl = m_comment;
        o.textInputType = KeyboardKind::Multiline;
        o.minLine = 1;
        o.maxLine = 3;
        o.validatorFun = translated([mode](const QString &t) { return stockdlg::commentError(mode, t); });
        auto *comment = new TrevkoTextField(tr_("enter_comment"), std::move(o));
        comment->setObjectName(QStringLiteral("commentField"));
        m_form->addWidget(comment);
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
    p.title = title();
    p.icon = inventoryTheme::inventoryIcon();
    p.child = form;
    p.headerActions = header;
    p.width = 580;
    m_frame = new InventoryDialogFrame(std::move(p), this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_frame);
}

void StockDialog::redraw()
{
    if (m_mode == stockdlg::Mode::Audit) return;
    m_date->setText(stockdlg::dateText(m_e.stockDate));
    m_mfg->setText(stockdlg::dateText(m_e.mfgDate));
    m_expiry->setText(stockdlg::dateText(m_e.expiryDate));
    m_customUnit->setText(m_e.customUnit ? stockdlg::customUnitText(*m_e.customUnit) : tr_("select_secondary_unit"));
    rebuildUnits();
}

void StockDialog::rebuildUnits()
{
    if (!m_units) return;
    if (QLayout *old = m_units->layout()) {
        while (QLayoutItem *it = old->takeAt(0)) {
            if (QWidget *w = it->widget()) {
                // Out of the tree at once: lookups see only the new radios.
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
    auto radio = [&](const char *name, const OptText &id, const OptText &unitName) {
        const QString uid = id.value_or(QString());
        auto *r = new TrevkoRadio(m_e.selectedUnitId == uid, unitName.value_or(QString()), 14,
                                  [this, uid] { selectUnit(uid); }, m_units);
        r->setObjectName(QString::fromLatin1(name));
        col->addWidget(r);
    };
    radio("unitPurchased", m_item.purchasedUnitId, m_item.purchasedUnitName);
    if (m_fields.usedUnitRadio) radio("unitUsed", m_item.usedUnitId, m_item.usedUnitName);
}

void StockDialog::selectUnit(const QString &unitId)
{
    m_e.selectedUnitId = unitId;
    // Rebuilt after the tap that called here has been handled.
    QMetaObject::invokeMethod(this, [this] { rebuildUnits(); }, Qt::QueuedConnection);
}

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
    if (!self || !picked) co_return;
    if (kind == QLatin1String("mfg_date")) m_e.mfgDate = picked;
    else if (kind == QLatin1String("exp_date")) m_e.expiryDate = picked;
    else m_e.stockDate = picked;
    redraw();
}

QCoro::Task<void> StockDialog::pickCustomUnit()
{
    QPointer<StockDialog> self(this);
    const QStringList texts = stockdlg::customUnitTexts(m_item);
    // The picker opens on the unit already chosen, so submitting keeps it.
    auto *picker = new CustomListDialog(texts, stockdlg::customUnitIndex(m_item, m_e.customUnit),
                                        tr_("select_secondary_unit"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, picker, true);
    if (!self || !r || r->typeId() != QMetaType::Int) co_return;
    const int i = r->toInt();
    if (i < 0 || i >= int(texts.size())) co_return;
    m_e.customUnit = m_item.customUnits->at(size_t(i));
    redraw();
}

void StockDialog::doneClick()
{
    if (!trevkoForm::validate(this)) return;
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    m_e.qty = m_qty->text();
    m_e.totalPrice = m_price->text();
    m_e.batchNo = m_batch->text();
    m_e.comment = m_comment->text();
    trevkoNav::closeDialog(this, QVariant::fromValue(stockdlg::buildLine(m_item, m_mode, m_e)));
}

void StockDialog::deleteClick()
{
    if (!m_isEdit) return;
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    trevkoNav::closeDialog(this, QVariant(QString::fromLatin1(kDeleteStock)));
}
