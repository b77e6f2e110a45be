// The sale receipt of one order.
#include "screens/print/other_print_receipt.h"

QCoro::Task<void> OtherPrintReceipt::printReceipt(PrintJob &)
{
    co_return;
}
