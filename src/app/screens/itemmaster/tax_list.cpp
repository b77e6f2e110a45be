/*
 * Lists the taxes and edits one in a form. The list's request() fetches the rows, rowUI() draws
 * each one, and a tap or the add button opens a TaxScreen with or without that row. In the form,
 * m_tax decides between adding and updating, while the text fields, chips and check box feed the
 * members that sendTax() reads. submitClick() is the way to send: it copies the fields into those
 * members and validates them first.
 */
#include "screens/itemmaster/tax_list.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/master_api.h"
#include "apis/order_api_invoice.h"
#include "rules/item_master_rules.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"
#include "ui/common/field_rules.h"

#include <QBoxLayout>
#include <QLabel>
#include <QResizeEvent>

using itemmaster::textOf;
using masterUi::tx;

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("TaxListScreen"),
                                   [](const RouteTarget &) { return std::make_unique<TaxListScreen>(); });
    return true;
}();

const char *kCessText = "This is a Cess (reported separately from GST)";

} // namespace

// --- the list -----------------------------------------------------------------------

TaxListScreen::TaxListScreen(QWidget *parent)
    : MasterListScreen({QStringLiteral("TaxListScreen"), QStringLiteral("taxes"), QStringLiteral("add_new_tax"), 10,
                        true},
                       parent)
{
}

QCoro::Task<Json> TaxListScreen::request() { co_return co_await orderAPI::getAllPrefernces(this, false); }

QWidget *TaxListScreen::rowUI(const Json &row, int index, QWidget *parent)
{
    const auto &t = trevko::theme();
    QPointer<TaxListScreen> self(this);
    // The tap handler outlives this call, so it holds its own copy of the row and not the
    // reference.
    const Json tax = row;
    auto *r = new TapFrame([self, tax] { if (self) self->openForm(new TaxScreen(tax), false); }, parent);
    // The index makes the object name unique, and the style sheet selects by that name, so the
    // border and background stay off the labels inside.
    const QString name = QStringLiteral("taxRow%1").arg(index);
    r->setObjectName(name);
    r->setAttribute(Qt::WA_StyledBackground);
    r->setCursor(Qt::PointingHandCursor);
    r->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                         .arg(name, trevko::css(t.surface), trevko::css(trevko::withOpacity(t.divider, 0.5))));
    auto *h = new QHBoxLayout(r);
    h->setContentsMargins(12, 10, 12, 10);
    auto label = [r, &t](const char *obj, const QString &text, bool bold) {
        auto *l = new QLabel(text, r);
        l->setObjectName(QString::fromLatin1(obj));
        // Shows a name containing markup literally instead of letting QLabel render it.
        l->setTextFormat(Qt::PlainText);
        l->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: %2;")
                             .arg(trevko::css(t.onSurface))
                             .arg(bold ? 700 : 400));
        return l;
    };
    h->addWidget(label("taxName", textOf(row, "text"), true), 1);
    h->addWidget(label("taxRate", textOf(row, "value") + QLatin1Char('%'), false), 1);
    // Stays empty when the row lacks "tax_amount" or holds something other than 0 or 1. A row with
    // text "CGST", value "2.5" and tax_amount "1" reads CGST, 2.5% and the include text.
    QString pricing;
    if (row.is_object() && row.contains("tax_amount")) {
        const QString kind = textOf(row, "tax_amount");
        if (kind == QLatin1String("0")) pricing = tx("exclude");
        else if (kind == QLatin1String("1")) pricing = tx("include");
    }
    auto *p = label("taxPricing", pricing, false);
    p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(p);
    return r;
}

void TaxListScreen::addClick() { openForm(new TaxScreen(), true); }

// --- the form -----------------------------------------------------------------------

