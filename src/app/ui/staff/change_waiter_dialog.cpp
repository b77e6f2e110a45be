/*
 * Lists the staff users and moves the counter over to the one tapped. A tap goes through tapRow,
 * which asks either for the PIN or for a plain confirmation; both paths end in checkChangeUser,
 * which sends the request. The stored user settings change only after the server answers with code
 * 1, and the dialog then closes with the chosen user. The steps are coroutines that can outlast
 * the dialog, so they hold a guarded pointer to it and test that after waiting.
 */
#include "ui/staff/change_waiter_dialog.h"

#include "apis/api_response.h"
#include "apis/waiter_api.h"
#include "helper/color_helper.h"
#include "database/key_const.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/staff/waiter_login_dialog.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "rules/generate_token.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A frame that acts as a button. The tap counts on release and only while the pointer is still
// inside, so dragging off the row before letting go cancels it.
class TapRow : public QFrame {
public:
    explicit TapRow(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// A user without an id gives an empty text, not "0".
QString idText(const Waiter &w) { return w.wid ? QString::number(*w.wid) : QString(); }

} // namespace

ChangeWaiterDialog::ChangeWaiterDialog(std::vector<Waiter> waiters, QWidget *parent)
    : QFrame(parent), m_waiters(std::move(waiters))
{
    trevko::dialogSurface(this, QStringLiteral("ChangeWaiterDialog"));
    // The current user and the PIN rule are read once here, so a change of these settings while
    // the dialog is open is not noticed.
    m_currentId = KeyConst::retriveString(QStringLiteral("waiterid"));
    m_pinRequired = KeyConst::retriveVal(QStringLiteral("cashierPin"));
    auto *col = new QVBoxLayout(this);
    AlertDialogStyle::TitleOpts opts;
    opts.showClose = false;
    col->addWidget(AlertDialogStyle::title(this, trevko::tr(QStringLiteral("selectcashier")), QStringLiteral("person_search"), opts));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(380);
    // The scroll area takes ownership of the list, which is why usersUI creates it without a
    // parent.
    scroll->setWidget(usersUI());
    col->addWidget(scroll, 1);
}

QString ChangeWaiterDialog::shownName(const Waiter &w)
{
    const QString full = w.fullname.value_or(QString());
    // A missing full name and an empty one are treated alike: both fall back to wnm, and the
    // result is empty if that is missing too.
    return full.isEmpty() ? w.wnm.value_or(QString()) : full;
}

QWidget *ChangeWaiterDialog::usersUI()
{
    auto *list = new QWidget;
    auto *col = new QVBoxLayout(list);
    col->setSpacing(8);
    for (size_t i = 0; i < m_waiters.size(); ++i) col->addWidget(waiterRow(m_waiters[i], int(i)));
    // The stretch takes up the spare height, so a short list stays at the top with its rows at
    // their natural size.
    col->addStretch(1);
    return list;
}

QWidget *ChangeWaiterDialog::waiterRow(const Waiter &waiter, int index)
{
    QPointer<ChangeWaiterDialog> self(this);
    // The row remembers its position, not the user, so m_waiters must keep its order as long as
    // the rows exist. The task is dropped on purpose: it carries on by itself and nobody waits for
    // its result.
    auto *row = new TapRow([self, index] {
        if (self) (void)self->tapRow(index);
    }, nullptr);
    row->setObjectName(QStringLiteral("waiterRow%1").arg(index));
    row->setStyleSheet(QStringLiteral("TapRow,QFrame#%1{border:1px solid %2;border-radius:8px;}")
                           .arg(row->objectName(), ColorHelper::BORDERCLR().name()));
    auto *h = new QHBoxLayout(row);
    auto *icon = new QLabel(row);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("person"), 20, ColorHelper::BASECLR()));
    h->addWidget(icon);
    auto *name = new QLabel(shownName(waiter), row);
    name->setObjectName(QStringLiteral("waiterName"));
    name->setStyleSheet(QStringLiteral("font-size:16px;font-weight:600;"));
    h->addWidget(name, 1);
    h->addWidget(new QLabel(QStringLiteral("\u203A"), row));
    return row;
}

