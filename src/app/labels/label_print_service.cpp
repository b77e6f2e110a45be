/*
 * Turns items with copy counts into label rows and sends them one by one through a function the
 * caller supplies. A job runs in a fixed order: cut the rows, initialise the encoder, send its
 * header, then resolve, render, encode and send each row, and send the encoder's trailer last.
 * Nothing is kept between jobs; what a job needs lives in its by-value parameters. Each early stop
 * returns a PrintResult whose done counts the rows sent before it.
 */
#include "labels/label_print_service.h"

#include "database/key_const.h"
#include "helper/clock.h"
#include "labels/label_raster.h"

#include <exception>

std::unique_ptr<LabelEncoder> LabelPrintService::encoderFor(LabelProtocol protocol)
{
    if (protocol == LabelProtocol::tspl) return std::make_unique<TsplEncoder>();
    return std::make_unique<EscPosEncoder>();
}

QCoro::Task<LabelOutlet> LabelPrintService::loadOutlet()
{
    LabelOutlet o;
    o[QStringLiteral("brandName")] = KeyConst::retriveString(QStringLiteral("brandname"));
    o[QStringLiteral("outletName")] = KeyConst::retriveString(QStringLiteral("restaurant_name"));
    o[QStringLiteral("outletAddress")] = KeyConst::retriveString(QStringLiteral("restaurant_address"));
    o[QStringLiteral("outletPhone")] = KeyConst::retriveString(QStringLiteral("restaurant_phone"));
    co_return o;
}

std::vector<std::vector<const DishPojo *>> LabelPrintService::rowsOf(const std::vector<PrintItem> &items, int columns)
{
    const size_t n = size_t(columns < 1 ? 1 : columns);
    std::vector<std::vector<const DishPojo *>> rows;
    for (const PrintItem &pi : items) {
        // Copies fill rows without regard to item borders: in 2 columns, 3 of A and 2 of B give
        // AA, AB, B, so the last row may be short. A copy count of zero or less adds nothing.
        for (int c = 0; c < pi.copies; ++c) {
            if (rows.empty() || rows.back().size() == n) rows.emplace_back();
            // The row points into the caller's list, which must outlive the rows and stay
            // unchanged.
            rows.back().push_back(&pi.item);
        }
    }
    return rows;
}

QCoro::Task<PrintResult> LabelPrintService::run(LabelTemplate tpl, std::vector<PrintItem> items, LabelOutlet outlet,
                                                LabelProtocol protocol, SendFn send, ProgressFn onProgress,
                                                CancelFn isCancelled)
{
    PrintResult r = co_await runWith(std::move(tpl), std::move(items), std::move(outlet), encoderFor(protocol),
                                     std::move(send), std::move(onProgress), std::move(isCancelled));
    co_return r;
}

QCoro::Task<PrintResult> LabelPrintService::runWith(LabelTemplate tpl, std::vector<PrintItem> items, LabelOutlet outlet,
                                                    std::unique_ptr<LabelEncoder> encoder, SendFn send,
                                                    ProgressFn onProgress, CancelFn isCancelled)
{
    // These pointers lead into items, which the coroutine keeps until it ends; moving from items
    // below would break them.
    const auto rows = rowsOf(items, tpl.columns);
    const int total = int(rows.size());
    // An empty job succeeds before the encoder or the connection is used.
    if (total == 0) co_return PrintResult{true, 0, 0, {}};

    // An encoder that cannot prepare (the ESC/POS profile did not load) would
    // send empty rows; nothing is printed and the job says so.
    const bool ready = co_await encoder->init();
    if (!ready) co_return PrintResult{false, 0, total, QStringLiteral("Could not start the printer")};

    const QByteArray header = encoder->start(tpl);
    const bool started = co_await send(header);
    if (!started) co_return PrintResult{false, 0, total, QStringLiteral("Could not start the printer")};

    for (int i = 0; i < total; ++i) {
        const int rowNo = i + 1;
        // Asked before a row is rendered, so a row already begun is still sent; i equals the
        // number of rows sent so far.
        if (isCancelled && isCancelled()) co_return PrintResult{false, i, total, QStringLiteral("Cancelled")};

        std::vector<LabelTexts> texts;
        texts.reserve(rows[size_t(i)].size());
        for (const DishPojo *item : rows[size_t(i)])
            texts.push_back(FieldResolver::resolveAll(tpl, LabelData::fromItem(*item, outlet)));

        PackedBitmap packed;
        // The error leaves the try block as text, and an empty text means success, so an exception
        // without a message is given one.
        QString renderError;
        try {
            packed = co_await LabelRaster::renderRowPacked(tpl, std::move(texts));
        } catch (const std::exception &e) {
            renderError = QString::fromUtf8(e.what());
            if (renderError.isEmpty()) renderError = QStringLiteral("unknown error");
        }
        if (!renderError.isEmpty()) co_return PrintResult{false, i, total, QStringLiteral("Render failed: ") + renderError};

        const QByteArray bytes = encoder->encodeRow(packed);
        // An encoder that gives nothing for a row has not printed it.
        const bool sent = !bytes.isEmpty() && co_await send(bytes);
        if (!sent) co_return PrintResult{false, i, total, QStringLiteral("Transport error at row %1").arg(rowNo)};

        if (onProgress) onProgress(rowNo, total);
        // Falls after rows 20, 40 and so on; progress is reported first so that the pause does not
        // delay it.
        if (rowNo % kPauseEvery == 0) co_await Clock::current().delay(kPause);
    }

    const QByteArray trailer = encoder->end();
    // An encoder may need no closing bytes; then send is not called.
    if (!trailer.isEmpty()) co_await send(trailer);
    co_return PrintResult{true, total, total, {}};
}
