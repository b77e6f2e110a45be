#pragma once
// The rows one server item is stored as (tblDishItemNew and its side
// tables), read straight from the parsed item: the same columns and values
// as DishPojo's reading rules and toMap give, and the same RecordTypeError
// texts, but each member is looked up once and each text goes from the
// reply's bytes into the row's buffer without a string of its own.

#include "model/bound_row.h"
#include "model/dish_pojo.h"
#include "model/record_rules.h"

#include <simdjson.h>

#include <QString>

#include <memory>
#include <string>
#include <vector>

// A modifier category row is inserted only when the item has none of that
// category yet.
struct CatalogueItemRows {
    struct Modifier {
        BoundRow row;
        DbValue dishId;
        DbValue catId;
    };
    BoundRow item;
    std::vector<BoundRow> preferences;
    std::vector<Modifier> modifiers;
    std::vector<BoundRow> combos;
};

namespace itemrows {

// The members of one item object the rows are read from, found in one pass.
class FastItem {
public:
    explicit FastItem(simdjson::dom::object obj);
    // The same, its rows' texts left in the document's strings (strings:
    // their buffer, kept alive by keep, which must outlive this reader).
    // The rows' own bytes and cells go into arena when given (keep keeps it alive too).
    FastItem(simdjson::dom::object obj, const char *strings, const std::shared_ptr<const void> &keep,
             RowArena *arena = nullptr);
    // "dishid" by textFormOrWhenNull ("" when absent or null).
    QString id() const;
    // The same appended as UTF-16.
    void appendId(std::u16string &out) const;
    // "deleted" is the boolean true.
    bool deleted() const;
    // The item's rows (isDravo as for rows() below); throws RecordTypeError,
    // or FastReadUnsure where the fast reader cannot tell a value apart.
    CatalogueItemRows rows(bool isDravo = false) const;
    // The same into a fresh (default) set of rows, such as a list's new last one.
    void rowsInto(CatalogueItemRows &out, bool isDravo) const;

    struct Impl;

private:
    simdjson::dom::object m_obj;
    const char *m_strings = nullptr;
    const std::shared_ptr<const void> *m_keep = nullptr;
    RowArena *m_arena = nullptr;
    const simdjson::dom::element *m_at[64];
    // Set only where m_at points: left unconstructed otherwise.
    union Values {
        Values() {}
        simdjson::dom::element at[64];
    } m_values;
};

// The rows of an item object of an ordered document; throws RecordTypeError.
CatalogueItemRows rows(const Json &obj, bool isDravo = false);
// The rows of a record: its toMap and its side records' maps.
CatalogueItemRows rowsOf(const DishPojo &dish, bool isDravo = false);

} // namespace itemrows
