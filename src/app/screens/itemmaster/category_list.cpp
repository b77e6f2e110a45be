/*
 * Lists the outlet's item categories and edits one in a dialog that sends an add, a change or a
 * delete to the server. A tapped row hands a copy of its parsed category to the editor, which
 * draws itself at once from that copy and then fetches the outlet's taxes from a queued start().
 * Price mode, ticked taxes and load flags live in members, and redraw() rebuilds the tax section
 * from them after each change. The add, change and delete paths all meet in SendCategory(), which
 * closes the dialog with true after success and leaves it open otherwise.
 */
#include "screens/itemmaster/category_list.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/cuisine_dish_api.h"
#include "apis/master_api.h"
#include "apis/order_api_invoice.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "rules/item_master_lists.h"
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
#include <QDebug>
#include <QLabel>
#include <QResizeEvent>

#include <chrono>

using itemmaster::textOf;
using masterUi::tx;

namespace {

// The constant exists for its initializer, which registers the route while static objects are set
// up, so no other code has to call it.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("CategoryList"),
                                   [](const RouteTarget &) { return std::make_unique<CategoryList>(); });
    return true;
}();

} // namespace

// --- the list -----------------------------------------------------------------------

CategoryList::CategoryList(QWidget *parent)
    : MasterListScreen({QStringLiteral("CategoryList"), QStringLiteral("categories"),
                        QStringLiteral("add_new_category"), 0, true},
                       parent)
{
}

QCoro::Task<Json> CategoryList::request()
{
    // Emptied before the wait, so rows drawn while the request runs cannot pair with categories
    // from the previous answer.
    m_categories.clear();
    co_return co_await cuisineDishAPI::getCuisines();
}

// Parses each entry and keeps the raw row only when parsing succeeds, so m_rows and m_categories
// stay index for index the same. With three entries of which the second throws, both end with two,
// and index 1 is the third entry in each.
void CategoryList::listArrived(const Json &list)
{
    // Every category, combos included: they are edited here too.
    m_categories.clear();
    Json kept = Json::array();
    for (const Json &c : list) {
        try {
            // The parse has to come before the push to kept: if it throws, neither list grows.
            m_categories.push_back(CuisinePojo::fromJson(c));
            kept.push_back(c);
        } catch (const std::exception &e) {
            qWarning().noquote() << "category list: entry skipped:" << e.what();
        }
    }
    m_rows = kept;
}

QWidget *CategoryList::rowUI(const Json &row, int index, QWidget *parent)
{
    // request() empties m_categories before the new answer is there, so an index can lie past its
    // end; such a row gets no widget.
    if (index >= int(m_categories.size())) return nullptr;
    // Copied because the tap handler outlives this call, and a reload clears the vector that a
    // reference would point into.
    const CuisinePojo category = m_categories[size_t(index)];
    QPointer<CategoryList> self(this);
    return masterUi::listRow(QStringLiteral("catRow%1").arg(index), QStringLiteral("category"),
                             category.cuisineName.value_or(textOf(row, "cuisine_name")), QString(),
                             [self, category] {
                                 if (self) self->openForm(new CategoryScreen(category), true);
                             },
                             parent);
}

void CategoryList::addClick() { openForm(new CategoryScreen(), true); }

// --- the editor ---------------------------------------------------------------------

