/*
 * Runs one-off jobs on an OtherPrintReceipt made for the call and held in the coroutine's frame
 * until the awaited work ends. Exceptions stop here: a slip's failure is logged, a drawer's
 * failure is returned as text.
 */
#include "print/slip_print.h"

#include "print/other_print_receipt.h"

#include <QDebug>

#include <exception>
#include <memory>

QCoro::Task<void> printDataSlip(QWidget *context, QString printKind, SlipData data, QString what)
{
    // Made for the job and kept by this frame until the job ends.
    auto printer = std::make_shared<OtherPrintReceipt>(context, printKind);
    OtherPrintReceipt::Args args;
    args.data = std::move(data);
    try {
        co_await printer->createOtherReceiptData(args);
    } catch (const std::exception &e) {
        qWarning().noquote() << what << "not printed:" << e.what();
    }
}

QCoro::Task<std::optional<QString>> kickCashDrawer(QWidget *context)
{
    try {
        OtherPrintReceipt printer(context, QStringLiteral("p_placeorder"));
        OtherPrintReceipt::Args args;
        args.openDrawer = true;
        co_await printer.createOtherReceiptData(args);
    } catch (const std::exception &e) {
        // Callers should test whether there is a value, not whether the text is empty, since an
        // exception with an empty message is still a failure.
        co_return QString::fromUtf8(e.what());
    }
    co_return std::nullopt;
}
