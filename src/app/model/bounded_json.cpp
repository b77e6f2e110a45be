#include "model/bounded_json.h"

#include <string>

namespace rec {
namespace {

// The library's own DOM builder with a depth count in front: past the cap
// the event handler says stop and the parse ends there.
class DepthLimited {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    DepthLimited(Json &root, int maxDepth, bool exceptions) : m_dom(root, exceptions), m_max(maxDepth) {}

    bool null() { return m_dom.null(); }
    bool boolean(bool v) { return m_dom.boolean(v); }
    bool number_integer(number_integer_t v) { return m_dom.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return m_dom.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t &s) { return m_dom.number_float(v, s); }
    bool string(string_t &v) { return m_dom.string(v); }
    bool binary(binary_t &v) { return m_dom.binary(v); }
    bool key(string_t &v) { return m_dom.key(v); }
    bool start_object(std::size_t n) { return enter() && m_dom.start_object(n); }
    bool start_array(std::size_t n) { return enter() && m_dom.start_array(n); }
    bool end_object()
    {
        --m_depth;
        return m_dom.end_object();
    }
    bool end_array()
    {
        --m_depth;
        return m_dom.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t at, const std::string &token, const Exception &ex)
    {
        return m_dom.parse_error(at, token, ex);
    }

    bool tooDeep() const { return m_tooDeep; }
    bool errored() const { return m_dom.is_errored(); }

private:
    bool enter()
    {
        if (++m_depth <= m_max) return true;
        m_tooDeep = true;
        return false;
    }
    Dom m_dom;
    int m_max;
    int m_depth = 0;
    bool m_tooDeep = false;
};

} // namespace

Json parseBounded(std::string_view text, int maxDepth)
{
    Json out;
    DepthLimited sax(out, maxDepth, true);
    bool ok = false;
    try {
        ok = Json::sax_parse(text.begin(), text.end(), &sax);
    } catch (const Json::out_of_range &e) {
        // A number too large for a double ("1e3033") is bad JSON for every
        // caller, which catches parse errors: never another exception type.
        throw Json::parse_error::create(101, 0, e.what(), nullptr);
    }
    if (sax.tooDeep()) throw JsonTooDeep("JSON nested deeper than " + std::to_string(maxDepth) + " levels");
    if (!ok) throw std::runtime_error("bad JSON");
    return out;
}

Json parseBoundedOrDiscarded(std::string_view text, int maxDepth) noexcept
{
    try {
        Json out;
        DepthLimited sax(out, maxDepth, false);
        if (Json::sax_parse(text.begin(), text.end(), &sax) && !sax.errored() && !sax.tooDeep()) return out;
    } catch (const std::exception &) {
        // Allocation failures and the library's size checks.
    }
    return Json(Json::value_t::discarded);
}

} // namespace rec
