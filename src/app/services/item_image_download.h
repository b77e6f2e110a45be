#pragma once
// Copies the item pictures from the web into the picture folder
// (rules/item_image.h), so the billing screen's tiles show them without a
// network. Only https addresses are fetched (and the test or demo server's
// own http://127.0.0.1 ones); certificates are checked as usual. At most
// six pictures are in flight at once; each gets three tries two seconds
// apart, a limit on the wait for the response head, and a size cap. A
// picture replaces the old file of its name only once it has arrived whole;
// files of no current item are removed at the end. Every outcome is printed
// on the console only.

#include "model/dish_pojo.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>
#include <vector>

class ItemImageDownload {
public:
    struct Options {
        std::chrono::milliseconds headLimit{15000}; // connecting, and from the request sent to the head
        std::chrono::milliseconds retryPause{2000};  // after every failed try (on the injectable clock)
        int tries = 3;
        int maxInFlight = 6;
        qint64 maxBytes = 10 * 1024 * 1024;
    };
    // The options in force; tests shorten the head limit.
    static Options &options();

    struct Summary {
        int saved = 0;
        int failed = 0;
        int withoutPicture = 0;
    };
    // Downloads the pictures of `items` into `folder` (created when
    // missing). Throws std::runtime_error when the folder cannot be made;
    // failures of single pictures are only printed.
    static QCoro::Task<Summary> run(std::vector<DishPojo> items, QString folder);

    // The body of one picture (a 200 with at least one byte), or nothing
    // after the tries failed, the address may not be fetched or the body is
    // too large.
    static QCoro::Task<std::optional<QByteArray>> downloadBytes(QString address);
    // Whether an address may be fetched: https, or the test server's http.
    static bool allowedAddress(const QString &address);
};
