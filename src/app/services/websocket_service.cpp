/*
 * Turns pushed socket.io events into notifications, sounds, stored table calls and queued order
 * ids. registerAndOpen registers the device, saves its token and calls open, which replaces the
 * service it made before; initsocketio then works out the room, attaches the handlers and
 * connects. From there onEvent drives the rest: connect sends the join object, room_notification
 * shows a fixed text, and the labelled events need a JSON object in text form. Switches such as
 * auto_accept are read at each event, so a change applies without reopening, while the room stays
 * as initsocketio found it.
 */
#include "services/websocket_service.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "database/db_customer_request.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "database/key_const.h"
#include "model/bounded_json.h"
#include "platform/desktop_notifications.h"
#include "platform/sound_player.h"
#include "provider/place_order_provider.h"
#include "services/pending_count_service.h"
#include "services/socketio_client.h"

#include <QHostAddress>
#include <QSet>
#include <QWidget>

namespace waiterAPI {

const api::Endpoint kRegisterDeviceSocket{QStringLiteral("register_device_socket"),
                                          api::Via::PostHeader,
                                          {api::restaurantId(), api::restUniqueId(), api::userId(),
                                           api::constant(QStringLiteral("platform_type"), QStringLiteral("windows"))},
                                          api::Check::Message};

// The empty argument set is a named local, so it lives in the coroutine frame until the awaited
// call has ended.
QCoro::Task<Json> registerDeviceSocket(QWidget *context)
{
    const api::Args none;
    co_return co_await api::call(kRegisterDeviceSocket, context, none);
}

} // namespace waiterAPI

namespace {

// A function-local static is built on first use, so a factory can be installed from another file's
// static initialiser whatever the initialisation order.
PushedOrderQueue::Factory &queueFactory()
{
    static PushedOrderQueue::Factory f;
    return f;
}

// The window's open service, and the one open() owns.
QPointer<WebSocketService> g_current;
// Kept apart from g_current because close() clears that one: a service that was closed can still
// be found here and deleted by the next open(). Both become null by themselves when the service is
// destroyed.
QPointer<WebSocketService> g_owned;

QString setting(const char *key) { return KeyConst::retriveString(QString::fromLatin1(key)); }

// Compares the name and parses literal addresses but looks nothing up: a host name other than
// localhost gives a null QHostAddress and counts as another machine.
bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

// The payload of an event: its first argument, a text holding a JSON object.
std::optional<Json> payloadObject(const Json &args, QString *text)
{
    // Only a text argument passes: ["{\"order_id\":5}"] gives the object, while [{"order_id":5}]
    // gives nothing. *text is filled before parsing, so it is set even when the text turns out not
    // to hold an object.
    if (!args.is_array() || args.empty() || !args.front().is_string()) return std::nullopt;
    *text = qs(args.front().get<std::string>());
    // The text comes off the socket too: the same nesting cap.
    Json obj = rec::parseBoundedOrDiscarded(text->toStdString());
    if (obj.is_object()) return obj;
    return std::nullopt;
}

// For the console: a single text argument is printed as it is, without the quotes and escapes a
// JSON dump would add; other shapes are dumped whole.
QString argsText(const Json &args)
{
    if (args.is_array() && args.size() == 1 && args.front().is_string()) return qs(args.front().get<std::string>());
    return rec::dump(args);
}

} // namespace

void PushedOrderQueue::installFactory(Factory factory) { queueFactory() = std::move(factory); }

std::unique_ptr<PushedOrderQueue> PushedOrderQueue::create(QWidget *context)
{
    if (!queueFactory()) return nullptr;
    return queueFactory()(context);
}

WebSocketService::WebSocketService(QWidget *context, QObject *parent) : QObject(parent), m_context(context) {}

// The client is a child of this object and is deleted later, in the QObject destructor; closing it
// here ends the connection while this class's members still exist.
WebSocketService::~WebSocketService()
{
    if (m_client) m_client->close();
}

WebSocketService *WebSocketService::current() { return g_current; }

std::optional<QUrl> WebSocketService::serverUrl()
{
    // An unset and an empty variable are treated alike: both select the default address.
    const QByteArray env = qgetenv("VELNAPOS_SOCKET_URL");
    const QUrl url(env.isEmpty() ? QString::fromLatin1(kDefaultSocketUrl) : QString::fromUtf8(env));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss") || scheme == QLatin1String("http")
        || scheme == QLatin1String("ws"))
        return url;
    return std::nullopt;
}

