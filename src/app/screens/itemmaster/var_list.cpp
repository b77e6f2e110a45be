/*
 * Shows the variation and add-on groups as a list and edits one group in a dialog. Tapping a row
 * opens the dialog with a copy of that row's JSON, while the add action opens it empty, and that
 * difference later decides between insert and update. The dialog works on a draft plus a vector of
 * options, each tied to its row widget; typed text reaches them when the form is saved. Changes of
 * type, option or orientation go through one redraw, which needs the widgets to be built first.
 * Saving collects the texts, validates, checks the limits and then sends the request.
 */
#include "screens/itemmaster/var_list.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/cuisine_dish_api.h"
#include "apis/master_api.h"
#include "database/key_const.h"
#include "rules/item_master_rules.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"
#include "ui/common/field_rules.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

using itemmaster::textOf;
using masterUi::tx;

namespace {

// The initializer exists for its side effect: it registers the screen under its route name during
// static initialization, normally before main runs. The factory therefore creates the widget
// later, when the route is asked for, and nothing in the initializer may depend on a running
// QApplication.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("VarList"),
                                   [](const RouteTarget &) { return std::make_unique<VarList>(); });
    return true;
}();

} // namespace

// --- the list -----------------------------------------------------------------------

VarList::VarList(QWidget *parent)
    : MasterListScreen({QStringLiteral("VarList"), QStringLiteral("txt_variations"), QStringLiteral("add_new_variation"),
                        10, false},
                       parent)
{
}

QCoro::Task<Json> VarList::request() { co_return co_await cuisineDishAPI::getAllVariations(this); }

QWidget *VarList::rowUI(const Json &row, int index, QWidget *parent)
{
    const bool multi = textOf(row, "pref_type") == QLatin1String("Multi");
    // Stays empty when the row has no pref_type, so such a group shows its name without a type.
    // "Single" gives the variation text and another value, such as "Multi", gives the add-ons
    // text.
    QString type;
    if (row.is_object() && row.contains("pref_type"))
        type = textOf(row, "pref_type") == QLatin1String("Single") ? tx("variation") : tx("addons");
    // The tap handler can outlive both the list and the row reference, so it holds a guarded
    // pointer to the list and its own copy of the JSON.
    QPointer<VarList> self(this);
    const Json group = row;
    return masterUi::listRow(QStringLiteral("varRow%1").arg(index),
                             multi ? QStringLiteral("add_circle") : QStringLiteral("tune"),
                             textOf(row, "category_name"), type,
                             [self, group] {
                                 if (self) self->openForm(new VarScreen(group), false);
                             },
                             parent);
}

void VarList::addClick() { openForm(new VarScreen(), false); }

// --- the form -----------------------------------------------------------------------

VarScreen::VarScreen(std::optional<Json> group, QWidget *parent)
    : masterUi::FormDialog(QStringLiteral("VarScreen"), parent), m_group(std::move(group))
{
    // Anything but a JSON object is dropped here, before isNew() is first asked. Such a form then
    // behaves as an add: it gets the add title and is sent as an insert.
    if (m_group && !m_group->is_object()) m_group.reset();
    if (m_group) {
        const Json &g = *m_group;
        m_d.name = textOf(g, "category_name");
        m_d.maximum = textOf(g, "modifier_selection");
        // Minimum and type are overwritten only when the row carries the key; otherwise the
        // defaults of the draft stay in force.
        if (g.contains("min_selection")) m_d.minimum = textOf(g, "min_selection");
        if (g.contains("pref_type")) m_d.type = textOf(g, "pref_type");
        // Entries that are not objects are skipped, because the option rows read and write named
        // keys. Each accepted entry is stored whole, so saving sends back more than the name and
        // price edited here.
        if (g.contains("pref_category_data") && g["pref_category_data"].is_array())
            for (const Json &o : g["pref_category_data"])
                if (o.is_object()) m_options.push_back({o});
    }
    setTitleBar(isNew() ? tx("add_new_variation") : tx("modify_variation"),
                {action(QStringLiteral("doneAction"), QStringLiteral("done"), [this] { addClick(); })});
    // The order matters: redraw dereferences the chips, limit fields and type box that buildForm
    // creates, and it also fills in the option numbers.
    buildForm();
    redraw();
}

