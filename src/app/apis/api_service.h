#pragma once
// The one way to the outlet server. Six request routines build the address
// (base + "dashboard/" + endpoint), add the brand header, check the network,
// send, trace and hand back the decoded JSON reply unchanged. They never
// throw: no network gives {"success":101} without sending anything, and any
// failure (connection, time-out, unreadable file, a field that is not a
// text, a body that is not JSON) gives {"success":102}. The HTTP status is
// not looked at: the server's JSON is its answer, whatever the status (a
// body that holds it after notices the back end printed first is read). A
// request that changes something and went out but got no such answer (no
// answer at all, a gateway's page, an empty or unreadable body) ends in an
// unknown outcome (apis/request_outcome.h).

#include "model/record_rules.h"

#include <QByteArrayView>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QNetworkAccessManager;

// Form fields in the order they are sent. A field without a value is not a
// text: a request carrying one fails with 102 (after the network check).
struct FormField {
    QString key;
    OptText value;
};
using FormFields = std::vector<FormField>;

namespace api {

// A reader of a large JSON reply's bytes (a catalogue page), run on a worker
// thread in place of the parse on the UI thread; it must not throw, and it
// answers false when the bytes are not JSON as they are (the reply then
// takes the usual path). A reply it took is traced by its size and handed
// back as null.
using LargeReplyReader = std::function<bool(const QByteArray &raw)>;

// The outlet server; VELNAPOS_API_BASE overrides it (tests, the demo outlet).
inline constexpr const char *kDefaultBase = "https://api.velnapos.com/";
// A request that moves no data for this long ends with 102.
inline constexpr std::chrono::milliseconds kTransferTimeout{30000};
// The order upload's own limit: a busy outlet server may take minutes to
// store an order, and giving up early only leads to a second copy.
inline constexpr std::chrono::milliseconds kOrderUploadTimeout{std::chrono::minutes(5)};

inline Json noNetwork() { return Json{{"success", 101}}; }
inline Json failed() { return Json{{"success", 102}}; }

// The "success" member of a reply map, when it is a number.
std::optional<int64_t> successCode(const Json &reply);
// The same member in its text form ("1" and 1 alike); empty when absent or null.
QString successText(const Json &reply);

// --- building blocks, exposed for the endpoint tables and tests ------------
QString baseAddress();
QString address(const QString &endpoint);
// application/x-www-form-urlencoded: unreserved bytes as is, space as '+',
// everything else (including '+', '&', '=') as %XX of its UTF-8 bytes.
QByteArray encodeForm(const FormFields &fields);
QByteArray percentEncode(const QString &text);
// %XX of text's UTF-8 bytes, except ASCII letters, digits and the bytes of
// keep, which stay; with spaceAsPlus a space becomes '+'.
QByteArray percentEncode(const QString &text, QByteArrayView keep, bool spaceAsPlus = false);

// Secret members: their values never reach the console or the log.
bool isSecretKey(const QString &key);
Json masked(const Json &value);
// The trace form of a body text: JSON with secrets masked, else the text.
QString maskedBody(const QString &body);
QString maskedFields(const FormFields &fields);
// The day's balance and the closing entry: in a blind close (a settlement
// restriction other than "off") the cashier is not to see the expected
// cash, so the trace does not show it either.
inline constexpr const char *kBalanceEndpoint = "get_balance";
inline constexpr const char *kBalanceEntryEndpoint = "balance_entry";
Json blindBalanceTrace(const Json &reply);

// The console and the diagnostic log; tests capture them.
using LineSink = std::function<void(const QString &)>;
void setConsoleSink(LineSink sink); // empty restores stdout
// One line on the program's console (through the sink when one is set).
void consoleLine(const QString &line);
void setLogSink(LineSink sink);     // empty restores the debug log
void setTransferTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds transferTimeout();
void setOrderUploadTimeout(std::chrono::milliseconds timeout);
std::chrono::milliseconds orderUploadTimeout();

QNetworkAccessManager &network();

// The endpoint of the JSON order upload, whose body is never traced whole.
// Its body goes on the wire once per call, over a connection of its own: Qt
// re-sends a POST whose connection closed before the answer, and a server
// that stored the order and then lost the connection would get it twice. A
// lost answer ends in 102 and the outbox decides whether to send again. It
// waits kOrderUploadTimeout (orderUploadTimeout()) instead of the common
// limit.
inline constexpr const char *kOrderUploadEndpoint = "take_away_order_add";

} // namespace api

namespace ApiService {

// POST form with the brand header: nearly every endpoint.
QCoro::Task<Json> apiPostHeaderService(QString endpoint, FormFields fields);
// The same; a large UTF-8 reply goes to reader (see api::LargeReplyReader).
QCoro::Task<Json> apiPostHeaderService(QString endpoint, FormFields fields, api::LargeReplyReader reader);
// The same; `status` gets the answer's HTTP status (left as it is when no
// answer came), for a read whose error answer must not pass for a "none".
QCoro::Task<Json> apiPostHeaderService(QString endpoint, FormFields fields, api::LargeReplyReader reader,
                                       std::shared_ptr<int> status);
// POST JSON with the brand header; a given, non-empty brandId replaces the
// stored brand in the header and the trace.
QCoro::Task<Json> apiObjPostHeaderService(QString endpoint, Json body,
                                          std::optional<QString> brandId = std::nullopt);
// POST form without the brand header: calls made before an outlet is chosen.
QCoro::Task<Json> apiPostService(QString endpoint, FormFields fields);
// GET "get_business_types", no brand header.
QCoro::Task<Json> apiGetService();
// GET with the brand header.
QCoro::Task<Json> apiGetHeaderService(QString endpoint);
// Multipart POST to "upload_file_to_s3_server": the text fields, then the
// file at filePath as the part "image_file".
QCoro::Task<Json> apiImagePostHeaderService(FormFields fields, QString filePath);

} // namespace ApiService
