#include "apis/api_service.h"

#include "apis/request_outcome.h"
#include "database/key_const.h"
#include "model/bounded_json.h"
#include "model/record_rules.h"
#include "platform/connectivity.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QIODevice>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

Q_LOGGING_CATEGORY(lcApi, "velna.api")

namespace api {
namespace {

LineSink g_console;
LineSink g_log;
std::chrono::milliseconds g_timeout = kTransferTimeout;
std::chrono::milliseconds g_orderTimeout = kOrderUploadTimeout;

void console(const QString &line)
{
    if (g_console) {
        g_console(line);
        return;
    }
    const QByteArray b = line.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void log(const QString &line)
{
    if (g_log) g_log(line);
    else qCDebug(lcApi).noquote() << line;
}

const char *const kSecretKeys[] = {"password", "current_password", "new_password", "pin",
                                   "admin_pin", "outlet_pin", "otp", "otpcode", "otp_code", "device_code",
                                   "user_token", "card_number"};
const char *const kSecretSuffixes[] = {"_pin", "_secret", "_key", "_salt"};
constexpr const char *kMask = "******";

} // namespace

std::optional<int64_t> successCode(const Json &reply)
{
    if (!reply.is_object()) return std::nullopt;
    auto it = reply.find("success");
    if (it == reply.end()) return std::nullopt;
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (d == double(int64_t(d))) return int64_t(d);
    }
    return std::nullopt;
}

QString successText(const Json &reply)
{
    if (!reply.is_object() || !reply.contains("success") || reply["success"].is_null()) return QString();
    return rec::textForm(reply["success"]);
}

QString baseAddress()
{
    QString base = qEnvironmentVariable("VELNAPOS_API_BASE");
    if (base.isEmpty()) base = QString::fromLatin1(kDefaultBase);
    if (!base.endsWith('/')) base += '/';
    return base;
}

QString address(const QString &endpoint) { return baseAddress() + QStringLiteral("dashboard/") + endpoint; }

QByteArray percentEncode(const QString &text) { return percentEncode(text, "-._~", true); }

QByteArray percentEncode(const QString &text, QByteArrayView keep, bool spaceAsPlus)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() * 3);
    for (char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || keep.contains(c)) {
            out += c;
        } else if (spaceAsPlus && u == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 0x0F];
        }
    }
    return out;
}

QByteArray encodeForm(const FormFields &fields)
{
    QByteArray out;
    for (const FormField &f : fields) {
        if (!f.value) throw std::runtime_error("form field " + ss(f.key) + " is not a text");
        if (!out.isEmpty()) out += '&';
        out += percentEncode(f.key);
        out += '=';
        out += percentEncode(*f.value);
    }
    return out;
}

bool isSecretKey(const QString &key)
{
    const QString k = key.toLower();
    for (const char *s : kSecretKeys)
        if (k == QLatin1String(s)) return true;
    for (const char *s : kSecretSuffixes)
        if (k.endsWith(QLatin1String(s))) return true;
    return false;
}

constexpr qsizetype kTracedBodyMax = 64 * 1024;

Json masked(const Json &value)
{
    if (value.is_object()) {
        Json out = Json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretKey(qs(it.key())) && !it.value().is_null()) out[it.key()] = kMask;
            else out[it.key()] = masked(it.value());
        }
        return out;
    }
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto &e : value) out.push_back(masked(e));
        return out;
    }
    return value;
}

// The trace of a reply already read (parsed: the reply when it is JSON).
QString maskedBody(const QString &body, const Json *parsed)
{
    // A large reply (a catalogue page) is traced by its size: masking and
    // printing half a megabyte per page cost more than the page's storing.
    if (body.size() > kTracedBodyMax) return QStringLiteral("(%1 bytes)").arg(body.toUtf8().size());
    try {
        if (parsed) {
            if (parsed->is_object() || parsed->is_array()) return qs(masked(*parsed).dump());
            return body;
        }
        const Json v = rec::parseBounded(body.toStdString());
        if (v.is_object() || v.is_array()) return qs(masked(v).dump());
        return body;
    } catch (const std::exception &) {
        // Not JSON (a cut-off or broken body): still hide "key": value pairs
        // of secret members.
        static const QRegularExpression pair(
            QStringLiteral(R"re("([A-Za-z0-9_]+)"(\s*:\s*)("(?:[^"\\]|\\.)*"|[^,}\]\s]+))re"));
        QString out;
        qsizetype last = 0;
        auto it = pair.globalMatch(body);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            if (!isSecretKey(m.captured(1))) continue;
            out += body.mid(last, m.capturedStart(3) - last);
            out += QStringLiteral("\"%1\"").arg(QLatin1String(kMask));
            last = m.capturedEnd(3);
        }
        out += body.mid(last);
        return out;
    }
}

