#include "ui/placeorder/payment_dialog_openers.h"

#include "database/key_const.h"
#include "flows/punch_dialogs.h"
#include "ui/staff/pin_login_dialog.h"
#include "ui/staff/waiter_login_dialog.h"
#include "ui/common/dialog_helper.h"

namespace paymentdialogs {

namespace {

bool closedWithTrue(const DialogResult &r) { return r && r->userType() == QMetaType::Bool && r->toBool(); }

// The staff PIN gates are part of this version: the discount gate checks
// the stored manual-discount PIN (or a manager's card), the duplicate-print
// gate its own PIN. Both close with true on a match.
Openers defaults()
{
    Openers o;
    o.discountPin = [](QWidget *ctx, QString pinKey) -> QCoro::Task<bool> {
        WaiterLoginDialog::Params p;
        p.pin = KeyConst::retriveString(pinKey);
        p.allowCard = true;
        const DialogResult r =
            co_await trevkoAlert::openAlertDialog(ctx, WaiterLoginDialog::closingOnSuccess(std::move(p)), false);
        co_return closedWithTrue(r);
    };
    o.pinLogin = [](QWidget *ctx, QString title, QString pinKey) -> QCoro::Task<bool> {
        const DialogResult r =
            co_await trevkoAlert::openAlertDialog(ctx, PinLoginDialog::forPinKey(pinKey, title, QString(), true), false);
        co_return closedWithTrue(r);
    };
    return o;
}

} // namespace

Openers &openers()
{
    static Openers table = defaults();
    return table;
}

bool install(const std::function<void(Openers &)> &fn)
{
    if (fn) fn(openers());
    return true;
}

void notAvailable(QWidget *ctx) { punchdialogs::showNotAvailable(ctx); }

} // namespace paymentdialogs
