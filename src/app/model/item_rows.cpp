#include "model/item_rows.h"

#include "model/fast_record_rules.h"
#include "model/item_columns.h"
#include "model/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <type_traits>

namespace {

using Span = BoundRow::Span;
using Element = simdjson::dom::element;

// simdjson's getters inlined here: called out of line, their results come
// back through memory and are read back wider than written (a stalled load).
template <typename T>
[[gnu::flatten]] inline T valueOf(simdjson::simdjson_result<T> r)
{
    return r.value_unsafe();
}
[[gnu::flatten]] inline std::string_view stringOf(const Element &v) { return valueOf(v.get_string()); }
[[gnu::flatten]] inline int64_t int64Of(const Element &v) { return valueOf(v.get_int64()); }
[[gnu::flatten]] inline uint64_t uint64Of(const Element &v) { return valueOf(v.get_uint64()); }
[[gnu::flatten]] inline double doubleOf(const Element &v) { return valueOf(v.get_double()); }
[[gnu::flatten]] inline bool boolOf(const Element &v) { return valueOf(v.get_bool()); }
// False where v is not of the kind.
[[gnu::flatten]] inline bool arrayOf(const Element &v, simdjson::dom::array &out)
{
    return !v.get_array().get(out);
}
[[gnu::flatten]] inline bool objectOf(const Element &v, simdjson::dom::object &out)
{
    return !v.get_object().get(out);
}

// The item members the rows are read from, by number.
enum Key : uint8_t {
    kDishid, kCusineid, kCusinenm, kDishname, kDishimage, kDishimageUrl, kColorCode, kSoldBy, kBarcodeNo, kBatchNo,
    kProdctNo, kHsnNo, kItemType, kType, kMrp, kSavingAmt, kTimePeriod, kServiceDuration, kBufferDuration, kDescription,
    kTrackStock, kAllowOpenPrice, kBestSelling, kPurchasedUnitId, kPurchasedUnitName, kUsedUnitId, kUsedUnitName,
    kDefaultSaleValue, kPrice, kPriceWithoutTax, kTaxAmt, kMinimumSaleAmt, kInStock, kLowStock, kBatchWiseDiscount,
    kPreflag, kComboFlag, kPackageFlag, kOffers, kDiscountAmount, kDiscountableItem, kAllowOpenDishName, kSecondDishName,
    kPlatform, kOtherPrice, kOtherPriceWithoutTax, kOtherTaxAmt, kParentId, kAttrSize, kAttrColor, kBrand, kQtySlabs,
    kTaxData, kInventoryItem, kComboItem, kPackageItem, kPre, kModifierCat, kOtherPriceTaxData, kDeleted, kKeyCount
};

constexpr std::array<std::string_view, kKeyCount> kKeyNames = {
    "dishid", "cusineid", "cusinenm", "dishname", "dishimage", "dishimage_url", "color_code", "sold_by", "barcode_no",
    "batch_no", "prodct_no", "hsn_no", "item_type", "type", "mrp", "saving_amt", "time_period", "service_duration",
    "buffer_duration", "description", "composite_item_track_stock", "allow_open_price", "best_selling_item",
    "purchased_unit_id", "purchased_unit_name", "used_unit_id", "used_unit_name", "default_sale_value", "price",
    "price_without_tax", "tax_amt", "minimum_sale_amt", "in_stock", "low_stock", "batch_wise_discount", "preflag",
    "combo_flag", "package_flag", "offers", "discount_amount", "discountable_item", "allow_open_dish_name",
    "second_dish_name", "platform", "other_price", "other_price_without_tax", "other_tax_amt", "parent_id", "attr_size",
    "attr_color", "brand", "qty_slabs", "tax_data", "inventory_item", "combo_item", "package_item", "pre",
    "modifier_cat", "other_price_tax_data", "deleted"};
static_assert(kKeyCount <= 64);

// Key names to numbers: an open-addressing table of 256 slots, probed once
// or twice per member instead of comparing the member with every name.
class KeyTable {
public:
    KeyTable()
    {
        m_slots.fill(0xFF);
        for (uint8_t k = 0; k < kKeyCount; ++k) {
            size_t at = hash(kKeyNames[k]) & 255;
            while (m_slots[at] != 0xFF) at = (at + 1) & 255;
            m_slots[at] = k;
            std::memcpy(m_padded[k], kKeyNames[k].data(), kKeyNames[k].size());
        }
    }
    // The same for a key with at least eight readable bytes after it (a
    // parsed document's strings are padded): compared in whole words, the
    // bytes past its end masked off, without a branch per byte.
    uint8_t findPadded(std::string_view key) const
    {
        if (key.size() > kPaddedMax) return find(key);
        for (size_t at = hash(key) & 255;; at = (at + 1) & 255) {
            const uint8_t k = m_slots[at];
            if (k == 0xFF) return kKeyCount;
            if (kKeyNames[k].size() == key.size() && samePadded(key, m_padded[k])) return k;
        }
    }
    // Whether a key (padded as above) is the one numbered k (kKeyCount: never).
    bool isPadded(std::string_view key, uint8_t k) const
    {
        return k < kKeyCount && kKeyNames[k].size() == key.size() && key.size() <= kPaddedMax &&
               samePadded(key, m_padded[k]);
    }
    // The key's number, or kKeyCount for a member the rows do not read.
    uint8_t find(std::string_view key) const
    {
        for (size_t at = hash(key) & 255;; at = (at + 1) & 255) {
            const uint8_t k = m_slots[at];
            if (k == 0xFF) return kKeyCount;
            if (same(key, kKeyNames[k])) return k;
        }
    }

private:
    static constexpr size_t kPaddedMax = 32;
    static bool samePadded(std::string_view key, const char *name)
    {
        uint64_t diff = 0;
        size_t n = key.size();
        for (size_t i = 0; i < kPaddedMax; i += 8) {
            uint64_t x, y;
            std::memcpy(&x, key.data() + i, 8);
            std::memcpy(&y, name + i, 8);
            const uint64_t mask = n >= 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * n)) - 1;
            diff |= (x ^ y) & mask;
            n = n >= 8 ? n - 8 : 0;
            if (n == 0) break;
        }
        return diff == 0;
    }
    // Inline, eight bytes at a time: names are short, a call to memcmp
    // would cost more than the compare.
    static bool same(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size()) return false;
        const char *p = a.data(), *q = b.data();
        size_t n = a.size();
        for (; n >= 8; n -= 8, p += 8, q += 8) {
            uint64_t x, y;
            std::memcpy(&x, p, 8);
            std::memcpy(&y, q, 8);
            if (x != y) return false;
        }
        for (; n; --n)
            if (*p++ != *q++) return false;
        return true;
    }
    // The length and three letters tell the names apart well enough for
    // a probe or two; the compare after it decides.
    static uint32_t hash(std::string_view s)
    {
        if (s.empty()) return 0;
        const uint32_t h = uint32_t(s.size()) * 2654435761u ^ uint8_t(s[0]) * 40503u ^ uint8_t(s[s.size() / 2]) * 2246822519u ^
                           uint8_t(s.back()) * 3266489917u;
        return h ^ (h >> 15);
    }
    std::array<uint8_t, 256> m_slots{};
    char m_padded[kKeyCount][kPaddedMax] = {};
};