bool WebSocketService::isClearTextOffMachine(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("ws")) && !isLoopbackHost(url.host());
}

Json WebSocketService::joinObject()
{
    Json join = Json::object();
    join["username"] = ss(setting("rest_uniq_id"));
    const QString brand = setting("brand_id");
    const QString rest = setting("rest_id");
    QString suffix;
    // The first match decides, so role 3 wins over a stored waiterid. With brand 4 and outlet 12
    // the room is "4-12-3" for role 3, "4-12-2" for a waiterid and "4-12-1" for neither.
    if (setting("role") == QLatin1String("3"))
        suffix = QStringLiteral("3");
    else if (!setting("waiterid").isEmpty())
        suffix = QStringLiteral("2");
    else if (!rest.isEmpty())
        suffix = QStringLiteral("1");
    if (!suffix.isEmpty()) join["room"] = ss(brand + QLatin1Char('-') + rest + QLatin1Char('-') + suffix);
    return join;
}

QCoro::Task<WebSocketService *> WebSocketService::registerAndOpen(QWidget *context)
{
    // The widget may be destroyed while the reply is awaited; the QPointer then reads null and no
    // service is opened on it.
    const QPointer<QWidget> ctx(context);
    const Json reply = co_await waiterAPI::registerDeviceSocket(context);
    // A reply without a success code compares unequal to 1 as well, so it ends here and the stored
    // token stays untouched.
    if (api::successCode(reply) != std::optional<int64_t>(1)) co_return nullptr;
    const auto token = reply.find("user_token");
    if (token == reply.end()) co_return nullptr;
    // The token is stored in whatever form it came, a null as no value, but only a text goes on to
    // open the socket: a numeric token is saved as text and the result is still nullptr.
    if (token->is_string()) KeyConst::saveString(QStringLiteral("user_token"), qs(token->get<std::string>()));
    else if (token->is_null()) KeyConst::saveString(QStringLiteral("user_token"), std::nullopt);
    else KeyConst::saveString(QStringLiteral("user_token"), rec::textForm(*token));
    if (!token->is_string() || !ctx) co_return nullptr;
    co_return open(ctx);
}

WebSocketService *WebSocketService::open(QWidget *context)
{
    if (g_owned) {
        // deleteLater rather than delete, so the old service may still be on the call stack when
        // it is replaced; closing it first ends its connection without waiting for the deletion.
        g_owned->close();
        g_owned->deleteLater();
    }
    auto *service = new WebSocketService(context);
    g_owned = service;
    service->initsocketio();
    return service;
}

void WebSocketService::initsocketio()
{
    // Close before assigning: the other service's close() sets g_current to null, which would wipe
    // the new value if the order were turned round.
    if (g_current && g_current != this) g_current->close();
    g_current = this;
    if (m_client) {
        m_client->close();
        m_client->deleteLater();
        m_client = nullptr;
    }

    m_join = joinObject();
    const std::optional<QUrl> url = serverUrl();
    // On a refused address this service stays current but has no client, and the opening alert is
    // not run.
    if (!url) {
        api::consoleLine(QStringLiteral("socket address refused: not an http, https, ws or wss address"));
        return;
    }
    // The operator chose it; say once that what it carries can be read on
    // the way.
    static QSet<QString> warned;
    // Keyed by the address, so opening the same one again stays quiet while a different clear-text
    // address gets its own line.
    if (isClearTextOffMachine(*url) && !warned.contains(url->toString())) {
        warned.insert(url->toString());
        api::consoleLine(QStringLiteral("warning: the notification socket %1 is not encrypted; pushed orders and "
                                        "the outlet's id travel in clear text")
                             .arg(url->toDisplayString()));
    }
    m_client = new SocketIoClient(*url, SocketIoClient::Options{}, this);
    // The handlers hold a guarded pointer and do nothing once the service is gone. They are
    // attached before connecting, so the connect event that sends the join finds its handler in
    // place.
    const QPointer<WebSocketService> self(this);
    const QStringList events = {QStringLiteral("connect"),        QStringLiteral("room_notification"),
                                QStringLiteral("online_order"),   QStringLiteral("kitchen"),
                                QStringLiteral("mirvo_dinein"),   QStringLiteral("waiter_calling"),
                                QStringLiteral("notice_board"),   QStringLiteral("disconnect")};
    for (const QString &event : events)
        m_client->on(event, [self, event](const Json &args) {
            if (self) self->onEvent(event, args);
        });
    m_client->connectToServer();
    playSound(true);
}

