#pragma once
// Turns the key bursts of a keyboard-wedge scanner (or card reader) into
// codes. While it exists the listener hears every key press of the
// application's windows, whichever control has the focus, collects the
// characters that follow each other within the gap limit and, on the main
// Enter key, hands what it collected to onScan (possibly ""). A character
// that comes more than the gap after the one before starts a new collection.
//
// It wraps one control and shows only that one.
//
// Keys typed while a secret entry has the focus (a password or PIN field, a
// card-number field, or any control inside a dialog that holds one) are not
// collected at all, and drop a collection in progress: such codes must never
// reach a host that shows or prints them. A line edit that hides its text
// counts as secret; any other control is marked with the dynamic property
// kSecretEntry set to true (on itself or an ancestor).
//
// The gap is measured between the keys' own times (the window system's time
// of each press), not when the program gets round to them: a stall in the
// middle of a scan (an alert opening, a redraw, a slow slot) delivers the
// rest of its keys late, and they still belong to the same code. Keys made
// up without a time of their own (0) are timed on the injectable clock as
// they arrive.
//
// A line edit marked with the dynamic property kScanEntry (the billing
// screen's scan field) takes each scan as a fresh code: on the Enter that
// ends a burst of at least kFreshScanLength characters its text becomes that
// burst, whatever it held before (a code that found nothing, left in it).
//
// The Enter that ends a collected code never reaches a button with the
// focus, nor a dialog (either would press a button): the code is the
// scan's alone.
//
// A control that acts on an Enter itself (a search list punching its
// highlighted item) calls claimKey with that key press while it handles it:
// the collection that Enter ends is then dropped instead of handed to
// onScan, so one scan is not acted on twice. The window system hands a press
// to the window before the focused control, so the listener may already
// have queued that Enter when the claim comes.
//
// A modal dialog shown while a burst is coming would cut it: the window
// beneath drops the keys pressed until the dialog has the keyboard. A dialog
// that opens by itself (on a scan, a request's answer) first awaits
// keysSettled, so a scan under way ends whole before it shows.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QKeyEvent;

class BarcodeKeyboardListener : public QWidget {
    Q_OBJECT
public:
    using OnScan = std::function<void(const QString &code)>;
    static constexpr const char *kSecretEntry = "secretEntry";
    static constexpr const char *kScanEntry = "scanEntry";
    static constexpr int kFreshScanLength = 4;

    BarcodeKeyboardListener(QWidget *child, OnScan onScan,
                            std::chrono::milliseconds gapLimit = std::chrono::milliseconds(100),
                            QWidget *parent = nullptr);
    ~BarcodeKeyboardListener() override;

    QWidget *child() const { return m_child; }

    // Takes one character out of the queue ("\n" ends the code), timed now.
    void onKeyEvent(const QString &c);
    // Drops a collection whose last character came longer than the gap limit ago.
    void checkPendingCharCodesToClear();
    void resetScannedCharCodes();

    // The characters collected so far, joined.
    QString pending() const { return m_buffer.join(QString()); }

    // The key press being handled is taken by the caller (see above).
    static void claimKey(const QKeyEvent *event);

    // Completes once no key has been pressed for the gap limit of any live
    // listener; at once when none has.
    static QCoro::Task<void> keysSettled();

    // True while keys would go into a secret entry (see above).
    static bool secretEntryFocused();
    static bool dialogField(QWidget *focus);
    // True for a control that is, or lies inside, a secret entry.
    static bool isSecretEntry(const QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool isMainEnter(const QKeyEvent *event);
    // An Enter sent to `focus` would press something: it is a button, or
    // lies in a dialog (whose default button takes an Enter nobody used).
    static bool pressesControl(const QWidget *focus);
    // When a key was pressed: the window system's time (0: none) and the
    // clock's when it arrived.
    struct Stamp {
        quint64 key = 0;
        qint64 clockMs = 0;
    };
    static Stamp stampOf(const QKeyEvent *event);
    static Stamp now();
    // More than the gap limit lies between the two keys.
    bool apart(const Stamp &before, const Stamp &after) const;
    // The characters an Enter pressed at `at` would end (the queue's
    // included), or nothing when no code is being collected.
    std::optional<QString> collected(const Stamp &at) const;
    void keyBoardCallback(const QKeyEvent *event, const Stamp &at);
    struct Queued {
        QString c;
        Stamp at;
        bool claimed = false; // an Enter a control took for itself
    };
    void take(const QString &c, const Stamp &at);
    void enqueue(Queued c);
    void drain();
    void claim(const QEvent *event);

    QPointer<QWidget> m_child;
    OnScan m_onScan;
    std::chrono::milliseconds m_gap;
    QStringList m_buffer;
    std::optional<Stamp> m_lastKey;
    // The clock's time when the last key press came, whatever it was.
    std::optional<qint64> m_heardMs;
    std::deque<Queued> m_queue;
    bool m_drainPosted = false;
    // The key press being delivered: a window forwards it to the focus
    // control and controls pass it to their parents, and the filter sees it
    // at each stop; it counts once.
    const QEvent *m_seenEvent = nullptr;
    // The press being delivered queued an Enter (the queue's last entry).
    bool m_seenQueuedEnter = false;
    // The press a control claimed before this listener saw it (its end of
    // the collection is queued).
    const QEvent *m_claimedEvent = nullptr;
    // The press being delivered is an Enter that ends a code, kept from the
    // button with the focus.
    const QEvent *m_takenEnter = nullptr;
};
