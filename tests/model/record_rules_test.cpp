/*
 * Checks the rules that turn numbers, JSON members and row columns into text, and the parser that
 * limits nesting depth. The number tests use std::to_chars as the reference: fixed tables pin the
 * edge cases, then generated values compare rec::numberText and rec::shortestScientific with it.
 * The reading tests run the same values through readers that differ in how they treat absent, null
 * and non-text input. The last test requires bad outside text to end in one of two known
 * exceptions.
 */
#include "model/bounded_json.h"
#include "model/number_text.h"
#include "model/record_rules.h"
#include "model/row.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cstring>
#include <optional>
#include <random>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include <limits>

namespace {

struct NumberCase {
    double value;
    const char *text;
};

TEST(NumberText, ShortestRoundTrip)
{
    // The plain form runs from 0.000001 up to below 1e21, and an exponent is used outside it: 1e20
    // is written out in full, 1e21 is "1e+21" and 1e-7 stays short. Whole numbers in plain form
    // end in ".0", and negative zero keeps its sign.
    const NumberCase cases[] = {
        {12.0, "12.0"},
        {12.5, "12.5"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e21, "1e+21"},
        {1e20, "100000000000000000000.0"},
        {1.5e21, "1.5e+21"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {0.000001, "0.000001"},
        {1e-7, "1e-7"},
        {-2.5e-8, "-2.5e-8"},
        {123456.789, "123456.789"},
        {-84.74, "-84.74"},
        {100.0, "100.0"},
    };
    for (const auto &c : cases) { EXPECT_EQ(rec::numberText(c.value), c.text) << c.text; }
    // NaN and the infinities have no digits, so their spelling is fixed by name.
    EXPECT_EQ(rec::numberText(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(rec::numberText(std::numeric_limits<double>::infinity()), "Infinity");
    EXPECT_EQ(rec::numberText(-std::numeric_limits<double>::infinity()), "-Infinity");
}

// Prices and rates of a few decimals, near the edges of that range and
// beyond it: each text reads back as the same double and has the shortest
// digits (those of std::to_chars) in the plain or exponent form.
TEST(NumberText, EveryValueIsItsShortestDigits)
{
    // Reduces a number text to its significant digits by dropping the exponent, sign, point and
    // outer zeros, so both notations can be compared: "100.0" and "1e+02" both give "1". Without
    // an 'e', find returns npos and substr takes the whole text.
    const auto digitsOf = [](std::string t) {
        std::string d;
        for (const char c : t.substr(0, t.find('e')))
            if (c >= '0' && c <= '9') d += c;
        d.erase(0, d.find_first_not_of('0'));
        d.erase(d.find_last_not_of('0') + 1);
        return d;
    };
    std::vector<double> values = {0.0001, 0.00015, 0.00009999, 99999999999.9999, 1e11, 1e11 + 0.5, 123456789.12345,
                                  9007199254740993.0, 0.1 + 0.7, 1.0 / 3, 2.675, 1e15 + 0.3, 5e-5, 4.35, 0.57};
    // Dividing by 100 or 1000 gives values with few decimals, while the factor 1.18 gives long
    // digit strings, so both kinds are covered.
    for (int i = 1; i < 200000; i += 7) {
        values.push_back(i / 100.0);
        values.push_back(-i / 1000.0);
        values.push_back(i / 1.18);
        values.push_back(i * 0.01 * 1.18);
    }
    for (const double v : values) {
        const std::string text = rec::numberText(v).toStdString();
        // Exact equality is intended: the text must read back as the very same double, not one
        // close to it.
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), v) << text;
        char buf[64];
        // to_chars writes no terminating zero, so the string is built from the start of the buffer
        // and the returned end pointer.
        const std::string shortest(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr);
        EXPECT_EQ(digitsOf(text), digitsOf(shortest)) << text << " vs " << shortest;
        // Takes the decimal exponent from the text after the 'e', sign included: "1.5e-05" gives
        // -5. The next check then ties the exponent form to 21 and above or -7 and below.
        const int exp10 = std::atoi(shortest.c_str() + shortest.find('e') + 1);
        EXPECT_EQ(text.find('e') != std::string::npos, exp10 >= 21 || exp10 <= -7) << text;
    }
}

// The shortest scientific digits worked out without std::to_chars: the
// same text as to_chars for every value in its range, nothing outside it;
// and the number texts written from them.
TEST(NumberText, ShortestScientificIsToCharsText)
{
    const auto toChars = [](double v) {
        char buf[64];
        return std::string(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific).ptr);
    };
    // shortestScientific returns the end of what it wrote, or null when it leaves the value to
    // to_chars. The null becomes nullopt, so a declined value cannot be mistaken for an empty
    // text.
    const auto fast = [](double v) -> std::optional<std::string> {
        char buf[64];
        const char *end = rec::shortestScientific(buf, v);
        if (!end) return std::nullopt;
        return std::string(static_cast<const char *>(buf), end);
    };
    struct Case {
        double value;
        const char *text; // nullptr: left to to_chars
    };
    // The texts are the shortest digits of the stored double, not of the literal. Near
    // 9007199254740.993 doubles are 1/512 apart and the stored one is 9007199254740.9921875, so
    // the closest text of 16 digits ends in 992, not 993.
    const Case table[] = {
        {104.61864406779661, "1.0461864406779661e+02"},
        {0.1 + 0.2, "3.0000000000000004e-01"},
        {123.45, "1.2345e+02"},
        {-84.74, "-8.474e+01"},
        {1.0 / 3, "3.333333333333333e-01"},
        {999999999999999.9, "9.999999999999999e+14"},
        {99999.99999999999, "9.999999999999999e+04"},
        {1.5e-5, "1.5e-05"},
        {1e-5 * 1.5, "1.5000000000000002e-05"},
        {7.0, "7e+00"},
        {1e14, "1e+14"},
        {0.001, "1e-03"},
        {4.35, "4.35e+00"},
        {9007199254740.993, "9.007199254740992e+12"},
        {1e15, nullptr},     // past the range
        {9.99e-6, nullptr},  // below it
        {0.0, nullptr},
        {64.0, nullptr},     // a power of two: its gap below is half the one above
        {0.125, nullptr},
        {std::numeric_limits<double>::quiet_NaN(), nullptr},
    };
    for (const Case &c : table) {
        const std::optional<std::string> got = fast(c.value);
        // For a null text the function has to decline. Returning correct digits would fail here
        // too, since the limits of its range are part of what is tested.
        if (!c.text) {
            EXPECT_FALSE(got) << toChars(c.value);
            continue;
        }
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(*got, c.text);
        // Also checks the table itself, so a mistyped expected text cannot pass along with a
        // matching mistake in the function.
        EXPECT_EQ(*got, toChars(c.value));
    }

    // Random values across the range: random bits, prices and their shares
    // of tax, neighbours of powers of ten and of numbers with few digits.
    std::mt19937_64 rng(20261216);
    // The seed is fixed, so a failure comes back with the same values on the next run.
    std::vector<double> values;
    for (int i = 0; i < 300000; ++i) {
        // Builds a positive double from its bits. The exponent field runs from 1006 to 1049, which
        // is 2^-17 to 2^26 after subtracting 1023, so the values lie between about 0.0000076 and
        // 134 million. The lower 52 bits are random.
        const uint64_t bits = (uint64_t(1006 + rng() % 44) << 52) | (rng() & ((uint64_t(1) << 52) - 1));
        double d;
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(d);
        // Prices from 0.00 to 99999.99. Dividing by 1.18 splits off a tax share, as 118 would
        // split into 100 and 18.
        const double price = double(rng() % 10000000) / 100.0;
        values.push_back(price / 1.18);
        values.push_back(price - price / 1.18);
        values.push_back(price * 0.05);
        values.push_back(-price / 3);
    }
    for (int e = -5; e < 15; ++e) {
        const double p = std::pow(10.0, e);
        values.push_back(p);
        // The doubles next to a round number need the most digits while the number itself needs
        // one, so a result rounded slightly wrong shows up here.
        values.push_back(std::nextafter(p, 0.0));
        values.push_back(std::nextafter(p, 1e300));
        for (int k = 1; k < 1000; k += 37) {
            const double few = k * p / 1000;
            values.push_back(std::nextafter(few, 0.0));
            values.push_back(std::nextafter(few, 1e300));
        }
    }
    // The number text of a value in the range is its plain form: to_chars'
    // shortest fixed text, ".0" after a whole number.
    const auto plain = [](double v) {
        char buf[64];
        std::string t(buf, std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed).ptr);
        if (t.find('.') == std::string::npos) t += ".0";
        return t;
    };
    size_t taken = 0;
    for (const double v : values) {
        const std::optional<std::string> got = fast(v);
        // Values that are declined, such as a price of 0, are skipped and not counted.
        if (!got) continue;
        ++taken;
        // ASSERT stops at the first difference, as the list holds over a million values. The bits
        // in the message identify the exact double.
        ASSERT_EQ(*got, toChars(v)) << "bits " << std::hex << std::bit_cast<uint64_t>(v);
        ASSERT_EQ(rec::numberText(v).toStdString(), plain(v)) << *got;
    }
    // Nearly all of them are in range: the comparison covers the fast path.
    EXPECT_GT(taken, values.size() * 9 / 10);
}

