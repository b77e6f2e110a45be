#pragma once
// A request that changes money, stock or a record whose answer was lost may
// be on the server already. The screen that sent it notes the outcome here,
// under the request's own key; until a send of that key is answered, the
// next one asks the cashier before it goes. The mark is kept in the settings
// store, so a screen opened again, or the till started again, still asks.

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QString>

class QWidget;

namespace unansweredSend {

using Json = nlohmann::ordered_json;

// The key of a request about one subject (a cash in or out, a customer's
// wallet, a supplier, a bill): a lost answer about one must neither make a
// send about another ask, nor be cleared by that send's answer.
QString keyFor(const QString &request, const QString &subject);
// Units of a bill going back, by a sale return or an exchange: either one
// lost may have given them back, so a send of the other asks too.
QString billReturnKey(const QString &billNo);

// Whether the last send of this key got no answer.
bool pending(const QString &key);
// The reply of a send of this key: an unknown outcome marks it, any answer
// clears it.
void note(const QString &key, const Json &reply);
// Sets or clears the mark by hand: a send answered whose result the till has
// not kept yet (an item created, its record not read) is as open as a lost one.
void keep(const QString &key, bool open);
// True when a send of this key may go now: the last one was answered, or
// the cashier, told that it may be on the server, chose to send again
// (`check` says what to look at first). The mark stays until the send's
// answer is noted.
QCoro::Task<bool> mayGo(QWidget *context, const QString &key, const QString &check);

} // namespace unansweredSend