QString maskedBody(const QString &body) { return maskedBody(body, nullptr); }

Json blindBalanceTrace(const Json &reply)
{
    if (!reply.is_object()) return reply;
    const auto it = reply.find("settlement_restriction");
    const bool off = it != reply.end() && it->is_string() && it->get<std::string>() == "off";
    if (off || reply.contains("success")) return reply;
    Json out = reply;
    if (out.contains("expected_amount") && !out["expected_amount"].is_null()) out["expected_amount"] = kMask;
    return out;
}

QString maskedFields(const FormFields &fields)
{
    Json out = Json::object();
    for (const FormField &f : fields) {
        if (!f.value) out[ss(f.key)] = nullptr;
        else if (isSecretKey(f.key)) out[ss(f.key)] = kMask;
        else out[ss(f.key)] = ss(*f.value);
    }
    return qs(out.dump());
}

void setConsoleSink(LineSink sink) { g_console = std::move(sink); }
void consoleLine(const QString &line) { console(line); }
void setLogSink(LineSink sink) { g_log = std::move(sink); }
void setTransferTimeout(std::chrono::milliseconds timeout) { g_timeout = timeout; }
std::chrono::milliseconds transferTimeout() { return g_timeout; }
void setOrderUploadTimeout(std::chrono::milliseconds timeout) { g_orderTimeout = timeout; }
std::chrono::milliseconds orderUploadTimeout() { return g_orderTimeout; }

namespace {
// The POSTs that only read: Qt may send one of these again on its own when a
// kept-alive connection closes before the answer. Every other POST (a sale,
// a payment, a return, a stock document, a balance entry, a record added,
// changed or deleted, a sign-in, and any endpoint not named here) changes
// something on the server and goes on the wire at most once per call.
const char *const kReadEndpoints[] = {
    "add_ons_statistics", "balance_report", "bank_deposite_history", "bharatpe_dynamicqr_check_txn_status",
    "bharatpe_edc_check_txn_status", "bingage_get_member_info", "brand_wise_report", "cancelled_item_summary_report",
    "cancelled_kot_list", "cash_in_out_statistics", "cashier_wise_order_summary", "category_statistics",
    "check_customer_card", "check_daily_bal_add", "check_device_code", "check_pine_labs_txn_status",
    "current_recipe_stock_report", "current_stock_report_new", "customer_list", "customer_list_card_wise",
    "customer_order_history", "day_wise_report", "dead_stock_report", "dish_statistics", "download_report",
    "executive_sales_summary_report", "expiry_date_wise_item_stock_list", "expiry_date_wise_stock_report",
    "fetch_gst_details", "foc_order_details", "foc_order_list", "get_advance_order_list", "get_all_dish_modifier_new",
    "get_all_orders", "get_all_units", "get_all_variations_new", "get_balance", "get_balance_cashier_wise",
    "get_barcode_payment_order_details", "get_bill_amt_offer_data", "get_card_current_balance",
    "get_cash_flow_category", "get_category_groups", "get_count", "get_country", "get_cuisine_by_restaurant",
    "get_customer_advance_loyalty_balance", "get_customer_advance_loyalty_details", "get_customer_current_package",
    "get_date_wise_data_for_bank_deposit", "get_delivery_order_details", "get_dish_by_cuisine_restaurant_modifier_new",
    "get_driver_list", "get_end_day_item_summary_report", "get_income_expense", "get_inventory_item",
    "get_inventory_item_category_wise", "get_inventory_valuation", "get_item_by_barcode", "get_item_comments",
    "get_item_list_for_recipe_consumption", "get_item_wise_batch_list", "get_items_batch_list_with_qty",
    "get_items_delta", "get_ledger_by_customer", "get_ledger_pdf_by_customer", "get_loyalty_offer_data",
    "get_notice_board_data", "get_online_category_wise_items_status", "get_online_order_count",
    "get_online_variation_list", "get_order_details", "get_order_returns", "get_orders_list_new",
    "get_outlet_details", "get_outlet_for_item_stock_transfer", "get_outlet_for_recipe_stock_transfer",
    "get_recipe_item", "get_rest_logo_footer", "get_rest_pref", "get_salesman", "get_summary_by_end_day_id",
    "get_supplier_list", "get_supplier_statement", "get_terminal_by_device", "get_terminals", "get_timing_group",
    "get_transfer_item", "get_transfer_recipe_item", "get_unit_list", "get_waiters", "get_waiters_and_drivers_list",
    "get_warehouse_outlet_list", "grn_report", "gst_input_report", "gst_summary_report", "hsn_summary",
    "item_purchase_report", "item_stock_activity_report", "item_summary_by_category_report", "item_wise_sales_report",
    "low_stock_item_list", "low_stock_report", "lookup_master_item", "mosambee_check_txn_status",
    "nmi_check_txn_status", "payment_mode", "payment_mode_wise_orders", "po_detail", "po_dispatch_data", "po_list",
    "profit_margin_report", "purchase_returns_report", "qova_customer_reward_info", "recipe_item_purchase_report",
    "reelo_get_customer_loyalty_details", "restaurant_statistics", "sale_returns_report", "search_customer",
    "search_customer_by_number_membership", "search_customer_by_phone_and_card", "search_food_court_customer",
    "search_item_data", "splashscreen_api", "summary_report", "sync_data", "transaction_status_ezetap_razorpay",
    "transaction_status_paytm", "vantu_check_coupon_code", "view_more_dishes", "wallet_liability_report",
};

} // namespace