TEST(NumberText, JsonValuesKeepTheirKind)
{
    // 12 and 12.0 are different values on the wire and print differently.
    const Json doc = Json::parse(R"({"i":12,"d":12.0,"f":12.5,"big":1e21,"t":true,"n":null,"s":"x","neg":-7,"u":18446744073709551615})");
    EXPECT_EQ(rec::textForm(doc["i"]), "12");
    EXPECT_EQ(rec::textForm(doc["d"]), "12.0");
    EXPECT_EQ(rec::textForm(doc["f"]), "12.5");
    EXPECT_EQ(rec::textForm(doc["big"]), "1e+21");
    EXPECT_EQ(rec::textForm(doc["t"]), "true");
    EXPECT_EQ(rec::textForm(doc["n"]), "null");
    EXPECT_EQ(rec::textForm(doc["s"]), "x");
    EXPECT_EQ(rec::textForm(doc["neg"]), "-7");
    // This is 2^64 - 1, too large for a signed 64-bit integer, so it has to be handled as unsigned
    // to keep its digits.
    EXPECT_EQ(rec::textForm(doc["u"]), "18446744073709551615");
}

// Each rule over each kind of member value. "THROW" marks a type error,
// "EMPTY" an empty field.
struct RuleRow {
    // Absent and null are separate cases because the rules treat them differently.
    const char *member; // JSON text of the member value, or nullptr for absent
    const char *text;
    const char *textForm;
    const char *ifPresent;
    const char *orX;
};

