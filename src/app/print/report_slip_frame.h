#pragma once
// What every report slip shares: the rows of the job's layout at the paper's
// width, the common header, user and closing blocks, the three label
// tables, and the reading of slip data (texts, amounts, quantities).
//
// Slip data comes from server replies, so every text read from it has its
// control characters removed before it reaches the printer.

#include "print/other_print_receipt.h"
#include "rules/print_format.h"

#include <QString>

#include <memory>
#include <stdexcept>

// A slip value of another kind than the slip expects (a list that is not a
// list, a name that is not a text). It ends the build; the job reports it.
class SlipDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SlipFrame {
public:
    enum class Table { english, print, ui };

    SlipFrame(OtherPrintReceipt &request, PrintJob &job);
    ~SlipFrame();
    SlipFrame(const SlipFrame &) = delete;
    SlipFrame &operator=(const SlipFrame &) = delete;

    OtherPrintReceipt &request() { return m_req; }
    PrintJob &job() { return m_job; }
    PrintFormat &format() { return m_format; }
    ReceiptLayout &rows() { return *m_layout; }
    bool narrow() const { return m_job.is58mm; }
    // When the builder started, "dd-MM-yyyy HH:mm:ss".
    QString printTime() const { return m_printTime; }

    // --- rows -------------------------------------------------------------
    void centred(const QString &text, bool large = false);
    void twoColumn(const QString &left, const QString &right, bool bold = false);
    void left(const QString &text, bool bold = false);
    void item(const QString &name, const QString &qty, const QString &rate, const QString &amount, bool bold);
    void boldLine(const QString &text);
    void divider();
    void feed();
    void cut();
    void drawerKick();
    void image(const QImage &image);

    // --- blocks -----------------------------------------------------------
    // Brand name large, a feed, the outlet name.
    void standardHeader();
    // The signed-in user and the print time (two rows on 58 mm paper).
    void userAndTime();
    // The powered-by line from the given table, a feed and the cut.
    void closing(Table table);
    // The opening of a report: standardHeader, userAndTime and a divider.
    void reportHeader();
    // reportHeader, then the data's start and end dates, each when it has one.
    void datedReportHeader(const Json &data);

    // --- labels and numbers -----------------------------------------------
    // A key of one table; a key the table lacks gives "". Throws when the
    // tables have not been set up.
    static QString label(Table table, const char *key);
    // Outside text made safe for the printer (no control characters).
    static QString clean(const QString &text);
    // An amount in the outlet's format; a text that is no number stays as it is.
    QString amount(const QString &text) const;
    // The amount under key of a data map (slipdata::text).
    QString amountAt(const Json &map, const char *key) const;
    // Always two decimals; no number counts as 0.
    static QString quantity(const Json &value);

private:
    OtherPrintReceipt &m_req;
    PrintJob &m_job;
    PrintFormat m_format;
    std::unique_ptr<LinePadder> m_padder;
    std::unique_ptr<ReceiptLayout> m_layout;
    QString m_printTime;
};

// Reading slip data. Where the Dart-era screens looked a key up, a missing
// key and a null value are the same thing.
namespace slipdata {

// The value under key, or nullptr when the map lacks it or holds null there.
const Json *find(const Json &map, const char *key);
bool has(const Json &map, const char *key); // the key is there, even with null
// The text form of the value ("null" when missing), cleaned.
QString text(const Json &map, const char *key);
// The same, with orElse for a missing or null value.
QString textOr(const Json &map, const char *key, const QString &orElse);
// A name: a text, "null" when missing; any other kind throws SlipDataError.
QString name(const Json &map, const char *key);
// The list under key; empty when missing or null; throws when it is another kind.
const Json &list(const Json &map, const char *key);
// The list under key when it is one, else an empty list (lenient slips).
const Json &listOrEmpty(const Json &map, const char *key);
// An entry of a list as a map: throws SlipDataError when it is not one.
const Json &entry(const Json &value, const char *what);
// An entry of a list as a map; a value of another kind counts as an empty map.
const Json &entryOrEmpty(const Json &value);
// A record field the slip cannot do without; the dash stands in for it.
QString field(const OptText &value);

} // namespace slipdata

// The slip builders' short names for a key of the English, print or UI table.
namespace sliplabel {

QString en(const char *key);
QString pr(const char *key);
QString ui(const char *key);

} // namespace sliplabel