void WebSocketService::close()
{
    // Only the current service clears the pointer, so closing an older one does not hide the
    // newer. m_client is kept until initsocketio replaces it or the service is destroyed.
    if (g_current == this) g_current = nullptr;
    if (m_client) m_client->close();
}

// Callers do not wait for this, so failures are caught and printed here. Title and body are taken
// by value because the caller's strings may be gone before show() finishes.
QCoro::Task<void> WebSocketService::notify(QString title, QString body)
{
    try {
        const QString id = co_await DesktopNotifications::current().show(title, body);
        api::consoleLine(QStringLiteral("onShow ") + id);
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("notification error ") + QString::fromUtf8(e.what()));
    }
}

void WebSocketService::onEvent(const QString &event, const Json &args)
{
    const bool notifications = KeyConst::retriveVal(QStringLiteral("online_order_notification"));
    if (event == QLatin1String("connect")) {
        api::consoleLine(QStringLiteral("connect...") + qs(m_join.dump()));
        Json join = Json::array();
        join.push_back(m_join);
        m_client->emitEvent(QStringLiteral("joinRoom"), join);
        return;
    }
    if (event == QLatin1String("disconnect")) {
        api::consoleLine(QStringLiteral("disconnect"));
        Json user = Json::array();
        user.push_back(ss(setting("rest_uniq_id")));
        m_client->emitEvent(QStringLiteral("disconnectUser"), user);
        return;
    }
    // The payload is printed but not parsed: a room notification shows the default title and body
    // whatever it carries, and plays no sound.
    if (event == QLatin1String("room_notification")) {
        api::consoleLine(QStringLiteral("Call room data"));
        api::consoleLine(argsText(args));
        notify(QString::fromLatin1(kDefaultTitle), QString::fromLatin1(kDefaultBody));
        return;
    }

    static const std::map<QString, QString> kLabels = {
        {QStringLiteral("online_order"), QStringLiteral("call ONLINE ORDER data")},
        {QStringLiteral("kitchen"), QStringLiteral("call KITCHEN data")},
        {QStringLiteral("mirvo_dinein"), QStringLiteral("call MIRVO DINEIN data")},
        {QStringLiteral("waiter_calling"), QStringLiteral("call waiter call data")},
        {QStringLiteral("notice_board"), QStringLiteral("Call noticeboard data")},
    };
    const auto label = kLabels.find(event);
    if (label == kLabels.end()) return;
    api::consoleLine(label->second);
    api::consoleLine(argsText(args));
    QString text;
    const std::optional<Json> payload = payloadObject(args, &text);
    if (!payload) return; // not a text holding a JSON object: dropped

    // Keeps an exception from a handler or a field conversion out of the socket client's callback;
    // the event is given up and the next one is handled as usual.
    try {
        const QString title = rec::textFormOr(*payload, "channel_name", QString::fromLatin1(kDefaultTitle));
        const QString body = rec::textFormOr(*payload, "message", QString::fromLatin1(kDefaultBody));
        if (event == QLatin1String("online_order")) {
            onlineOrder(*payload);
        } else if (event == QLatin1String("kitchen")) {
            // Kitchen events notify whatever online_order_notification says; mirvo_dinein below
            // obeys that setting for the notification but not for the sound.
            notify(title, body);
            playSound(true);
        } else if (event == QLatin1String("mirvo_dinein")) {
            if (notifications) notify(title, body);
            playSound(false);
        } else if (event == QLatin1String("waiter_calling")) {
            waiterCalling(*payload, text);
        } else if (event == QLatin1String("notice_board")) {
            if (const OptText t = rec::textFormIfPresent(*payload, "title"))
                notify(*t, rec::textFormOr(*payload, "message", QString()));
        }
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("socket event error ") + QString::fromUtf8(e.what()));
    }
}

