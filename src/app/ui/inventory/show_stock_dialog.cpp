/*
 * Shows one dish's stock and lets the cashier send a new price or added stock. The constructor
 * sets the frame, getData fills the state from settings, cart and database, and build draws from
 * that state; setMode changes the mode and queues another build. A submit goes through form
 * validation to submitData, which sends it and keeps the returned item in m_unstored. storeUpdated
 * writes that item to the database and closes the dialog, or redraws it with a retry button while
 * m_unstored is still set.
 */
#include "ui/inventory/show_stock_dialog.h"

#include "apis/api_response.h"
#include "apis/master_api.h"
#include "database/db_dishes.h"
#include "database/db_unit.h"
#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "helper/app_const.h"
#include "helper/color_helper.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_dialog_theme.h"
#include "ui/common/clear_layout.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QString tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// The initialiser runs when the program loads and registers the opener under its name, so a caller
// can open the dialog through billingdlg without including this class. The bool only gives the
// lambda a variable to initialise.
const bool g_installed = [] {
    billingdlg::install(QStringLiteral("ShowStockDialog"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        // The "item" argument must hold a DishPojo: QVariant's value() gives a default-constructed
        // one when the key is absent or the type does not convert, and the dialog would then open
        // with no title and no dish id.
        DishPojo item = args.value(QStringLiteral("item")).value<DishPojo>();
        const DialogResult r = co_await ShowStockDialog::open(ctx, std::move(item));
        co_return r;
    });
    return true;
}();

} // namespace

