// The printer choice record: its stored text, the port rule and the device
// object held as a text inside it.

#include "print/printer_info.h"

#include <gtest/gtest.h>

namespace {

TEST(PrinterInfo, StoredTextKeepsKeyOrderAndDeviceStaysText)
{
    USBPrinter p;
    p.name = "EPSON TM-T82";
    p.address = "USB001";
    PrinterInfo info;
    info.papersize = "80mm";
    info.deviceType = "4";
    // The device is dumped to a text and that text is stored as a JSON string, so its quotes
    // appear escaped in the expected record.
    info.device = qs(PrinterInfo::installedDevice(p).dump());
    const QString text = info.toText();
    // Fields that were not set, here ip and port, are left out of the record, while the unset ids
    // inside the device are written as null. The text is compared exactly, so key order counts
    // too.
    EXPECT_EQ(text.toStdString(),
              R"({"papersize":"80mm","deviceType":"4","device":"{\"name\":\"EPSON TM-T82\",\"address\":\"USB001\",)"
              R"(\"type\":0,\"id\":null,\"deviceId\":null,\"productId\":null,\"vendorId\":null}"})");
    const PrinterInfo back = PrinterInfo::fromText(text);
    ASSERT_TRUE(back.device);
    EXPECT_TRUE(back.device->startsWith("{\"name\"")); // one decoding gives a text
    const USBPrinter u = back.installedPrinter();
    EXPECT_EQ(u.name, QString("EPSON TM-T82"));
    EXPECT_EQ(u.address, QString("USB001"));
    EXPECT_EQ(u.type, 0);
    // A null in the device text must come back as an empty optional and not as 0.
    EXPECT_FALSE(u.id || u.deviceId || u.vendorId || u.productId);
}

TEST(PrinterInfo, InstalledDeviceAcceptsTextIdAndIntegerIds)
{
    PrinterInfo info;
    info.deviceType = "4";
    // Numeric ids may be stored as integers or as digits in a text: 3 stays 3 and "517" becomes
    // 517. The id field remains a text.
    info.device = R"({"name":"P","address":"A","type":0,"id":"7","deviceId":3,"productId":"517","vendorId":1208})";
    const USBPrinter u = info.installedPrinter();
    EXPECT_EQ(u.id, QString("7"));
    EXPECT_EQ(u.deviceId, 3);
    EXPECT_EQ(u.productId, 517);
    EXPECT_EQ(u.vendorId, 1208);
    // A boolean is neither form. The assignment itself is accepted, and the error appears only
    // when installedPrinter() decodes the text.
    info.device = R"({"name":"P","vendorId":true})";
    EXPECT_THROW(info.installedPrinter(), PrinterInfoError);
    info.device = "not json";
    EXPECT_THROW(info.installedPrinter(), PrinterInfoError);
}

TEST(PrinterInfo, PortMustBeATcpPortNumber)
{
    struct Case { const char *text; int port; };
    // Here -1 stands for no valid port. Outer spaces are trimmed, but inner ones, signs and hex
    // are refused, even though 0x238c equals 9100. "91OO" holds two letters O. 65536 is one past
    // the 16-bit range and must not wrap to 0.
    const Case cases[] = {{"9100", 9100}, {" 9100 ", 9100}, {"1", 1},       {"65535", 65535}, {"0", -1},
                          {"65536", -1},  {"91OO", -1},     {"9100x", -1},  {"", -1},         {"-9100", -1},
                          {"9 100", -1},  {"+9100", -1},    {"0x238c", -1}, {"91000000", -1}};
    for (const Case &c : cases) {
        const auto p = PrinterInfo::parsePort(c.text);
        EXPECT_EQ(p ? int(*p) : -1, c.port) << c.text;
    }
    PrinterInfo info;
    info.deviceType = "1";
    info.port = " 9100";
    EXPECT_EQ(info.portNumber(), 9100);
    EXPECT_EQ(info.port, QString(" 9100")); // stored as typed
    info.port = std::nullopt;
    // A missing port throws here, whereas parsePort reports a bad text with an empty result.
    EXPECT_THROW(info.portNumber(), PrinterInfoError);
}

TEST(PrinterInfo, RecordsThatAreNotObjectsOfTextsAreRefused)
{
    // Three kinds of bad input: text that is not JSON, JSON that is not an object, and objects
    // with a number where a text is required.
    for (const char *bad : {"", "[]", "\"x\"", "{\"papersize\":58}", "{\"deviceType\":1}", "{oops"})
        EXPECT_THROW(PrinterInfo::fromText(bad), PrinterInfoError) << bad;
    const PrinterInfo ok = PrinterInfo::fromText(R"({"papersize":"58mm","deviceType":"2","device":"{\"remoteId\":\"AA:BB\",\"name\":\"BT\"}"})");
    EXPECT_EQ(ok.bluetoothAddress(), QString("AA:BB"));
    const PrinterInfo usb = PrinterInfo::fromText(
        R"({"papersize":"58mm","deviceType":"3","device":"{\"address\":\"1:2\",\"platformName\":\"BLE P\",\"connectionType\":\"BLE\",\"isConnected\":null,\"vendorId\":\"1\",\"productId\":\"2\"}"})");
    const UsbDeviceRecord r = usb.usbDevice();
    // The device name is read from platformName here. The USB jobs in the raw printer tests store
    // it under name, so both keys have to work.
    EXPECT_EQ(r.name, QString("BLE P"));
    EXPECT_EQ(r.connectionType, QString("BLE"));
    EXPECT_EQ(PrinterInfo::keyFor("cash"), QString("cash_printer_info"));
    EXPECT_EQ(PrinterInfo::keyFor("label"), QString("label_printer_info"));
    EXPECT_EQ(PrinterInfo::keyFor("barcode"), QString("barcode_printer_info"));
}

} // namespace
