#pragma once
// The staff PIN dialog: a lock symbol over the PIN pad (or the card scan
// view when a manager's card may be used). Given no PIN to check, it hands
// the typed PIN to its caller, which checks it with the server; given a
// stored PIN, it checks the entry itself, and an empty stored PIN never
// matches (the action stays locked). The caller closes the dialog.

#include "model/login_records.h"

#include <QFrame>
#include <QString>

#include <functional>
#include <optional>

class PinEntryField;
class RfidScanView;

class WaiterLoginDialog : public QFrame {
    Q_OBJECT
public:
    struct Params {
        std::optional<QString> title; // none: the translated "plz_type_pwd"
        // None: hand the typed PIN over. A value: the stored (hashed) PIN to
        // check against; "" is a PIN never configured.
        std::optional<QString> pin;
        std::function<void(std::optional<QString> typed)> onSuccess;
        std::optional<Waiter> waiter;
        bool allowCard = false;
    };
    explicit WaiterLoginDialog(Params params, QWidget *parent = nullptr);

    bool cardMode() const { return m_cardMode; }
    PinEntryField *pad() const { return m_pad; }
    RfidScanView *scanView() const { return m_scan; }
    QString titleText() const { return m_title; }

    void pinEntered(const QString &typed);
    void cardScanned(const QString &card);

    // Closes with the typed PIN (hand-over form) or true (checking form).
    static WaiterLoginDialog *closingOnSuccess(Params params);

private:
    Params m_p;
    QString m_title;
    bool m_cardMode = false;
    QString m_card;
    PinEntryField *m_pad = nullptr;
    RfidScanView *m_scan = nullptr;
};