ShowStockDialog::ShowStockDialog(DishPojo item, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_priceCtrl(new TextController({}, this)),
      m_stockCtrl(new TextController({}, this))
{
    setObjectName(QStringLiteral("ShowStockDialog"));
    // Outlives each rebuild: build() replaces only what is in its layout, and the submit methods
    // search it for the current form by object name.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("stockContent"));
    m_col = new QVBoxLayout(m_content);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(0);
    InventoryDialogFrame::Params p;
    p.title = m_item.dishname.value_or(QString());
    p.icon = inventoryTheme::inventoryIcon();
    p.child = m_content;
    p.width = 520;
    InventoryDialogFrame::fill(this, std::move(p));
    // getData() has to come first, because build() picks its widgets from the permissions, mode,
    // stored row and stock that it sets.
    getData();
    build();
}

QCoro::Task<DialogResult> ShowStockDialog::open(QWidget *context, DishPojo item)
{
    auto *dialog = new ShowStockDialog(std::move(item));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    co_return r;
}

// Fills the state build() draws from, in order of dependence: the permissions decide the initial
// mode, the stored row gives the stock text and tax flag, and the mode and tax flag decide the
// price put in the field.
void ShowStockDialog::getData()
{
    m_perm = cashierstock::permissions(KeyConst::retriveString(QStringLiteral("cashier_price_update_status")),
                                       KeyConst::retriveString(QStringLiteral("cashier_stock_add_status")),
                                       !AppConst::dishorederlist.empty());
    const QString id = m_item.dishid.value_or(QString());
    QString storedStock;
    try {
        // When there is no row, or reading it throws, m_stored stays empty: build() then leaves
        // out the stock box, the tax flag stays blank and no price is filled in.
        if (const std::optional<RowMap> row = DBDishes::getItemById(id)) {
            m_stored = DishPojo::fromMap(*row);
            storedStock = m_stored->inStock.value_or(QString());
        }
    } catch (const std::exception &e) {
        // A row the record cannot be read from shows no stock.
        qWarning().noquote() << "stock dialog:" << e.what();
    }
    std::optional<UnitPojo> unit;
    // The unit table is read only for an item that needs a conversion; otherwise stockView gets no
    // unit.
    if (cashierstock::needsConversion(m_item))
        unit = DBUnit::getUnitInfo(m_item.purchasedUnitId.value_or(QString()), m_item.usedUnitId.value_or(QString()));
    m_stock = cashierstock::stockView(m_item, storedStock, unit);
    m_mode = cashierstock::initialMode(m_perm);
    if (m_stored) m_taxFlag = cashierstock::taxFlag(*m_stored);
    if (m_mode == QLatin1String("price_update") && m_stored)
        m_priceCtrl->setText(cashierstock::initialPrice(*m_stored, m_taxFlag));
}

void ShowStockDialog::setMode(const QString &mode)
{
    // A tap on the chip already selected leaves the form and its validation state as they are.
    if (mode == m_mode) return;
    m_mode = mode;
    // Rebuilt after the tap that called here has been handled.
    QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
}

// Draws the whole content anew from the current state and can be called any number of times. Typed
// text survives, because the two text controllers belong to the dialog and not to the widgets
// removed here.
void ShowStockDialog::build()
{
    trevko::clearLayout(m_col);
    const auto &t = trevko::theme();
    // The stock box needs a stored row whose tracking text is exactly "true"; an unset value or
    // any other text leaves the box out.
    if (m_stored && m_stored->compositeItemTrackStock == QLatin1String("true")) {
        auto *box = new QWidget;
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(6);
        auto *head = new QLabel(tr_("device_stock_offline"));
        head->setAlignment(Qt::AlignCenter);
        head->setStyleSheet(QStringLiteral("font-weight: 900; color: %1;").arg(trevko::css(t.onSurface)));
        auto *stock = new QLabel(m_stock.text);
        stock->setObjectName(QStringLiteral("stockText"));
        stock->setAlignment(Qt::AlignCenter);
        stock->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 900; color: %1;")
                                 .arg(trevko::css(trevko::baseColor())));
        auto *hint = new QLabel(tr_("offline_stock_hint"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hint->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(trevko::css(ColorHelper::REDCLR())));
        v->addWidget(head);
        v->addWidget(stock);
        if (m_stock.conversionMissing) {
            auto *note = new QLabel(tr_("unit_conversion_missing"));
            note->setObjectName(QStringLiteral("conversionNote"));
            note->setAlignment(Qt::AlignCenter);
            note->setWordWrap(true);
            note->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(trevko::css(t.onSurface)));
            v->addWidget(note);
        }
        v->addWidget(hint);
        auto *info = new InventoryInfoBox(box, ColorHelper::ORANGE());
        info->setObjectName(QStringLiteral("stockBox"));
        m_col->addWidget(info);
        m_col->addSpacing(12);
    }
    // While an answer waits to be written, the chips and the form are left out, so the only action
    // offered is to repeat the local write. No second change can be entered before the first is
    // stored.
    if (m_unstored) {
        auto *note = new QLabel(tr_("item_not_stored_locally"));
        note->setObjectName(QStringLiteral("notStoredNote"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(ColorHelper::REDCLR())));
        m_col->addWidget(note);
        m_col->addSpacing(10);
        auto *again = new TrevkoButton(tr_("try_again"), [this] { storeUpdated(); });
        again->setObjectName(QStringLiteral("storeAgainBtn"));
        m_col->addWidget(again);
        return;
    }
    // Each chip has its own permission, so one, both or neither can appear; with neither, the row
    // and its spacing are left out too.
    const bool price = cashierstock::mayChangePrice(m_perm);
    const bool stock = cashierstock::mayAddStock(m_perm);
    if (price || stock) {
        auto *chips = new QWidget;
        chips->setObjectName(QStringLiteral("chips"));
        auto *row = new QHBoxLayout(chips);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        // A guarded pointer turns a chip callback that runs after the dialog is destroyed into a
        // no-op.
        QPointer<ShowStockDialog> self(this);
        if (price) {
            auto *c = trevkoCustom::trevkoChip1(this, m_mode == QLatin1String("price_update"), tr_("update_price"), [self] {
                if (self) self->setMode(QStringLiteral("price_update"));
            });
            c->setObjectName(QStringLiteral("chipPrice"));
            row->addWidget(c);
        }
        if (stock) {
            auto *c = trevkoCustom::trevkoChip1(this, m_mode == QLatin1String("stock_add"), tr_("add_stock"), [self] {
                if (self) self->setMode(QStringLiteral("stock_add"));
            });
            c->setObjectName(QStringLiteral("chipStock"));
            row->addWidget(c);
        }
        row->addStretch(1);
        m_col->addWidget(chips);
        m_col->addSpacing(10);
    }
    // Any other mode text has no form, and the dialog then only shows the stock.
    if (m_mode != QLatin1String("stock_add") && m_mode != QLatin1String("price_update")) return;
    // One layout serves both modes. The flag picks the controller, the texts and the object names;
    // submitPrice() and submitStock() depend on the names "priceForm" and "stockForm", so they
    // must change together.
    const bool isStock = m_mode == QLatin1String("stock_add");
    auto *form = new QWidget;
    form->setObjectName(isStock ? QStringLiteral("stockForm") : QStringLiteral("priceForm"));
    auto *row = new QHBoxLayout(form);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    TextFieldOpts o;
    o.ctrl = isStock ? m_stockCtrl : m_priceCtrl;
    o.textInputType = KeyboardKind::Decimal;
    o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
    // valueError gives a translation key for a bad value and nothing for a good one; the empty
    // result is what lets the form validate.
    o.validatorFun = [](const QString &text) -> std::optional<QString> {
        if (auto key = cashierstock::valueError(text)) return trevko::tr(*key);
        return std::nullopt;
    };
    const QString label =
        isStock ? tr_("item_stock") : trevko::tr(cashierstock::priceLabelKey(m_taxFlag));
    o.hintTxt = label;
    auto *field = new TrevkoTextField(label, std::move(o));
    field->setObjectName(isStock ? QStringLiteral("stockField") : QStringLiteral("priceField"));
    row->addWidget(field, 1);
    auto *btn = new TrevkoButton(isStock ? tr_("add") : tr_("btn_update"), [this, isStock] {
        if (isStock) submitStock();
        else submitPrice();
    });
    btn->setObjectName(isStock ? QStringLiteral("addBtn") : QStringLiteral("updateBtn"));
    row->addWidget(btn);
    m_col->addWidget(form);
}

