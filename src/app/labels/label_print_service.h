#pragma once
// Printing items on a label template: labels laid out in rows of the
// template's columns, each row resolved, rendered, packed, encoded and sent
// over the caller's open connection, with progress after every row and a
// stop when asked. The caller opens and closes the connection.

#include "labels/label_data.h"
#include "labels/label_encoders.h"
#include "labels/label_printer_profile.h"
#include "labels/label_template.h"
#include "model/dish_pojo.h"

#include <QByteArray>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

struct PrintItem {
    DishPojo item;
    int copies = 1;
};

struct PrintResult {
    bool ok = false;
    int done = 0;  // rows sent
    int total = 0; // rows in the job
    QString message; // set when the job stopped early

    bool operator==(const PrintResult &) const = default;
};

class LabelPrintService {
public:
    using SendFn = std::function<QCoro::Task<bool>(QByteArray)>;
    using ProgressFn = std::function<void(int done, int total)>;
    using CancelFn = std::function<bool()>;

    // Every 20th row is followed by this pause (on the injectable clock).
    static constexpr int kPauseEvery = 20;
    static constexpr std::chrono::milliseconds kPause{120};

    static QCoro::Task<PrintResult> run(LabelTemplate tpl, std::vector<PrintItem> items, LabelOutlet outlet,
                                        LabelProtocol protocol, SendFn send, ProgressFn onProgress = {},
                                        CancelFn isCancelled = {});
    // The same with an encoder of the caller's.
    static QCoro::Task<PrintResult> runWith(LabelTemplate tpl, std::vector<PrintItem> items, LabelOutlet outlet,
                                            std::unique_ptr<LabelEncoder> encoder, SendFn send,
                                            ProgressFn onProgress = {}, CancelFn isCancelled = {});

    static std::unique_ptr<LabelEncoder> encoderFor(LabelProtocol protocol);
    // "brandName", "outletName", "outletAddress", "outletPhone" from the settings.
    static QCoro::Task<LabelOutlet> loadOutlet();

    // The job's rows: each item repeated by its copies, cut into rows of the
    // template's columns (at least 1).
    static std::vector<std::vector<const DishPojo *>> rowsOf(const std::vector<PrintItem> &items, int columns);
};
