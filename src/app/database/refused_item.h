#pragma once
// An item of a download that was not stored (the item writes and the paged
// item download leave such an item out and store the others).

#include <QString>

#include <vector>

struct RefusedItem {
    int index = 0;  // its place in the list
    QString id;     // "" when it has none
    QString reason;
};

// One log line per refused item.
void logRefusedItems(const std::vector<RefusedItem> &refused);
