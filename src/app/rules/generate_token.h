#pragma once
// Order numbers, tokens and display tokens of a sale, and estimate numbers.
//
// Nothing is stored here: every call derives the next numbers from the
// user's newest stored sale (tblorder, or tblestimateorder for estimates)
// and the settings order_token, display_token and dt_date that the checkout
// writes after each stored sale. Two calls without a stored sale between
// them give the same numbers; keeping two sales apart is RetailInvoice's job.
//
// "Now" is Clock::current().now(), read as local time.

#include <QDateTime>
#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

// "token", "orderno", "display_token".
using TokenMap = QMap<QString, QString>;

class GenerateToken {
public:
    // The values of the last call; callers set both to 1 before a call.
    int sequence = 1;
    int displayNo = 1;

    // Fails (throws) when the user's newest stored row cannot be read: a
    // time not in "yyyy-MM-dd HH:mm:ss", order data that is not JSON, or a
    // sequence or display token that is not a whole number. An order_token
    // setting whose sequence cannot be read is passed over.
    QCoro::Task<TokenMap> generateToken();
    // "O<terminal outlet>-<terminal code>-" + the terminal sequence padded to
    // six digits (wider past 999999). Never fails: every reading problem gives sequence 1. The
    // count restarts only in a year after the newest terminal sale's, and
    // then after the numbers already given in that year (a clock put back).
    QCoro::Task<QString> buildTerminalOrderNo(QDateTime now);
    QCoro::Task<TokenMap> generateEstimateToken();

    // The synchronous bodies of the three calls above.
    TokenMap generateTokenNow();
    QString terminalOrderNoFor(const QDateTime &now);
    TokenMap generateEstimateTokenNow();

    // The order number forms take the current form strictly after this moment.
    static QDateTime currentFormSince();
    // Display number padded to 4 digits, or to 2 in the two-digit mode.
    static QString padDisplay(int n, bool twoDigits);

    // Whether the sequence of a last order number can be read: empty, no
    // "-", or a whole number after the last "-".
    static bool readableOrderNo(const QString &orderNo);
    // Stores a last order number the server sent as the setting order_token;
    // one whose sequence cannot be read is stored as "", and numbering goes
    // on from the stored sales.
    static void storeLastOrderNo(const QString &orderNo);
    // Records a number as given by this till, stored or not. Every later
    // number of the same user or terminal comes after it, whatever rows
    // are cleared and whatever a sign-in stores.
    static void recordGiven(const QString &orderNo);
};
