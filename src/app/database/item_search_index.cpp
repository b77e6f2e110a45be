#include "database/item_search_index.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <unordered_map>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Records of about 50 bytes: a few thousand items a block.
constexpr size_t kBlockBytes = 256 * 1024;

void fold(char *p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i] >= 'A' && p[i] <= 'Z') p[i] = char(p[i] - 'A' + 'a');
}

std::string folded(const QString &text)
{
    std::string s = text.toStdString();
    fold(s.data(), s.size());
    return s;
}

// Bit i set: byte i is an ASCII capital (its folded byte is the only change).
void caseBits(std::string_view text, unsigned char *out)
{
    std::memset(out, 0, (text.size() + 7) / 8);
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] >= 'A' && text[i] <= 'Z') out[i >> 3] |= (unsigned char)(1u << (i & 7));
}

bool hasCapital(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Where `needle` first starts in hay[pos, size), or npos. Candidates are
// the places where both its first and its last byte match, many places at
// a time; only those are compared in full. A frequent first byte (a digit
// of every barcode, a common letter) then costs no more than a rare one.
size_t findTail(const char *hay, size_t pos, size_t last, std::string_view needle)
{
    const size_t n = needle.size();
    const char *s = needle.data();
    for (; pos <= last; ++pos)
        if (hay[pos] == s[0] && hay[pos + n - 1] == s[n - 1] && std::memcmp(hay + pos, s, n) == 0) return pos;
    return std::string_view::npos;
}

#if defined(__x86_64__) && defined(__GNUC__)
// The places in hay[at, at + 32) where the first and the last byte match.
__attribute__((target("avx2"), always_inline)) inline __m256i candidatesAt(const char *hay, size_t at, size_t n,
                                                                           __m256i first, __m256i final)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + at));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + at + n - 1));
    return _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, final));
}

// The places in hay[at, at + 32) holding the first byte.
__attribute__((target("avx2"), always_inline)) inline __m256i firstAt(const char *hay, size_t at, __m256i first)
{
    return _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(hay + at)), first);
}

__attribute__((target("avx2"))) size_t findAvx2(const char *hay, size_t pos, size_t last, std::string_view needle)
{
    const size_t n = needle.size();
    const char *s = needle.data();
    const __m256i first = _mm256_set1_epi8(s[0]);
    const __m256i final = _mm256_set1_epi8(s[n - 1]);
    // 128 places at a time on the first byte alone (most hold none of it),
    // then both bytes where it was seen.
    for (; pos + 127 <= last; pos += 128) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(firstAt(hay, pos, first), firstAt(hay, pos + 32, first)),
                                            _mm256_or_si256(firstAt(hay, pos + 64, first), firstAt(hay, pos + 96, first)));
        if (_mm256_testz_si256(any, any)) continue;
        for (size_t k = 0; k < 128; k += 32) {
            unsigned mask = unsigned(_mm256_movemask_epi8(candidatesAt(hay, pos + k, n, first, final)));
            while (mask) {
                const size_t found = pos + k + size_t(__builtin_ctz(mask));
                if (n <= 2 || std::memcmp(hay + found + 1, s + 1, n - 2) == 0) return found;
                mask &= mask - 1;
            }
        }
    }
    for (; pos + 31 <= last; pos += 32) {
        unsigned mask = unsigned(_mm256_movemask_epi8(candidatesAt(hay, pos, n, first, final)));
        while (mask) {
            const size_t found = pos + size_t(__builtin_ctz(mask));
            if (n <= 2 || std::memcmp(hay + found + 1, s + 1, n - 2) == 0) return found;
            mask &= mask - 1;
        }
    }
    return findTail(hay, pos, last, needle);
}
#endif

