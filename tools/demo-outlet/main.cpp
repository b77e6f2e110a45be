// demo-outlet: serves the sample shop on 127.0.0.1 for the program and the
// end-to-end tests.
//   demo-outlet [--items N] [--port P] [--data DIR] [--online-orders] [--label-port P]
//               [--new-store]
// Prints "demo outlet listening on http://127.0.0.1:<port>/" once it listens,
// and "demo label printer on 127.0.0.1:<port>" for its label printer.
#include "demo_labels.h"
#include "demo_loyalty.h"
#include "demo_shop.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <memory>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("demo-outlet"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A sample shop's outlet server on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption items(QStringLiteral("items"), QStringLiteral("Catalogue size (default 1000)."),
                                   QStringLiteral("N"), QStringLiteral("1000"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (default 8077; 0: any free one)."),
                                  QStringLiteral("P"), QStringLiteral("8077"));
    const QCommandLineOption data(QStringLiteral("data"), QStringLiteral("Data folder: the received orders, the settings and the till's day (orders.json, settings.json, till_day.json)."),
                                  QStringLiteral("DIR"));
    const QCommandLineOption online(QStringLiteral("online-orders"),
                                    QStringLiteral("Report the new online orders to the online-order poll."));
    const QCommandLineOption newStore(QStringLiteral("new-store"),
                                      QStringLiteral("Serve an outlet just set up: no category, no item (also DEMO_NEW_STORE=1)."));
    parser.addOption(newStore);
    parser.addOption(online);
    const QCommandLineOption labelPort(QStringLiteral("label-port"),
                                       QStringLiteral("Port on 127.0.0.1 of the demo label printer (default 0: any free one)."),
                                       QStringLiteral("P"), QStringLiteral("0"));
    parser.addOption(items);
    parser.addOption(port);
    parser.addOption(data);
    parser.addOption(labelPort);
    // On an unknown option or --help, process() ends the program itself, so the code below only
    // sees a command line that parsed.
    parser.process(app);

    bool ok = false;
    const int itemCount = parser.value(items).toInt(&ok);
    if (!ok || itemCount < 1 || itemCount > 1000000) {
        std::fprintf(stderr, "demo-outlet: --items takes a number from 1 to 1000000\n");
        return 2;
    }
    const uint portNo = parser.value(port).toUInt(&ok);
    // 65536 parses as a number, but the quint16 cast below would turn it into 0 and so silently
    // ask for any free port; "-1" already fails in toUInt.
    if (!ok || portNo > 65535) {
        std::fprintf(stderr, "demo-outlet: --port takes a number from 0 to 65535\n");
        return 2;
    }
    const uint labelPortNo = parser.value(labelPort).toUInt(&ok);
    if (!ok || labelPortNo > 65535) {
        std::fprintf(stderr, "demo-outlet: --label-port takes a number from 0 to 65535\n");
        return 2;
    }
    QString dataDir = parser.value(data);
    if (dataDir.isEmpty())
        dataDir = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("velnapos-demo-outlet"));

    // Declared before the server, so it is destroyed after it: the server's handler keeps a
    // reference to this pointer.
    std::unique_ptr<DemoShop> shop;
    try {
        // Only the exact value "1" of the variable counts; "true" or "yes" leaves the normal
        // catalogue.
        const bool fresh = parser.isSet(newStore) || qEnvironmentVariable("DEMO_NEW_STORE") == QLatin1String("1");
        shop = std::make_unique<DemoShop>(itemCount, dataDir, fresh);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "demo-outlet: %s\n", e.what());
        return 1;
    }
    FakeOutletServer server;
    // Set before start(), so the first request already finds a handler.
    server.setHandler([&shop](const FakeOutletServer::Request &req) {
        auto reply = shop->handle(req);
        if (!reply) std::fprintf(stderr, "demo outlet: no reply for \"%s\"\n", qPrintable(req.endpoint));
        return reply;
    });
    if (!server.start(quint16(portNo))) {
        std::fprintf(stderr, "demo-outlet: cannot listen on 127.0.0.1:%u\n", portNo);
        return 1;
    }
    // Must follow start(): with --port 0 the real port, and so the address, is known only once the
    // server listens.
    shop->setBaseUrl(server.baseUrl());
    std::printf("demo outlet listening on %s\n", qPrintable(server.baseUrl()));
    DemoLabelPrinter labelPrinter;
    if (labelPrinter.start(quint16(labelPortNo)))
        std::printf("demo label printer on 127.0.0.1:%u\n", unsigned(labelPrinter.port()));
    else
        std::fprintf(stderr, "demo-outlet: no label printer: cannot listen on 127.0.0.1:%u\n", labelPortNo);
    // itemCount still holds the --items value for a new store, 1000 by default, so the count is
    // printed as 0 there.
    std::printf("device code %s, staff %s, PIN %s; %d items; orders in %s\n", DemoShop::kDeviceCode,
                DemoShop::kStaffName, DemoShop::kStaffPin, shop->isNewStore() ? 0 : itemCount,
                qPrintable(shop->orders().filePath()));
    if (shop->isNewStore()) std::printf("a new store: no category and no item yet (the program offers its store set-up)\n");
    const QString loyalty = demoLoyalty::programme();
    std::printf("loyalty programme: %s (DEMO_LOYALTY=advance|points|reelo|qova|bingage picks one; the code is 1234)\n",
                loyalty.isEmpty() ? "none" : qPrintable(loyalty));
    // Output to a pipe is buffered in blocks; without the flush a program waiting for the
    // "listening" line would not see it while exec() runs.
    std::fflush(stdout);
    return app.exec();
}
