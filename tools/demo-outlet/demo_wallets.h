#pragma once
// The demo shop's wallets: what another area needs of them.

#include <QDate>
#include <nlohmann/json.hpp>

#include <string>

namespace demoWallets {

// Gives a customer (an element of demoCustomers::list()) a new membership
// card with that number and no balance.
void issueCard(nlohmann::ordered_json &customer, const std::string &number);

// The wallet top-ups the till made on `day`, as the executive summary lists
// them ({"type", "amount", "date_added"}).
nlohmann::ordered_json topUpsOf(const QDate &day);

} // namespace demoWallets