TEST(ReadingRules, EveryRuleOverEveryKind)
{
    // The first two rows show the difference: text is empty for both, textForm gives "null" for
    // both, textFormIfPresent is empty only when the member is absent, and textFormOr falls back
    // to X only then. Below them, text refuses what is not a text while the others convert it,
    // objects and lists into compact JSON.
    const RuleRow rows[] = {
        {nullptr, "EMPTY", "null", "EMPTY", "X"},
        {"null", "EMPTY", "null", "null", "null"},
        {"\"abc\"", "abc", "abc", "abc", "abc"},
        {"\"\"", "", "", "", ""},
        {"42", "THROW", "42", "42", "42"},
        {"42.0", "THROW", "42.0", "42.0", "42.0"},
        {"2.5", "THROW", "2.5", "2.5", "2.5"},
        {"false", "THROW", "false", "false", "false"},
        {"{\"a\":1}", "THROW", "{\"a\":1}", "{\"a\":1}", "{\"a\":1}"},
        {"[1,2]", "THROW", "[1,2]", "[1,2]", "[1,2]"},
    };
    // Shows an empty field as "EMPTY", so it cannot be confused with an empty text.
    auto show = [](const OptText &t) { return t ? t->toStdString() : std::string("EMPTY"); };
    for (const auto &r : rows) {
        Json obj = Json::object();
        if (r.member) obj["k"] = Json::parse(r.member);
        const std::string label = r.member ? r.member : "absent";
        if (std::string(r.text) == "THROW") {
            EXPECT_THROW(rec::text(obj, "k"), RecordTypeError) << label;
        } else {
            EXPECT_EQ(show(rec::text(obj, "k")), r.text) << label;
        }
        EXPECT_EQ(rec::textForm(obj, "k").toStdString(), r.textForm) << label;
        EXPECT_EQ(show(rec::textFormIfPresent(obj, "k")), r.ifPresent) << label;
        EXPECT_EQ(rec::textFormOr(obj, "k", "X").toStdString(), r.orX) << label;
    }
}

TEST(ReadingRules, NonObjectAndLists)
{
    EXPECT_THROW(rec::text(Json::array(), "k"), RecordTypeError);
    struct Item {
        QString id;
        static Item fromJson(const Json &j) { return {rec::textForm(j, "id")}; }
    };
    auto read = [](const Json &j) { return Item::fromJson(j); };
    const Json ok = Json::parse(R"({"l":[{"id":1},{"id":"b"}],"n":null})");
    auto l = rec::list<Item>(ok, "l", read);
    ASSERT_TRUE(l);
    ASSERT_EQ(l->size(), 2u);
    EXPECT_EQ((*l)[0].id, "1");
    EXPECT_EQ((*l)[1].id, "b");
    // Null and absent both mean no list. A value that is not a list, or an element that is not an
    // object, throws instead.
    EXPECT_FALSE(rec::list<Item>(ok, "n", read));
    EXPECT_FALSE(rec::list<Item>(ok, "absent", read));
    EXPECT_THROW(rec::list<Item>(Json::parse(R"({"l":[1]})"), "l", read), RecordTypeError);
    EXPECT_THROW(rec::list<Item>(Json::parse(R"({"l":"x"})"), "l", read), RecordTypeError);
}

