#pragma once
// A points loyalty dialog scripted to answer as a member who redeems 20
// points worth 20 on a bill of 100 (the bill left to pay is 80).

#include "ui/placeorder/payment_dialog_openers.h"

namespace testenv {

inline void redeemTwentyPoints()
{
    paymentdialogs::openers().custLoyalty = [](QWidget *, paymentdialogs::LoyaltyArgs)
        -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
        paymentdialogs::LoyaltyAnswer r;
        r.kind = paymentdialogs::LoyaltyAnswer::Kind::map;
        r.map = Json{{"payamt", "80"}, {"cust", Json{{"name", "Priya"}, {"phone_no", "9000000011"}}},
                     {"json", Json{{"redeem_points", "20"}, {"redeem_amount", "20"}, {"points_per_one_currency", "1"}}}};
        co_return r;
    };
}

} // namespace testenv
