#pragma once
// The demo shop's loyalty programmes: the outlet's own advance loyalty and
// points, and the outside services Reelo, Bingage and Qova as the outlet
// server forwards them. The regular customers are members; the one-time code
// of every programme is 1234. One programme is switched on at a time, by
// DEMO_LOYALTY=advance|points|reelo|qova|bingage (none by default, so the
// demo's checkout stays as it was).

#include <nlohmann/json.hpp>

#include <QString>

namespace demoLoyalty {

using Json = nlohmann::ordered_json;

// The programme DEMO_LOYALTY names, or "".
QString programme();
// Writes the chosen programme's switches into the outlet configuration.
void configure(Json &config);

} // namespace demoLoyalty
