// The item download's page reader on a reply's raw bytes, as the
// large-reply worker runs it: simdjson first, the ordered parse (with the
// JSON depth cap) where simdjson gives up. The first byte picks the
// outlet's store rule, the rest is the reply.
//
// What it must hold: no crash on any bytes (a page nested past the cap is a
// failed page); a page it reads keeps the rows of its changed items or names
// them among the refused, and an item's id among the deleted ones.

#include "fuzz_support.h"

#include "model/bounded_json.h"
#include "services/item_page_reader.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0) return 0;
    const bool isDravo = data[0] & 1;
    const std::string_view body = fuzz::bytes(data + 1, size - 1);
    const QByteArray raw(body.data(), qsizetype(body.size()));
    const std::optional<ItemPage> page = readItemPage(raw, isDravo);
    if (!page || !page->success || page->failure) return 0;
    if (page->rows.writes.size() + page->refused.size() > size_t(page->count))
        fuzz::fail("more rows and refused items than entries", QString::number(page->count));
    if (qsizetype(page->count) > page->rows.deleteIds.size())
        fuzz::fail("an entry counted without its id", QString::number(page->count));
    for (const RefusedItem &r : page->refused)
        if (!page->rows.deleteIds.contains(r.id)) fuzz::fail("a refused item's id is not among the deleted", r.id);
    // The ordered reading of the same bytes agrees on what is an entry.
    const Json reply = rec::parseBoundedOrDiscarded(body);
    if (reply.is_discarded()) return 0;
    const ItemPage ordered = readItemPage(reply, isDravo);
    if (ordered.success && !ordered.failure && ordered.count != page->count)
        fuzz::fail("the two readings count other entries", QString::number(ordered.count) + QLatin1Char('/') + QString::number(page->count));
    return 0;
}
