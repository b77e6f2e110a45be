#pragma once
// Endpoint routines as data. Each routine of a request library is one
// `api::Endpoint` (endpoint name, request routine, ordered fields with where
// each value comes from and when it is sent, the reply check) plus, where it
// yields records, one mapping call. The library's routine is then a line:
//
//   const api::Endpoint kGetWaiters{"get_waiters", api::Via::PostHeader,
//       {api::restaurantId(), api::restUniqueId()}, api::Check::Retry};
//   QCoro::Task<std::vector<Waiter>> getWaiters(QWidget *ctx) {
//       co_return api::listOf<Waiter>(co_await api::call(kGetWaiters, ctx, {}));
//   }
//
// and a library is tested with one table: for each routine, the arguments
// and settings given, the exact fields expected in order, and the result.
// Inside a coroutine, build Args with set() rather than a braced list
// (GCC 12 rejects an initializer list there: "array used as initializer").
//
// The conventions every routine shares live here once:
// - progress: with a context (and showProgress on) the progress dialog opens
//   before the settings are read and closes as soon as the reply is in,
//   before any message;
// - Check::Message: 101 -> toast "api_no_net_msg", 102 -> toast
//   "api_catch_error_msg"; anything else shows nothing;
// - Check::Retry: as Message, except that 101 opens the no-network dialog
//   whose "try again" runs the same call again; the re-run's reply (after its
//   own checks) is what the first call hands back. Dismissed: the 101 map;
// - Check::Quiet: nothing is shown.

#include "apis/api_service.h"
#include "model/record_rules.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace api {

// Which request routine carries the call.
enum class Via { PostHeader, Post, ObjPostHeader, Get, GetHeader };

enum class Check { Quiet, Message, Retry };

// One request field.
struct Field {
    enum class From {
        Arg,      // the routine's argument `name`
        Setting,  // the setting `name`, read through KeyConst at every call
        DeviceId, // this PC's device id
        Const,    // the text `name` itself
    };
    enum class When {
        Always,   // sent; an argument not given (or given as nothing) is not
                  // a text, which fails the request with 102
        Given,    // sent only when the argument is given (even when empty)
        NotEmpty, // sent only when given and not empty
    };
    QString key;
    From from = From::Arg;
    QString name;
    When when = When::Always;

    Field given() const { Field f = *this; f.when = When::Given; return f; }
    Field notEmpty() const { Field f = *this; f.when = When::NotEmpty; return f; }
};

inline Field arg(const QString &key) { return {key, Field::From::Arg, key, Field::When::Always}; }
inline Field arg(const QString &key, const QString &argName) { return {key, Field::From::Arg, argName, Field::When::Always}; }
inline Field setting(const QString &key, const QString &settingKey) { return {key, Field::From::Setting, settingKey, Field::When::Always}; }
inline Field deviceId(const QString &key = QStringLiteral("device_id")) { return {key, Field::From::DeviceId, {}, Field::When::Always}; }
inline Field constant(const QString &key, const QString &value) { return {key, Field::From::Const, value, Field::When::Always}; }
// The outlet identity most requests open with.
inline Field restaurantId() { return setting(QStringLiteral("restaurant_id"), QStringLiteral("rest_id")); }
inline Field restUniqueId() { return setting(QStringLiteral("rest_unique_id"), QStringLiteral("rest_uniq_id")); }
inline Field userId(const QString &key = QStringLiteral("user_id")) { return setting(key, QStringLiteral("waiterid")); }

struct Endpoint {
    QString name;
    Via via = Via::PostHeader;
    std::vector<Field> fields;
    Check check = Check::Message;
};

// Named arguments of one call; an argument that is absent was not given.
class Args {
public:
    Args() = default;
    Args(std::initializer_list<std::pair<QString, OptText>> init) : m_items(init) {}
    Args &set(const QString &name, OptText value)
    {
        for (auto &it : m_items)
            if (it.first == name) {
                it.second = std::move(value);
                return *this;
            }
        m_items.emplace_back(name, std::move(value));
        return *this;
    }
    bool has(const QString &name) const;
    // The argument; nothing when not given or given as nothing.
    OptText value(const QString &name) const;
    // A JSON body for Via::ObjPostHeader, and the brand for its header.
    std::optional<Json> body;
    std::optional<QString> brandId;
    // For Via::PostHeader: the reader of a large reply (see api_service.h).
    LargeReplyReader largeReply;
    // For Via::PostHeader: gets the answer's HTTP status.
    std::shared_ptr<int> httpStatus;

private:
    std::vector<std::pair<QString, OptText>> m_items;
};

// The fields of one call in the endpoint's order, settings read now.
FormFields buildFields(const Endpoint &e, const Args &args);

// The members of a caller's JSON map appended to the endpoint as argument
// fields of the same names, in the map's order, and their values as the
// call's arguments: a text as it is, any other value as nothing (which
// fails the request). A value that is not a map adds nothing.
Args appendMapFields(Endpoint &e, const Json &map);

// One request through the endpoint's routine, without any feedback.
QCoro::Task<Json> send(const Endpoint &e, const Args &args);

// One call with the shared conventions (progress, check, retry). `ctx` is the
// calling screen, or nullptr for a silent caller (no progress dialog).
QCoro::Task<Json> call(Endpoint e, QWidget *ctx, Args args, bool showProgress = true);

// The message check on a reply (toasts for 101 and 102).
void messageCheck(QWidget *ctx, const Json &reply);
// The translated texts of the two client codes.
QString noNetMsg(const QWidget *ctx);
QString apiCatchErrorMsg(const QWidget *ctx);

// --- result mapping ----------------------------------------------------------

// A list reply: each element of a list becomes a record, in order; a map or
// any other value gives an empty list. A list element that is not an object
// throws RecordTypeError.
template <typename T>
std::vector<T> listOf(const Json &reply)
{
    std::vector<T> out;
    if (!reply.is_array()) return out;
    out.reserve(reply.size());
    for (const Json &e : reply) out.push_back(T::fromJson(rec::requireObject(e, "list element")));
    return out;
}

// A record from a reply map; nothing for any other reply.
template <typename T>
std::optional<T> recordOf(const Json &reply)
{
    if (!reply.is_object()) return std::nullopt;
    return T::fromJson(reply);
}

// True for the two client codes.
inline bool isClientCode(const Json &reply)
{
    const auto c = successCode(reply);
    return c && (*c == 101 || *c == 102);
}

} // namespace api