void WebSocketService::onlineOrder(const Json &payload)
{
    const QString title = rec::textFormOr(payload, "channel_name", QString::fromLatin1(kDefaultTitle));
    const QString body = rec::textFormOr(payload, "message", QString::fromLatin1(kDefaultBody));
    if (KeyConst::retriveVal(QStringLiteral("online_order_notification"))) {
        notify(title, body);
        getonlinecount(); // not waited for
        playSound(false);
    }
    if (!payload.contains("order_id")) return;
    // Built at the first order id and kept for the life of the service, even if both automatic
    // settings are off at that moment.
    if (!m_queue) m_queue = PushedOrderQueue::create(m_context);
    const QString id = rec::textForm(payload, "order_id");
    const QString last = KeyConst::retriveString(QStringLiteral("onlineorderid"));
    // Leaves before the id is remembered, so a push ignored here can still be taken if it comes
    // again after one of the settings is turned on.
    if (!KeyConst::retriveVal(QStringLiteral("auto_accept")) && !KeyConst::retriveVal(QStringLiteral("auto_print")))
        return;
    // Only the latest id is compared: after 51, a second 51 is dropped and 52 is taken, but a
    // later 51 passes this test again.
    if (!last.isEmpty() && last == id) return; // the same push came twice
    KeyConst::saveString(QStringLiteral("onlineorderid"), id);
    if (m_queue)
        m_queue->storeValue(id);
    else
        api::consoleLine(QStringLiteral("no pushed-order queue for order ") + id);
}

// The original payload text is stored with the call. A failed insert is only printed, so staff
// still get the notification, if enabled, and the sound, which does not depend on that setting.
void WebSocketService::waiterCalling(const Json &payload, const QString &text)
{
    const QString title = rec::textFormOr(payload, "title", QStringLiteral("Customer call"));
    const QString body = rec::textFormOr(payload, "message", QStringLiteral("Table have new request"));
    try {
        DBCustomerRequest::insertRequest(body, text, title);
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("persist waiter call error: ") + QString::fromUtf8(e.what()));
    }
    if (KeyConst::retriveVal(QStringLiteral("online_order_notification"))) notify(title, body);
    playSound(true);
}

void WebSocketService::playSound(bool shortSound)
{
    try {
        if (KeyConst::retriveVal(QStringLiteral("play_alarm"))) {
            QString sound = QString::fromLatin1(kShortSound);
            if (!shortSound) {
                sound = KeyConst::retriveString(QStringLiteral("online_order_sound"));
                if (sound.isEmpty()) sound = QString::fromLatin1(kOrderSound);
            }
            SoundPlayer::current().play(sound);
        }
        // Outside the play_alarm test, so the order lists reload even with the alarm off. If
        // playing throws, the reload is skipped until the retry.
        if (PendingOrderScreens *screens = PendingOrderScreens::current()) screens->reloadOrderLists();
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("play sound error ") + QString::fromUtf8(e.what()));
        // The flag is set before the call to itself, so a second failure ends there; it is not
        // reset, which limits the service to one retry in all.
        if (m_soundRetry == 0) {
            m_soundRetry = 1;
            playSound(shortSound);
        }
    }
}

QCoro::Task<void> WebSocketService::getonlinecount()
{
    const QPointer<WebSocketService> self(this);
    PendingOrderScreens *screens = PendingOrderScreens::current();
    QPointer<QWidget> billing = screens ? screens->billingScreen() : nullptr;
    if (!billing) co_return;
    if (PlaceOrderProvider *provider = PlaceOrderProvider::current()) provider->setOnlineCnt(1);
    // With lines in the cart a short message replaces the prompt, so the sale being entered is not
    // interrupted by a dialog.
    if (OfferHelper::cartHoldsLines()) {
        ApiResponse().showMsg(billing, QStringLiteral("New Online Order"));
        co_return;
    }
    if (!screens->billingOnTop()) co_return;
    api::consoleLine(QStringLiteral("get count...."));
    const bool open = co_await PendingOrderScreens::openAlert(billing, 1);
    // While the prompt was open the service, the billing screen or the screens object may have
    // gone. The raw screens pointer is compared with the current one before it is used again.
    if (!self || !billing || PendingOrderScreens::current() != screens) co_return;
    if (open) screens->openPendingOrders();
}