void VarScreen::buildForm()
{
    QVBoxLayout *col = formColumn();
    QWidget *form = this->form();

    TextFieldOpts nameOpts;
    nameOpts.val = m_d.name;
    nameOpts.validatorFun = trevko::requiredText(QStringLiteral("empty_name"));
    // Runs when the form is saved, not on each keystroke, so until then m_d.name holds the earlier
    // value.
    nameOpts.savelVal = [this](const QString &t) { m_d.name = t; };
    auto *name = new TrevkoTextField(tx("txt_name"), nameOpts, form);
    name->setObjectName(QStringLiteral("groupName"));
    col->addWidget(name);

    auto *type = new QWidget(form);
    type->setObjectName(QStringLiteral("typeRow"));
    m_typeBox = new QBoxLayout(QBoxLayout::TopToBottom, type);
    m_typeBox->setContentsMargins(0, 0, 0, 0);
    m_typeBox->setSpacing(8);
    m_typeBox->addWidget(new ItemMasterSectionTitle(tx("type"), QStringLiteral("tune"), type), 1);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    m_singleChip = new ItemMasterChip(tx("txt_variations"), false, [this] { setType(QStringLiteral("Single")); }, type);
    m_singleChip->setObjectName(QStringLiteral("singleChip"));
    m_multiChip = new ItemMasterChip(tx("add_ons"), false, [this] { setType(QStringLiteral("Multi")); }, type);
    m_multiChip->setObjectName(QStringLiteral("multiChip"));
    chips->addWidget(m_singleChip);
    chips->addWidget(m_multiChip);
    chips->addStretch(1);
    m_typeBox->addLayout(chips, 1);
    col->addWidget(type);

    auto *limits = new QWidget(form);
    auto *lh = new QHBoxLayout(limits);
    lh->setContentsMargins(0, 0, 0, 0);
    lh->setSpacing(10);
    // Builds a number field that writes straight into one string of the draft. The callback keeps
    // the pointer, which stays valid because m_d is a direct member of this dialog and is never
    // reallocated, unlike the option entries.
    auto limitField = [this, limits](const char *name, const char *label, QString *store) {
        TextFieldOpts o;
        o.val = *store;
        o.textInputType = KeyboardKind::Number;
        o.savelVal = [store](const QString &t) { *store = t; };
        auto *f = new TrevkoTextField(tx(label), o, limits);
        f->setObjectName(QString::fromLatin1(name));
        return f;
    };
    m_min = limitField("minSelection", "allow_min_selection", &m_d.minimum);
    m_max = limitField("maxSelection", "allow_max_selection", &m_d.maximum);
    lh->addWidget(m_min, 1);
    lh->addWidget(m_max, 1);
    lh->addWidget(masterUi::outlinedButton(QStringLiteral("addOption"), tx("txt_add"), QStringLiteral("add"),
                                           [this] { addOption(); }, limits),
                  0, Qt::AlignBottom);
    col->addWidget(limits);

    auto *options = new QWidget(form);
    options->setObjectName(QStringLiteral("options"));
    m_optionColumn = new QVBoxLayout(options);
    m_optionColumn->setContentsMargins(0, 0, 0, 0);
    m_optionColumn->setSpacing(8);
    for (size_t i = 0; i < m_options.size(); ++i) m_optionColumn->addWidget(optionRow(i));
    col->addWidget(options);

    col->addWidget(ItemMasterTheme::saveBtn(isNew() ? tx("add_variation") : tx("txt_update"), [this] { addClick(); },
                                            form));
    col->addStretch(1);
}

