#pragma once
// Table-driven round trips for records: a JSON text or a row goes in, the
// record is built and written back, and the output must match the golden text
// byte for byte. "THROW" as the expected text marks a type error.

#include "model/record_rules.h"
#include "model/row.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace recordcases {

// A row as one line of text: text 'x', integer #12, real ~2.5, NULL.
inline std::string rowText(const RowMap &row)
{
    std::string out;
    for (const auto &[key, v] : row.columns()) {
        if (!out.empty()) out += "; ";
        out += key.toStdString() + "=";
        if (isNull(v)) out += "NULL";
        else if (auto i = std::get_if<int64_t>(&v)) out += "#" + std::to_string(*i);
        else if (auto d = std::get_if<double>(&v)) out += "~" + rec::numberText(*d).toStdString();
        else if (auto s = std::get_if<QString>(&v)) out += "'" + s->toStdString() + "'";
        else out += "blob";
    }
    return out;
}

struct JsonCase {
    const char *name;
    std::function<Json(const Json &)> roundTrip; // read, then write
    const char *in;
    const char *out; // compact JSON text, or "THROW"
};

struct RowCase {
    const char *name;
    std::function<RowMap(const RowMap &)> roundTrip;
    RowMap in;
    const char *out; // rowText form, or "THROW"
};

inline void runJson(const std::vector<JsonCase> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Json in = Json::parse(c.in);
        if (std::string(c.out) == "THROW") {
            EXPECT_THROW(c.roundTrip(in), RecordTypeError);
        } else {
            EXPECT_EQ(c.roundTrip(in).dump(), c.out);
        }
    }
}

inline void runRows(const std::vector<RowCase> &cases)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.out) == "THROW") {
            EXPECT_THROW(c.roundTrip(c.in), RecordTypeError);
        } else {
            EXPECT_EQ(rowText(c.roundTrip(c.in)), c.out);
        }
    }
}

inline QString t(const char *s) { return QString::fromUtf8(s); }
inline DbValue txt(const char *s) { return DbValue(QString::fromUtf8(s)); }
inline DbValue num(int64_t n) { return DbValue(n); }
inline const DbValue null{};

} // namespace recordcases
