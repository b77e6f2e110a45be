#pragma once
// The rules of the settings page's point-of-sale rows and of the small
// dialogs behind them, apart from their widgets: shown values, the kiosk
// address, the payment-mode shortcuts, the PLU layout example, the amount
// slots, the reporting e-mails and the billing screen's category choice.

#include "model/master_records.h"
#include "model/record_rules.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>
#include <vector>

namespace possettings {

// --- rows ------------------------------------------------------------------

// B-3: the caption key of a stored menu layout ("menu_type2" for any other).
QString menuUiCaptionKey(const QString &menuUi);
// B-3-a: the caption key of a stored colour style.
QString colorStyleCaptionKey(const QString &style);
// B-3-b: the column counts offered.
const QStringList &itemColumnChoices();
// B-16 (A): the online-order sounds, and the row the picker marks for a
// stored name (the first when it is not one of them).
const QStringList &onlineOrderSounds();
int soundIndex(const QString &name);
// B-17: the hint with every "{{waiterId}}" replaced by the waiter id while
// two-digit tokens are off, by nothing while they are on.
QString displayTokenHint(const QString &hint, const QString &waiterId, bool twoDigit);
// B-18: what the share sheet gets.
QString kioskShareText(const QString &kiosk);
// B-18: the address to open; only a web address (http or https with a host).
std::optional<QUrl> kioskUrl(const QString &kiosk);
// B-5: the kitchen-display PIN as the row shows it (never the PIN itself).
QString maskedPin(const QString &stored);
// Whether a PIN setting still holds the program's built-in default (not
// stored, or "null"), which anyone may know: the row asks for the shop's own.
bool builtInPin(const QString &key);
// Why the settings refuse a kitchen display PIN ("" when it may be stored):
// fewer than four digits, anything but digits, one digit throughout, or the
// built-in PIN.
QString kdsPinProblem(const QString &pin);
// Whether a typed PIN lets a kitchen display in under the stored value; a
// PIN the settings refuse lets none in, whatever is stored. It hashes: run
// it off the UI thread where that matters.
bool kdsPinAdmits(const QString &stored, const QString &typed);
// B-12 and the reporting e-mails: the server accepted ("success" is the number 1).
bool accepted(const Json &reply);

// --- payment-mode shortcuts ----------------------------------------------------

// The stored object's members as texts; an unreadable value or one that is
// not an object gives none.
std::vector<std::pair<QString, QString>> parseShortcuts(const QString &stored);
// The field text of a payment mode: its member, as text, or "".
QString shortcutOf(const std::vector<std::pair<QString, QString>> &members, const QString &modeId);
// One character a-z, A-Z or 0-9 (what the key field lets through).
bool isShortcutChar(const QString &text);

struct ShortcutMode {
    QString id;
    QString name;
    QString key; // the field's text
};
struct ShortcutSave {
    bool ok = false;
    QString json;    // to store when ok
    QString message; // why not, when not ok
};
// The object to store, in mode order; the first reserved (f, s) or doubled
// key refuses the whole save.
ShortcutSave buildShortcuts(const std::vector<ShortcutMode> &modes);

// --- PLU layout -------------------------------------------------------------------

// The longest product or weight group a label layout may have; no scale
// label holds more digits, and the example is built digit by digit.
constexpr int kMaxPluLength = 64;
// A length field as a whole number (0 when it holds none).
int pluLength(const QString &text);
// A length the layout can use: 1..kMaxPluLength.
bool pluLengthOk(int length);
// The example code; "" while either length is not one pluLengthOk takes.
QString pluSample(const QString &prefix, const QString &productLen, const QString &weightLen);

// --- amount slots -------------------------------------------------------------------

// Adds a formatted amount at the end unless it is empty or already there.
bool addSlot(QStringList &list, const QString &formatted);
QString joinSlots(const QStringList &list);

// --- reporting e-mails -----------------------------------------------------------

// The stored list: split at ",", each entry trimmed, empty entries dropped.
QStringList splitEmails(const QString &stored);
// What the entry field's text adds to the list, if anything: a text ending
// in a blank that holds "@" and ".", trimmed, and not in the list yet.
std::optional<QString> emailToAdd(const QString &fieldText, const QStringList &list);
// The list as sent and stored: trimmed, empty entries dropped, joined by ",".
QString joinEmails(const QStringList &list);

// --- billing-screen categories ----------------------------------------------------

// The ids of the categories, in their order.
QStringList categoryIds(const std::vector<CuisinePojo> &categories);
// The starting selection: the stored array as stored, or every category
// while nothing (or something that is not an array) is stored.
QStringList initialCategorySelection(const QString &stored, const QStringList &allIds);
// Selecting appends the id; deselecting removes it.
void toggleCategory(QStringList &selection, const QString &id, bool selected);
// The stored form: a JSON array of the ids, in order.
QString categoryJson(const QStringList &ids);

} // namespace possettings