bool onlyReads(const QString &endpoint)
{
    for (const char *e : kReadEndpoints)
        if (endpoint == QLatin1String(e)) return true;
    return false;
}

QString unknownOutcomeText(const QString &what)
{
    const QString subject = what.isEmpty() ? QStringLiteral("The request") : what;
    return subject + QStringLiteral(" got no answer: the server may have recorded it. Check before trying again.");
}

bool outcomeUnknown(const Json &reply)
{
    if (!reply.is_object() || successCode(reply) != 102) return false;
    const auto it = reply.find("outcome");
    return it != reply.end() && it->is_string() && it->get<std::string>() == "unknown";
}

QNetworkAccessManager &network()
{
    static QNetworkAccessManager *nam = new QNetworkAccessManager(QCoreApplication::instance());
    return *nam;
}

} // namespace api

namespace {

using namespace api;

enum class Kind { PostHeader, ObjPostHeader, Post, Get, GetHeader, ImagePostHeader };

struct Outgoing {
    Kind kind;
    QString endpoint;
    FormFields fields;
    Json json;
    QString filePath;
    std::optional<QString> brandId;
    LargeReplyReader reader;
    std::shared_ptr<int> status;
};

bool sendsBrand(Kind k) { return k != Kind::Post && k != Kind::Get; }

bool isOrderUpload(const Outgoing &o)
{
    return o.kind == Kind::ObjPostHeader && o.endpoint == QLatin1String(kOrderUploadEndpoint);
}

// A request that changes something: on the wire at most once per call (see
// the header). A GET only reads.
bool sentOnce(const Outgoing &o)
{
    switch (o.kind) {
    case Kind::Get:
    case Kind::GetHeader:
        return false;
    case Kind::ImagePostHeader:
        // A picture stored under a new name: a second copy is a file nobody
        // names, and the record that names it is a request of its own.
        return false;
    default:
        return !onlyReads(o.endpoint);
    }
}

// Whether a request that failed with this error never reached the server:
// no connection was made, so nothing was read.
bool neverSent(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::SslHandshakeFailedError:
        return true;
    default:
        return false;
    }
}

// A request body that can be read once and never rewound. Qt rewinds the
// body before it re-sends a request on its own; with this device that fails
// (ContentReSendError) and the request ends instead of going out again.
class OneShotBody : public QIODevice {
public:
    OneShotBody(QByteArray data, QObject *parent) : QIODevice(parent), m_data(std::move(data))
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_data.size() - m_pos + QIODevice::bytesAvailable(); }
    bool reset() override { return false; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_pos >= m_data.size()) return -1;
        const qint64 n = std::min<qint64>(maxSize, m_data.size() - m_pos);
        std::memcpy(data, m_data.constData() + m_pos, size_t(n));
        m_pos += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_pos = 0;
};

