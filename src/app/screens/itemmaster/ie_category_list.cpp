/*
 * Lists the income and expense categories and edits one in a dialog that holds a name and an
 * active or inactive status. Rows are drawn straight from the server's Json, and a tap passes a
 * copy of that Json to the editor. The editor keeps the name and status in members, which
 * SendCategory() turns into an add, a change or a delete. It closes with true after success and
 * stays open after a refusal.
 */
#include "screens/itemmaster/ie_category_list.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/master_api.h"
#include "apis/waiter_api_cash.h"
#include "rules/item_master_rules.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/tap_frame.h"
#include "ui/common/field_rules.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using itemmaster::textOf;
using masterUi::tx;

namespace {

// Registers the route as a side effect of initializing this constant, before any navigation can
// ask for it.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("IECategoryList"),
                                   [](const RouteTarget &) { return std::make_unique<IECategoryList>(); });
    return true;
}();

} // namespace

// --- the list -----------------------------------------------------------------------

IECategoryList::IECategoryList(QWidget *parent)
    : MasterListScreen({QStringLiteral("IECategoryList"), QStringLiteral("incomeexpense_category"),
                        QStringLiteral("add_new_ie_category"), 10, true},
                       parent)
{
}

QCoro::Task<Json> IECategoryList::request() { co_return co_await cuisineDishAPI::getCFCategory(this); }

QWidget *IECategoryList::rowUI(const Json &row, int index, QWidget *parent)
{
    QPointer<IECategoryList> self(this);
    // The tap handler runs long after this call, so it needs its own copy rather than the caller's
    // reference.
    const Json category = row;
    return masterUi::listRow(QStringLiteral("ieRow%1").arg(index), QStringLiteral("account_balance_wallet"),
                             textOf(row, "category_name"), QString(),
                             [self, category] {
                                 if (self) self->openForm(new IECategoryScreen(category), false);
                             },
                             parent);
}

void IECategoryList::addClick() { openForm(new IECategoryScreen(), false); }

// --- the editor ---------------------------------------------------------------------

IECategoryScreen::IECategoryScreen(std::optional<Json> category, QWidget *parent)
    : masterUi::FormDialog(QStringLiteral("IECategoryScreen"), parent), m_category(std::move(category))
{
    // A row that is not a Json object, such as null or plain text, is dropped and the form opens
    // as a new category. This has to precede the isNew() tests below, which choose the title, the
    // buttons and later the request.
    if (m_category && !m_category->is_object()) m_category.reset();
    if (m_category) {
        m_name = textOf(*m_category, "category_name");
        // An untouched save keeps the category's own status.
        if (textOf(*m_category, "status") == QLatin1String("inactive")) m_status = QStringLiteral("inactive");
    }
    QList<QWidget *> actions;
    if (!isNew()) actions << action(QStringLiteral("deleteAction"), QStringLiteral("delete"), [this] { delClick(); });
    actions << action(QStringLiteral("doneAction"), QStringLiteral("done"), [this] { addClick(); });
    setTitleBar(isNew() ? tx("add_new_ie_category") : tx("modify_ie_category"), actions);

    QVBoxLayout *col = formColumn();
    QWidget *f = form();
    TextFieldOpts o;
    o.val = m_name;
    o.iconData = QStringLiteral("label");
    o.validatorFun = trevko::requiredText(QStringLiteral("empty_category_name"));
    // Typing alone does not change m_name; it is written when the form is saved, which addClick()
    // does before sending.
    o.savelVal = [this](const QString &t) { m_name = t; };
    auto *name = new TrevkoTextField(tx("category_name"), o, f);
    name->setObjectName(QStringLiteral("categoryName"));
    col->addWidget(name);
    col->addWidget(new ItemMasterSectionTitle(tx("txt_status"), QStringLiteral("toggle_on"), f));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    // Both chips are kept in members because setStatus() updates them in place instead of
    // rebuilding the form.
    m_active = new ItemMasterChip(tx("txt_active"), m_status == QLatin1String("active"),
                                  [this] { setStatus(QStringLiteral("active")); }, f);
    m_active->setObjectName(QStringLiteral("activeChip"));
    m_inactive = new ItemMasterChip(tx("txt_inactive"), m_status == QLatin1String("inactive"),
                                    [this] { setStatus(QStringLiteral("inactive")); }, f);
    m_inactive->setObjectName(QStringLiteral("inactiveChip"));
    chips->addWidget(m_active);
    chips->addWidget(m_inactive);
    chips->addStretch(1);
    col->addLayout(chips);
    col->addWidget(ItemMasterTheme::saveBtn(isNew() ? tx("txt_add") : tx("txt_update"), [this] { addClick(); }, f));
    if (!isNew()) col->addWidget(ItemMasterTheme::deleteBtn(tx("txt_delete"), [this] { delClick(); }, f));
    col->addStretch(1);
}