// Looks the form up at each press, since build() replaces it and a kept pointer would go stale.
// With no price form on screen, or an invalid value, nothing is sent. The returned task is
// dropped: a QCoro task starts at once and runs on without being awaited.
void ShowStockDialog::submitPrice()
{
    auto *form = m_content->findChild<QWidget *>(QStringLiteral("priceForm"));
    if (!form || !trevkoForm::validate(form)) return;
    submitData(m_priceCtrl->text(), std::nullopt);
}

void ShowStockDialog::submitStock()
{
    auto *form = m_content->findChild<QWidget *>(QStringLiteral("stockForm"));
    if (!form || !trevkoForm::validate(form)) return;
    // The price is passed as absent, not as an empty text, so the request can tell the two changes
    // apart.
    submitData(std::nullopt, m_stockCtrl->text());
}

// Sends one change, with m_mode as the action. Both submit methods give exactly one of the two
// values and leave the other unset.
QCoro::Task<void> ShowStockDialog::submitData(std::optional<QString> price, std::optional<QString> stock)
{
    QPointer<ShowStockDialog> self(this);
    // A second press while a request is on its way is dropped; without this, adding 5 to the stock
    // with a double press could send 5 twice.
    if (m_sending) co_return;
    m_sending = true;
    const QString itemId = (m_stored ? m_stored->dishid : m_item.dishid).value_or(QString());
    const Json reply = co_await dataAPI::cashierAction(this, m_mode, itemId, price, stock);
    // The dialog may have been destroyed during the wait, so no member may be touched before this
    // check.
    if (!self) co_return;
    m_sending = false;
    if (std::optional<Json> updated = cashierstock::updatedItem(reply)) {
        // Kept in the member before the write, so that the first attempt and the retry button both
        // run storeUpdated() on the same data.
        m_unstored = std::move(updated);
        storeUpdated();
        co_return;
    }
    // Without an updated item the dialog stays open with the typed value, and the server's message
    // is shown if it sent one that is not null.
    if (reply.is_object() && reply.contains("message") && !reply["message"].is_null())
        ApiResponse().showMsg(this, rec::textForm(reply["message"]));
}

void ShowStockDialog::storeUpdated()
{
    if (!m_unstored) return;
    // Stays false both when the update reports failure and when it throws, so the two cases share
    // the handling at the end.
    bool stored = false;
    try {
        // Only the columns the server sent: a partial answer blanks nothing.
        stored = DBDishes::updateFromServer(*m_unstored);
    } catch (const std::exception &e) {
        qWarning().noquote() << "stock dialog: item not stored:" << e.what();
    }
    if (stored) {
        m_unstored.reset();
        trevkoNav::closeDialog(this, QVariant(QStringLiteral("updated")));
        return;
    }
    // The server has the change and billing would go on with the old row:
    // say so, and keep the answer to write it again (sending the change
    // again would add the stock twice).
    ApiResponse().showMsg(this, tr_("item_not_stored_locally"));
    build();
}
