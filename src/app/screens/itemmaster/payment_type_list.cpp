/*
 * Lists the outlet's payment types and opens a form to add, rename or delete one. The list hands
 * the form a copy of the tapped row, to which it adds the current number of rows, so that the form
 * can refuse to delete the last type without asking the server. In the form, the add, update and
 * delete buttons end in sendPaymentType(), which picks the request, shows the server's message and
 * closes the form on success.
 */
#include "screens/itemmaster/payment_type_list.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/cuisine_dish_api.h"
#include "apis/master_api.h"
#include "rules/item_master_rules.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"
#include "ui/common/field_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using itemmaster::textOf;
using masterUi::tx;

namespace {

// Runs during static initialisation so that the route name can be resolved later; the list is
// created only when the factory is called.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("PaymentTypeList"),
                                   [](const RouteTarget &) { return std::make_unique<PaymentTypeList>(); });
    return true;
}();

} // namespace

// --- the list -----------------------------------------------------------------------

PaymentTypeList::PaymentTypeList(QWidget *parent)
    : MasterListScreen({QStringLiteral("PaymentTypeList"), QStringLiteral("payment_type"),
                        QStringLiteral("add_new_paymenttype"), 0, true},
                       parent)
{
}

// Reads the same payment mode list that the add guard in sendPaymentType() is pointed at when a
// new name is added.
QCoro::Task<Json> PaymentTypeList::request() { co_return co_await cuisineDishAPI::getPaymentMode(); }

// Builds one tappable row. The handler keeps the index rather than the row reference, since the
// stored rows can be replaced while the widget still exists.
QWidget *PaymentTypeList::rowUI(const Json &row, int index, QWidget *parent)
{
    const auto &t = trevko::theme();
    QPointer<PaymentTypeList> self(this);
    auto *r = new TapFrame(
        [self, index] {
            // The list may have become shorter since the row was drawn, so the index is checked
            // against the present size before it is used.
            if (!self || !self->m_rows.is_array() || index >= int(self->m_rows.size())) return;
            Json &stored = self->m_rows[size_t(index)];
            // The count is written at the moment of the tap and travels inside the row. With a
            // single type left, "cnt" is 1, and delClick() in the form turns the deletion down.
            stored["cnt"] = int(self->m_rows.size());
            self->openForm(new PaymentTypeScreen(stored), false);
        },
        parent);
    const QString name = QStringLiteral("ptRow%1").arg(index);
    r->setObjectName(name);
    r->setAttribute(Qt::WA_StyledBackground);
    r->setCursor(Qt::PointingHandCursor);
    r->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                         .arg(name, trevko::css(t.surface), trevko::css(t.divider)));
    auto *h = new QHBoxLayout(r);
    h->setContentsMargins(12, 10, 12, 10);
    auto *l = new QLabel(textOf(row, "type"), r);
    l->setObjectName(QStringLiteral("typeName"));
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(trevko::css(t.onSurface)));
    h->addWidget(l, 1);
    return r;
}

void PaymentTypeList::addClick() { openForm(new PaymentTypeScreen(), false); }

// --- the form -----------------------------------------------------------------------

PaymentTypeScreen::PaymentTypeScreen(std::optional<Json> row, QWidget *parent)
    : masterUi::FormDialog(QStringLiteral("PaymentTypeScreen"), parent), m_row(std::move(row))
{
    // A row that is not a JSON object has no fields to edit, so it is dropped before its type is
    // read, and the form starts without a name taken from it.
    if (m_row && !m_row->is_object()) m_row.reset();
    if (m_row) m_name = textOf(*m_row, "type");
    QList<QWidget *> actions;
    if (!isNew()) actions << action(QStringLiteral("deleteAction"), QStringLiteral("delete"), [this] { delClick(); });
    actions << action(QStringLiteral("doneAction"), QStringLiteral("done"), [this] { addClick(); });
    setTitleBar(isNew() ? tx("add_new_paymenttype") : tx("modify_paymenttype"), actions);

    QVBoxLayout *col = formColumn();
    QWidget *f = form();
    TextFieldOpts o;
    o.val = m_name;
    o.validatorFun = trevko::requiredText(QStringLiteral("empty_payment_type"));
    // Saving the form copies the field's text into m_name, the value that the add and update
    // requests send. Until then m_name still holds the earlier name.
    o.savelVal = [this](const QString &t) { m_name = t; };
    auto *name = new TrevkoTextField(tx("payment_type"), o, f);
    name->setObjectName(QStringLiteral("typeName"));
    col->addWidget(name);
    col->addWidget(ItemMasterTheme::saveBtn(isNew() ? tx("txt_add") : tx("txt_update"), [this] { addClick(); }, f));
    if (!isNew()) col->addWidget(ItemMasterTheme::deleteBtn(tx("txt_delete"), [this] { delClick(); }, f));
    col->addStretch(1);
}