size_t findFrom(const char *hay, size_t size, size_t pos, std::string_view needle)
{
    const size_t n = needle.size();
    if (n == 0) return pos <= size ? pos : std::string_view::npos;
    if (size < n) return std::string_view::npos;
    const size_t last = size - n; // the last place it can start
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) return findAvx2(hay, pos, last, needle);
#endif
    const char *s = needle.data();
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(s[0]);
    const __m128i final = _mm_set1_epi8(s[n - 1]);
    for (; pos + 15 <= last; pos += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + pos));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(hay + pos + n - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, final))));
        while (mask) {
            const size_t at = pos + size_t(__builtin_ctz(mask));
            if (n <= 2 || std::memcmp(hay + at + 1, s + 1, n - 2) == 0) return at;
            mask &= mask - 1;
        }
    }
#endif
    return findTail(hay, pos, last, needle);
}

struct StatementFree {
    void operator()(sqlite3_stmt *s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFree>;

Statement prepare(sqlite3 *h, const char *sql)
{
    sqlite3_stmt *st = nullptr;
    const int rc = sqlite3_prepare_v2(h, sql, -1, &st, nullptr);
    Statement owned(st);
    if (rc != SQLITE_OK) throw SQLite::Exception(h, rc);
    return owned;
}

// A column's text and its length; nothing for NULL.
std::optional<std::string_view> textOf(sqlite3_stmt *st, int col)
{
    if (sqlite3_column_type(st, col) == SQLITE_NULL) return std::nullopt;
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
    const int n = sqlite3_column_bytes(st, col);
    if (!p && n > 0) throw std::bad_alloc();
    return std::string_view(p ? p : "", size_t(n));
}

} // namespace

void ItemSearchIndex::Block::Free::operator()(char *p) const { std::free(p); }

ItemSearchIndex &ItemSearchIndex::instance()
{
    static ItemSearchIndex *index = new ItemSearchIndex;
    return *index;
}

void ItemSearchIndex::onUpdate(void *self, int, const char *, const char *table, long long)
{
    if (!table || sqlite3_stricmp(table, "tblDishItemNew") != 0) return;
    auto *index = static_cast<ItemSearchIndex *>(self);
    index->m_stale = true;
    index->m_uncommitted = true;
}

int ItemSearchIndex::onCommit(void *self)
{
    static_cast<ItemSearchIndex *>(self)->m_uncommitted = false;
    return 0; // the commit goes ahead
}

void ItemSearchIndex::onRollback(void *self)
{
    // Every rolled-back item write already marked the copy stale.
    static_cast<ItemSearchIndex *>(self)->m_uncommitted = false;
}

bool ItemSearchIndex::hasRows(sqlite3 *h)
{
    const Statement st = prepare(h, "SELECT 1 FROM tblDishItemNew LIMIT 1");
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throw SQLite::Exception(h, rc);
    return rc == SQLITE_ROW;
}

void ItemSearchIndex::refresh(SQLite::Database &db, bool ownTransaction)
{
    sqlite3 *h = db.getHandle();
    // A handle without these hooks (a new connection, or hooks set by
    // someone else) may have been written unseen.
    const bool updates = sqlite3_update_hook(h, &ItemSearchIndex::onUpdate, this) == this;
    const bool commits = sqlite3_commit_hook(h, &ItemSearchIndex::onCommit, this) == this;
    const bool rollbacks = sqlite3_rollback_hook(h, &ItemSearchIndex::onRollback, this) == this;
    if (!updates || !commits || !rollbacks || h != m_handle) {
        m_stale = true;
        // A caller's open transaction may hold item writes made before the hooks.
        m_uncommitted = !ownTransaction;
    }
    const int64_t version = db.execAndGet("PRAGMA data_version").getInt64();
    const int64_t changes = sqlite3_total_changes64(h);
    // An empty copy is never kept: it costs nothing to read, and a table
    // emptied and given back by ROLLBACK TO calls no hook.
    if (m_built && !m_stale && version == m_version && !m_entries.empty()) {
        if (changes == m_changes) return;
        // The one row write without the update hook: a DELETE with no WHERE
        // clause empties the table in one go.
        if (hasRows(h)) {
            m_changes = changes;
            return;
        }
    }
    read(db);
    m_handle = h;
    m_version = version; // reading changes nothing
    m_changes = sqlite3_total_changes64(h);
    // A copy holding this transaction's own item writes is read again next
    // time: a ROLLBACK TO takes them back without calling any hook.
    m_stale = m_uncommitted;
    m_built = true;
    ++m_reads;
}

void ItemSearchIndex::read(SQLite::Database &db)
{
    sqlite3 *h = db.getHandle();
    m_built = false;
    // The old copy goes before the new one is read.
    std::vector<Entry>().swap(m_entries);
    std::vector<Block>().swap(m_blocks);
    m_platforms.clear();
    {
        const Statement count = prepare(h, "SELECT COUNT(*) FROM tblDishItemNew");
        const int rc = sqlite3_step(count.get());
        if (rc != SQLITE_ROW) throw SQLite::Exception(h, rc);
        m_entries.reserve(size_t(std::max<int64_t>(0, sqlite3_column_int64(count.get(), 0))));
    }
    const Statement st = prepare(
        h, "SELECT id, dishnmae, batch_no, barcode_no, prodct_no, platform FROM tblDishItemNew ORDER BY id");
    sqlite3_stmt *s = st.get();

    // Names move down to the records' end and the block gives back the rest.
    const auto close = [this](Block &b, size_t firstEntry) {
        const uint32_t gap = b.capacity - b.used - b.namesUsed;
        if (gap == 0) return;
        char *data = b.data.get();
        std::memmove(data + b.used, data + b.capacity - b.namesUsed, b.namesUsed);
        for (size_t i = firstEntry; i < m_entries.size(); ++i)
            if (m_entries[i].caseStart != kNull) m_entries[i].caseStart -= gap;
        b.capacity = b.used + b.namesUsed;
        if (char *smaller = static_cast<char *>(std::realloc(data, std::max<size_t>(1, b.capacity)))) {
            (void)b.data.release();
            b.data.reset(smaller);
        }
    };

    std::unordered_map<std::string, uint32_t> platformIds; // stored text -> index
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        std::optional<std::string_view> text[4];
        size_t need = 0;
        for (int i = 0; i < 4; ++i) {
            text[i] = textOf(s, i + 1);
            need += (text[i] ? text[i]->size() : 0) + 1;
        }
        const size_t record = need;
        const bool capitals = text[0] && hasCapital(*text[0]);
        if (capitals) need += (text[0]->size() + 7) / 8;
        if (need > UINT32_MAX / 4) throw std::length_error("item texts too long for the search list");
        if (m_blocks.empty()
            || m_blocks.back().capacity - m_blocks.back().used - m_blocks.back().namesUsed < need) {
            if (!m_blocks.empty()) close(m_blocks.back(), m_blocks.back().first);
            Block b;
            b.capacity = uint32_t(std::max(kBlockBytes, need));
            b.data.reset(static_cast<char *>(std::malloc(b.capacity)));
            if (!b.data) throw std::bad_alloc();
            b.first = uint32_t(m_entries.size());
            m_blocks.push_back(std::move(b));
        }
        Block &b = m_blocks.back();
        char *data = b.data.get();
        Entry e;
        const auto id = uint64_t(sqlite3_column_int64(s, 0));
        e.idLow = uint32_t(id);
        e.idHigh = uint32_t(id >> 32);
        e.start = b.used;
        char *out = data + b.used;
        for (const std::optional<std::string_view> &t : text) {
            if (t && !t->empty()) {
                std::memcpy(out, t->data(), t->size());
                fold(out, t->size());
                out += t->size();
            }
            *out++ = '\0';
        }
        b.used += uint32_t(record);
        if (text[0]) {
            e.nameLen = uint32_t(text[0]->size());
            // The name as stored is its folded text and these bits.
            if (capitals) {
                b.namesUsed += (e.nameLen + 7) / 8;
                e.caseStart = b.capacity - b.namesUsed;
                caseBits(*text[0], reinterpret_cast<unsigned char *>(data + e.caseStart));
            }
        }
        if (const std::optional<std::string_view> pl = textOf(s, 5)) {
            auto [it, added] = platformIds.try_emplace(std::string(*pl), uint32_t(m_platforms.size()));
            if (added) m_platforms.push_back(folded(QString::fromUtf8(pl->data(), qsizetype(pl->size()))));
            e.platform = it->second;
        }
        m_entries.push_back(e);
    }
    if (rc != SQLITE_DONE) throw SQLite::Exception(h, rc);
    if (!m_blocks.empty()) close(m_blocks.back(), m_blocks.back().first);
    sortNames();
}