const KeyTable &keys()
{
    static const KeyTable table;
    return table;
}

// --- values of either document kind ------------------------------------------

bool isNull(const Element &v) { return v.is_null(); }
bool isNull(const Json &v) { return v.is_null(); }
bool isString(const Element &v) { return v.type() == simdjson::dom::element_type::STRING; }
bool isString(const Json &v) { return v.is_string(); }

double sureDouble(double d)
{
    if (d == 0 && std::signbit(d)) throw FastReadUnsure();
    return d;
}

template <typename N>
void appendDigits(std::string &out, N n)
{
    char buf[24];
    out.append(buf, size_t(std::to_chars(buf, buf + sizeof buf, n).ptr - buf));
}

// A text as the ordered document writes it inside a list or an object.
void appendQuoted(std::string &out, std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    size_t plain = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = uint8_t(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + plain, i - plain);
        plain = i + 1;
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    out.append(s.data() + plain, s.size() - plain);
    out += '"';
}

// A list or an object written as the ordered document's dump writes it;
// false (out unchanged) where only the document gives the same text: a
// fraction somewhere (its number format), or equal keys in one object.
bool appendCompact(std::string &out, const Element &v)
{
    using T = simdjson::dom::element_type;
    switch (v.type()) {
    case T::NULL_VALUE: out += "null"; return true;
    case T::BOOL: out += boolOf(v) ? "true" : "false"; return true;
    case T::INT64: appendDigits(out, int64Of(v)); return true;
    case T::UINT64: appendDigits(out, uint64Of(v)); return true;
    case T::STRING: appendQuoted(out, stringOf(v)); return true;
    case T::DOUBLE: return false;
    case T::ARRAY: {
        simdjson::dom::array arr;
        if (!arrayOf(v, arr)) return false;
        out += '[';
        bool first = true;
        for (const Element e : arr) {
            if (!first) out += ',';
            first = false;
            if (!appendCompact(out, e)) return false;
        }
        out += ']';
        return true;
    }
    case T::OBJECT: {
        simdjson::dom::object obj;
        if (!objectOf(v, obj)) return false;
        std::string_view seen[16];
        size_t n = 0;
        for (const simdjson::dom::key_value_pair kv : obj) {
            if (n == 16) return false;
            for (size_t i = 0; i < n; ++i)
                if (seen[i] == kv.key) return false;
            seen[n++] = kv.key;
        }
        out += '{';
        bool first = true;
        for (const simdjson::dom::key_value_pair kv : obj) {
            if (!first) out += ',';
            first = false;
            appendQuoted(out, kv.key);
            out += ':';
            if (!appendCompact(out, kv.value)) return false;
        }
        out += '}';
        return true;
    }
    }
    return false;
}

// A text as QString::fromUtf8 keeps it: without a leading byte-order mark.
std::string_view asQtKeepsIt(std::string_view s)
{
    return s.size() >= 3 && s[0] == '\xEF' && s[1] == '\xBB' && s[2] == '\xBF' ? s.substr(3) : s;
}

// The text form (rec::textForm) of a value, appended.
void appendForm(std::string &out, const Element &v)
{
    using T = simdjson::dom::element_type;
    switch (v.type()) {
    case T::NULL_VALUE: out += "null"; return;
    case T::STRING: out += asQtKeepsIt(stringOf(v)); return;
    case T::BOOL: out += boolOf(v) ? "true" : "false"; return;
    case T::INT64: appendDigits(out, int64Of(v)); return;
    case T::UINT64: appendDigits(out, uint64Of(v)); return;
    case T::DOUBLE: rec::appendNumberText(out, sureDouble(doubleOf(v))); return;
    default: {
        const size_t at = out.size();
        if (appendCompact(out, v)) return;
        out.resize(at);
        out += rec::dump(rec::toJson(v)).toStdString();
    }
    }
}

// A text of the ordered document as QString would hold it: bytes that are
// not UTF-8 are replaced as QString does.
void appendString(std::string &out, const std::string &s)
{
    if (simdjson::validate_utf8(s.data(), s.size())) out += asQtKeepsIt(s);
    else out += QString::fromStdString(s).toStdString();
}

void appendForm(std::string &out, const Json &v)
{
    switch (v.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::string: appendString(out, v.get_ref<const std::string &>()); return;
    case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: appendDigits(out, v.get<int64_t>()); return;
    case Json::value_t::number_unsigned: appendDigits(out, v.get<uint64_t>()); return;
    case Json::value_t::number_float: rec::appendNumberText(out, v.get<double>()); return;
    default: out += rec::dump(v).toStdString();
    }
}

void appendText(std::string &out, const Element &v) { out += asQtKeepsIt(stringOf(v)); }
void appendText(std::string &out, const Json &v) { appendString(out, v.get_ref<const std::string &>()); }

// --- the reading rules over the members found ---------------------------------

// Every item row's buffer starts with these bytes, so the texts a missing
// member defaults to cost no bytes of their own.
constexpr std::string_view kDefaults = "nullfalse0";
constexpr Span kNullText{0, 4, true};
constexpr Span kFalseText{4, 5, true};
constexpr Span kZeroText{9, 1, true};
constexpr Span kEmptyText{0, 0, true};

template <typename V>
class Reader {
public:
    Reader(const V *const *at, BoundRow &row) : m_at(at), m_row(row) {}