QCoro::Task<void> ChangeWaiterDialog::tapRow(int index)
{
    if (index < 0 || index >= int(m_waiters.size())) co_return;
    QPointer<ChangeWaiterDialog> self(this);
    // A copy, because the list is destroyed with the dialog and the waits below may outlast it.
    const Waiter waiter = m_waiters[size_t(index)];
    // Nothing to switch to: say so rather than ignore the tap.
    if (idText(waiter) == m_currentId) {
        ApiResponse().showMsg(this, trevko::tr(QStringLiteral("txt_already_cashier")).arg(shownName(waiter)));
        co_return;
    }
    if (m_pinRequired) {
        // While a PIN dialog is open, further taps are ignored. The guarded pointer turns null
        // once that dialog is deleted, which makes the rows usable again.
        if (m_pinDialog) co_return;
        WaiterLoginDialog::Params p;
        p.waiter = waiter;
        p.allowCard = false;
        // On this path the change starts from the PIN dialog's callback, not from its closing
        // result. That dialog therefore stays open during the request, and checkChangeUser closes
        // it on success.
        p.onSuccess = [self, waiter](std::optional<QString> typed) {
            if (!self) return;
            (void)self->checkChangeUser(waiter, typed.value_or(QString()), true);
        };
        auto *pinDialog = new WaiterLoginDialog(std::move(p));
        m_pinDialog = pinDialog;
        co_await trevkoAlert::openAlertDialog(this, pinDialog, false);
        co_return;
    }
    auto *ask = new ConfirmationAlert(trevko::tr(QStringLiteral("txt_are_sure")),
                                      trevko::tr(QStringLiteral("txt_change_cashier")));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, ask);
    // Anything but "yes" leaves the current user in place, and so does a dismissed question.
    if (!self || !r || r->toString() != QLatin1String("yes")) co_return;
    co_await checkChangeUser(waiter, QString(), false);
}

// The parameters are taken by value because the coroutine goes on after its caller's temporaries
// and captures are gone; references would dangle after the first wait.
QCoro::Task<bool> ChangeWaiterDialog::checkChangeUser(Waiter waiter, QString password, bool checkPin)
{
    QPointer<ChangeWaiterDialog> self(this);
    const QString oldId = m_currentId;
    const QString pinChecked = checkPin ? QStringLiteral("true") : QStringLiteral("false");
    const WaiterLogin reply = co_await waiterAPI::changeUser(this, idText(waiter), oldId, password, pinChecked);
    if (!self) co_return false;
    // A reply without a code counts as 0, which matches neither case below: nothing is stored and
    // the result is false.
    const int64_t code = reply.success.value_or(0);
    if (code == 1) {
        // The settings of the new user are written in one go without a wait in between, so no
        // other event handler can run on a mix of two users.
        KeyConst::saveString(QStringLiteral("waiterid"), idText(waiter));
        KeyConst::saveString(QStringLiteral("waiter_manger_access"), waiter.managerAccess.value_or(QString()));
        // Card numbers are kept only as a hash, like PINs.
        const QString card = waiter.cardNo.value_or(QString());
        KeyConst::saveString(QStringLiteral("waiter_cardno"), card.isEmpty() ? QString() : KeyConst::hashPin(card));
        KeyConst::saveString(QStringLiteral("username"), shownName(waiter));
        GenerateToken::storeLastOrderNo(reply.lastOrderNo.value_or(QString()));
        // Nothing of the previous user's stays behind: the new user's own
        // PIN (when the server sent it) and no day balance of the old one.
        KeyConst::saveString(QStringLiteral("waiterpin"), reply.pin.value_or(QString()));
        KeyConst::saveString(QStringLiteral("daily_balance_id"), QString());
        // The PIN dialog was opened over this one, so it is closed first. On the confirmation path
        // there is none.
        if (m_pinDialog) trevkoNav::closeDialog(m_pinDialog.data());
        trevkoNav::closeDialog(this, QVariant::fromValue(waiter));
        co_return true;
    }
    // The dialog stays open after a refusal, so another user can be chosen.
    if (code == 2) ApiResponse().showMsg(this, trevko::tr(QStringLiteral("error_msg_already_login")));
    co_return false;
}
