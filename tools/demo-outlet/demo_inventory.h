#pragma once
// The demo shop's stock book: what the reports read of it.

#include <QDate>

namespace demoInventory {

// What the item stock received from `start` to `end` cost, by its purchase date.
double purchasedIn(const QDate &start, const QDate &end);

} // namespace demoInventory