TaxScreen::TaxScreen(std::optional<Json> tax, QWidget *parent)
    : masterUi::FormDialog(QStringLiteral("TaxScreen"), parent), m_tax(std::move(tax))
{
    // A row that is not an object counts as no row, so the form opens for adding. This has to
    // precede every isNew() call, and it lets later code read keys from m_tax without checking its
    // type.
    if (m_tax && !m_tax->is_object()) m_tax.reset();
    if (m_tax) {
        m_name = textOf(*m_tax, "text");
        m_rate = textOf(*m_tax, "value");
        m_pricing = textOf(*m_tax, "tax_amount");
        m_cess = m_tax->contains("tax_type") && textOf(*m_tax, "tax_type") == QLatin1String("cess");
    }
    setTitleBar(isNew() ? tx("add_new_tax") : tx("modify_tax"),
                {action(QStringLiteral("doneAction"), QStringLiteral("done"), [this] { submitClick(); })});
    QVBoxLayout *col = formColumn();
    QWidget *f = form();

    TextFieldOpts nameOpts;
    nameOpts.val = m_name;
    nameOpts.validatorFun = trevko::requiredText(QStringLiteral("empty_tax_name"));
    // The typed text reaches m_name through this callback, not on its own; submitClick() triggers
    // the saving before it sends.
    nameOpts.savelVal = [this](const QString &t) { m_name = t; };
    auto *name = new TrevkoTextField(tx("tax_name"), nameOpts, f);
    name->setObjectName(QStringLiteral("taxName"));
    col->addWidget(name);

    TextFieldOpts rateOpts;
    rateOpts.val = m_rate;
    rateOpts.textInputType = KeyboardKind::Decimal;
    rateOpts.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
    rateOpts.validatorFun = trevko::requiredNumber(QStringLiteral("empty_tax_val"));
    rateOpts.savelVal = [this](const QString &t) { m_rate = t; };
    auto *rate = new TrevkoTextField(tx("tax_val"), rateOpts, f);
    rate->setObjectName(QStringLiteral("taxRate"));
    col->addWidget(rate);

    auto *pricing = new QWidget(f);
    pricing->setObjectName(QStringLiteral("itemPricing"));
    m_pricingBox = new QBoxLayout(QBoxLayout::TopToBottom, pricing);
    m_pricingBox->setContentsMargins(0, 0, 0, 0);
    m_pricingBox->setSpacing(8);
    m_pricingBox->addWidget(new ItemMasterSectionTitle(tx("item_pricing"), QStringLiteral("price_check"), pricing), 1);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    m_include = new ItemMasterChip(tx("include"), false, [this] { setPricing(QStringLiteral("1")); }, pricing);
    m_include->setObjectName(QStringLiteral("pricingInclude"));
    m_exclude = new ItemMasterChip(tx("exclude"), false, [this] { setPricing(QStringLiteral("0")); }, pricing);
    m_exclude->setObjectName(QStringLiteral("pricingExclude"));
    chips->addWidget(m_include);
    chips->addWidget(m_exclude);
    chips->addStretch(1);
    m_pricingBox->addLayout(chips, 1);
    col->addWidget(pricing);

    m_cessSlot = new QWidget(f);
    m_cessSlot->setObjectName(QStringLiteral("cessSlot"));
    // Constructing the layout with the widget installs it, which is why the next line and redraw()
    // can fetch it through layout().
    new QVBoxLayout(m_cessSlot);
    m_cessSlot->layout()->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_cessSlot);

    col->addWidget(ItemMasterTheme::saveBtn(isNew() ? tx("txt_add") : tx("txt_update"), [this] { submitClick(); }, f));
    col->addStretch(1);
    // Needs the chips, the pricing box and the cess slot, so it comes after all of them are built.
    redraw();
}

// Takes "1" for include and "0" for exclude, the same codes the rows carry in "tax_amount"; other
// text would leave both chips unselected.
void TaxScreen::setPricing(const QString &pricing)
{
    m_pricing = pricing;
    redraw();
}

void TaxScreen::setCess(bool on)
{
    // "update_taxes" carries no kind: an existing tax keeps the one it has.
    if (!isNew()) return;
    m_cess = on;
    redraw();
}

