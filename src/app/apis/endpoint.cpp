/*
 * Turns an endpoint description and the named arguments of one call into a request, and its reply
 * into feedback on the calling screen. `call` is the way in: it opens the progress dialog, has
 * `send` build the fields and pick the ApiService routine, closes the dialog, then runs the
 * endpoint's check. An exception while sending becomes the `failed()` reply instead of reaching
 * the caller. The context is followed through a QPointer, since the screen may be destroyed while
 * the request is awaited.
 */
#include "apis/endpoint.h"

#include "apis/request_outcome.h"
#include "apis/api_response.h"
#include "apis/screen_feedback.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"

#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace api {

bool Args::has(const QString &name) const
{
    for (const auto &it : m_items)
        if (it.first == name) return true;
    return false;
}

OptText Args::value(const QString &name) const
{
    for (const auto &it : m_items)
        if (it.first == name) return it.second;
    return std::nullopt;
}

Args appendMapFields(Endpoint &e, const Json &map)
{
    Args a;
    if (!map.is_object()) return a;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        e.fields.push_back(arg(key));
        // A value that is not a text is still set, as nothing: `has` is then true and `value`
        // empty, so the field is added without a text and not silently dropped.
        a.set(key, it.value().is_string() ? OptText(QString::fromStdString(it.value().get<std::string>())) : OptText());
    }
    return a;
}

FormFields buildFields(const Endpoint &e, const Args &args)
{
    FormFields out;
    out.reserve(e.fields.size());
    for (const Field &f : e.fields) {
        switch (f.from) {
        case Field::From::Arg: {
            // Being given and having a text are two questions. For `arg("points").given()`, points
            // never set skips the field, points set to "" sends it empty, and points set to
            // nothing still adds it, without a text. With `notEmpty()` all three are skipped.
            const bool given = args.has(f.name);
            const OptText v = args.value(f.name);
            if (f.when == Field::When::Given && !given) continue;
            if (f.when == Field::When::NotEmpty && (!v || v->isEmpty())) continue;
            out.push_back({f.key, v});
            break;
        }
        case Field::From::Setting:
            out.push_back({f.key, KeyConst::retriveString(f.name)});
            break;
        case Field::From::DeviceId:
            out.push_back({f.key, AppConst::getDeviceId()});
            break;
        case Field::From::Const:
            out.push_back({f.key, f.name});
            break;
        }
    }
    return out;
}

QCoro::Task<Json> send(const Endpoint &e, const Args &args)
{
    switch (e.via) {
    case Via::PostHeader:
        if (args.httpStatus)
            return ApiService::apiPostHeaderService(e.name, buildFields(e, args), args.largeReply, args.httpStatus);
        if (args.largeReply) return ApiService::apiPostHeaderService(e.name, buildFields(e, args), args.largeReply);
        return ApiService::apiPostHeaderService(e.name, buildFields(e, args));
    case Via::Post: return ApiService::apiPostService(e.name, buildFields(e, args));
    case Via::ObjPostHeader:
        return ApiService::apiObjPostHeaderService(e.name, args.body.value_or(Json::object()), args.brandId);
    case Via::Get: return ApiService::apiGetService();
    case Via::GetHeader: return ApiService::apiGetHeaderService(e.name);
    }
    throw std::logic_error("unknown request routine");
}

namespace {
QString translated(const QWidget *ctx, const char *key)
{
    if (!AppLocalizations::isInitialized()) return QString::fromLatin1(key);
    return AppLocalizations::of(ctx).translate(QString::fromLatin1(key));
}
} // namespace

QString noNetMsg(const QWidget *ctx) { return translated(ctx, "api_no_net_msg"); }
QString apiCatchErrorMsg(const QWidget *ctx) { return translated(ctx, "api_catch_error_msg"); }

QString clientCodeText(const QWidget *ctx, const Json &reply)
{
    // 101 is tested first and an unknown outcome before 102, so a 102 reply that `outcomeUnknown`
    // accepts gets that text and not the general error.
    const auto code = successCode(reply);
    if (code == 101) return noNetMsg(ctx);
    if (outcomeUnknown(reply)) return unknownOutcomeText(QString());
    if (code == 102) return apiCatchErrorMsg(ctx);
    return QString();
}

void messageCheck(QWidget *ctx, const Json &reply)
{
    const QString text = clientCodeText(ctx, reply);
    if (!text.isEmpty()) ApiResponse().showMsg(ctx, text);
}

namespace {
// The try-again call; a screen that closed while the dialog was up gets none.
QCoro::Task<Json> rerun(Endpoint e, QWidget *ctx, QPointer<QWidget> alive, Args args, bool showProgress)
{
    // `ctx` tells a silent caller (null from the start) from a closed screen (`ctx` set, `alive`
    // cleared); only the second is turned away.
    if (ctx && !alive) co_return noNetwork();
    co_return co_await call(std::move(e), ctx, std::move(args), showProgress);
}
} // namespace

QCoro::Task<Json> call(Endpoint e, QWidget *ctx, Args args, bool showProgress)
{
    const bool progress = ctx && showProgress;
    const QPointer<QWidget> alive(ctx);
    if (progress) ScreenFeedback::current().showProgress(ctx);
    Json reply;
    try {
        reply = co_await send(e, args);
    } catch (const std::exception &ex) {
        // A settings read that failed while building the fields.
        consoleLine(QStringLiteral("error"));
        consoleLine(QString::fromUtf8(ex.what()));
        reply = failed();
    }
    // Hidden before the closed-screen test, otherwise the dialog would stay up when the screen
    // went away.
    if (progress) ScreenFeedback::current().hideProgress();
    // The screen closed while the request ran: no message, no dialog.
    if (ctx && !alive) co_return reply;

    switch (e.check) {
    case Check::Quiet:
        break;
    case Check::Message:
        messageCheck(ctx, reply);
        break;
    case Check::Retry:
        if (successCode(reply) == 101) {
            // Everything is captured by value and `rerun` takes its parameters by value, so the
            // second call works on its own copies.
            std::function<QCoro::Task<Json>()> again = [e, ctx, alive, args, showProgress]() {
                return rerun(e, ctx, alive, args, showProgress);
            };
            // The rerun's reply is returned without another check, since the nested `call` has
            // already run its own.
            if (auto rerun = co_await ApiResponse().showNoInternet<Json>(ctx, again)) co_return *rerun;
        } else {
            messageCheck(ctx, reply);
        }
        break;
    }
    co_return reply;
}

} // namespace api