// Builds the widgets for an entry that is already in m_options and records them there. The number
// label is left blank, since renumber fills it; callers therefore have to finish with a redraw.
QWidget *VarScreen::optionRow(size_t index)
{
    OptionRow &o = m_options[index];
    auto *row = new QWidget(form());
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    auto *number = new QLabel(row);
    number->setObjectName(QStringLiteral("optionNumber"));
    number->setFixedSize(26, 26);
    number->setAlignment(Qt::AlignCenter);
    number->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 13px; font-size: 12px;"
                                         " font-weight: 700; }")
                              .arg(trevko::css(trevko::baseColor())));
    h->addWidget(number, 0, Qt::AlignVCenter);
    TextFieldOpts nameOpts;
    nameOpts.val = textOf(o.option, "pref_name");
    // The entry is looked up by its row widget at save time. A captured index would be off after
    // an earlier option is removed, and a captured reference would dangle once the vector
    // reallocates or shifts.
    nameOpts.savelVal = [this, row](const QString &t) {
        for (OptionRow &r : m_options)
            if (r.row == row) r.option["pref_name"] = ss(t);
    };
    o.name = new TrevkoTextField(tx("enter_name"), nameOpts, row);
    o.name->setObjectName(QStringLiteral("optionName"));
    TextFieldOpts priceOpts;
    priceOpts.val = textOf(o.option, "pref_price");
    priceOpts.textInputType = KeyboardKind::Decimal;
    priceOpts.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
    priceOpts.savelVal = [this, row](const QString &t) {
        for (OptionRow &r : m_options)
            if (r.row == row) r.option["pref_price"] = ss(itemmaster::optionPrice(t));
    };
    o.price = new TrevkoTextField(tx("enter_price"), priceOpts, row);
    o.price->setObjectName(QStringLiteral("optionPrice"));
    h->addWidget(o.name, 2);
    h->addWidget(o.price, 1);
    auto *del = new QToolButton(row);
    del->setObjectName(QStringLiteral("removeOption"));
    del->setIcon(trevko::icon(QStringLiteral("delete"), 22, trevko::redColor()));
    del->setIconSize(QSize(22, 22));
    del->setAutoRaise(true);
    del->setCursor(Qt::PointingHandCursor);
    del->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Finds the current index from the row for the same reason, and returns at once because
    // removeOption has erased an element of the vector being walked.
    connect(del, &QToolButton::clicked, this, [this, row] {
        for (size_t i = 0; i < m_options.size(); ++i)
            if (m_options[i].row == row) {
                removeOption(int(i));
                return;
            }
    });
    h->addWidget(del, 0, Qt::AlignVCenter);
    // From here on the save and delete handlers can match this entry; with a null row they would
    // find nothing and typed text would be lost.
    o.row = row;
    row->setObjectName(QStringLiteral("option%1").arg(index));
    return row;
}

// Brings object names and visible numbers back in line with the vector. Names count from 0 and
// labels from 1: after the second of three options is removed, the third row changes from
// "option2" and 3 to "option1" and 2.
void VarScreen::renumber()
{
    for (size_t i = 0; i < m_options.size(); ++i) {
        m_options[i].row->setObjectName(QStringLiteral("option%1").arg(i));
        if (auto *n = m_options[i].row->findChild<QLabel *>(QStringLiteral("optionNumber")))
            n->setText(QString::number(i + 1));
    }
}

void VarScreen::addOption()
{
    // The entry has to exist before optionRow is called, as that function indexes into m_options.
    // Both keys start as empty strings, so the new fields open blank.
    m_options.push_back({Json{{"pref_name", ""}, {"pref_price", ""}}});
    m_optionColumn->addWidget(optionRow(m_options.size() - 1));
    redraw();
}

void VarScreen::removeOption(int index)
{
    if (index < 0 || index >= int(m_options.size())) return;
    // The widget pointer is taken before the erase, which destroys the entry holding it.
    QWidget *row = m_options[size_t(index)].row;
    m_options.erase(m_options.begin() + index);
    // The row leaves the form at once but is deleted later, because the click that leads here may
    // come from the delete button inside it; a direct delete would destroy the button while its
    // signal is still being delivered.
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
    redraw();
}

void VarScreen::setType(const QString &type)
{
    m_d.type = type;
    redraw();
}

