/*
 * Turns three sign-up calls into endpoint requests: one reads a reply as typed records, and two
 * send a form through a shared helper that guarantees a map.
 */
#include "apis/admin_api_signup.h"

using namespace api;

namespace adminAPI {

const Endpoint kGetTypes{"get_business_types", Via::Get, {}, Check::Retry};
const Endpoint kBrandSignup{"register_brand", Via::Post, {}, Check::Message};
const Endpoint kAddQuote{"add_quotes", Via::Post, {}, Check::Message};

namespace {
QCoro::Task<Json> sendForm(Endpoint e, Json fields, QWidget *context)
{
    Args a = appendMapFields(e, fields);
    const Json reply = co_await call(e, context, a);
    // A list, a text or null becomes {}, so callers can look up keys without checking the type
    // first.
    co_return reply.is_object() ? reply : Json::object();
}
} // namespace

QCoro::Task<std::vector<Type>> getTypes(QWidget *context, bool isShow)
{
    const Json reply = co_await call(kGetTypes, context, {}, isShow);
    try {
        // One bad record drops the whole list; a failure of the call itself is outside this try
        // and reaches the caller.
        co_return listOf<Type>(reply);
    } catch (const RecordTypeError &e) {
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(e.what()));
        co_return std::vector<Type>{};
    }
}

QCoro::Task<Json> brand_signup(Json fields, QWidget *context)
{
    co_return co_await sendForm(kBrandSignup, std::move(fields), context);
}

QCoro::Task<Json> addQuote(Json fields, QWidget *context)
{
    co_return co_await sendForm(kAddQuote, std::move(fields), context);
}

} // namespace adminAPI
