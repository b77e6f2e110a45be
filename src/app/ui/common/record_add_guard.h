#pragma once
// An add whose answer was lost may have created the record. Its mark is kept
// with the other unanswered sends'; before the record is added again, the
// server is read back by the record's own key (a name, a phone number), and
// only the server's own "none" lets it be created. A refused or failed read
// is no "none": it is said and nothing is sent. A record without a key the
// server can be asked about cannot be read back: the cashier is asked instead.

#include "apis/endpoint.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>

class QWidget;

namespace recordAdd {

using Json = nlohmann::ordered_json;

struct ReadBack {
    bool held = false;   // the server has the record (`record`)
    bool absent = false; // the server answered that it has none
    Json record;
    QString reason; // why it could not be read
};
// Asks the server for the record; empty when the record has no key to ask by.
using Reader = std::function<QCoro::Task<ReadBack>()>;

// A reader that reads the whole list `list` answers and looks in it (see inList).
Reader inListOf(api::Endpoint list, const char *field, QString value, api::Args args = {});

// The customer add's key and reader: by the phone number, looked up with the
// server's customer search.
QString customerKey(const QString &phone);
Reader customerByPhone(QString phone);

// A card given to a customer: by the card number, through the card check
// (its holder is the customer: held; a known card without one: none).
QString cardKey(const QString &cardNumber);
Reader cardOf(QString customerId, QString cardNumber);

// Why a read-back failed: the client code's text, the server's own words,
// else the code it answered with.
QString refusalOf(const Json &reply);

// A list reply read for the element whose `field` is `value` (case and outer
// spaces aside). Only a list answered with a 2xx `status` is the server's
// answer; anything else (an error status, an error map, a client code) is a
// read that failed, with its reason.
ReadBack inList(const Json &reply, int status, const char *field, const QString &value);

// The mark's key of an add (`request`, its endpoint) of the record under
// `subject`, its key as typed (compared case and outer spaces aside).
QString key(const QString &request, const QString &subject);

enum class Go { Add, Held, Stop };
struct Before {
    Go go = Go::Add;
    Json record; // Held: the server's record
    QString say; // Stop: why, or empty when the cashier chose not to send
};
// Whether the screen can read a record the server holds; one it cannot is
// not kept, so it is no Held and its mark stays.
using Readable = std::function<bool(const Json &record)>;

// Whether an add under `key` may go: Add (no open mark, or the server's own
// "none", which clears it), Held (the earlier add created it; the mark is
// cleared) or Stop. `what` names the record in what is said ("category").
QCoro::Task<Before> beforeAdd(QWidget *context, QString key, Reader reader, QString what, Readable readable = {});

// What the screen says when the earlier add created the record.
QString heldText(const QString &what);

// The add's reply: an unknown outcome marks the key, any answer clears it.
void note(const QString &key, const Json &reply);

struct Sent {
    Go go = Go::Add;
    Json reply;  // Add: the add's reply
    Json record; // Held: the server's record
};
// The whole road of an add: beforeAdd, then the add (`send`) when it may go,
// its reply noted. What is not sent is said here (heldText, or why it stopped).
QCoro::Task<Sent> add(QWidget *context, QString key, Reader reader, QString what,
                      std::function<QCoro::Task<Json>()> send, Readable readable = {});

} // namespace recordAdd
