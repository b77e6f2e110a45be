#pragma once
// Outlet identities the storage itself must know: the special outlet whose
// items are all stored with their price as the price without tax and a tax
// amount of "0". The store paths read it here, so no caller can leave it out.

#include <QString>

namespace outletidentity {

// The special outlet, by brand id, unique id and outlet id.
bool isDravo(const QString &brandId, const QString &restUniqId, const QString &restId);
// The same for the outlet signed in now (settings brand_id, rest_uniq_id and
// rest_id). Reads the settings store: call it on the UI thread.
bool signedInIsDravo();

} // namespace outletidentity
