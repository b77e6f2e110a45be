#pragma once
// The A4 tax invoice of one order as a PDF: a header band (logo, brand,
// outlet, address, phone and tax number, the document-type badge, order
// number and date) and a footer band ("Page X / Y") on every page; order
// details and bill-to boxes, the items table with switchable columns,
// totals with tax summary and amount in words, payment details, bank and
// terms boxes and the signature block. What is shown follows the pdf_*
// settings; colours follow the theme in pdf_theme. Fonts are installed ones
// (Noto Sans, else Roboto, else the Helvetica clone), never downloaded.
//
// Amounts are written with the outlet's decimals (setting dval): a whole
// amount without decimals, any other with exactly that many.

#include "model/send_order_pojo.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>
#include <vector>

class QWidget;

// The eighteen section switches, read once per document.
struct InvoiceSwitches {
    std::map<QString, bool> on;
    // A key missing from the map counts as on.
    bool operator()(const QString &key) const;
    static const QStringList &keys();
    // One settings read per key: never stored or "true" is on.
    static InvoiceSwitches load();
};

struct InvoiceTheme {
    QColor primary, dark, tint, border;
    bool isLight = false;
    // The theme of a pdf_theme text; any other text gives "teal".
    static InvoiceTheme named(const QString &key);
};

// The outlet texts and logo the callers pass.
struct InvoiceOutlet {
    QString address;     // restaurant_address
    QString brandName;   // brandname
    QString currency;    // currency
    QString footer;      // receipt_footer
    QString outletName;  // restaurant_name
    QString phone;       // restaurant_phone
    QString taxNumber;   // gstno
    QByteArray logo;     // PNG bytes of logo.png, empty for none
};

class InvoicePdfGenerator {
public:
    // The document's bytes. context (may be null) translates the order
    // status. Throws std::runtime_error when the PDF cannot be written.
    static QByteArray generate(const InvoiceOutlet &outlet, const SendOrderPojo &order, const QWidget *context);
    // The outlet texts from the settings, and logo.png of the
    // application-support folder when it can be read.
    static InvoiceOutlet outletFromSettings();

    // --- rules shared by the sections (public for tests) ------------------
    // A whole amount without decimals, any other with `decimals` decimals.
    static QString fmt(double x, int decimals);
    // "dd MMM yyyy" (or "dd MMM yyyy hh:mm AM" with isTime) of a
    // day/month/year text or an ISO date; other text comes back unchanged.
    static QString fmtDate(const QString &text, bool isTime = false);
    // A number in a text, a JSON object's member `key`, or the sum of that
    // member over a JSON array; 0 for anything else.
    static double jsonAmount(const std::optional<QString> &text, const char *key);
    // "1st", "2nd", "3rd", "4th", "11th", "21st".
    static QString ordinal(int n);
    // The first of token, txnId, bankTxnId, retrievalReferenceNo,
    // merchantTransactionId whose text form is neither blank nor "null".
    static QString txnReference(const Json &object);
    // The transaction reference of an order's txnId.
    static QString transactionReference(const SendOrderPojo &order);
    static bool hasPaymentInfo(const SendOrderPojo &order, const QString &txnRef);
    // The tax name up to its first "@", trimmed.
    static QString taxShortName(const std::optional<QString> &name);

    // Header texts and widths of the items table's columns.
    struct Column {
        QString header;
        double fixed = 0; // 0: flex
        double flex = 0;
    };
    static std::vector<Column> itemColumns(const InvoiceSwitches &s);
};