// Sets both chips from m_status, so choosing one clears the other: "inactive" switches the first
// off and the second on. The change stays local until SendCategory() sends it.
void IECategoryScreen::setStatus(const QString &status)
{
    m_status = status;
    m_active->setSelectedChip(m_status == QLatin1String("active"));
    m_inactive->setSelectedChip(m_status == QLatin1String("inactive"));
}

QCoro::Task<void> IECategoryScreen::addClick()
{
    // The save fills m_name from the field, so it runs before the request is built; a failed
    // validation stops here and nothing is sent.
    trevkoForm::save(form());
    if (!trevkoForm::validate(form())) co_return;
    co_await SendCategory(false);
}

QCoro::Task<void> IECategoryScreen::delClick()
{
    QPointer<IECategoryScreen> self(this);
    // Guards the dereference of m_category below and keeps a new form from reaching
    // SendCategory(), which would take its add branch.
    if (isNew()) co_return;
    const QString title = tx("txt_are_sure");
    const QString message = itemmaster::deleteQuestion(tx("you_want_delete"), textOf(*m_category, "category_name"));
    const bool yes = co_await masterUi::confirm(this, title, message);
    // The dialog may have been destroyed while the question was open, so self is tested before the
    // answer.
    if (!self || !yes) co_return;
    co_await SendCategory(true);
}

// Picks one of three requests: delete for a held category when isDel is set, add when the form is
// new, change otherwise. All three leave their answer in reply, which is judged once at the end.
// The id for a delete or change comes from the Json the editor was opened with.
QCoro::Task<void> IECategoryScreen::SendCategory(bool isDel)
{
    QPointer<IECategoryScreen> self(this);
    // Takes the focus away from the field being edited before the request starts.
    if (QWidget *f = focusWidget()) f->clearFocus();
    Json reply;
    if (isDel && m_category) reply = co_await dataAPI::deleteIECategory(textOf(*m_category, "id"), this);
    else if (isNew()) {
        // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
        QCoro::Task<recordAdd::Sent> adding = recordAdd::add(
            this, recordAdd::key(QStringLiteral("add_income_expense_category"), m_name),
            recordAdd::inListOf(cuisineDishAPI::kGetCFCategory, "category_name", m_name),
            QStringLiteral("income or expense category"),
            [name = m_name, status = m_status, this] { return dataAPI::addIECategory(name, status, this); });
        const recordAdd::Sent sent = co_await std::move(adding);
        if (!self) co_return;
        // Held means no reply needs judging: the editor closes with true, as after a stored
        // change, and the next line returns. Other results except Add return with the editor still
        // open.
        if (sent.go == recordAdd::Go::Held) trevkoNav::closeDialog(this, QVariant(true));
        if (sent.go != recordAdd::Go::Add) co_return;
        reply = sent.reply;
    } else reply = co_await dataAPI::editIECategory(m_name, m_status, textOf(*m_category, "id"), this);
    // Needed for the delete and change branches, whose waits have no check of their own.
    if (!self) co_return;
    // An answer that is no object or lacks success shows nothing and leaves the form open, so the
    // entry can be sent again.
    if (!reply.is_object() || !reply.contains("success")) co_return;
    if (reply.contains("msg")) ApiResponse().showMsg(this, textOf(reply, "msg"));
    // A refusal with a message and a code other than 1 shows its text and keeps the editor open;
    // code 1 closes it with true.
    if (api::successCode(reply) == 1) trevkoNav::closeDialog(this, QVariant(true));
}