    const V *member(Key k) const { return m_at[k]; }
    // rec::text: absent or null is none; another kind than a text throws.
    // The look-up is inline (most members are absent), the reading not.
    [[gnu::always_inline]] Span text(Key k)
    {
        const V *v = m_at[k];
        return v ? textOf(k, *v) : Span{};
    }
    [[gnu::noinline]] Span textOf(Key k, const V &v)
    {
        if (isNull(v)) return {};
        if (!isString(v)) throw RecordTypeError("member " + std::string(kKeyNames[k]) + " is not a text");
        if constexpr (std::is_same_v<V, Element>) return m_row.refer(asQtKeepsIt(stringOf(v)));
        const uint32_t at = m_row.start();
        appendText(m_row.buffer(), v);
        return m_row.finish(at);
    }
    [[gnu::noinline]] Span form(const V &v)
    {
        if constexpr (std::is_same_v<V, Element>)
            if (isString(v)) return m_row.refer(asQtKeepsIt(stringOf(v)));
        const uint32_t at = m_row.start();
        appendForm(m_row.buffer(), v);
        return m_row.finish(at);
    }
    [[gnu::always_inline]] Span textForm(Key k) { return m_at[k] ? form(*m_at[k]) : kNullText; }
    [[gnu::always_inline]] Span textFormIfPresent(Key k) { return m_at[k] ? form(*m_at[k]) : Span{}; }
    [[gnu::always_inline]] Span textFormOr(Key k, Span orElse) { return m_at[k] ? form(*m_at[k]) : orElse; }
    [[gnu::always_inline]] Span textFormOrWhenNull(Key k, Span orElse)
    {
        const V *v = m_at[k];
        return v && !isNull(*v) ? form(*v) : orElse;
    }
    bool is(Span s, std::string_view text) const { return s.present && m_row.view(s) == text; }
    static bool blank(Span s) { return !s.present || s.size == 0; }

private:
    const V *const *m_at;
    BoundRow &m_row;
};

// The item row's cells written in place (in the row's arena, or its own
// cells made large enough at once).
class ItemCells {
public:
    static constexpr size_t kMost = 48;
    explicit ItemCells(BoundRow &row) : m_row(row), m_cells(row.cellRoom(kMost)) {}
    // An absent span is NULL, as an empty field is.
    void text(const char *name, Span s)
    {
        BoundRow::Cell &c = m_cells[m_count++];
        c.name = name;
        if (!s.present) {
            c.kind = BoundRow::Kind::Null;
            c.integer = 0;
        } else {
            c.kind = BoundRow::Kind::Text;
            c.bytes = {s.at, s.size};
        }
    }
    void done() const { m_row.takeCells(m_count); }

private:
    BoundRow &m_row;
    BoundRow::Cell *m_cells;
    size_t m_count = 0;
};

// --- lists ------------------------------------------------------------------------

// Tax entries as TaxData::listText writes them, appended to out; false for
// no entries (nothing appended). Throws as rec::list does.
void appendTaxField(std::string &out, const char *name, const Element *v)
{
    out += name;
    if (!v) return void(out += "\"null\"");
    using T = simdjson::dom::element_type;
    switch (v->type()) {
    case T::STRING: appendQuoted(out, asQtKeepsIt(stringOf(*v))); return;
    case T::ARRAY:
    case T::OBJECT: {
        // Only a list's or an object's form has quotes to escape.
        thread_local std::string form;
        form.clear();
        appendForm(form, *v);
        appendQuoted(out, form);
        return;
    }
    default:
        // A number's, a boolean's or null's form needs no escapes.
        out += '"';
        appendForm(out, *v);
        out += '"';
    }
}

void appendTaxField(std::string &out, const char *name, const Json &obj, const char *key)
{
    thread_local std::string form;
    form.clear();
    const auto it = obj.find(key);
    if (it != obj.end()) appendForm(form, *it);
    else form = "null";
    out += name;
    appendQuoted(out, form);
}

// The tax entry field a key names (id, text, value, tax_amount), or -1;
// by length first, then compared in place.
int taxField(std::string_view key)
{
    const char *p = key.data();
    switch (key.size()) {
    case 2: return std::memcmp(p, "id", 2) == 0 ? 0 : -1;
    case 4: return std::memcmp(p, "text", 4) == 0 ? 1 : -1;
    case 5: return std::memcmp(p, "value", 5) == 0 ? 2 : -1;
    case 10: return std::memcmp(p, "tax_amount", 10) == 0 ? 3 : -1;
    default: return -1;
    }
}

// The tax lists written last on this thread: a catalogue's items mostly
// carry one of a few lists, whose text is then copied instead of written.
// Kept for lists of a few entries whose read fields are all texts.
class TaxListMemo {
public:
    static constexpr size_t kMaxEntries = 8;
    // Left unset until read (set only as far as has tells): the entries of
    // a list are made per item.
    struct Entry {
        uint8_t has;
        const Element *field(int k) const { return std::launder(reinterpret_cast<const Element *>(found[k])); }
        void set(int k, Element v) { new (found[k]) Element(v); }
        // Of the fields found, all texts: where and how long.
        const char *textAt[4];
        uint32_t textSize[4];