// Serves both adding and updating; sendPaymentType() tells them apart with isNew(). Saving comes
// first so that m_name holds the typed text by the time it is sent. If validation fails, nothing
// is sent and the form stays open.
QCoro::Task<void> PaymentTypeScreen::addClick()
{
    trevkoForm::save(form());
    if (!trevkoForm::validate(form())) co_return;
    co_await sendPaymentType(false);
}

QCoro::Task<void> PaymentTypeScreen::delClick()
{
    QPointer<PaymentTypeScreen> self(this);
    if (isNew()) co_return;
    // Here "cnt" is the number of rows the list had when this one was tapped. The last payment
    // type gets an explanation instead of a question, and no request goes out.
    if (textOf(*m_row, "cnt") == QLatin1String("1")) {
        const QString message = tx("txt_min_one_payment_type");
        co_await TrevkoAlert::customAlert(QString(), message, this);
        co_return;
    }
    const QString title = tx("txt_are_sure");
    // The question names the type as stored in the row, not m_name, which may already hold an
    // edited text. A row "Cash" retyped as "Card" is still asked about as "Cash", the record that
    // the id refers to.
    const QString message = itemmaster::deleteQuestion(tx("you_want_delete"), textOf(*m_row, "type"));
    const bool yes = co_await masterUi::confirm(this, title, message);
    if (!self || !yes) co_return;
    co_await sendPaymentType(true);
}

// Sends an add, a delete or an update. A new form takes the add branch whatever isDel says, and
// the other two take the id from the row. The form stays open with its text unless the add is held
// or the server answers with success code 1.
QCoro::Task<void> PaymentTypeScreen::sendPaymentType(bool isDel)
{
    QPointer<PaymentTypeScreen> self(this);
    if (QWidget *f = focusWidget()) f->clearFocus();
    Json reply;
    if (isNew()) {
        // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
        QCoro::Task<recordAdd::Sent> adding = recordAdd::add(
            this, recordAdd::key(QStringLiteral("add_payment_type"), m_name),
            recordAdd::inListOf(cuisineDishAPI::kGetPaymentMode, "type", m_name),
            QStringLiteral("payment type"), [name = m_name, this] { return dataAPI::insertPT(name, this); });
        const recordAdd::Sent sent = co_await std::move(adding);
        if (!self) co_return;
        // A held add closes the form with the same true result as a successful one. It then leaves
        // by the next line, as does any outcome other than Add; only Add carries a server reply on
        // to the handling shared with delete and update.
        if (sent.go == recordAdd::Go::Held) trevkoNav::closeDialog(this, QVariant(true));
        if (sent.go != recordAdd::Go::Add) co_return;
        reply = sent.reply;
    } else if (isDel) reply = co_await dataAPI::deletePT(textOf(*m_row, "id"), this);
    else reply = co_await dataAPI::updatePT(m_name, textOf(*m_row, "id"), this);
    if (!self) co_return;
    // A reply without "success" ends here silently. Otherwise the message is shown for success and
    // failure alike, and before the form closes, because it is shown with the form as its parent
    // widget.
    if (!reply.is_object() || !reply.contains("success")) co_return;
    if (reply.contains("msg")) ApiResponse().showMsg(this, textOf(reply, "msg"));
    if (api::successCode(reply) == 1) trevkoNav::closeDialog(this, QVariant(true));
}
