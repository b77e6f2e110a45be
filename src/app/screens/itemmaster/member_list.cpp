/*
 * Loads the member list, draws it and adds new members. An arriving list is parsed into m_members
 * and into the rows the base screen holds, both in the same order, and the parsed members then
 * replace the stored users of role "2". Tapping add opens MemberScreen, whose fields are saved and
 * validated before sendWaiter sends them. Its role comes from a RolePicker, which closes with the
 * chosen text. The coroutines hold a QPointer to their dialog, because it can be closed while a
 * reply or another dialog is awaited.
 */
#include "screens/itemmaster/member_list.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/master_api.h"
#include "apis/waiter_api.h"
#include "database/db_waiter.h"
#include "rules/item_master_rules.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using itemmaster::textOf;
using masterUi::tx;

namespace {

// Registration runs as a side effect of initialising this constant, so the route name is known
// without any call from elsewhere. The lambda returns a bool just to give the constant a value.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("MemberList"),
                                   [](const RouteTarget &) { return std::make_unique<MemberList>(); });
    return true;
}();

} // namespace

// --- the list -----------------------------------------------------------------------

MemberList::MemberList(QWidget *parent)
    : MasterListScreen({QStringLiteral("MemberList"), QStringLiteral("title_activity_member_list"),
                        QStringLiteral("add_new_member"), 0, true},
                       parent)
{
}

QCoro::Task<Json> MemberList::request()
{
    // The old members go before the request is sent, so members() does not report the previous
    // load while the new one is under way or after it has failed.
    m_members.clear();
    co_return co_await waiterAPI::getUsers();
}

void MemberList::listArrived(const Json &list)
{
    m_members.clear();
    // Entries that parse go into both m_members and kept, and the others into neither, so one
    // index fits both lists. With three entries of which the second is malformed, both end up with
    // two, and index 1 means the third entry in each. rowUI depends on this.
    Json kept = Json::array();
    for (const Json &e : list) {
        try {
            // Parsing comes before either list grows: if it throws, nothing has been added and the
            // loop goes on with the next entry.
            m_members.push_back(Waiter::fromJson(rec::requireObject(e, "member")));
            kept.push_back(e);
        } catch (const std::exception &err) {
            qWarning().noquote() << "member list: entry skipped:" << err.what();
        }
    }
    m_rows = kept;
    // Only the users of role "2" are kept on the device; the waiters and
    // salesmen stored beside them stay, and a failure leaves the table whole.
    try {
        DBWaiter::replaceRole(QStringLiteral("2"), m_members);
    } catch (const std::exception &err) {
        qWarning().noquote() << "member list: staff table not updated:" << err.what();
    }
}

QWidget *MemberList::rowUI(const Json &row, int index, QWidget *parent)
{
    Q_UNUSED(row);
    // The row is drawn from the parsed member at the same index, not from the JSON passed in. An
    // index past the end, as after request has cleared m_members, gives no widget.
    if (index >= int(m_members.size())) return nullptr;
    const Waiter &m = m_members[size_t(index)];
    const auto &t = trevko::theme();
    auto *r = new QFrame(parent);
    const QString name = QStringLiteral("memberRow%1").arg(index);
    r->setObjectName(name);
    r->setAttribute(Qt::WA_StyledBackground);
    // The selector uses the row's own object name, so the border and background stay on this frame
    // and do not spread to the labels inside it.
    r->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                         .arg(name, trevko::css(t.surface), trevko::css(trevko::withOpacity(t.divider, 0.5))));
    auto *h = new QHBoxLayout(r);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(10);
    h->addWidget(masterUi::iconTile(QStringLiteral("person"), 34, r));
    auto *user = new QLabel(m.wnm.value_or(QString()), r);
    user->setObjectName(QStringLiteral("userName"));
    // The name is data from the server; as plain text, any markup in it is shown literally and not
    // rendered.
    user->setTextFormat(Qt::PlainText);
    user->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(trevko::css(t.onSurface)));
    h->addWidget(user, 1);
    QLabel *role = masterUi::pill(m.role.value_or(QString()), trevko::baseColor(), r);
    role->setObjectName(QStringLiteral("role"));
    h->addWidget(role);
    return r;
}

// The form closes itself with true once the server has accepted the member, see sendWaiter.
void MemberList::addClick() { openForm(new MemberScreen(), true); }

// --- the form -----------------------------------------------------------------------

const QStringList &MemberScreen::roles()
{
    // Built once and shared by the form and the picker. It must not become empty, because the
    // MemberScreen constructor takes the first entry as the preselected role.
    static const QStringList r{QStringLiteral("Cashier"), QStringLiteral("Driver")};
    return r;
}