    private:
        alignas(Element) unsigned char found[4][sizeof(Element)];
    };
    static_assert(std::is_trivially_destructible_v<Element>);
    // The text of a list with these entries, or null.
    const std::string *find(const Entry *entries, size_t count)
    {
        Shape shape;
        if (!shape.of(entries, count)) return nullptr;
        // The list found last first: most items carry the same one.
        for (size_t i = 0; i < m_kept.size(); ++i) {
            const size_t at = (m_hit + i) % m_kept.size();
            if (m_kept[at].same(shape)) {
                m_hit = at;
                return &m_kept[at].text;
            }
        }
        return nullptr;
    }
    void keep(const Entry *entries, size_t count, std::string_view text)
    {
        Kept &k = m_kept[m_next];
        if (!k.shape.of(entries, count)) return;
        m_next = (m_next + 1) % m_kept.size();
        k.bytes.assign(k.shape.from, k.shape.span);
        k.text.assign(text);
        k.used = true;
    }

private:
    // Where a list's field texts lie in the document's strings: all within
    // one short run of it (from), each at its offset and of its length. Two
    // lists of the same count, fields found, places and run bytes have the
    // same field texts.
    struct Shape {
        static constexpr size_t kMostSpan = 1024;
        const char *from = nullptr;
        uint32_t span = 0;
        uint32_t count = 0;
        uint8_t has[kMaxEntries];
        uint32_t at[kMaxEntries * 4], size[kMaxEntries * 4];
        bool of(const Entry *entries, size_t n)
        {
            const char *lo = nullptr, *hi = nullptr;
            for (size_t i = 0; i < n; ++i)
                for (int f = 0; f < 4; ++f) {
                    if (!(entries[i].has >> f & 1)) continue;
                    const char *t = entries[i].textAt[f];
                    if (!lo || t < lo) lo = t;
                    if (!hi || t + entries[i].textSize[f] > hi) hi = t + entries[i].textSize[f];
                }
            if (!lo) lo = hi = "";
            if (size_t(hi - lo) > kMostSpan) return false;
            from = lo;
            span = uint32_t(hi - lo);
            count = uint32_t(n);
            for (size_t i = 0; i < n; ++i) {
                has[i] = entries[i].has;
                for (int f = 0; f < 4; ++f) {
                    const bool found = entries[i].has >> f & 1;
                    at[i * 4 + size_t(f)] = found ? uint32_t(entries[i].textAt[f] - lo) : 0;
                    size[i * 4 + size_t(f)] = found ? entries[i].textSize[f] : 0;
                }
            }
            return true;
        }
    };
    struct Kept {
        bool used = false;
        Shape shape;
        std::string bytes; // the run's bytes
        std::string text;
        bool same(const Shape &s) const
        {
            if (!used || shape.count != s.count || shape.span != s.span) return false;
            for (size_t i = 0; i < s.count; ++i)
                if (shape.has[i] != s.has[i]) return false;
            for (size_t i = 0; i < s.count * 4; ++i)
                if (shape.at[i] != s.at[i] || shape.size[i] != s.size[i]) return false;
            return std::memcmp(bytes.data(), s.from, s.span) == 0;
        }
    };
    std::array<Kept, 8> m_kept;
    size_t m_next = 0;
    size_t m_hit = 0;
};

void appendTaxEntries(std::string &out, const TaxListMemo::Entry *entries, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const TaxListMemo::Entry &e = entries[i];
        out += i ? ",{" : "[{";
        appendTaxField(out, "\"id\":", e.has & 1 ? e.field(0) : nullptr);
        appendTaxField(out, ",\"text\":", e.has & 2 ? e.field(1) : nullptr);
        appendTaxField(out, ",\"value\":", e.has & 4 ? e.field(2) : nullptr);
        appendTaxField(out, ",\"tax_amount\":", e.has & 8 ? e.field(3) : nullptr);
        out += '}';
    }
}

bool appendTaxList(std::string &out, const Element *m, const char *key)
{
    if (!m || m->is_null()) return false;
    simdjson::dom::array arr;
    if (!arrayOf(*m, arr)) throw RecordTypeError(std::string("member ") + key + " is not a list");
    TaxListMemo::Entry entries[TaxListMemo::kMaxEntries];
    size_t count = 0;
    bool texts = true;
    for (const Element e : arr) {
        simdjson::dom::object o;
        if (!objectOf(e, o)) {
            // The entries before are written first, as their fields fail first
            // (those of a long list are written already).
            if (count <= TaxListMemo::kMaxEntries) appendTaxEntries(out, entries, count);
            throw RecordTypeError(std::string("element of ") + key + " is not an object");
        }
        if (count == TaxListMemo::kMaxEntries) {
            // A long list: written as it is read.
            appendTaxEntries(out, entries, count);
            texts = false;
        }
        TaxListMemo::Entry &entry = entries[count % TaxListMemo::kMaxEntries];
        entry.has = 0;
        // Of equal keys the last one counts.
        for (auto it = o.begin(), end = o.end(); it != end; ++it) {
            const int k = taxField(it.key());
            if (k < 0) continue;
            entry.set(k, it.value());
            entry.has |= uint8_t(1u << k);
        }
        for (int k = 0; k < 4; ++k) {
            if (!(entry.has >> k & 1)) continue;
            if (isString(*entry.field(k))) {
                const std::string_view t = stringOf(*entry.field(k));
                entry.textAt[k] = t.data();
                entry.textSize[k] = uint32_t(t.size());
            } else {
                texts = false;
            }
        }
        if (count >= TaxListMemo::kMaxEntries) {
            out += ",{";
            appendTaxField(out, "\"id\":", entry.has & 1 ? entry.field(0) : nullptr);
            appendTaxField(out, ",\"text\":", entry.has & 2 ? entry.field(1) : nullptr);
            appendTaxField(out, ",\"value\":", entry.has & 4 ? entry.field(2) : nullptr);
            appendTaxField(out, ",\"tax_amount\":", entry.has & 8 ? entry.field(3) : nullptr);
            out += '}';
        }
        ++count;
    }
    if (count == 0) return false;
    if (count <= TaxListMemo::kMaxEntries) {
        // In the library's static thread storage (see FastItem's order):
        // no look-up call per item.
        thread_local TaxListMemo memo __attribute__((tls_model("initial-exec")));
        if (texts) {
            if (const std::string *text = memo.find(entries, count)) {
                out += *text;
                out += ']';
                return true;
            }
        }
        const size_t from = out.size();
        appendTaxEntries(out, entries, count);
        if (texts) memo.keep(entries, count, std::string_view(out).substr(from));
    }
    out += ']';
    return true;
}

bool appendTaxList(std::string &out, const Json *m, const char *key)
{
    if (!m || m->is_null()) return false;
    if (!m->is_array()) throw RecordTypeError(std::string("member ") + key + " is not a list");
    bool any = false;
    for (const Json &e : *m) {
        const Json &o = rec::requireObject(e, key);
        out += any ? ",{" : "[{";
        appendTaxField(out, "\"id\":", o, "id");
        appendTaxField(out, ",\"text\":", o, "text");
        appendTaxField(out, ",\"value\":", o, "value");
        appendTaxField(out, ",\"tax_amount\":", o, "tax_amount");
        out += '}';
        any = true;
    }
    if (any) out += ']';
    return any;
}

// The side records (rare: options, combos) by the records' own rules.
template <typename T>
std::vector<T> records(const Json &obj, const char *key)
{
    auto l = rec::list<T>(obj, key, [](const Json &o) { return T::fromJson(o); });
    return l ? std::move(*l) : std::vector<T>();
}