CategoryScreen::CategoryScreen(std::optional<CuisinePojo> category, QWidget *parent)
    : masterUi::FormDialog(QStringLiteral("CategoryScreen"), parent), m_category(std::move(category))
{
    if (m_category) {
        m_name = m_category->cuisineName.value_or(QString());
        m_priceMode = m_category->itemPricing.value_or(QString());
        // Its own taxes stay ticked when the outlet's tax list never arrives.
        m_chosen = itemmaster::ownCategoryTaxes(m_category->taxId, m_priceMode);
        // The baseline that SendCategory() compares with when the tax list is missing. The ids
        // come from the same function as the ids to be sent, so an untouched form compares equal.
        // The last argument is false because the item-wise setting is not read until start().
        m_ownPriceMode = m_priceMode;
        m_ownTaxIds = itemmaster::categoryTaxIds(m_chosen, m_priceMode, false);
    }
    QList<QWidget *> actions;
    if (!isNew()) actions << action(QStringLiteral("deleteAction"), QStringLiteral("delete"), [this] { delClick(); });
    actions << action(QStringLiteral("doneAction"), QStringLiteral("done"), [this] { addClick(); });
    setTitleBar(isNew() ? tx("add_new_category") : tx("modify_category"), actions);

    QVBoxLayout *col = formColumn();
    QWidget *f = form();
    TextFieldOpts o;
    o.val = m_name;
    o.validatorFun = trevko::requiredText(QStringLiteral("empty_category_name"));
    o.savelVal = [this](const QString &t) { m_name = t; };
    auto *name = new TrevkoTextField(tx("category_name"), o, f);
    name->setObjectName(QStringLiteral("categoryName"));
    col->addWidget(name);
    m_taxSection = new QWidget(f);
    m_taxSection->setObjectName(QStringLiteral("taxSection"));
    new QVBoxLayout(m_taxSection);
    m_taxSection->layout()->setContentsMargins(0, 0, 0, 0);
    m_taxSection->layout()->setSpacing(8);
    col->addWidget(m_taxSection);
    col->addWidget(ItemMasterTheme::saveBtn(isNew() ? tx("txt_add") : tx("txt_update"), [this] { addClick(); }, f));
    if (!isNew()) col->addWidget(ItemMasterTheme::deleteBtn(tx("txt_delete"), [this] { delClick(); }, f));
    col->addStretch(1);
    redraw();
    // Queued, so start() runs from the event loop once the constructor has returned and the caller
    // has had the chance to connect to loaded(). With this as context, the call is dropped if the
    // dialog is destroyed first.
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

QCoro::Task<void> CategoryScreen::start()
{
    QPointer<CategoryScreen> self(this);
    co_await Clock::current().delay(std::chrono::milliseconds(10));
    // The dialog can be destroyed during any wait, so each coroutine here tests its QPointer
    // before touching members again.
    if (!self) co_return;
    // Until this read the flag is false, so the tax section starts out visible and is hidden by
    // the redraw below if the setting is on.
    m_itemWiseTaxOn = KeyConst::retriveVal(QStringLiteral("item_wise_tax"));
    redraw();
    co_await getData();
}

// Fetches the outlet's taxes and splits them by price mode. An array, even an empty one, counts as
// a loaded list; any other reply leaves m_taxListLoaded false, which brings up the notice in
// redraw() and the check in SendCategory(). loaded() is emitted in both cases.
QCoro::Task<void> CategoryScreen::getData()
{
    QPointer<CategoryScreen> self(this);
    const Json taxes = co_await orderAPI::getAllPrefernces(this);
    if (!self) co_return;
    if (taxes.is_array()) {
        if (!taxes.empty()) {
            m_inclusive = itemmaster::taxesOfKind(taxes, QStringLiteral("1"));
            m_exclusive = itemmaster::taxesOfKind(taxes, QStringLiteral("0"));
        }
        // Replaces the ticks made in the constructor with ones matched against the fetched list.
        // On the first load this discards no taps, since no tax box exists before the lists are
        // filled.
        if (m_category) m_chosen = itemmaster::chosenTaxesOf(taxes, m_category->taxId);
        m_taxListLoaded = true;
    }
    m_loaded = true;
    redraw();
    emit loaded();
}

// Leaves m_chosen alone, so going from include to exclude and back shows the earlier ticks again.
void CategoryScreen::setPriceMode(const QString &mode)
{
    m_priceMode = mode;
    redraw();
}

void CategoryScreen::tapTax(const Json &tax)
{
    // The toggle comes before the redraw because the new boxes read their ticks from m_chosen as
    // they are built.
    itemmaster::toggleTax(m_chosen, tax);
    redraw();
}

// Rebuilds the whole tax section from the members, so a change to any of them shows after one
// call. Nothing is built while taxes are set per item.
void CategoryScreen::redraw()
{
    // When the window's orientation is not known, the last known one stays in use.
    if (const std::optional<bool> p = windowPortrait()) m_portrait = *p;
    QLayout *lay = m_taxSection->layout();
            // The tapped chip or box may be among them.
    masterUi::clearLayout(lay);
    m_taxSection->setVisible(!m_itemWiseTaxOn);
    if (!m_itemWiseTaxOn) {
        auto *pricing = new QWidget(m_taxSection);
        pricing->setObjectName(QStringLiteral("itemPricing"));
        auto *row = new QBoxLayout(m_portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, pricing);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        row->addWidget(new ItemMasterSectionTitle(tx("item_pricing"), QStringLiteral("sell"), pricing), 1);
        auto *chips = new QHBoxLayout;
        chips->setSpacing(10);
        // The values "1" and "0" are the same ones getData() uses to split the taxes, so a chip's
        // value also selects the list shown below it.
        auto chip = [this, pricing](const char *name, const char *label, const char *value) {
            const QString v = QString::fromLatin1(value);
            auto *c = new ItemMasterChip(tx(label), m_priceMode == v, [this, v] { setPriceMode(v); }, pricing);
            c->setObjectName(QString::fromLatin1(name));
            return c;
        };
        chips->addWidget(chip("pricingInclude", "include", "1"));
        chips->addWidget(chip("pricingExclude", "exclude", "0"));
        chips->addStretch(1);
        row->addLayout(chips, 1);
        lay->addWidget(pricing);
        auto *caption = new ItemMasterSectionTitle(tx("taxes"), QStringLiteral("percent"), m_taxSection);
        lay->addWidget(caption);
        // m_loaded tells a request still running from one that ended without a list, so the notice
        // does not appear during loading.
        if (m_loaded && !m_taxListLoaded) {
            auto *missing = new QLabel(itemmaster::taxesMissingText(), m_taxSection);
            missing->setObjectName(QStringLiteral("taxesMissing"));
            missing->setWordWrap(true);
            missing->setStyleSheet(
                QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::redColor())));
            lay->addWidget(missing);
        }
        // A new category has no price mode, so no tax boxes appear until include or exclude is
        // tapped. After that "1" shows the inclusive taxes and any other value the exclusive ones.
        if (!m_priceMode.isEmpty()) {
            const Json &list = m_priceMode == QLatin1String("1") ? m_inclusive : m_exclusive;
            int i = 0;
            for (const Json &tax : list) {
                // The handler holds its own copy of the tax, since getData() may replace the list
                // being looped over.
                auto *box = new TrevkoCheckBox(itemmaster::isTicked(m_chosen, tax), itemmaster::taxLabel(tax), 15,
                                               QFont::Normal, [this, tax] { tapTax(tax); }, false, m_taxSection);
                box->setObjectName(QStringLiteral("tax%1").arg(i++));
                lay->addWidget(box);
            }
        }
        auto *alert = new QLabel(tx("tax_alert"), m_taxSection);
        alert->setObjectName(QStringLiteral("taxAlert"));
        alert->setWordWrap(true);
        alert->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::redColor())));
        lay->addWidget(alert);
    }
    fitToWindow();
}