void TaxScreen::redraw()
{
    // With no orientation to be had from the window, the last known one is kept.
    if (const std::optional<bool> p = windowPortrait()) m_portrait = *p;
    m_pricingBox->setDirection(m_portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_include->setSelectedChip(m_pricing == QLatin1String("1"));
    m_exclude->setSelectedChip(m_pricing == QLatin1String("0"));
    // The check box is made anew on each pass, so its tick comes from m_cess; the chips stay and
    // only change their selected state.
    QLayout *lay = m_cessSlot->layout();
    masterUi::clearLayout(lay);
    auto *cess = new TrevkoCheckBox(m_cess, QString::fromLatin1(kCessText), 14, QFont::Normal,
                                    [this] { setCess(!m_cess); }, true, m_cessSlot);
    cess->setObjectName(QStringLiteral("cess"));
    // Shown, not changeable, on an existing tax: the change would not be sent.
    cess->setEnabled(isNew());
    lay->addWidget(cess);
    fitToWindow();
}

void TaxScreen::resizeEvent(QResizeEvent *e)
{
    masterUi::FormDialog::resizeEvent(e);
    // Redraws only on a real flip. As redraw() stores the new orientation before it calls
    // fitToWindow(), a resize caused by that fitting does not start another round while the
    // orientation holds.
    if (const std::optional<bool> p = windowPortrait(); p && *p != m_portrait) redraw();
}

QCoro::Task<void> TaxScreen::submitClick()
{
    // Saving comes first, so the members match the fields even when validation then stops the
    // submit.
    trevkoForm::save(form());
    if (!trevkoForm::validate(form())) co_return;
    // The pricing is chosen with chips and has no validator of its own, so a new tax with neither
    // chip tapped is stopped here.
    if (m_pricing.isEmpty()) {
        ApiResponse().showMsg(this, tx("empty_tax_type"));
        co_return;
    }
    co_await sendTax();
}

QCoro::Task<void> TaxScreen::sendTax()
{
    // The form may be closed during either request; each wait below is followed by a check of this
    // pointer before a member is used.
    QPointer<TaxScreen> self(this);
    if (QWidget *f = focusWidget()) f->clearFocus();
    Json reply;
    if (isNew()) {
        // The kind is sent only when adding, taken from the check box: ticked gives "cess",
        // unticked "gst".
        const QString kind = m_cess ? QStringLiteral("cess") : QStringLiteral("gst");
        // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
        QCoro::Task<recordAdd::Sent> adding = recordAdd::add(
            this, recordAdd::key(QStringLiteral("add_taxes"), m_name),
            recordAdd::inListOf(orderAPI::kGetAllPrefernces, "text", m_name),
            QStringLiteral("tax"), [name = m_name, rate = m_rate, pricing = m_pricing, kind, this] {
                // Uses values captured when the add began, so later edits to the form's members do
                // not alter what is inserted.
                return dataAPI::insertTax(name, rate, pricing, this, kind);
            });
        const recordAdd::Sent sent = co_await std::move(adding);
        if (!self) co_return;
        // Held closes the form with true, as a successful save does, and without a message from
        // here. Any outcome other than Add stops at the next line, so only Add goes on to have its
        // reply examined.
        if (sent.go == recordAdd::Go::Held) trevkoNav::closeDialog(this, QVariant(true));
        if (sent.go != recordAdd::Go::Add) co_return;
        reply = sent.reply;
    } else {
        // The id comes from the row the form was opened with, so renaming a tax still updates the
        // same record.
        reply = co_await dataAPI::updateTax(m_name, m_rate, m_pricing, textOf(*m_tax, "id"), this);
    }
    if (!self) co_return;
    // Without a "success" key the form stays open with the entered values and shows no message
    // from here.
    if (!reply.is_object() || !reply.contains("success")) co_return;
    // Shown for a refusal as well as a success; only code 1 closes the form, so a refused save can
    // be corrected and sent again.
    if (reply.contains("msg")) ApiResponse().showMsg(this, textOf(reply, "msg"));
    if (api::successCode(reply) == 1) trevkoNav::closeDialog(this, QVariant(true));
}
