#pragma once
// Credit notes (sale returns), debit notes (purchase returns) and goods
// receipt notes (stock received against a purchase order) from a plain note
// map. After asking how to print, a note goes out either as an A4 PDF
// through the platform's print step, or as ESC/POS on the thermal printer:
// the network cash printer when that is set, else the ESC/POS printer of the
// price-label screens.
//
// The note map (every member may be missing): "note_no", "date",
// "party_label" ("Party"), "party_name" ("-"), "ref_label" ("Ref"),
// "ref_no" (printed only when not empty), "items" (a list of
// {"name", "qty", "price" or "cost", "amount"}), "total", "mode" (refund
// mode), "mode_label" (what the mode line says, "Refund mode" when missing)
// and "reason". Kinds: "credit", "grn", "exchange", anything else a debit note.

#include "model/record_rules.h"
#include "print/escpos_builder.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QWidget;

class RetailNotePrint {
public:
    // The prompt's name of the kind ("credit note", "GRN", "debit note"),
    // the document title and the footer line.
    static QString promptName(const QString &kind);
    static QString title(const QString &kind);
    static QString footer(const QString &kind);

    // The store block, read each time a note is printed.
    struct Store {
        QString name;     // restaurant_name
        QString address;  // restaurant_address
        QString email;    // restaurant_email
        QString currency; // currency
        int decimals = 2; // the outlet's amount decimals
    };
    static Store store();

    // One thermal print operation. A spread line is one run of text: `text`
    // at the left and the first column's text at the right, in `styles`.
    struct Op {
        enum class Type { text, row, spread, divider, feed, cut } type = Type::text;
        QString text;
        PosStyles styles;
        std::vector<PosColumn> columns;
    };
    static std::vector<Op> compose(const Json &note, const QString &kind, const Store &store);
    // Operations to ESC/POS bytes (Latin-1, row spacing 5), after a reset.
    static QByteArray toBytes(PosPaperSize paper, const std::vector<Op> &ops);
    // Sends the operations over one connection; true when all was sent.
    static QCoro::Task<bool> toWifi(PosPaperSize paper, QString address, quint16 port, std::vector<Op> ops);
    // The A4 document.
    static QByteArray buildPdf(const Json &note, const QString &kind, const Store &store);

    // Asks "A4 PDF", "Thermal (58/80mm)" or "Skip" and prints; completes when
    // the print has been handed over (or skipped).
    static QCoro::Task<void> promptPrint(QWidget *context, Json note, QString kind);
    static QCoro::Task<void> printPdf(Json note, QString kind);
    static QCoro::Task<void> printThermal(QWidget *context, Json note, QString kind);

    // "Store credit", "Replace", "Cash", or the mode as given.
    static QString modeLabel(const QString &mode);
    // A member's number: its text form read as a number, 0 when missing or unreadable.
    static double num(const Json &map, const char *key);

    // The prompt dialog: the title; answers "pdf", "thermal" or nothing.
    using Prompt = std::function<QCoro::Task<std::optional<QString>>(QWidget *, QString title)>;
    static void installPrompt(Prompt prompt);

    static constexpr int kConnectTimeoutMs = 6000;
};
