// The camera scanner's decoding of a picture, and its viewfinder on a
// machine without a camera.

#include "periphery_fixture.h"

#include "platform/camera_decode.h"
#include "platform/camera_scanner.h"
#include "rules/print_format.h"

#include <QLabel>
#include <QCameraDevice>
#include <QMediaDevices>
#include <QPainter>
#include <QPushButton>
#include <QTransform>

namespace {

// An EAN-13 symbol drawn bar by bar (quiet zones included).
QImage ean13(const QString &digits, int module = 3, int height = 120)
{
    // Indexed by digit value: a string holds seven modules from left to right, with 1 for a black
    // one. This table and the next serve only the left half.
    static const char *L[] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                              "0110001", "0101111", "0111011", "0110111", "0001011"};
    static const char *G[] = {"0100111", "0110011", "0011011", "0100001", "0011101",
                              "0111001", "0000101", "0010001", "0001001", "0010111"};
    // Right-half codes are the matching L entries with 0 and 1 swapped, so digit 0 turns from
    // 0001101 into 1110010.
    static const char *R[] = {"1110010", "1100110", "1101100", "1000010", "1011100",
                              "1001110", "1010000", "1000100", "1001000", "1110100"};
    // The first digit gets no bars of its own. It picks the row that says which table each of the
    // next six digits uses, so a leading 8 gives LGLGGL.
    static const char *parity[] = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                   "LGGLLG", "LGGGLL", "LGLGLG", "LGLGGL", "LGGLGL"};
    // The string grows to 3 + 42 + 5 + 42 + 3 = 95 modules. The check digit is drawn as given, so
    // callers must pass thirteen digits with a correct last one.
    QString bits = "101";
    const int first = digits[0].digitValue();
    for (int i = 1; i <= 6; ++i) {
        const int d = digits[i].digitValue();
        bits += QLatin1String(parity[first][i - 1] == 'L' ? L[d] : G[d]);
    }
    bits += "01010";
    for (int i = 7; i <= 12; ++i) bits += QLatin1String(R[digits[i].digitValue()]);
    bits += "101";
    // At the default module of 3 this is 33 pixels a side, making the picture 285 + 66 = 351 wide.
    const int quiet = 11 * module;
    QImage img(bits.size() * module + 2 * quiet, height, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int i = 0; i < bits.size(); ++i)
        if (bits[i] == '1') p.fillRect(quiet + i * module, 10, module, height - 20, Qt::black);
    return img;
}

TEST(CameraDecode, ReadsBarcodesAndQrCodesFromPictures)
{
    // A sold-each item's barcode of the demo shop.
    EXPECT_EQ(decodeBarcode(ean13("8900000000012")).value_or("none"), "8900000000012");
    // Turned a little, as a hand holds it to a camera.
    const QImage turned = ean13("8900000000104").transformed(QTransform().rotate(7), Qt::SmoothTransformation);
    EXPECT_EQ(decodeBarcode(turned).value_or("none"), "8900000000104");

    // The QR code goes through a file, so a failed write also ends here: the picture loads as null
    // and the comparison sees "none".
    const QString png = testenv::dataDir() + "/qr.png";
    PrintFormat::writeQrPng("1765000000123", png, false);
    EXPECT_EQ(decodeBarcode(QImage(png)).value_or("none"), "1765000000123");

    // A readable picture without a code and a null picture must both give an empty result.
    QImage blank(400, 300, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_FALSE(decodeBarcode(blank));
    EXPECT_FALSE(decodeBarcode(QImage()));
}

class Viewfinder : public PeripheryTest {};

TEST_F(Viewfinder, WithoutACameraItSaysSoAndCancelAnswersMinusOne)
{
    // The message checked below appears only where no video input exists.
    if (!QMediaDevices::videoInputs().isEmpty()) GTEST_SKIP() << "this machine has a camera";
    // The scan is given a child page, yet the view is looked up in the window and must fill it.
    QWidget page(&window);
    auto scan = CameraScanner::current().scanBarcode(&page, QColor("#00BCD4"), "Cancel");
    QWidget *view = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (view = window.findChild<QWidget *>("cameraViewfinder")) != nullptr; }));
    EXPECT_EQ(view->geometry(), window.rect()) << "it covers the window";
    EXPECT_EQ(view->findChild<QLabel *>("message")->text(), "No camera found");
    auto *cancel = view->findChild<QPushButton *>("cancel");
    EXPECT_EQ(cancel->text(), "Cancel");
    shoot(&window, "viewfinder");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_EQ(testenv::run(std::move(scan)), "-1");
    // The answer can arrive before the view is deleted, so its removal is waited for separately.
    EXPECT_TRUE(testenv::waitUntil([&] { return window.findChild<QWidget *>("cameraViewfinder") == nullptr; }));
}

TEST_F(Viewfinder, AWindowThatGoesEndsTheScan)
{
    // Held by pointer so the window can be destroyed in the middle of a scan.
    auto other = std::make_unique<QWidget>();
    other->resize(400, 300);
    other->show();
    auto scan = CameraScanner::current().scanBarcode(other.get(), QColor("#00BCD4"), "Cancel");
    ASSERT_TRUE(testenv::waitUntil([&] { return other->findChild<QWidget *>("cameraViewfinder") != nullptr; }));
    // The view goes with its parent and nobody presses cancel; the pending scan must still finish,
    // with the same answer as a cancel.
    other.reset();
    EXPECT_EQ(testenv::run(std::move(scan)), "-1");
}

} // namespace
