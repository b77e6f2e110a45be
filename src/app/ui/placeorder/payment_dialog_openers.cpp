#include "ui/placeorder/payment_dialog_openers.h"

#include "helper/payment_integrate_helper.h"
#include "helper/punch_dialogs.h"

namespace paymentdialogs {

Openers &openers()
{
    static Openers table;
    return table;
}

bool install(const std::function<void(Openers &)> &fn)
{
    if (fn) fn(openers());
    return true;
}

void notAvailable(QWidget *ctx) { punchdialogs::showNotAvailable(ctx); }

} // namespace paymentdialogs

namespace {

// Until the electronic-payment dialogs are part of this version, a payment
// started on a terminal or gateway says so and settles nothing.
class UnavailablePaymentDialogs final : public PaymentDialogs {
public:
    QCoro::Task<std::optional<QString>> onlineTrans(QWidget *context, QString, QString, QString, QString, Json,
                                                    QString) override
    {
        paymentdialogs::notAvailable(context);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<QString>> pineLabsChoice(QWidget *context) override
    {
        paymentdialogs::notAvailable(context);
        co_return std::nullopt;
    }
};

const bool kDefaultPaymentDialogs = [] {
    static UnavailablePaymentDialogs fallback;
    if (!PaymentDialogs::current()) PaymentDialogs::install(&fallback);
    return true;
}();

} // namespace