MemberScreen::MemberScreen(QWidget *parent)
    : masterUi::FormDialog(QStringLiteral("MemberScreen"), parent),
      m_roleController(new TextController(roles().front(), this))
{
    // The title bar action and the button at the bottom of the form both run addClick, so the two
    // ways to submit share one path through save and validation.
    setTitleBar(tx("add_new_member"),
                {action(QStringLiteral("doneAction"), QStringLiteral("done"), [this] { addClick(); })});
    QVBoxLayout *col = formColumn();
    col->setSpacing(15);
    QWidget *f = form();

    TextFieldOpts name;
    name.iconData = QStringLiteral("person");
    // The savelVal callbacks copy field texts into the members that sendWaiter reads. The role has
    // no such callback: role() reads it from its controller.
    name.savelVal = [this](const QString &t) { m_fullName = t; };
    auto *full = new TrevkoTextField(tx("txt_full_name"), name, f);
    full->setObjectName(QStringLiteral("fullName"));
    col->addWidget(full);

    auto *pwd = new TrevkoPwd(tx("txt_password"), tx("empty_password"), false, false,
                              [this](const QString &t) { m_password = t; }, f);
    pwd->setObjectName(QStringLiteral("password"));
    col->addWidget(pwd);

    // This field shows the text of m_roleController; a tap starts searchRole, which writes the
    // chosen role back to the same controller.
    auto *role = new TrevkoDropDown(tx("select_role"), m_roleController, [this] { searchRole(); }, {}, f);
    role->setObjectName(QStringLiteral("role"));
    col->addWidget(role);

    TextFieldOpts address;
    address.iconData = QStringLiteral("location_on");
    address.textInputType = KeyboardKind::Multiline;
    address.minLine = 1;
    address.maxLine = 5;
    address.savelVal = [this](const QString &t) { m_address = t; };
    auto *addr = new TrevkoTextField(tx("address"), address, f);
    addr->setObjectName(QStringLiteral("address"));
    col->addWidget(addr);

    TextFieldOpts phone;
    phone.iconData = QStringLiteral("phone");
    phone.textInputType = KeyboardKind::Phone;
    phone.savelVal = [this](const QString &t) { m_phone = t; };
    auto *ph = new TrevkoTextField(tx("txt_phone_number"), phone, f);
    ph->setObjectName(QStringLiteral("phone"));
    col->addWidget(ph);

    col->addWidget(ItemMasterTheme::saveBtn(tx("txt_add"), [this] { addClick(); }, f));
    col->addStretch(1);
}

QString MemberScreen::role() const { return m_roleController->text(); }

QCoro::Task<void> MemberScreen::addClick()
{
    // Saving comes first so that the members hold the current field texts by the time sendWaiter
    // reads them. A form that fails validation sends nothing.
    trevkoForm::save(form());
    if (!trevkoForm::validate(form())) co_return;
    co_await sendWaiter();
}

// The key given to recordAdd joins name and phone with a bar, so that different pairs stay apart:
// "ab" with "c" gives "ab|c", while "a" with "bc" gives "a|bc".
QCoro::Task<void> MemberScreen::sendWaiter()
{
    QPointer<MemberScreen> self(this);
    if (QWidget *f = focusWidget()) f->clearFocus();
    // A member cannot be looked up by anything the server is sure to hold:
    // after a lost add the cashier is asked before it goes again.
    // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
    QCoro::Task<recordAdd::Sent> adding = recordAdd::add(
        this, recordAdd::key(QStringLiteral("add_new_cashier"), m_fullName + QLatin1Char('|') + m_phone), {},
        QStringLiteral("member"), [password = m_password, role = role(), name = m_fullName, address = m_address,
                                   phone = m_phone, this] {
            // The values were copied when the lambda was made, so what is sent is what the key was
            // built from, even if the members change in the meantime.
            return dataAPI::addMember(password, role, name, address, phone, this);
        });
    const recordAdd::Sent sent = co_await std::move(adding);
    // self is tested first, since the dialog may be gone after the wait. Any outcome other than
    // Go::Add ends here with the form still open.
    if (!self || sent.go != recordAdd::Go::Add) co_return;
    const Json &reply = sent.reply;
    if (!reply.is_object() || !reply.contains("success")) co_return;
    // Code 1 closes the form with true as its result. With any other code the form stays open with
    // its input, and the server's message is shown if there is one.
    if (api::successCode(reply) == 1) {
        trevkoNav::closeDialog(this, QVariant(true));
        co_return;
    }
    if (reply.contains("message")) ApiResponse().showMsg(this, textOf(reply, "message"));
}

QCoro::Task<void> MemberScreen::searchRole()
{
    QPointer<MemberScreen> self(this);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new RolePicker(roles()), true);
    // A dismissed picker gives no usable result, and the role chosen before then stays as it was.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    m_roleController->setText(r->toString());
}

// --- the role picker ----------------------------------------------------------------

RolePicker::RolePicker(const QStringList &roles, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("RolePicker"));
    ItemMasterTheme::applyDialogShape(this, trevko::theme().surface);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 8);
    col->setSpacing(0);
    QWidget *bar = trevkoAppBar::trevkoAP1(tx("select_role"), this);
    bar->setParent(this);
    col->addWidget(bar);
    const auto &t = trevko::theme();
    int i = 0;
    for (const QString &role : roles) {
        // The line is drawn before each row but the first, so two roles get one line between them
        // and none at the edges.
        if (i > 0) {
            auto *line = new QFrame(this);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(trevko::withOpacity(t.divider, 0.5))));
            col->addWidget(line);
        }
        // The role is captured by copy, because the tap comes long after the loop and perhaps
        // after the caller's list is gone.
        auto *row = new TapFrame([this, role] { trevkoNav::closeDialog(this, QVariant(role)); }, this);
        row->setObjectName(QStringLiteral("role%1").arg(i++));
        row->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(16, 10, 12, 10);
        h->setSpacing(12);
        h->addWidget(masterUi::iconTile(QStringLiteral("person"), 30, row, 18));
        auto *text = new QLabel(role, row);
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(trevko::css(t.onSurface)));
        h->addWidget(text, 1);
        auto *chevron = new QLabel(row);
        chevron->setPixmap(trevko::iconPixmap(QStringLiteral("chevron_right"), 22, trevko::grayColor()));
        h->addWidget(chevron);
        col->addWidget(row);
    }
    setMinimumWidth(320);
}
