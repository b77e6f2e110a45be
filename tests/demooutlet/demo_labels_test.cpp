// The demo outlet's label printer: the label screens' jobs sent over TCP as
// to a network label printer, one line per job in the outlet's log.

#include "labels/label_connection.h"
#include "labels/label_print_service.h"
#include "labels/label_template_factory.h"
#include "support/demo_outlet_process.h"
#include "support/test_env.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Barcode and price are the same for every item made here, so the jobs differ only by id, name,
// copies and layout.
DishPojo item(const char *id, const char *name)
{
    DishPojo d;
    d.dishid = QString::fromLatin1(id);
    d.dishname = QString::fromLatin1(name);
    d.barcodeNo = QStringLiteral("8900000000012");
    d.mrp = QStringLiteral("120");
    return d;
}

TEST(DemoLabelPrinter, TakesJobsAndLogsEachOne)
{
    DemoOutletProcess outlet;
    ASSERT_TRUE(outlet.start()) << outlet.errors().toStdString();
    // The port is read from the outlet's own start message, so the test needs no fixed port.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("demo label printer on 127\\.0\\.0\\.1:(\\d+)\\n")).match(outlet.output());
    ASSERT_TRUE(m.hasMatch()) << outlet.output().toStdString();
    const int port = m.captured(1).toInt();

    // Both jobs come to two rows: three copies in two columns fill one row and half of the next,
    // and two items with one copy each in one column take a row apiece. That is why r.done is 2
    // for both.
    struct Job {
        LabelProtocol protocol;
        int columns;
        std::vector<PrintItem> items;
        const char *logged;
    } jobs[] = {
        {LabelProtocol::tspl, 2, {{item("1", "Basmati Rice 1kg"), 3}}, "demo label printer: TSPL, 2 rows, 102 mm x 25 mm"},
        {LabelProtocol::escpos, 1, {{item("1", "Basmati Rice 1kg"), 1}, {item("2", "White Bread"), 1}},
         "demo label printer: ESC/POS, 2 rows"},
    };
    for (const Job &j : jobs) {
        LabelTemplate tpl = LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("tpl_demo"));
        tpl.columns = j.columns;
        auto conn = std::make_shared<LabelConnection>();
        ASSERT_TRUE(testenv::run(conn->connectNetwork(QStringLiteral("127.0.0.1"), port)));
        // The function holds a share of the connection, which keeps it alive for as long as the
        // print run can still send.
        LabelPrintService::SendFn send = [conn](QByteArray b) { return conn->send(std::move(b)); };
        const PrintResult r = testenv::run(LabelPrintService::run(tpl, j.items, {}, j.protocol, send));
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        EXPECT_EQ(r.done, 2);
        testenv::run(conn->close());
        EXPECT_TRUE(testenv::waitUntil([&] { return outlet.output().contains(QString::fromLatin1(j.logged)); }, 10000))
            << outlet.output().toStdString();
    }
    // A connection that sends nothing (the connect dialog's) is no job.
    auto probe = std::make_unique<LabelConnection>();
    ASSERT_TRUE(testenv::run(probe->connectNetwork(QStringLiteral("127.0.0.1"), port)));
    testenv::run(probe->close());
    // The condition never holds, so this just runs the event loop for 100 ms and gives a wrongly
    // logged job time to appear. The count must stay at the two real jobs.
    testenv::waitUntil([] { return false; }, 100);
    EXPECT_EQ(outlet.output().count(QStringLiteral("demo label printer: ")), 2);
}

} // namespace