// The same over the member found already (rec::list's reading and texts,
// without a look-up object for the whole item).
template <typename T>
std::vector<T> records(const Element *m, const char *key)
{
    if (!m || m->is_null()) return {};
    simdjson::dom::array arr;
    if (!arrayOf(*m, arr)) throw RecordTypeError(std::string("member ") + key + " is not a list");
    std::vector<T> out;
    out.reserve(arr.size());
    for (const Element e : arr) {
        simdjson::dom::object o;
        if (!objectOf(e, o)) throw RecordTypeError(std::string("element of ") + key + " is not an object");
        out.push_back(T::fromFast(rec::FastObject(o)));
    }
    return out;
}

struct SideRecords {
    std::vector<ComboItem> comboItem, packageItem;
    std::vector<Pre> pre;
    std::vector<ModifierCat> modifierCat;
    // Read straight into rows instead (see DirectSide).
    bool direct = false;
    std::vector<BoundRow> preferences, combos, packages;
    std::vector<CatalogueItemRows::Modifier> modifiers;
};

// The side rows of the plain shapes an outlet sends (texts, whole numbers,
// null; add-on lists empty) read straight from the members into rows, the
// same rows the records' reading and maps give. Anything else (another
// kind of value, add-ons, a text starting with a byte-order mark) gives
// false, and the records' rules read them, and throw where they do.
class DirectSide {
public:
    DirectSide(std::string_view owner, SideRecords &out) : m_owner(owner), m_out(out) {}

    bool read(const Element *comboItem, const Element *packageItem, const Element *pre, const Element *modifierCat)
    {
        if (hasMark(m_owner)) return false;
        return list(comboItem, [this](const Element *const *f) { return combo(f, m_out.combos); }, kComboNames) &&
               list(packageItem, [this](const Element *const *f) { return combo(f, m_out.packages); }, kComboNames) &&
               list(pre, [this](const Element *const *f) { return preference(f); }, kPreNames) &&
               modifierCats(modifierCat);
    }

private:
    static constexpr size_t kMaxFields = 8;
    using Names = std::array<std::string_view, kMaxFields>;
    static constexpr Names kComboNames = {"item_id", "item_name", "qty"};
    static constexpr Names kPreNames = {"preid", "pretype", "prenm", "preprice", "type", "other_pref_price",
                                        "variation_wise_addons", "add_ons_data"};
    static constexpr Names kCatNames = {"cat_id", "cat_name", "type", "modifier_selection", "min_selection"};

    static bool hasMark(std::string_view s) { return s.size() >= 3 && s.substr(0, 3) == "\xEF\xBB\xBF"; }
    static bool plain(const Element &v)
    {
        using T = simdjson::dom::element_type;
        const T t = v.type();
        return t == T::STRING ? !hasMark(stringOf(v)) : t == T::INT64 || t == T::UINT64 || t == T::NULL_VALUE;
    }
    // Each list element's fields by the names (the last of equal keys); false
    // for a list or an element not of the plain shapes.
    template <typename Each>
    bool list(const Element *m, Each each, const Names &names)
    {
        if (!m || m->is_null()) return true;
        simdjson::dom::array arr;
        if (!arrayOf(*m, arr)) return false;
        for (const Element e : arr) {
            simdjson::dom::object o;
            if (!objectOf(e, o)) return false;
            Element found[kMaxFields];
            const Element *at[kMaxFields] = {};
            for (const simdjson::dom::key_value_pair kv : o)
                for (size_t i = 0; i < kMaxFields && !names[i].empty(); ++i)
                    if (names[i] == kv.key) {
                        found[i] = kv.value;
                        at[i] = &found[i];
                        break;
                    }
            for (size_t i = 0; i < kMaxFields && !names[i].empty(); ++i)
                if (at[i] && !plain(*at[i]) && !(&names == &kPreNames && i == 7)) return false;
            if (!each(at)) return false;
        }
        return true;
    }
    // rec::textForm of a plain value or of none.
    static Span form(BoundRow &row, const Element *v)
    {
        using T = simdjson::dom::element_type;
        if (!v) return row.put("null");
        switch (v->type()) {
        case T::STRING: return row.put(stringOf(*v));
        case T::INT64: {
            const uint32_t at = row.start();
            appendDigits(row.buffer(), int64Of(*v));
            return row.finish(at);
        }
        case T::UINT64: {
            const uint32_t at = row.start();
            appendDigits(row.buffer(), uint64Of(*v));
            return row.finish(at);
        }
        default: return row.put("null");
        }
    }
    // rec::text of a plain value: none for null; false for another kind than a text.
    static bool text(BoundRow &row, const Element *v, Span &out)
    {
        out = {};
        if (!v || v->is_null()) return true;
        if (!isString(*v)) return false;
        out = row.put(stringOf(*v));
        return true;
    }
    bool combo(const Element *const *f, std::vector<BoundRow> &into)
    {
        BoundRow row;
        row.reserve(4, 64);
        const Span id = form(row, f[0]);
        Span name;
        if (!text(row, f[1], name)) return false;
        const Span qty = form(row, f[2]);
        row.text(col::combo_id, id);
        row.text(col::combo_name, name);
        row.text(col::combo_qty, qty);
        row.text(col::dish_id, m_owner);
        into.push_back(std::move(row));
        return true;
    }
    bool preference(const Element *const *f)
    {
        // Add-ons: only an empty list or none.
        if (const Element *addOns = f[7]; addOns && !addOns->is_null()) {
            simdjson::dom::array arr;
            if (!arrayOf(*addOns, arr) || arr.size() != 0) return false;
        }
        BoundRow row;
        row.reserve(8, 96);
        const Span id = form(row, f[0]);
        const Span type = form(row, f[1]);
        Span name;
        if (!text(row, f[2], name)) return false;
        const Span price = form(row, f[3]);
        const Span kind = f[4] ? form(row, f[4]) : Span{};
        const Span otherPrice = f[5] ? form(row, f[5]) : Span{};
        const Span variationWise = f[6] ? form(row, f[6]) : Span{};
        row.text(col::pre_id, id);
        row.text(col::pre_name, name);
        row.text(col::pre_price, price);
        row.text(col::pre_type, type);
        row.text(col::dish_id, m_owner);
        row.text(col::type, kind.present && kind.size ? kind : row.put("Multi"));
        if (otherPrice.present) row.text(col::other_pre_price, otherPrice);
        if (variationWise.present && variationWise.size) row.text(col::var_wise_Addons, variationWise);
        m_out.preferences.push_back(std::move(row));
        return true;
    }
    // ModifierCat's reading (modifier_selection a whole number, or a text
    // of plain digits) and its map; "Single" categories first.
    bool modifierCats(const Element *m)
    {
        std::vector<CatalogueItemRows::Modifier> single, other;
        const bool ok = list(m, [&](const Element *const *f) {
            BoundRow row;
            row.reserve(5, 48);
            const Span id = form(row, f[0]);
            Span name, type;
            if (!text(row, f[1], name) || !text(row, f[2], type)) return false;
            int64_t selection = 0;
            if (!f[3] || !wholeOrDigits(*f[3], selection)) return false;
            int64_t minimum = 0;
            if (f[4]) {
                if (f[4]->type() == simdjson::dom::element_type::INT64) minimum = int64Of(*f[4]);
                else if (f[4]->type() == simdjson::dom::element_type::UINT64) minimum = int64_t(uint64Of(*f[4]));
                else return false;
            }
            row.text(col::cat_id, id);
            row.text(col::cat_name, name);
            row.integer(col::modifier_selection, selection);
            row.integer(col::min_selection, minimum);
            row.text(col::dish_id, m_owner);
            const std::string_view catId = row.view(id);
            if (m_ownerText.isNull()) m_ownerText = QString::fromUtf8(m_owner.data(), qsizetype(m_owner.size()));
            CatalogueItemRows::Modifier mod{std::move(row), DbValue(m_ownerText),
                                            DbValue(QString::fromUtf8(catId.data(), qsizetype(catId.size())))};
            (type.present && mod.row.view(type) == "Single" ? single : other).push_back(std::move(mod));
            return true;
        }, kCatNames);
        if (!ok) return false;
        m_out.modifiers = std::move(single);
        for (CatalogueItemRows::Modifier &mod : other) m_out.modifiers.push_back(std::move(mod));
        return true;
    }
    // The text form read as QString::toLongLong reads it, for whole numbers
    // and texts of at most 18 digits after an optional minus.
    static bool wholeOrDigits(const Element &v, int64_t &out)
    {
        using T = simdjson::dom::element_type;
        if (v.type() == T::INT64) {
            out = int64Of(v);
            return true;
        }
        if (v.type() != T::STRING) return false;
        const std::string_view s = stringOf(v);
        const size_t from = !s.empty() && s[0] == '-';
        if (s.size() == from || s.size() - from > 18) return false;
        int64_t n = 0;
        for (size_t i = from; i < s.size(); ++i) {
            if (s[i] < '0' || s[i] > '9') return false;
            n = n * 10 + (s[i] - '0');
        }
        out = from ? -n : n;
        return true;
    }

