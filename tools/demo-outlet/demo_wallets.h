#pragma once
// The demo shop's wallets: what another area needs of them.

#include <nlohmann/json.hpp>

#include <string>

namespace demoWallets {

// Gives a customer (an element of demoCustomers::list()) a new membership
// card with that number and no balance.
void issueCard(nlohmann::ordered_json &customer, const std::string &number);

} // namespace demoWallets
