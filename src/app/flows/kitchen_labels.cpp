// Kitchen labels after a sale: the sale hands its order and cart lines to a
// LabelPrintReceipt and goes on at once; the tickets print in the background.
#include "flows/sale_dialogs.h"
#include "print/label_print_receipt.h"

#include <QDebug>

#include <exception>

namespace {

QCoro::Task<void> runBatch(std::shared_ptr<LabelPrintReceipt> printer, std::shared_ptr<SendOrderPojo> record,
                           std::vector<DishOrderPojo> lines, bool showProgress)
{
    try {
        co_await printer->createLabelReceipt(std::move(record), lines, showProgress);
    } catch (const std::exception &e) {
        qWarning().noquote() << "kitchen labels failed:" << e.what();
    }
}

QCoro::Task<void> printKitchenLabels(QWidget *context, std::shared_ptr<SendOrderPojo> record,
                                     std::vector<DishOrderPojo> lines, bool showProgress)
{
    auto printer = std::make_shared<LabelPrintReceipt>(context);
    runBatch(printer, std::move(record), std::move(lines), showProgress); // not waited for
    co_return;
}

[[maybe_unused]] const bool installed = (SalePrinter::installLabelPrinter(&printKitchenLabels), true);

} // namespace