const ItemSearchIndex::Block &ItemSearchIndex::blockOf(uint32_t entry) const
{
    const auto after = std::upper_bound(m_blocks.begin(), m_blocks.end(), entry,
                                        [](uint32_t i, const Block &b) { return i < b.first; });
    return *(after - 1);
}

uint64_t ItemSearchIndex::storedKey(uint32_t entry, size_t offset) const
{
    const Entry &e = m_entries[entry];
    const char *base = blockOf(entry).data.get();
    const char *name = base + e.start;
    const auto *bits = e.caseStart == kNull ? nullptr : reinterpret_cast<const unsigned char *>(base + e.caseStart);
    uint64_t k = 0;
    for (size_t i = offset; i < offset + 8; ++i) {
        unsigned c = 0;
        if (i < e.nameLen) {
            c = static_cast<unsigned char>(name[i]);
            if (bits && (bits[i >> 3] >> (i & 7) & 1u)) c -= 'a' - 'A';
        }
        k = (k << 8) | c;
    }
    return k;
}

bool ItemSearchIndex::sameStoredName(uint32_t first, uint32_t second) const
{
    const Entry &a = m_entries[first], &b = m_entries[second];
    if ((a.nameLen == kNull) != (b.nameLen == kNull)) return false;
    if (a.nameLen == kNull) return true;
    if (a.nameLen != b.nameLen) return false;
    const char *x = blockOf(first).data.get(), *y = blockOf(second).data.get();
    if (std::memcmp(x + a.start, y + b.start, a.nameLen) != 0) return false;
    if ((a.caseStart == kNull) != (b.caseStart == kNull)) return false;
    return a.caseStart == kNull || std::memcmp(x + a.caseStart, y + b.caseStart, (a.nameLen + 7) / 8) == 0;
}

