#pragma once
// One page of the paged item download read into the rows it is stored as,
// with no database access, so it can be read off the UI thread. A large page
// is read straight from its bytes by simdjson with the same reading rules
// (fast_record_rules.h); what that reader cannot tell apart as the ordered
// parse does goes the ordered way.

#include "database/catalogue_writer.h"
#include "database/refused_item.h"
#include "model/record_rules.h"

#include <simdjson.h>

#include <QByteArray>
#include <QString>

#include <exception>
#include <optional>

struct ItemPage {
    // "success" is the number 1; nothing else is read otherwise.
    bool success = false;
    // "has_more" is the boolean true.
    bool hasMore = false;
    // "next_updated_since" in its text form, "" when absent or null.
    QString next;
    // The ids of every entry (changed and deleted items) and the rows of
    // the changed ones. Entries that are not objects or have no id are left out.
    CatalogueWriter::Page rows;
    int count = 0;
    // Items that cannot be read as one (a member of the wrong type): left
    // out of the writes, their ids still among the deleted ones.
    std::vector<RefusedItem> refused;
    // The page cannot be stored (rows are then empty).
    std::exception_ptr failure;
};

// isDravo: the outlet's store rule (outletidentity::signedInIsDravo, read
// by the caller on the UI thread), which the rows are built under.
// The ordered reading rules over a parsed reply.
ItemPage readItemPage(const Json &reply, bool isDravo);
// The reply's bytes; nothing when they are not JSON as they are.
std::optional<ItemPage> readItemPage(const QByteArray &raw, bool isDravo);
// simdjson's reading alone: false when simdjson does not take the bytes;
// throws FastReadUnsure where it cannot tell a value apart.
bool readItemPageFast(const QByteArray &raw, ItemPage &out, bool isDravo);
// Its parse step: the bytes into parser's document; false as above.
bool parseItemPageFast(const QByteArray &raw, simdjson::dom::parser &parser, simdjson::dom::element &doc);
