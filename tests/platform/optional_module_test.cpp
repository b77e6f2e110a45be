// The optional modules: found beside libapp whoever links it, and when one
// cannot be loaded its feature answers as it does without its device, with
// the failure logged.

#include "platform/camera_decode.h"
#include "platform/camera_scanner.h"
#include "platform/optional_module.h"
#include "platform/printer_transport.h"
#include "platform/printer_transport_spooler.h"
#include "platform/sound_player.h"
#include "labels/barcode_geometry.h"
#include "rules/print_format.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const char *const kModules[] = {"cups", "media", "bluetooth", "usb", "zint"};

QStringList g_warnings;
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg) g_warnings << text;
}

QImage qrPicture(const QString &text)
{
    const QString png = testenv::dataDir() + "/module-qr.png";
    PrintFormat::writeQrPng(text, png, false);
    return QImage(png);
}

TEST(OptionalModules, EachLoadsFromLibappsFolder)
{
    for (const char *name : kModules) {
        const QFileInfo file(OptionalModule::path(name));
        // Beside libapp, not beside the test program.
        EXPECT_TRUE(QFileInfo::exists(file.dir().filePath("libapp.so"))) << file.filePath().toStdString();
        EXPECT_TRUE(file.exists()) << name;
        EXPECT_TRUE(OptionalModule::load(name)) << name;
    }
    // What the media module installs is in use.
    EXPECT_EQ(decodeBarcode(qrPicture("MOD-1001")).value_or("none"), "MOD-1001");
}

// The modules are looked for in a folder where none loads: the media one is
// a broken file, the others are not there.
struct ModulesMissing : ::testing::Test {
    QTemporaryDir folder;
    QtMessageHandler previous = nullptr;
    QImage qr; // made while the modules are there
    void SetUp() override
    {
        qr = qrPicture("MOD-2002");
        QFile broken(folder.filePath("libvelna_media.so"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a library");
        broken.close();
        g_warnings.clear();
        previous = qInstallMessageHandler(keepWarnings);
        OptionalModule::setFolderForTests(folder.path());
        RawPrinterPort::install(nullptr);
        UsbPrinterPort::install(nullptr);
        CameraScanner::install(nullptr);
    }
    void TearDown() override
    {
        OptionalModule::setFolderForTests({});
        qInstallMessageHandler(previous);
    }
    int warningsNaming(const char *name) const
    {
        return int(g_warnings.filter(QStringLiteral("optional module %1 cannot be loaded").arg(name)).size());
    }
};

TEST_F(ModulesMissing, FeaturesActAsWithoutTheirDeviceAndEachFailureIsLoggedOnce)
{
    // Installed printers: none, and none opens.
    RawPrinterPort &queue = RawPrinterPort::current();
    EXPECT_TRUE(queue.installedPrinters().empty());
    EXPECT_EQ(queue.openPrinter("Kitchen"), RawPrinterPort::Handle(0));
    USBPrinter kitchen;
    kitchen.name = "Kitchen";
    USBPrinterManager manager(kitchen);
    EXPECT_EQ(testenv::run(manager.writeBytes(QByteArray("\x1b@"), true)), ConnectionResponse::openFailed);

    // USB and Bluetooth printers: nothing found, nothing sent.
    UsbDeviceRecord usb;
    usb.vendorId = "0x0416";
    usb.productId = "0x5011";
    EXPECT_TRUE(testenv::run(UsbPrinterPort::current().discover()).empty());
    EXPECT_FALSE(testenv::run(UsbPrinterPort::current().send(usb, QByteArray("x"))));
    const auto bt = BluetoothPrinterPort::makeReal();
    EXPECT_TRUE(testenv::run(bt->paired()).empty());
    EXPECT_FALSE(testenv::run(bt->connect("00:11:22:33:44:55")));
    EXPECT_FALSE(testenv::run(bt->write(QByteArray("x"))));
    bt->disconnect();

    // Sounds: an unknown name still fails, a known one plays nothing.
    SystemSoundPlayer player;
    EXPECT_THROW(player.play("bell.mp3"), std::runtime_error);
    EXPECT_NO_THROW(player.play("neworder.mp3"));

    // Barcodes and QR codes: none drawn.
    EXPECT_FALSE(makeBarcodeGeometry(BarcodeKind::code128, "LBL-42", true));
    EXPECT_THROW(PrintFormat::writeQrPng("MOD-2003", testenv::dataDir() + "/none.png", false), std::runtime_error);

    // Camera codes: none read; the viewfinder finds no camera.
    EXPECT_FALSE(decodeBarcode(qr));
    QWidget window;
    window.resize(480, 320);
    window.show();
    auto scan = CameraScanner::current().scanBarcode(&window, QColor("#00BCD4"), "Cancel");
    QWidget *view = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (view = window.findChild<QWidget *>("cameraViewfinder")) != nullptr; }));
    EXPECT_EQ(view->findChild<QLabel *>("message")->text(), "No camera found");
    QTest::mouseClick(view->findChild<QPushButton *>("cancel"), Qt::LeftButton);
    EXPECT_EQ(testenv::run(std::move(scan)), CameraScanner::kCancelled);

    for (const char *name : kModules) EXPECT_EQ(warningsNaming(name), 1) << name << ": " << g_warnings.join('\n').toStdString();
    EXPECT_TRUE(g_warnings.filter("libvelna_media.so").size() == 1) << "the broken file is named";

    // Back in libapp's folder, what the modules installed is used again.
    OptionalModule::setFolderForTests({});
    EXPECT_EQ(decodeBarcode(qr).value_or("none"), "MOD-2002");
    EXPECT_TRUE(makeBarcodeGeometry(BarcodeKind::code128, "LBL-42", true));
}

} // namespace
