/*
 * Decides whether a record may be sent for creation when an earlier attempt got no answer. add
 * runs beforeAdd, which looks for an open mark under the record's key and, if there is one, awaits
 * the Reader. The readers end in a ReadBack: held, absent, or neither with a reason, and beforeAdd
 * turns these into Held, Add or Stop. After a send, add notes the reply under the same key, so the
 * next attempt finds the mark. Callers must therefore build the key the same way each time.
 */
#include "ui/common/record_add_guard.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/authentication_api.h"
#include "apis/endpoint.h"
#include "apis/request_outcome.h"
#include "ui/common/unanswered_send.h"

#include <QPointer>
#include <QWidget>

namespace recordAdd {

namespace {
QString folded(const QString &s) { return s.trimmed().toCaseFolded(); }

// A number is returned as its JSON text, so an id of 42 equals "42". A missing field, a null, a
// boolean or a non-object gives an empty string.
QString fieldText(const Json &e, const char *field)
{
    if (!e.is_object()) return QString();
    const auto it = e.find(field);
    if (it == e.end()) return QString();
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    if (it->is_number()) return QString::fromStdString(it->dump());
    return QString();
}
} // namespace

QString refusalOf(const Json &reply)
{
    if (api::isClientCode(reply)) return api::clientCodeText(nullptr, reply);
    // The master-data replies put the server's words under "msg".
    const QString msg = fieldText(reply, "msg").trimmed();
    // "msg" is a fallback: words found by replyMessage win over it.
    if (api::replyMessage(reply).isEmpty() && !msg.isEmpty()) return msg;
    return api::refusalReason(reply);
}

namespace {
bool answered(int status) { return status >= 200 && status < 300; }

// Why a read answered with `status` failed: the server's own words, else
// the error status, else what refusalOf makes of the reply.
QString failureOf(const Json &reply, int status)
{
    if (!answered(status) && !api::isClientCode(reply)) {
        QString said = api::replyMessage(reply).trimmed();
        if (said.isEmpty()) said = fieldText(reply, "msg").trimmed();
        if (!said.isEmpty()) return said;
        // Status 0 is the readers' starting value and says nothing to the cashier, so it falls
        // through to refusalOf.
        if (status > 0) return QStringLiteral("the server answered %1").arg(status);
    }
    return refusalOf(reply);
}
} // namespace

ReadBack inList(const Json &reply, int status, const char *field, const QString &value)
{
    ReadBack out;
    // An error status is a refusal, whatever its body says.
    if (!reply.is_array() || !answered(status)) {
        out.reason = failureOf(reply, status);
        return out;
    }
    const QString want = folded(value);
    for (const Json &e : reply) {
        // The first match wins. An element without the field reads as empty text, so an empty
        // `value` would match it.
        if (folded(fieldText(e, field)) == want) {
            out.held = true;
            out.record = e;
            return out;
        }
    }
    // Reached after the whole list was searched without a match; an empty list counts too.
    out.absent = true;
    return out;
}

namespace {
// The arguments are held by value across the await, but `field` is a bare pointer and must outlive
// the read, as a string literal does.
QCoro::Task<ReadBack> readList(api::Endpoint list, api::Args args, const char *field, QString value)
{
    Json reply;
    // Shared with the call through args.httpStatus, so the status can be read here after args has
    // been moved away.
    const auto status = std::make_shared<int>(0);
    args.httpStatus = status;
    try {
        reply = co_await api::call(list, nullptr, std::move(args), false);
    } catch (const std::exception &e) {
        ReadBack out;
        out.reason = QString::fromUtf8(e.what());
        co_return out;
    }
    co_return inList(reply, *status, field, value);
}
} // namespace

Reader inListOf(api::Endpoint list, const char *field, QString value, api::Args args)
{
    // The lambda keeps its own list and args and passes copies, so the same reader can run more
    // than once.
    return [list = std::move(list), args = std::move(args), field, value] { return readList(list, args, field, value); };
}

QString customerKey(const QString &phone) { return key(QStringLiteral("add_customer"), phone); }

Reader customerByPhone(QString phone)
{
    phone = phone.trimmed();
    // An empty phone would match an entry without phone_no. No reader is returned instead, and
    // beforeAdd then asks the cashier.
    if (phone.isEmpty()) return {};
    return inListOf(authenticationAPI::kFindCustomer, "phone_no", phone, api::Args().set("search", phone));
}

namespace {
QCoro::Task<ReadBack> readCard(QString customerId, QString cardNumber)
{
    ReadBack out;
    Json reply;
    const auto status = std::make_shared<int>(0);
    try {
        api::Args args = api::Args().set("card_number", cardNumber);
        args.httpStatus = status;
        reply = co_await api::call(authenticationAPI::kFindCard, nullptr, std::move(args), false);
    } catch (const std::exception &e) {
        out.reason = QString::fromUtf8(e.what());
        co_return out;
    }
    // An error status is a refusal, whatever its body says.
    if (api::successCode(reply) != 1 || !answered(*status)) {
        out.reason = failureOf(reply, *status);
        co_return out;
    }
    const auto holder = reply.find("customer_details");
    // The id is compared exactly, without folding; a numeric id 17 still matches "17".
    if (holder != reply.end() && holder->is_object() && fieldText(*holder, "id") == customerId) {
        out.held = true;
        out.record = *holder;
    } else {
        // No holder, or another one: the earlier add did not give it to this customer.
        out.absent = true;
    }
    co_return out;
}
} // namespace

QString cardKey(const QString &cardNumber) { return key(QStringLiteral("add_customer_card"), cardNumber); }

Reader cardOf(QString customerId, QString cardNumber)
{
    return [customerId, cardNumber] { return readCard(customerId, cardNumber); };
}

QString key(const QString &request, const QString &subject) { return unansweredSend::keyFor(request, folded(subject)); }

QString heldText(const QString &what) { return QStringLiteral("The %1 was created by the earlier add").arg(what); }

QCoro::Task<Before> beforeAdd(QWidget *context, QString key, Reader reader, QString what, Readable readable)
{
    Before out;
    // With no open mark the default Add is returned and the server is not read.
    if (!unansweredSend::pending(key)) co_return out;
    QPointer<QWidget> ctx(context);
    if (!reader) {
        QCoro::Task<bool> asking =
            unansweredSend::mayGo(context, key, QStringLiteral("Check the %1 list before adding it again.").arg(what));
        const bool go = co_await std::move(asking);
        if (!go || !ctx) out.go = Go::Stop;
        co_return out;
    }
    ReadBack back = co_await reader();
    // Clearing held while absent is still false leads to the Stop branch below, which leaves the
    // mark open.
    if (back.held && readable && !readable(back.record)) {
        back.held = false;
        back.reason = QStringLiteral("its record is not in a form the till can read");
    }
    if (back.held) {
        unansweredSend::keep(key, false);
        out.go = Go::Held;
        out.record = back.record;
    } else if (back.absent) {
        unansweredSend::keep(key, false);
    } else {
        out.go = Go::Stop;
        // The sentence adds its own full stop: "timed out." becomes "could not be read: timed out.
        // Try again."
        QString reason = back.reason.trimmed();
        while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
        out.say = QStringLiteral("The %1 may already be on the server, but it could not be read: %2. Try again.")
                      .arg(what, reason);
    }
    // The screen may have closed during the read; Stop then overrides Add and Held.
    if (!ctx) out.go = Go::Stop;
    co_return out;
}

void note(const QString &key, const Json &reply) { unansweredSend::note(key, reply); }

QCoro::Task<Sent> add(QWidget *context, QString key, Reader reader, QString what,
                      std::function<QCoro::Task<Json>()> send, Readable readable)
{
    Sent out;
    QPointer<QWidget> ctx(context);
    // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
    QCoro::Task<Before> asking = beforeAdd(context, key, std::move(reader), what, std::move(readable));
    const Before before = co_await std::move(asking);
    out.go = before.go;
    if (!ctx) {
        out.go = Go::Stop;
        co_return out;
    }
    if (before.go == Go::Stop) {
        if (!before.say.isEmpty()) ApiResponse().showMsg(context, before.say);
        co_return out;
    }
    if (before.go == Go::Held) {
        out.record = before.record;
        ApiResponse().showMsg(context, heldText(what));
        co_return out;
    }
    out.reply = co_await send();
    // Noted without looking at ctx, so an unknown outcome is marked even when the screen closed
    // during the send.
    note(key, out.reply);
    co_return out;
}

} // namespace recordAdd
