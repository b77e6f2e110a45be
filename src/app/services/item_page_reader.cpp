#include "services/item_page_reader.h"

#include "database/db_dishes.h"
#include "model/bounded_json.h"
#include "model/fast_record_rules.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

bool isTrue(const Json &reply, const char *key)
{
    const auto it = reply.find(key);
    return it != reply.end() && it->is_boolean() && it->get<bool>();
}

bool isSuccess(const Json &reply)
{
    if (!reply.is_object()) return false;
    const auto it = reply.find("success");
    return it != reply.end() && it->is_number() && it->get<double>() == 1.0;
}

// A surrogate escape (\\uD800-\\uDFFF) anywhere: whether simdjson treats
// every ill-paired one as the ordered parser does is not worth relying on.
bool hasSurrogateEscape(const QByteArray &raw)
{
    // memchr is the fast scan here; backslashes are rare in a catalogue.
    const char *p = raw.constData();
    const char *end = p + raw.size();
    while (const char *bs = static_cast<const char *>(std::memchr(p, '\\', size_t(end - p)))) {
        if (end - bs < 4) return false;
        if (bs[1] == '\\') {
            p = bs + 2; // an escaped backslash, not the start of an escape
            continue;
        }
        const char a = bs[2], b = bs[3];
        if (bs[1] == 'u' && (a == 'd' || a == 'D') && ((b >= '8' && b <= '9') || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F')))
            return true;
        p = bs + 1;
    }
    return false;
}

bool isOne(const simdjson::dom::element &v)
{
    using T = simdjson::dom::element_type;
    switch (v.type()) {
    case T::INT64: return v.get_int64().value_unsafe() == 1;
    case T::UINT64: return v.get_uint64().value_unsafe() == 1;
    case T::DOUBLE: return v.get_double().value_unsafe() == 1.0;
    default: return false;
    }
}

// The bytes with the padding simdjson reads past the end, copied into a
// buffer of the thread's own (simdjson's own copy would allocate a fresh
// one per page; a reply's buffer tells no room after its bytes).
const char *padded(const QByteArray &raw)
{
    const size_t size = size_t(raw.size());
    thread_local std::unique_ptr<char[]> copy;
    thread_local size_t room = 0;
    if (room < size + simdjson::SIMDJSON_PADDING) {
        room = (size + simdjson::SIMDJSON_PADDING) * 5 / 4;
        copy.reset(new char[room]);
    }
    std::memcpy(copy.get(), raw.constData(), size);
    std::memset(copy.get() + size, 0, simdjson::SIMDJSON_PADDING);
    return copy.get();
}

// A parsed page and the arena its rows' own bytes and cells are in.
struct PageDocument {
    simdjson::dom::document doc;
    RowArena rows;
};

// Parsed pages' documents, used again: the rows of a page keep its
// document (their texts stay in its strings) until they are stored, on
// another thread; then it comes back here for a later page, its buffers
// still as large as they grew.
class DocumentPool {
public:
    static std::shared_ptr<PageDocument> take()
    {
        // Never destroyed: a page's rows may outlive every static.
        static DocumentPool *const pool = new DocumentPool;
        std::unique_ptr<PageDocument> doc;
        {
            const std::lock_guard<std::mutex> lock(pool->m_mutex);
            if (!pool->m_free.empty()) {
                doc = std::move(pool->m_free.back());
                pool->m_free.pop_back();
            }
        }
        if (!doc) doc = std::make_unique<PageDocument>();
        doc->rows.clear();
        return {doc.release(), [](PageDocument *d) { pool->giveBack(d); }};
    }

private:
    void giveBack(PageDocument *d)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            // A few in hand: the page read, the one stored, the one after.
            if (m_free.size() < 4) {
                m_free.emplace_back(d);
                return;
            }
        }
        delete d;
    }
    std::mutex m_mutex;
    std::vector<std::unique_ptr<PageDocument>> m_free;
};

// Texts (each ended by a zero, ends: where) as strings sharing one block
// instead of one allocation each: a page's ids live as long as the page.
QStringList sharedTexts(const std::u16string &texts, const std::vector<size_t> &ends)
{
    QStringList out;
    if (ends.empty()) return out;
    out.reserve(qsizetype(ends.size()));
    QString all(qsizetype(texts.size()), Qt::Uninitialized);
    std::memcpy(all.data_ptr().data(), texts.data(), texts.size() * sizeof(char16_t));
    QStringPrivate &block = all.data_ptr();
    size_t from = 0;
    for (const size_t end : ends) {
        // Each string holds a reference to the block, as a copy would.
        block.d_ptr()->ref();
        out.emplace_back(QStringPrivate(block.d_ptr(), block.data() + from, qsizetype(end - from)));
        from = end + 1;
    }
    return out;
}

} // namespace