void CategoryScreen::resizeEvent(QResizeEvent *e)
{
    masterUi::FormDialog::resizeEvent(e);
    // Rebuilds only when the orientation flips. redraw() stores the new orientation before it
    // calls fitToWindow(), so a resize caused by that call in the same orientation does not
    // rebuild again.
    if (const std::optional<bool> p = windowPortrait(); p && *p != m_portrait) redraw();
}

QCoro::Task<void> CategoryScreen::addClick()
{
    // Saving comes first because it copies the field into m_name, which is what SendCategory()
    // sends.
    trevkoForm::save(form());
    if (!trevkoForm::validate(form())) co_return;
    co_await SendCategory(false);
}

QCoro::Task<void> CategoryScreen::delClick()
{
    QPointer<CategoryScreen> self(this);
    // This return matters: SendCategory() takes its add branch whenever no category is held, and
    // the question below reads m_category.
    if (isNew()) co_return;
    const QString title = tx("txt_are_sure");
    const QString message =
        itemmaster::deleteQuestion(tx("you_want_delete"), m_category->cuisineName.value_or(QString()));
    const bool yes = co_await masterUi::confirm(this, title, message);
    if (!self || !yes) co_return;
    co_await SendCategory(true);
}

QCoro::Task<void> CategoryScreen::SendCategory(bool isDel)
{
    QPointer<CategoryScreen> self(this);
    if (QWidget *f = focusWidget()) f->clearFocus();
    const QString taxIds = itemmaster::categoryTaxIds(m_chosen, m_priceMode, m_itemWiseTaxOn);
    // With taxes set per item, the add or change goes out with an empty price mode.
    if (m_itemWiseTaxOn) m_priceMode.clear();
    // Without the outlet's tax list no tax can be ticked: an update that
    // would change the category's taxes (and so its items') is not sent.
    if (!isDel && !isNew() && !m_itemWiseTaxOn && !m_taxListLoaded &&
        (m_priceMode != m_ownPriceMode || taxIds != m_ownTaxIds)) {
        ApiResponse().showMsg(this, itemmaster::taxesKeptText());
        co_return;
    }
    // Stays empty for a new category, whose add call does not use it.
    const QString id = m_category ? m_category->cuisineId.value_or(QString()) : QString();
    Json reply;
    if (isDel && m_category) reply = co_await dataAPI::deleteCategory(id, this);
    else if (isNew()) {
        // An earlier add whose answer was lost may have created it.
        // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
        QCoro::Task<recordAdd::Sent> adding = recordAdd::add(
            this, recordAdd::key(QStringLiteral("add_category"), m_name),
            recordAdd::inListOf(cuisineDishAPI::kGetCuisines, "cuisine_name", m_name),
            QStringLiteral("category"),
            [name = m_name, mode = m_priceMode, taxIds, this] { return dataAPI::addCategory(name, mode, taxIds, this); });
        const recordAdd::Sent sent = co_await std::move(adding);
        if (!self) co_return;
        // Held closes with true like a stored change, so the list loads again. Any result other
        // than Add ends here, and the reply is read for Add alone.
        if (sent.go == recordAdd::Go::Held) trevkoNav::closeDialog(this, QVariant(true));
        if (sent.go != recordAdd::Go::Add) co_return;
        reply = sent.reply;
    } else reply = co_await dataAPI::editCategory(m_name, m_priceMode, taxIds, id, this);
    if (!self) co_return;
    // A reply without a success field leaves the editor open with what was typed.
    if (!reply.is_object() || !reply.contains("success")) co_return;
    if (reply.contains("msg")) ApiResponse().showMsg(this, textOf(reply, "msg"));
    // The message above is shown for refusals too, but only code 1 closes the editor.
    if (api::successCode(reply) == 1) trevkoNav::closeDialog(this, QVariant(true));
}