// Applies the state to the existing widgets instead of rebuilding them, so text typed but not yet
// saved survives a change of type or orientation. When windowPortrait has no answer, the last
// known orientation is kept, which is portrait at first.
void VarScreen::redraw()
{
    if (const std::optional<bool> p = windowPortrait()) m_portrait = *p;
    m_typeBox->setDirection(m_portrait ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    const bool single = itemmaster::isSingle(m_d.type);
    m_singleChip->setSelectedChip(single);
    m_multiChip->setSelectedChip(m_d.type.compare(QLatin1String("Multi"), Qt::CaseInsensitive) == 0);
    // The limit fields are hidden for a single-choice group but keep their text, so switching to
    // Multi and back loses nothing.
    m_min->setVisible(!single);
    m_max->setVisible(!single);
    renumber();
    fitToWindow();
}

void VarScreen::resizeEvent(QResizeEvent *e)
{
    masterUi::FormDialog::resizeEvent(e);
    // Redraws only when the orientation flips. Since redraw stores m_portrait before it calls
    // fitToWindow, a resize coming from there with the same orientation stops at this test instead
    // of looping.
    if (const std::optional<bool> p = windowPortrait(); p && *p != m_portrait) redraw();
}

QCoro::Task<void> VarScreen::addClick()
{
    // Saving comes first because it runs the callbacks that copy the typed texts into m_d and
    // m_options. The draft is thus updated even when validation then fails and nothing is sent.
    trevkoForm::save(form());
    if (!trevkoForm::validate(form())) co_return;
    co_await sendVariation();
}

QCoro::Task<void> VarScreen::sendVariation()
{
    // The dialog may be closed while a request is running, so each resume after an await tests
    // this pointer before touching a member.
    QPointer<VarScreen> self(this);
    if (QWidget *f = focusWidget()) f->clearFocus();
    // Started afresh on each attempt; otherwise a second save after a refused one would append the
    // same options again.
    m_d.options = Json::array();
    for (const OptionRow &o : m_options) m_d.options.push_back(o.option);
    // A minimum above the maximum would make the group impossible to fill.
    if (itemmaster::limitsConflict(itemmaster::groupLimits(m_d))) {
        ApiResponse().showMsg(this, tx("min_more_than_max"));
        co_return;
    }
    std::optional<QString> id;
    // Stays unset for a new group, so variationBody gets an id only when an existing group is
    // changed.
    if (m_group) id = textOf(*m_group, "id");
    const Json body = itemmaster::variationBody(m_d, KeyConst::retriveString(QStringLiteral("rest_id")),
                                                KeyConst::retriveString(QStringLiteral("waiterid")),
                                                KeyConst::retriveString(QStringLiteral("username")), id);
    Json reply;
    if (isNew()) {
        // Taken from the body rather than the draft, so the guard's key and its list lookup use
        // the very name that is sent.
        const QString name = textOf(body, "category_name");
        // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
        QCoro::Task<recordAdd::Sent> adding = recordAdd::add(
            this, recordAdd::key(QStringLiteral("add_variation_new"), name),
            recordAdd::inListOf(cuisineDishAPI::kGetAllVariations, "category_name", name),
            QStringLiteral("variation"), [body, this] { return dataAPI::insertVariation(body, this); });
        const recordAdd::Sent sent = co_await std::move(adding);
        if (!self) co_return;
        // Held closes the form as a success without a reply being read. Of the outcomes, only Add
        // goes on to the reply handling below.
        if (sent.go == recordAdd::Go::Held) trevkoNav::closeDialog(this, QVariant(true));
        if (sent.go != recordAdd::Go::Add) co_return;
        reply = sent.reply;
    } else reply = co_await dataAPI::updateVariation(body, this);
    if (!self) co_return;
    // Without a "success" key there is no verdict to act on, so the form stays open with its
    // input.
    if (!reply.is_object() || !reply.contains("success")) co_return;
    if (reply.contains("msg")) ApiResponse().showMsg(this, textOf(reply, "msg"));
    // A message is shown for refusals as well, but the form closes with true only on code 1,
    // leaving a refused group open for correction.
    if (api::successCode(reply) == 1) trevkoNav::closeDialog(this, QVariant(true));
}