ItemPage readItemPage(const Json &reply, bool isDravo)
{
    ItemPage page;
    page.success = isSuccess(reply);
    if (!page.success) return page;
    page.hasMore = isTrue(reply, "has_more");
    page.next = rec::textFormOrWhenNull(reply, "next_updated_since", QString());
    const auto it = reply.find("items");
    if (it == reply.end() || !it->is_array()) return page;
    try {
        int index = 0;
        for (const Json &entry : *it) {
            const int at = index++;
            if (!entry.is_object()) continue;
            const QString id = rec::textFormOrWhenNull(entry, "dishid", QString());
            if (id.isEmpty()) continue;
            page.rows.deleteIds << id;
            const auto deleted = entry.find("deleted");
            const bool isDeleted = deleted != entry.end() && deleted->is_boolean() && deleted->get<bool>();
            if (!isDeleted) {
                try {
                    page.rows.writes.push_back(itemrows::rows(entry, isDravo));
                } catch (const RecordTypeError &e) {
                    page.refused.push_back(RefusedItem{at, id, QString::fromUtf8(e.what())});
                }
            }
            ++page.count;
        }
    } catch (...) {
        page.failure = std::current_exception();
        page.rows = {};
    }
    return page;
}

bool parseItemPageFast(const QByteArray &raw, simdjson::dom::parser &parser, simdjson::dom::element &doc)
{
    return !hasSurrogateEscape(raw) && !parser.parse(raw.constData(), size_t(raw.size()), true).get(doc);
}

// simdjson's own depth limit is far past what a copy or a dump of the value
// survives on a worker's stack; the page reader keeps the JSON cap instead,
// and a parser keeps its depth when it grows.
static simdjson::dom::parser cappedParser()
{
    simdjson::dom::parser p;
    // Should it fail, the first page allocates with simdjson's own limit and
    // the ordered reading still refuses a page past the cap.
    const simdjson::error_code allocated = p.allocate(simdjson::dom::MINIMAL_DOCUMENT_CAPACITY, size_t(rec::kMaxJsonDepth));
    (void)allocated;
    return p;
}

bool readItemPageFast(const QByteArray &raw, ItemPage &out, bool isDravo)
{
    thread_local simdjson::dom::parser parser = cappedParser();
    if (hasSurrogateEscape(raw)) return false;
    // A document of the page's own: its rows refer to its strings.
    const std::shared_ptr<PageDocument> parsed = DocumentPool::take();
    simdjson::dom::element doc;
    if (parser.parse_into_document(parsed->doc, padded(raw), size_t(raw.size()), false).get(doc)) return false;
    const std::shared_ptr<const void> keep = parsed;
    const char *strings = reinterpret_cast<const char *>(parsed->doc.string_buf.get());
    ItemPage page;
    simdjson::dom::object top;
    if (doc.get_object().get(top)) {
        out = std::move(page);
        return true;
    }
    const rec::FastObject reply(top);
    const simdjson::dom::element *success = reply.find("success");
    page.success = success && isOne(*success);
    if (!page.success) {
        out = std::move(page);
        return true;
    }
    const simdjson::dom::element *more = reply.find("has_more");
    page.hasMore = more && more->is_bool() && more->get_bool().value_unsafe();
    page.next = rec::textFormOrWhenNull(reply, "next_updated_since", QString());
    const simdjson::dom::element *items = reply.find("items");
    simdjson::dom::array list;
    if (items && !items->get_array().get(list)) {
        try {
            page.rows.writes.reserve(list.size());
            // The ids' texts one after the other, each ended by a zero.
            // In the library's static thread storage: no look-up call per use.
            thread_local std::u16string ids __attribute__((tls_model("initial-exec")));
            thread_local std::vector<size_t> idEnds __attribute__((tls_model("initial-exec")));
            ids.clear();
            idEnds.clear();
            int index = 0;
            for (const simdjson::dom::element entry : list) {
                const int at = index++;
                simdjson::dom::object entryObject;
                if (entry.get_object().get(entryObject)) continue;
                const itemrows::FastItem item(entryObject, strings, keep, &parsed->rows);
                const size_t from = ids.size();
                item.appendId(ids);
                if (ids.size() == from) continue;
                ids += u'\0';
                idEnds.push_back(ids.size() - 1);
                if (!item.deleted()) {
                    try {
                        item.rowsInto(page.rows.writes.emplace_back(), isDravo);
                    } catch (const RecordTypeError &e) {
                        page.rows.writes.pop_back();
                        page.refused.push_back(RefusedItem{
                            at, QString(reinterpret_cast<const QChar *>(ids.data() + from), qsizetype(ids.size() - 1 - from)),
                            QString::fromUtf8(e.what())});
                    }
                }
                ++page.count;
            }
            page.rows.deleteIds = sharedTexts(ids, idEnds);
        } catch (const FastReadUnsure &) {
            throw;
        } catch (...) {
            page.failure = std::current_exception();
            page.rows = {};
        }
    }
    out = std::move(page);
    return true;
}

std::optional<ItemPage> readItemPage(const QByteArray &raw, bool isDravo)
{
    ItemPage page;
    try {
        if (readItemPageFast(raw, page, isDravo)) return page;
    } catch (const FastReadUnsure &) {
    }
    Json reply;
    try {
        reply = rec::parseBounded(std::string_view(raw.constData(), size_t(raw.size())));
    } catch (const rec::JsonTooDeep &) {
        // Read again elsewhere it would only be refused again: a failed page.
        return ItemPage{};
    } catch (const Json::parse_error &) {
        return std::nullopt;
    }
    return readItemPage(reply, isDravo);
}