    std::string_view m_owner;
    QString m_ownerText;
    SideRecords &m_out;
};

// The side rows as DBDishes stored them: preferences and add-ons, "Single"
// categories first, combo then package contents.
void sideRows(const SideRecords &s, const OptText &owner, bool preflag, bool comboFlag, bool packageFlag,
              CatalogueItemRows &out)
{
    if (preflag && !s.pre.empty()) {
        for (const Pre &p : s.pre) {
            out.preferences.push_back(BoundRow::fromMap(p.toMap(owner)));
            if (p.addOnsData)
                for (const Pre &a : *p.addOnsData) out.preferences.push_back(BoundRow::fromMap(a.toMap(owner)));
        }
        std::vector<const ModifierCat *> ordered;
        for (const ModifierCat &c : s.modifierCat)
            if (c.type == QLatin1String("Single")) ordered.push_back(&c);
        for (const ModifierCat &c : s.modifierCat)
            if (c.type != QLatin1String("Single")) ordered.push_back(&c);
        for (const ModifierCat *c : ordered)
            out.modifiers.push_back({BoundRow::fromMap(c->toMap(owner)), rec::dv(owner), rec::dv(c->catId)});
    }
    if (comboFlag)
        for (const ComboItem &c : s.comboItem) out.combos.push_back(BoundRow::fromMap(c.toMap(owner)));
    if (packageFlag)
        for (const ComboItem &c : s.packageItem) out.combos.push_back(BoundRow::fromMap(c.toMap(owner)));
}