TEST(ReadingRules, WholeNumbersAndFlags)
{
    const Json o = Json::parse(R"({"i":3,"s":" 7 ","d":1.5,"b":true,"t":"yes"})");
    EXPECT_EQ(rec::wholeNumber(o, "i"), 3);
    EXPECT_EQ(rec::wholeNumber(o, "absent"), std::nullopt);
    EXPECT_THROW(rec::wholeNumber(o, "s"), RecordTypeError);
    // The third argument lets a text be read as a number, with the blanks around it ignored: " 7 "
    // gives 7. Without it the same member throws.
    EXPECT_EQ(rec::wholeNumber(o, "s", true), 7);
    // A fraction is refused, not cut down to 1.
    EXPECT_THROW(rec::wholeNumber(o, "d"), RecordTypeError);
    EXPECT_EQ(rec::flag(o, "b"), true);
    EXPECT_THROW(rec::flag(o, "t"), RecordTypeError);
}

TEST(ReadingRules, WritersKeepOrderAndNulls)
{
    Json out = Json::object();
    out["z"] = rec::j(OptText{});
    out["a"] = rec::j(OptText{"1"});
    EXPECT_EQ(out.dump(), R"({"z":null,"a":"1"})");
    // Malformed text becomes a RecordTypeError here, so callers can catch it together with wrong
    // kinds.
    EXPECT_THROW(rec::parse("{bad"), RecordTypeError);
    // Members keep the order they came in, and letters outside ASCII are written as they are, not
    // escaped.
    EXPECT_EQ(rec::dump(rec::parse(R"({"b":1,"a":"é"})")), R"({"b":1,"a":"é"})");
}

TEST(RowRules, TextAndTextForm)
{
    RowMap row{{"t", QString("abc")}, {"i", int64_t(18)}, {"r", 2.5}, {"n", DbValue()}};
    EXPECT_EQ(rec::colText(row, "t"), OptText("abc"));
    EXPECT_EQ(rec::colText(row, "n"), std::nullopt);
    // colText does not tell a missing column from a NULL one. colTextFormIfPresent does: nothing
    // for the first, the text "null" for the second.
    EXPECT_EQ(rec::colText(row, "missing"), std::nullopt);
    EXPECT_THROW(rec::colText(row, "i"), RecordTypeError);
    EXPECT_THROW(rec::colText(row, "r"), RecordTypeError);
    EXPECT_EQ(rec::colTextForm(row, "i"), "18");
    EXPECT_EQ(rec::colTextForm(row, "r"), "2.5");
    EXPECT_EQ(rec::colTextForm(row, "n"), "null");
    EXPECT_EQ(rec::colTextFormIfPresent(row, "missing"), std::nullopt);
    EXPECT_EQ(rec::colTextFormIfPresent(row, "n"), OptText("null"));
    row.set("t", QString("xyz"));
    // Setting an existing column replaces the value in place and does not move the column to the
    // end.
    EXPECT_EQ(row.columns().front().first, "t");
    EXPECT_EQ(rec::colText(row, "t"), OptText("xyz"));
}

} // namespace

// Outside text the cap reads: too deep, malformed, or a number no double
// holds ("1e3033", which the library reports as a range error) all end as
// the two failures callers handle, never as another exception.
TEST(BoundedJson, EveryBadTextIsAParseErrorOrTooDeep)
{
    struct Case {
        std::string text;
        bool tooDeep;
    };
    const Case cases[] = {
        {"{\"a\":1e3033}", false},
        {"[1e3033]", false},
        {"-1e99999", false},
        {"{\"a\":", false},
        {std::string(100, '[') + std::string(100, ']'), true},
    };
    for (const Case &c : cases) {
        // Cut to 40 characters because the nested case is 200 brackets long.
        SCOPED_TRACE(c.text.substr(0, 40));
        // The discarding variant reports both failures the same way, so a caller who must tell
        // them apart needs parseBounded.
        EXPECT_TRUE(rec::parseBoundedOrDiscarded(c.text).is_discarded());
        if (c.tooDeep) EXPECT_THROW(rec::parseBounded(c.text), rec::JsonTooDeep);
        else EXPECT_THROW(rec::parseBounded(c.text), Json::parse_error);
    }
    // A large exponent alone is no error: 1e300 still fits a double, whose limit is about 1.8e308.
    EXPECT_EQ(rec::parseBounded("{\"a\":1e300}")["a"].get<double>(), 1e300);
}