// The charset a Content-Type names, unquoted ("" when none).
QByteArray charsetOf(const QByteArray &contentType)
{
    QByteArray charset;
    for (const QByteArray &part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        if (p.toLower().startsWith("charset=")) {
            charset = p.mid(8).trimmed();
            if (charset.startsWith('"') && charset.endsWith('"') && charset.size() >= 2)
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    return charset;
}

// The body by the character set the reply declares; UTF-8 (JSON's own) when
// it declares none or one we cannot decode.
QString decodeBody(const QByteArray &raw, const QByteArray &contentType)
{
    const QByteArray charset = charsetOf(contentType);
    if (!charset.isEmpty()) {
        QStringDecoder dec(charset.constData());
        if (dec.isValid()) {
            QString s = dec.decode(raw);
            if (!dec.hasError()) return s;
        }
    }
    return QString::fromUtf8(raw);
}

// Whether the text's UTF-16 length (a unit per byte that does not
// continue a sequence, two for a four-byte one) is above limit. Eight bytes
// at a time, and it stops once the limit is passed: a catalogue page is
// far above it.
// The sum of the eight byte lanes of x (each at most 255).
qsizetype laneSum(uint64_t x)
{
    const uint64_t pairs = (x & 0x00FF00FF00FF00FFull) + ((x >> 8) & 0x00FF00FF00FF00FFull);
    return qsizetype((pairs * 0x0001000100010001ull) >> 48);
}

bool utf16LongerThan(const QByteArray &utf8, qsizetype limit)
{
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const char *p = utf8.constData();
    const char *const end = p + utf8.size();
    qsizetype n = 0;
    while (end - p >= 8) {
        // Per byte a count in its lane: continuations (10xxxxxx) and
        // four-byte leads (1111xxxx), summed every 255 words at most.
        const char *const stop = p + std::min<qsizetype>((end - p) / 8, 255) * 8;
        uint64_t cont = 0, four = 0;
        const qsizetype bytes = stop - p;
        for (; p < stop; p += 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            cont += (w & ~(w << 1) & kHigh) >> 7;
            four += (w & (w << 1) & (w << 2) & (w << 3) & kHigh) >> 7;
        }
        n += bytes - laneSum(cont) + laneSum(four);
        if (n > limit) return true;
    }
    for (; p < end; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if ((u & 0xC0) != 0x80) ++n;
        if (u >= 0xF0) ++n;
    }
    return n > limit;
}

// A large UTF-8 reply (a catalogue page) read straight from its bytes: the
// text form that decodeBody builds would be converted back to UTF-8 only to
// be parsed, and it would be traced by its size alone. Nothing when the
// reply does not qualify or does not parse as it is (a body with broken
// UTF-8 then takes the decoding path, which replaces the bad bytes, as
// before).
bool isLargeUtf8(const QByteArray &raw, const QByteArray &contentType)
{
    if (raw.size() <= kTracedBodyMax) return false;
    const QByteArray charset = charsetOf(contentType).toLower();
    if (!charset.isEmpty() && charset != "utf-8" && charset != "utf8") return false;
    if (raw.startsWith("\xEF\xBB\xBF")) return false; // a byte-order mark: leave it to the decoder
    return utf16LongerThan(raw, kTracedBodyMax); // else traced in full: needs the text
}

std::optional<Json> parseLargeUtf8(const QByteArray &raw, const QByteArray &contentType)
{
    if (!isLargeUtf8(raw, contentType)) return std::nullopt;
    try {
        return rec::parseBounded(std::string_view(raw.constData(), size_t(raw.size())));
    } catch (const rec::JsonTooDeep &) {
        return std::nullopt;
    } catch (const Json::parse_error &) {
        return std::nullopt;
    }
}

QByteArray quotedParam(const QString &v)
{
    QByteArray b = v.toUtf8();
    b.replace("\r\n", "%0D%0A").replace('\r', "%0D").replace('\n', "%0A").replace('"', "%22");
    return b;
}

// Whether the reply carries the server's own answer. Qt turns an HTTP error
// status into an error code of its own (400 and 418 into
// ProtocolInvalidOperationError, 407 into ProxyAuthenticationRequiredError,
// other 4xx into the content codes, 5xx into the server codes); any of these
// still carries the body the server sent. Failures below HTTP (connection,
// TLS, time-out, a body cut off, a request Qt could not re-send) do not, even
// when a status line had come.
bool hasHttpReply(QNetworkReply *reply)
{
    const QNetworkReply::NetworkError e = reply->error();
    if (e == QNetworkReply::NoError) return true;
    if (!reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
    switch (e) {
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProtocolInvalidOperationError:
        return true;
    case QNetworkReply::ContentReSendError:
        return false;
    default:
        return (e >= QNetworkReply::ContentAccessDenied && e <= QNetworkReply::UnknownContentError)
            || (e >= QNetworkReply::InternalServerError && e <= QNetworkReply::UnknownServerError);
    }
}

// The server's JSON in a reply body: the whole body, else the JSON that
// starts a line after notices the back end printed first ("<b>Notice</b>:
// ...<br />" then {"success":1}). Only the first such line is tried, so a
// body is read at most twice.
Json serverJson(const std::string &body)
{
    try {
        return rec::parseBounded(body);
    } catch (const Json::parse_error &) {
        size_t line = body.find('\n');
        while (line != std::string::npos) {
            const size_t at = body.find_first_not_of(" \t\r\n", line);
            if (at == std::string::npos) break;
            if (body[at] == '{' || body[at] == '[') {
                try {
                    return rec::parseBounded(std::string_view(body).substr(at));
                } catch (const Json::parse_error &) {
                    break;
                }
            }
            line = body.find('\n', at);
        }
        throw;
    }
}

// Whether JSON under this status is the server's own answer. Its replies
// carry "success" (or "status"); a web front that gives up on the back end
// may write its own error as JSON under a 5xx ({"message":"Endpoint request
// timed out"}), which says nothing of how the request went.
bool serversOwnJson(const Json &body, int status)
{
    if (status < 500) return true;
    return body.is_object() && (body.contains("success") || body.contains("status"));
}

// The request form as traced: a blind close's expected cash hidden.
FormFields tracedFields(const Outgoing &o)
{
    if (o.endpoint != QLatin1String(kBalanceEntryEndpoint)
        || KeyConst::retriveString(QStringLiteral("endday_restriction")) == QLatin1String("off"))
        return o.fields;
    FormFields out = o.fields;
    for (FormField &f : out)
        if (f.key == QLatin1String("expected_amt") && f.value) f.value = QString::fromLatin1(kMask);
    return out;
}

void traceBefore(const Outgoing &o, const QString &url, const QString &brand)
{
    const QString call = QStringLiteral("===call api===");
    switch (o.kind) {
    case Kind::PostHeader:
        console(call + brand);
        console(url);
        console(maskedFields(tracedFields(o)));
        break;
    case Kind::ObjPostHeader:
        console(call + brand);
        console(url);
        if (o.endpoint == QLatin1String(kOrderUploadEndpoint)) {
            const auto it = o.json.is_object() ? o.json.find("order_no") : o.json.end();
            log(QStringLiteral("order_no: ") + (it != o.json.end() ? rec::textForm(*it) : QStringLiteral("null")));
        } else {
            log(qs(masked(o.json).dump()));
        }
        break;
    case Kind::Post:
        console(call);
        console(url);
        console(maskedFields(o.fields));
        break;
    case Kind::Get:
        console(call);
        console(url);
        break;
    case Kind::GetHeader:
        console(call + brand);
        console(url);
        break;
    case Kind::ImagePostHeader:
        console(call + brand);
        console(url);
        console(maskedFields(o.fields));
        break;
    }
}

void traceShown(const Outgoing &o, const QString &url, const QString &shown)
{
    if (o.kind == Kind::ImagePostHeader) {
        console(QStringLiteral("Api Result:") + shown);
        return;
    }
    if (o.kind == Kind::PostHeader) console(url);
    console(QStringLiteral("Api Result"));
    console(shown);
}

void traceAfter(const Outgoing &o, const QString &url, const QString &body, const Json *parsed)
{
    if (parsed && parsed->is_object() && o.endpoint == QLatin1String(kBalanceEndpoint)) {
        const Json shown = blindBalanceTrace(*parsed);
        traceShown(o, url, maskedBody(body, &shown));
        return;
    }
    traceShown(o, url, maskedBody(body, parsed));
}

// A POST whose body Qt can send only once: streamed, not buffered, as a
// buffered body is what Qt re-sends.
QNetworkReply *postOnce(QNetworkAccessManager &nam, QNetworkRequest &req, QByteArray body)
{
    req.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    req.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto *device = new OneShotBody(std::move(body), nullptr);
    QNetworkReply *reply = nam.post(req, device);
    device->setParent(reply);
    return reply;
}

QNetworkReply *send(const Outgoing &o, QNetworkRequest &req, QNetworkAccessManager &nam)
{
    switch (o.kind) {
    case Kind::PostHeader:
    case Kind::Post: {
        QByteArray body = encodeForm(o.fields);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        if (!sentOnce(o)) return nam.post(req, body);
        return postOnce(nam, req, std::move(body));
    }
    case Kind::ObjPostHeader: {
        req.setRawHeader("Content-Type", "application/json");
        QByteArray body = QByteArray::fromStdString(o.json.dump());
        if (!sentOnce(o)) return nam.post(req, body);
        return postOnce(nam, req, std::move(body));
    }
    case Kind::Get:
    case Kind::GetHeader:
        return nam.get(req);
    case Kind::ImagePostHeader: {
        auto multi = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        for (const FormField &f : o.fields) {
            if (!f.value) throw std::runtime_error("form field " + ss(f.key) + " is not a text");
            QHttpPart part;
            part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedParam(f.key) + "\"");
            part.setBody(f.value->toUtf8());
            multi->append(part);
        }
        auto *file = new QFile(o.filePath, multi.get());
        if (!file->open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read file " + ss(o.filePath));
        QHttpPart filePart;
        filePart.setRawHeader("Content-Disposition",
                              "form-data; name=\"image_file\"; filename=\""
                                  + quotedParam(QFileInfo(o.filePath).fileName()) + "\"");
        filePart.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
        filePart.setBodyDevice(file);
        multi->append(filePart);
        QNetworkReply *reply = nam.post(req, multi.get());
        multi.release()->setParent(reply);
        return reply;
    }
    }
    throw std::logic_error("unknown request kind");
}

QCoro::Task<Json> perform(Outgoing o)
{
    bool reached = false;
    try {
        const QString url = address(o.endpoint);
        QString brand;
        if (sendsBrand(o.kind)) {
            if (o.kind == Kind::ObjPostHeader && o.brandId && !o.brandId->isEmpty()) brand = *o.brandId;
            else brand = KeyConst::retriveString(QStringLiteral("brand_id"));
        }
        traceBefore(o, url, brand);

        if (!Connectivity::current().isConnected()) {
            if (o.kind == Kind::PostHeader) console(QStringLiteral("101"));
            co_return noNetwork();
        }

        const bool once = sentOnce(o);
        QNetworkRequest req{QUrl(url)};
        req.setTransferTimeout(int((isOrderUpload(o) ? orderUploadTimeout() : transferTimeout()).count()));
        if (sendsBrand(o.kind)) req.setRawHeader("brand-id", brand.toUtf8());
        // A request sent once gets a fresh connection: a kept-alive one may
        // have been closed by the server just as the order goes out, and as
        // the body cannot go again that attempt would fail for nothing.
        const auto later = [](QObject *obj) {
            if (obj) obj->deleteLater();
        };
        // Its manager hangs under the common one, so whoever waits for the
        // client to fall idle sees this request too.
        std::unique_ptr<QNetworkAccessManager, decltype(later)> ownNetwork(
            once ? new QNetworkAccessManager(&network()) : nullptr, later);
        std::unique_ptr<QNetworkReply, decltype(later)> reply(send(o, req, once ? *ownNetwork : network()), later);
        // From here a request that changes something may have been read and
        // acted on, whatever comes back.
        reached = once;
        co_await reply.get();

        if (!hasHttpReply(reply.get())) {
            if (neverSent(reply->error())) reached = false;
            throw std::runtime_error(ss(reply->errorString()));
        }
        // A status came, but only the server's JSON says how the request went:
        // a gateway's page (502, 504) or a body that cannot be read may stand
        // for a request the back end is still acting on.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (o.status) *o.status = status;
        const QByteArray raw = reply->readAll();
        const QByteArray contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        if (o.reader && o.kind != Kind::ImagePostHeader && isLargeUtf8(raw, contentType)) {
            const LargeReplyReader reader = o.reader;
            const auto work = [reader, raw] {
                try {
                    return reader(raw);
                } catch (...) {
                    return false;
                }
            };
            QFuture<bool> reading = QtConcurrent::run(work);
            const bool taken = co_await reading;
            if (taken) {
                traceShown(o, url, QStringLiteral("(%1 bytes)").arg(raw.size()));
                co_return Json();
            }
        }
        if (o.kind != Kind::ImagePostHeader) {
            if (std::optional<Json> large = parseLargeUtf8(raw, contentType)) {
                traceShown(o, url, QStringLiteral("(%1 bytes)").arg(raw.size()));
                co_return std::move(*large);
            }
        }
        const QString body = o.kind == Kind::ImagePostHeader ? QString::fromUtf8(raw) : decodeBody(raw, contentType);
        Json parsed;
        try {
            // The masker, the callers' copies and dumps recurse once per
            // level: a reply nested past the cap is one that cannot be read.
            parsed = serverJson(body.toStdString());
        } catch (const Json::parse_error &) {
            traceAfter(o, url, body, nullptr);
            throw;
        } catch (const rec::JsonTooDeep &) {
            traceAfter(o, url, body, nullptr);
            throw;
        }
        traceAfter(o, url, body, &parsed);
        if (reached && !serversOwnJson(parsed, status))
            throw std::runtime_error("HTTP " + std::to_string(status) + " answered by a gateway, not the server");
        co_return parsed;
    } catch (const Json::parse_error &e) {
        // The parser's own message quotes the body; say only where it broke.
        console(QStringLiteral("error"));
        console(QStringLiteral("reply is not JSON (at byte %1)").arg(qulonglong(e.byte)));
        co_return reached ? unknownOutcome() : failed();
    } catch (const std::exception &e) {
        console(QStringLiteral("error"));
        console(QString::fromUtf8(e.what()));
        co_return reached ? unknownOutcome() : failed();
    }
}

} // namespace

namespace ApiService {

QCoro::Task<Json> apiPostHeaderService(QString endpoint, FormFields fields)
{
    return perform(Outgoing{Kind::PostHeader, std::move(endpoint), std::move(fields), {}, {}, {}, {}});
}

QCoro::Task<Json> apiPostHeaderService(QString endpoint, FormFields fields, api::LargeReplyReader reader)
{
    return perform(Outgoing{Kind::PostHeader, std::move(endpoint), std::move(fields), {}, {}, {}, std::move(reader)});
}

QCoro::Task<Json> apiPostHeaderService(QString endpoint, FormFields fields, api::LargeReplyReader reader,
                                       std::shared_ptr<int> status)
{
    return perform(Outgoing{Kind::PostHeader, std::move(endpoint), std::move(fields), {}, {}, {}, std::move(reader),
                            std::move(status)});
}

QCoro::Task<Json> apiObjPostHeaderService(QString endpoint, Json body, std::optional<QString> brandId)
{
    return perform(Outgoing{Kind::ObjPostHeader, std::move(endpoint), {}, std::move(body), {}, std::move(brandId)});
}

QCoro::Task<Json> apiPostService(QString endpoint, FormFields fields)
{
    return perform(Outgoing{Kind::Post, std::move(endpoint), std::move(fields), {}, {}, {}});
}

QCoro::Task<Json> apiGetService()
{
    return perform(Outgoing{Kind::Get, QStringLiteral("get_business_types"), {}, {}, {}, {}});
}

QCoro::Task<Json> apiGetHeaderService(QString endpoint)
{
    return perform(Outgoing{Kind::GetHeader, std::move(endpoint), {}, {}, {}, {}});
}

QCoro::Task<Json> apiImagePostHeaderService(FormFields fields, QString filePath)
{
    return perform(Outgoing{Kind::ImagePostHeader, QStringLiteral("upload_file_to_s3_server"), std::move(fields),
                            {}, std::move(filePath), {}});
}

} // namespace ApiService
