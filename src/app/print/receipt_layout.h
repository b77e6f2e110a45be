#pragma once
// The rows receipts and report slips are written in (left text, two columns,
// centred text, item row, divider) in their three renderings: fixed-width
// text lines, ESC/POS grid columns, and rendered images for scripts the
// printer's code page lacks. Each row is complete in the sink before the
// call returns.

#include "print/escpos_builder.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The fixed-width line helpers of the formatter in force (set up for the
// paper's line width).
class LinePadder {
public:
    virtual ~LinePadder() = default;
    virtual QString padLine1(const QString &name, const QString &qty, const QString &rate, const QString &amount) = 0;
    virtual QString padLine2(const QString &left, const QString &right) = 0;
    virtual QString padLine3(const QString &label, const QString &value) = 0;
    virtual QString padLine4(const QString &text) = 0;
};

struct ReceiptLayoutConfig {
    QString paperSize = QStringLiteral("78mm");
    int dotsWidth = 576;
    int dividerBarWidth = 512;
    bool imageMode = false;       // every row as an image
    bool fixedWidthLines = true;  // pre-padded text lines (else grid columns)
    bool network = false;         // rows go straight to a socket
    bool is58mm() const { return paperSize == QLatin1String("58mm"); }
};

class ReceiptLayout {
public:
    using Sink = std::function<void(const QByteArray &)>;
    ReceiptLayout(EscPosBuilder &builder, Sink sink, LinePadder &padder, ReceiptLayoutConfig config);

    const ReceiptLayoutConfig &config() const { return m_cfg; }
    EscPosBuilder &builder() { return m_builder; }
    void send(const QByteArray &bytes) { if (m_sink) m_sink(bytes); }

    // Row operations. All but printItemRow and printDivider replace a row
    // that fails with "..." and go on.
    void printLeftRow(const QString &text, bool isBold = false);
    void printRow(const QString &left, const QString &right, bool isBig = false, bool isBold = false,
                  bool isleft = false, int leftW = 6, int rightW = 6);
    void printOneRow(const QString &text, PosAlign a = PosAlign::center, bool isBig = false);
    void printOneLine(const QString &text);
    void printcenterRow(const QString &text);
    void printItemRow(const QString &name, const QString &qty, const QString &rate, const QString &amount,
                      bool bold);
    void printDivider();
    void printCatch(const QString &error = {});

    // Image renderers.
    void printtexttoimage(const QString &text, PosAlign align, bool large, bool isbold = false);
    QImage textToReceiptImageAutoScale(const QString &text, PosAlign align, int width,
                                       const QString &fontFamily = QStringLiteral("NotoSans"),
                                       bool isbig = false, bool isbold = false, int maxFontSize = 34,
                                       int minFontSize = 24) const;
    QImage columnsToReceiptImage(const QStringList &texts, const std::vector<PosAlign> &aligns,
                                 const std::vector<int> &percents, bool bold, int width,
                                 bool isbig = false) const;
    void twocolumnimage(const QString &left, const QString &right, bool large, bool bold, bool wideLeft);
    void fourcolum(const QString &name, const QString &qty, const QString &rate, const QString &amount, bool bold);
    QImage dividerLine(int width) const;
    static QImage fastDivider(int width);
    QImage totalLineImage(const QString &label, const QString &value) const;

    // Black and white by luminance 0.3 R + 0.59 G + 0.11 B: at least 0.72 is
    // paper. Throws "Failed to convert image" for an image without pixels.
    static QImage threshold(const QImage &rgba);
    // The installed family for one of our family names.
    static QString resolveFamily(const QString &family);

private:
    template <typename F> void guarded(F &&f);

    EscPosBuilder &m_builder;
    Sink m_sink;
    LinePadder &m_pad;
    ReceiptLayoutConfig m_cfg;
};
