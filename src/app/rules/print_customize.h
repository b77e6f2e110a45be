#pragma once
// What the receipt and invoice customisation dialogs offer: the receipt's
// switch rows, the invoice's switch sections, label fields and colour
// themes. The dialogs read and store each key through the settings facade;
// the receipt printing and the invoice generator read the same keys.

#include <QColor>
#include <QString>

#include <vector>

namespace printcustomize {

// --- receipt (cash printer) ---------------------------------------------------

enum class FollowUp { None, KotComment, CurrencySymbol };

struct ReceiptRow {
    const char *label; // translation key
    const char *key;   // yes/no setting
    FollowUp followUp = FollowUp::None; // opened when switched on
};
// The rows in display order.
const std::vector<ReceiptRow> &receiptRows();
// A row's shown title: its position from 1, ") " and the translated label
// (the delivery time's first ":" dropped).
QString receiptRowTitle(int index, const QString &labelKey, const QString &translated);

// --- invoice PDF -------------------------------------------------------------------

struct PdfRow {
    const char *label; // fixed English
    const char *key;
};
struct PdfSection {
    const char *title;
    std::vector<PdfRow> rows;
};
const std::vector<PdfSection> &pdfSections();
// A switch row's title within its section: position from 1, ")  ", label.
QString pdfRowTitle(int index, const QString &label);

struct PdfTheme {
    const char *id;
    const char *name;
    QColor swatch;
};
const std::vector<PdfTheme> &pdfThemes();
// Relative luminance above 0.8: the swatch needs a border to be seen.
bool isLightSwatch(const QColor &c);

// A label field's stored value: the text as typed, or the built-in label
// while it is empty or blanks only.
QString labelToStore(const QString &typed, const QString &builtIn);

} // namespace printcustomize
