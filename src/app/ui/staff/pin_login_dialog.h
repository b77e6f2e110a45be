#pragma once
// The gate in front of guarded actions. The caller hands over the stored
// PIN (a hash, as the settings keep it); the gate checks what is typed on
// the PIN pad against it and runs onSuccess on a match (the caller's action,
// which closes the gate). An empty stored PIN never matches: the action
// stays locked until a PIN is configured. Where allowed, a signed-in
// manager's card replaces the PIN pad.

#include "model/login_records.h"
#include "model/record_rules.h"

#include <QFrame>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class PinEntryField;
class RfidScanView;

// The card that may replace the PIN, when card sign-in applies: switch
// rfid_authentication on and a manager with a card (the given user, else the
// signed-in one). The value is the stored card (clear or hashed).
std::optional<QString> staffCardToMatch(bool allowCard, const std::optional<Waiter> &waiter = std::nullopt);
// Whether a typed PIN is the program's built-in default, which anyone may
// know: no gate admits it, whatever is stored.
bool isBuiltInPin(const QString &typed);
// Constant-time comparison of a typed PIN or card with a stored one; an
// empty stored value never matches, nor does the built-in PIN.
bool staffSecretMatches(const QString &stored, const QString &typed);
// Tells why a typed PIN was refused: the built-in PIN, or a wrong one.
void showPinRefusal(QWidget *dialog, const QString &typed);

class PinLoginDialog : public QFrame {
    Q_OBJECT
public:
    struct Params {
        std::function<void()> onSuccess;
        QString pin; // the stored (hashed) PIN
        QString title;
        QString prompt;
        OptText heading;
        OptText message;
        bool allowCard = false;
    };
    explicit PinLoginDialog(Params params, QWidget *parent = nullptr);

    bool cardMode() const { return m_cardMode; }
    PinEntryField *pad() const { return m_pad; }
    RfidScanView *scanView() const { return m_scan; }

    void pinEntered(const QString &typed);
    void cardScanned(const QString &card);

    // The common use: the gate for the PIN stored under pinKey, closed with
    // true on success (nothing when closed by its button).
    static PinLoginDialog *forPinKey(const QString &pinKey, const QString &title, const QString &prompt,
                                     bool allowCard = false);
    // The same with a stored PIN value in hand.
    static PinLoginDialog *forStoredPin(const QString &storedPin, const QString &title, const QString &prompt,
                                        bool allowCard = false);

private:
    Params m_p;
    bool m_cardMode = false;
    QString m_card;
    PinEntryField *m_pad = nullptr;
    RfidScanView *m_scan = nullptr;
};
