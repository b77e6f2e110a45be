#pragma once
// The demo shop's customers: a few regulars (two of them with membership
// cards, some with stored addresses and custom-field values), and the
// customers the tills added since the outlet started.

#include <nlohmann/json.hpp>

namespace demoCustomers {

using Json = nlohmann::ordered_json;

// Every customer the outlet knows, in the order they were added.
Json &list();
// The outlet's custom-field definitions (sent with the outlet's settings).
Json customFields();

} // namespace demoCustomers