// The item's members in DishPojo's reading order (so the first bad one
// throws as it did), then its row in toMap's column order.
template <typename V, typename ReadSide>
void readRows(CatalogueItemRows &out, const V *const *at, bool isDravo, ReadSide readSide, const char *base = nullptr,
              const std::shared_ptr<const void> *keep = nullptr, RowArena *arena = nullptr)
{
    BoundRow &row = out.item;
    if (base) row.bindTo(base, *keep);
    if (arena) {
        // The arena's first bytes are the defaults of all its rows.
        if (arena->bytes.empty()) arena->bytes.append(kDefaults);
        row.useArena(arena);
    } else {
        row.reserve(0, 512);
        row.buffer().append(kDefaults);
    }
    Reader<V> r(at, row);
    const Span dishid = r.textForm(kDishid);
    const Span cusineid = r.textForm(kCusineid);
    r.text(kCusinenm);
    const Span dishname = r.text(kDishname);
    r.text(kDishimage);
    const Span dishimageUrl = r.text(kDishimageUrl);
    const Span colorCode = r.text(kColorCode);
    const Span soldBy = r.text(kSoldBy);
    const Span barcodeNo = r.textForm(kBarcodeNo);
    const Span batchNo = r.textForm(kBatchNo);
    const Span prodctNo = r.textForm(kProdctNo);
    const Span hsnNo = r.textFormOrWhenNull(kHsnNo, Span{});
    const Span itemType = r.text(kItemType);
    if (r.member(kType)) r.text(kType);
    const Span mrp = r.textFormIfPresent(kMrp);
    const Span savingAmt = r.textFormIfPresent(kSavingAmt);
    r.textForm(kTimePeriod);
    const Span serviceDuration = r.textFormOr(kServiceDuration, kZeroText);
    const Span bufferDuration = r.textFormOr(kBufferDuration, kZeroText);
    const Span description = r.text(kDescription);
    const Span trackStock = r.textForm(kTrackStock);
    const Span allowOpenPrice = r.textForm(kAllowOpenPrice);
    const Span bestSelling = r.textForm(kBestSelling);
    const Span purchasedUnitId = r.textForm(kPurchasedUnitId);
    const Span purchasedUnitName = r.text(kPurchasedUnitName);
    const Span usedUnitId = r.textForm(kUsedUnitId);
    const Span usedUnitName = r.text(kUsedUnitName);
    const Span defaultSaleValue = r.textForm(kDefaultSaleValue);
    const Span price = r.textForm(kPrice);
    const Span priceWithoutTax = r.textForm(kPriceWithoutTax);
    const Span taxAmt = r.textFormOr(kTaxAmt, kZeroText);
    const Span minimumSaleAmt = r.textFormIfPresent(kMinimumSaleAmt);
    const Span inStock = r.textForm(kInStock);
    r.textForm(kLowStock);
    const Span batchWiseDiscount = r.text(kBatchWiseDiscount);
    const Span preflag = r.textFormOr(kPreflag, kFalseText);
    const Span comboFlag = r.textFormOr(kComboFlag, kFalseText);
    const Span packageFlag = r.textFormOr(kPackageFlag, kFalseText);
    const Span offers = r.textFormOr(kOffers, kEmptyText);
    const Span discountAmount = r.textFormOr(kDiscountAmount, kEmptyText);
    const Span discountableItem = r.text(kDiscountableItem);
    const Span allowOpenDishName = r.textFormIfPresent(kAllowOpenDishName);
    const Span secondDishName = r.text(kSecondDishName);
    const Span platform = r.text(kPlatform);
    const Span otherPrice = r.text(kOtherPrice);
    const Span otherPriceWithoutTax = r.text(kOtherPriceWithoutTax);
    const Span otherTaxAmt = r.text(kOtherTaxAmt);
    const Span parentId = r.textFormOr(kParentId, kZeroText);
    const Span attrSize = r.textFormOr(kAttrSize, kEmptyText);
    const Span attrColor = r.textFormOr(kAttrColor, kEmptyText);
    const Span brand = r.textFormOr(kBrand, kEmptyText);
    const Span qtySlabs = r.textFormOrWhenNull(kQtySlabs, kEmptyText);
    uint32_t from = row.start();
    const bool anyTax = appendTaxList(row.buffer(), at[kTaxData], "tax_data");
    const Span taxData = row.finish(from);
    // Most items have no side lists: no side records to make (nor to
    // clear) for them.
    std::unique_ptr<SideRecords> side;
    if (at[kInventoryItem] || at[kComboItem] || at[kPackageItem] || at[kPre] || at[kModifierCat]) {
        side = std::make_unique<SideRecords>();
        readSide(*side, row.view(dishid));
    }
    from = row.start();
    const bool anyOtherTax = appendTaxList(row.buffer(), at[kOtherPriceTaxData], "other_price_tax_data");
    const Span otherTaxData = row.finish(from);

    using B = Reader<V>;
    const bool openPrice = r.is(allowOpenPrice, "true");
    ItemCells cells(row);
    cells.text(col::dishid, dishid);
    cells.text(col::cusineid, cusineid);
    cells.text(col::dishnmae, dishname);
    cells.text(col::discription, description);
    cells.text(col::price, price);
    cells.text(col::pricewithouttax, isDravo ? price : priceWithoutTax);
    if (!B::blank(dishimageUrl)) cells.text(col::dishimage, dishimageUrl);
    cells.text(col::currrentstock, inStock);
    cells.text(col::trackstock, trackStock);
    cells.text(col::batch_no, batchNo);
    cells.text(col::barcode_no, barcodeNo);
    cells.text(col::parent_id, parentId);
    cells.text(col::attr_size, attrSize);
    cells.text(col::attr_color, attrColor);
    cells.text(col::brand, brand);
    cells.text(col::prodct_no, prodctNo);
    cells.text(col::sold_by, soldBy);
    cells.text(col::purchase_unit, purchasedUnitName);
    cells.text(col::used_unit, usedUnitName);
    cells.text(col::purchase_unit_id, purchasedUnitId);
    cells.text(col::used_unit_id, usedUnitId);
    cells.text(col::default_sale_WEIGHT, defaultSaleValue);
    if (anyTax) cells.text(col::tax_data, taxData);
    cells.text(col::tax_amt, isDravo ? kZeroText : taxAmt);
    // An open-price item is priced at the counter, so no stored offer applies.
    cells.text(col::offer, openPrice ? kEmptyText : offers);
    cells.text(col::discount, openPrice ? kEmptyText : discountAmount);
    if (hsnNo.present) cells.text(col::hsnno, hsnNo);
    cells.text(col::extra1, B::blank(allowOpenPrice) ? kFalseText : allowOpenPrice);
    if (itemType.present) cells.text(col::extra2, itemType);
    if (serviceDuration.present) cells.text(col::price_dis, serviceDuration);
    if (bufferDuration.present) cells.text(col::price_wt_dis, bufferDuration);
    if (bestSelling.present) cells.text(col::best_selling, bestSelling);
    if (colorCode.present && colorCode.size && row.view(colorCode)[0] == '#') cells.text(col::clr_code, colorCode);
    if (!B::blank(allowOpenDishName)) cells.text(col::open_dish_name, allowOpenDishName);
    if (!B::blank(mrp)) cells.text(col::mrp, mrp);
    if (!B::blank(savingAmt)) cells.text(col::saving_amt, savingAmt);
    if (!B::blank(secondDishName)) cells.text(col::second_dish_name, secondDishName);
    if (platform.present) cells.text(col::platform, platform);
    cells.text(col::other_price, B::blank(otherPrice) ? kZeroText : otherPrice);
    cells.text(col::other_pricewithouttax, B::blank(otherPriceWithoutTax) ? kZeroText : otherPriceWithoutTax);
    cells.text(col::other_tax_amt, otherTaxAmt.present ? otherTaxAmt : kZeroText);
    if (anyOtherTax) cells.text(col::other_tax_data, otherTaxData);
    if (!B::blank(minimumSaleAmt)) cells.text(col::minimum_sale_amt, minimumSaleAmt);
    if (!B::blank(discountableItem)) cells.text(col::discountable_item, discountableItem);
    if (!B::blank(batchWiseDiscount)) cells.text(col::batch_wise_discount, batchWiseDiscount);
    if (!B::blank(qtySlabs)) cells.text(col::qty_slabs, qtySlabs);

    cells.done();

    if (!side) return;
    const bool pre = r.is(preflag, "true"), combo = r.is(comboFlag, "true"), package = r.is(packageFlag, "true");
    if (side->direct) {
        if (pre && !side->preferences.empty()) {
            out.preferences = std::move(side->preferences);
            out.modifiers = std::move(side->modifiers);
        }
        if (combo) out.combos = std::move(side->combos);
        if (package)
            for (BoundRow &c : side->packages) out.combos.push_back(std::move(c));
        return;
    }
    if ((pre && !side->pre.empty()) || (combo && !side->comboItem.empty()) || (package && !side->packageItem.empty())) {
        const std::string_view id = row.view(dishid);
        sideRows(*side, QString::fromUtf8(id.data(), qsizetype(id.size())), pre, combo, package, out);
    }
}

} // namespace