void ItemSearchIndex::sortNames()
{
    // No name first, then the names as stored in byte order (as ORDER BY
    // dishnmae): eight bytes at a time as a number, each run of equal
    // bytes sorted again on its next eight (many names share long starts).
    struct Key {
        uint64_t bytes;
        uint32_t left; // bytes of the name from here on, 9 for more than eight
        uint32_t index;
    };
    std::vector<Key> keys;
    keys.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].nameLen == kNull) keys.push_back(Key{0, 0, uint32_t(i)});
    const size_t named = keys.size();
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].nameLen != kNull) keys.push_back(Key{0, 0, uint32_t(i)});
    struct Run {
        size_t begin, end, offset;
    };
    std::vector<Run> runs;
    if (keys.size() - named > 1) runs.push_back(Run{named, keys.size(), 0});
    while (!runs.empty()) {
        const Run r = runs.back();
        runs.pop_back();
        for (size_t i = r.begin; i < r.end; ++i) {
            const Entry &e = m_entries[keys[i].index];
            keys[i].bytes = storedKey(keys[i].index, r.offset);
            keys[i].left = uint32_t(std::min<size_t>(e.nameLen - r.offset, 9));
        }
        std::sort(keys.begin() + qsizetype(r.begin), keys.begin() + qsizetype(r.end), [](const Key &a, const Key &b) {
            return a.bytes != b.bytes ? a.bytes < b.bytes : a.left < b.left;
        });
        for (size_t i = r.begin; i < r.end;) {
            size_t j = i + 1;
            while (j < r.end && keys[j].bytes == keys[i].bytes && keys[j].left == keys[i].left) ++j;
            if (j - i > 1 && keys[i].left > 8) runs.push_back(Run{i, j, r.offset + 8});
            i = j;
        }
    }
    uint32_t order = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0 && !sameStoredName(keys[i - 1].index, keys[i].index)) ++order;
        m_entries[keys[i].index].nameOrder = order;
    }
}

