#pragma once
// The settings facade. Every subsystem reads and writes settings through it;
// it reads the table on every call (nothing is cached) unless the caller
// hands it rows loaded once with DBSavePref::getAll().
//
// Text settings: a missing value or the stored text "null" reads as the key's
// built-in default ("" for keys without one); a stored "" stays "".
// Switches: on only when the stored text is exactly "true"; an unstored switch
// is on for the keys in defaultOnSwitches() and off otherwise.
//
// PINs are never stored or handed out in clear: saving a PIN key stores a
// salted PBKDF2-SHA256 hash, retriveString gives that hash text (or "" when
// the PIN was reset), and checkPin compares a typed PIN in constant time.
// The built-in default PIN of the action PINs is itself kept as a hash.
//
// All calls are synchronous and throw on a database failure (no fallback to
// the default in that case).

#include "database/db_save_pref.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

class KeyConst {
public:
    // The setting as text, never nothing. `list`, when not empty, is searched
    // instead of the table. `context` is the caller's widget; only
    // "menu_item_row" needs it (its default follows the window's orientation)
    // and throws std::invalid_argument without it.
    static QString retriveString(const QString &key, const SettingsRows &list = {},
                                 const QWidget *context = nullptr);
    static bool retriveVal(const QString &key, const SettingsRows &slist = {});
    // Stores a text setting; nothing is stored as "". PIN keys are hashed.
    static void saveString(const QString &key, const std::optional<QString> &value);
    static void saveVal(const QString &key, bool value);
    // The id of the user signed in on this till, as every sign-in stores it
    // (setting "waiterid"); what a request's "user_id" carries.
    static QString signedInUserId();

    // The built-in default of a text setting ("" for keys without one).
    static QString defaultString(const QString &key, const QWidget *context = nullptr);
    // Switches that count as on while unstored.
    static const QSet<QString> &defaultOnSwitches();

    // --- PINs -----------------------------------------------------------------
    // Setting keys that hold a PIN (stored hashed).
    static const QSet<QString> &pinKeys();
    static bool isPinKey(const QString &key) { return pinKeys().contains(key); }
    // True when `typed` is the PIN stored under `key` (or its default when
    // unstored or "null"). A PIN reset to "" matches only an empty entry.
    static bool checkPin(const QString &key, const QString &typed, const SettingsRows &list = {});
    // A new salted hash of a PIN, in the stored form
    // "pbkdf2-sha256$<iterations>$<salt>$<hash>" (base64 parts).
    static QString hashPin(const QString &pin);
    // Constant-time check of a typed PIN against a stored value (a hash, or
    // a clear value left by an older store).
    static bool verifyPin(const QString &stored, const QString &typed);
    static bool isPinHash(const QString &value);

    // --- sign-out (key_const_logout.cpp) -------------------------------------
    // Forgets the outlet: its identity, cash-drawer, rounding and FOC
    // settings, the cart and offer lists, the parked carts and the stored
    // staff users. Other settings (rest_uniq_id, printers, receipt options)
    // stay. Stops at the first failing store (throws).
    static void logoutOutlet();
    // Forgets the signed-in user, empties the cart and offer lists and the
    // parked carts and, on a device signed in with a device code or for a
    // brand sign-out, the outlet too (logoutOutlet). Every reset has
    // happened when it returns.
    static void logoutWaiter(bool brandLogout = false);
    // The bill's own state above this layer (its customer, the sale's
    // identity) that goes with the cart at a sign-out: the billing state
    // installs its reset here.
    static void setCartStateReset(void (*reset)());

    // The translated messages shown after a failed server call, in the UI
    // language of context ("" when the table lacks the key).
    static QString noNetMsg(const QWidget *context);
    static QString apiCatchErrorMsg(const QWidget *context);
};