namespace itemrows {

FastItem::FastItem(simdjson::dom::object obj) : m_obj(obj)
{
    std::memset(m_at, 0, sizeof m_at);
    const KeyTable &table = keys();
    // The members of a page's items mostly come in one order: the key at
    // each place in the item read before is compared first, the table
    // looked up only when it differs.
    // Zero at the start and in the library's static thread storage (the
    // library is loaded with the program), so no look-up call per use.
    struct Order {
        uint8_t keys[64];
        size_t count;
    };
    constinit static thread_local Order order __attribute__((tls_model("initial-exec"))) = {};
    Order &before = order;
    size_t place = 0;
    // The iterator's key and value taken apart: a key-value pair made on
    // the stack and copied costs a stalled load per member.
    for (auto it = obj.begin(), end = obj.end(); it != end; ++it) {
        const std::string_view key = it.key();
        uint8_t k;
        if (place < before.count && table.isPadded(key, before.keys[place])) {
            k = before.keys[place];
        } else {
            k = table.findPadded(key);
            if (place < 64) {
                before.keys[place] = k;
                before.count = std::max(before.count, place + 1);
            }
        }
        ++place;
        if (k == kKeyCount) continue;
        // Of equal keys the last one counts.
        m_at[k] = new (&m_values.at[k]) Element(it.value());
    }
}

QString FastItem::id() const
{
    const Element *v = m_at[kDishid];
    return v && !v->is_null() ? rec::textForm(*v) : QString();
}

void FastItem::appendId(std::u16string &out) const
{
    const Element *v = m_at[kDishid];
    if (!v || v->is_null()) return;
    using T = simdjson::dom::element_type;
    char digits[24];
    std::string_view ascii;
    switch (v->type()) {
    case T::INT64:
        ascii = {digits, size_t(std::to_chars(digits, digits + sizeof digits, int64Of(*v)).ptr - digits)};
        break;
    case T::UINT64:
        ascii = {digits, size_t(std::to_chars(digits, digits + sizeof digits, uint64Of(*v)).ptr - digits)};
        break;
    case T::STRING: {
        ascii = stringOf(*v);
        bool plain = true;
        for (const char c : ascii) plain &= uint8_t(c) < 0x80;
        if (plain) break;
        [[fallthrough]];
    }
    default: {
        const QString text = id();
        out.append(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));
        return;
    }
    }
    // Plain ASCII (digits, most ids) widens as it is.
    const size_t at = out.size();
    out.resize(at + ascii.size());
    for (size_t i = 0; i < ascii.size(); ++i) out[at + i] = char16_t(uint8_t(ascii[i]));
}

bool FastItem::deleted() const
{
    const Element *v = m_at[kDeleted];
    return v && v->is_bool() && boolOf(*v);
}

FastItem::FastItem(simdjson::dom::object obj, const char *strings, const std::shared_ptr<const void> &keep,
                   RowArena *arena)
    : FastItem(obj)
{
    m_strings = strings;
    m_keep = &keep;
    m_arena = arena;
}

CatalogueItemRows FastItem::rows(bool isDravo) const
{
    CatalogueItemRows out;
    rowsInto(out, isDravo);
    return out;
}

void FastItem::rowsInto(CatalogueItemRows &out, bool isDravo) const
{
    readRows<Element>(out, m_at, isDravo, [this](SideRecords &s, std::string_view owner) {
        records<InventoryItem>(m_at[kInventoryItem], "inventory_item");
        if (DirectSide(owner, s).read(m_at[kComboItem], m_at[kPackageItem], m_at[kPre], m_at[kModifierCat])) {
            s.direct = true;
            return;
        }
        s = SideRecords();
        s.comboItem = records<ComboItem>(m_at[kComboItem], "combo_item");
        s.packageItem = records<ComboItem>(m_at[kPackageItem], "package_item");
        s.pre = records<Pre>(m_at[kPre], "pre");
        s.modifierCat = records<ModifierCat>(m_at[kModifierCat], "modifier_cat");
    }, m_strings, m_keep, m_arena);
}

CatalogueItemRows rows(const Json &obj, bool isDravo)
{
    const Json *at[kKeyCount] = {};
    const KeyTable &table = keys();
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        const uint8_t k = table.find(it.key());
        if (k != kKeyCount) at[k] = &*it;
    }
    CatalogueItemRows out;
    readRows<Json>(out, at, isDravo, [&obj](SideRecords &s, std::string_view) {
        records<InventoryItem>(obj, "inventory_item");
        s.comboItem = records<ComboItem>(obj, "combo_item");
        s.packageItem = records<ComboItem>(obj, "package_item");
        s.pre = records<Pre>(obj, "pre");
        s.modifierCat = records<ModifierCat>(obj, "modifier_cat");
    });
    return out;
}

CatalogueItemRows rowsOf(const DishPojo &d, bool isDravo)
{
    CatalogueItemRows out;
    out.item = BoundRow::fromMap(d.toMap(isDravo));
    SideRecords side{d.comboItem, d.packageItem, d.pre, d.modifierCat};
    sideRows(side, d.dishid, d.preflag == QLatin1String("true"), d.comboFlag == QLatin1String("true"),
             d.packageFlag == QLatin1String("true"), out);
    return out;
}

} // namespace itemrows