std::vector<int64_t> ItemSearchIndex::search(const QString &text, const std::optional<QString> &platform,
                                             size_t limit) const
{
    std::vector<int64_t> ids;
    if (limit == 0) return ids;
    const std::string raw = text.toStdString();
    std::string needle = raw;
    fold(needle.data(), needle.size());
    const size_t n = needle.size();
    // The text's own case bits, for the exact (case-sensitive) test.
    const bool textCapitals = hasCapital(raw);
    std::vector<unsigned char> textBits((n + 7) / 8);
    caseBits(raw, textBits.data());
    const std::optional<std::string> code = platform ? std::optional<std::string>(folded(*platform)) : std::nullopt;
    // Which stored platform texts let an item through: "1", or one holding the code.
    std::vector<char> platformOk(m_platforms.size(), 1);
    if (code)
        for (size_t i = 0; i < m_platforms.size(); ++i)
            platformOk[i] = m_platforms[i] == "1" || m_platforms[i].find(*code) != std::string::npos;

    // The best `limit` hits so far, as a heap whose front is the worst of
    // them: a query matching every item never holds more than these.
    struct Hit {
        uint32_t rank;
        uint32_t order;
        uint32_t index; // entries are in id order
    };
    const auto before = [](const Hit &a, const Hit &b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        if (a.order != b.order) return a.order < b.order;
        return a.index < b.index;
    };
    std::vector<Hit> best;
    best.reserve(std::min(limit, m_entries.size()));
    const char first = n ? needle[0] : '\0';
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const Block &block = m_blocks[b];
        const char *base = block.data.get();
        const std::string_view hay(base, block.used);
        const uint32_t end = b + 1 < m_blocks.size() ? m_blocks[b + 1].first : uint32_t(m_entries.size());
        uint32_t next = block.first; // first record that starts after the last hit
        size_t pos = 0;
        while (pos < hay.size()) {
            const size_t found = findFrom(base, hay.size(), pos, needle);
            if (found == std::string_view::npos) break;
            // Hits come in rising order: walk the records forward to the hit's one.
            while (next < end && m_entries[next].start <= found) ++next;
            const uint32_t index = next - 1;
            const Entry &e = m_entries[index];
            pos = next < end ? m_entries[next].start : hay.size();
            if (code && (e.platform == kNull || !platformOk[e.platform])) continue;
            uint32_t rank = 3;
            if (e.nameLen != kNull && e.nameLen >= n) {
                const char *name = base + e.start;
                const size_t len = e.nameLen;
                if (len == n && std::memcmp(name, needle.data(), n) == 0
                    && (e.caseStart == kNull ? !textCapitals
                                             : textCapitals && std::memcmp(base + e.caseStart, textBits.data(), textBits.size()) == 0))
                    rank = 0;
                else if (n == 0 || (name[0] == first && std::memcmp(name, needle.data(), n) == 0)) rank = 1;
                else if (name[len - n] == first && std::memcmp(name + len - n, needle.data(), n) == 0) rank = 2;
            }
            const Hit hit{rank, e.nameOrder, index};
            if (best.size() < limit) {
                best.push_back(hit);
                std::push_heap(best.begin(), best.end(), before);
            } else if (before(hit, best.front())) {
                std::pop_heap(best.begin(), best.end(), before);
                best.back() = hit;
                std::push_heap(best.begin(), best.end(), before);
            }
        }
    }
    std::sort_heap(best.begin(), best.end(), before);
    ids.reserve(best.size());
    for (const Hit &h : best) ids.push_back(m_entries[h.index].id());
    return ids;
}
