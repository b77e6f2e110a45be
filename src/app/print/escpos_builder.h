#pragma once
// Our own ESC/POS command builder. Every call returns the bytes of one
// command group; the caller decides where they go (a socket or a byte list).
// Text is encoded for the selected code table (Latin-1 by default) and never
// carries control bytes other than line feeds, so printed outside text cannot
// open the drawer or cut the paper.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <map>
#include <optional>
#include <vector>

enum class PosPaperSize { mm58, mm72, mm80 };
enum class PosAlign { left, center, right };
enum class PosCut { full, partial };
enum class PosDrawerPin { pin2, pin5 };

struct PosStyles {
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    PosAlign align = PosAlign::left;
    int height = 1; // 1..8
    int width = 1;  // 1..8
    bool fontB = false;
};

// One cell of the 12-column grid.
struct PosColumn {
    QString text;
    int width = 6; // twelfths of the line
    PosStyles styles;
};

// The code tables a printer understands, by name, with their ESC t numbers.
struct CapabilityProfile {
    QString name = QStringLiteral("default");
    std::map<QString, int> codePages;
    int codePageId(const QString &page) const; // -1 when unknown
    static CapabilityProfile load(const QString &name = QStringLiteral("default"));
};

class EscPosBuilder {
public:
    // codeTable is one of the text encodings below ("ISO_8859-1", "CP1252",
    // "CP437", "CP858"); spaceBetweenRows is the dot feed after a grid row.
    EscPosBuilder(PosPaperSize paper, CapabilityProfile profile, int spaceBetweenRows = 5,
                  QString codeTable = QStringLiteral("ISO_8859-1"));

    PosPaperSize paper() const { return m_paper; }
    int spaceBetweenRows() const { return m_space; }
    // Characters of one line in font A or B at size 1.
    int charsPerLine(bool fontB = false) const;

    // ESC @, then the code table (ESC t n) and font A (ESC M 0).
    QByteArray reset();
    // Styled text followed by a line feed (and linesAfter more).
    QByteArray text(const QString &text, const PosStyles &styles = {}, int linesAfter = 0);
    // A row of the 12-column grid; widths must add up to 12. Cells longer than
    // their column wrap onto further lines of the row.
    QByteArray row(const std::vector<PosColumn> &cols);
    QByteArray feed(int lines);            // ESC d n
    QByteArray cut(PosCut mode = PosCut::full); // five lines, then GS V 0/1
    QByteArray beep(int times = 1, int duration = 9); // ESC B n t
    QByteArray drawer(PosDrawerPin pin = PosDrawerPin::pin2); // ESC p m 0x33 0x30
    // GS v 0 raster image; dark pixels (luminance below half) print.
    QByteArray imageRaster(const QImage &image, PosAlign align = PosAlign::center);
    // ESC * column-format bit image (24-dot double density), bands of 24 rows.
    QByteArray image(const QImage &image, PosAlign align = PosAlign::center);

    // Encodes text for the code table: characters it cannot hold become '?',
    // line feeds stay, every other C0 control and DEL is dropped.
    QByteArray encode(const QString &text) const;
    // Removes C0 controls and DEL from outside text (tabs, line breaks and
    // carriage returns become a blank).
    static QString cleanText(const QString &text);

    // 1-bit rows of an image, MSB first, width rounded up to whole bytes.
    static std::vector<std::vector<bool>> toMono(const QImage &image);

private:
    QByteArray styleBytes(const PosStyles &s);
    QByteArray alignBytes(PosAlign a);
    void resetState();

    PosPaperSize m_paper;
    CapabilityProfile m_profile;
    int m_space;
    QString m_codeTable;
    // What the printer currently has, so a style is sent only when it changes.
    struct State {
        bool bold = false, underline = false, reverse = false, fontB = false;
        PosAlign align = PosAlign::left;
        int height = 1, width = 1;
    } m_state;
};
