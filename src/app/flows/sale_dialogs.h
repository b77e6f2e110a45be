#pragma once
// The dialogs and printers the end of a sale uses, each behind one
// replaceable opener, so the sale roads need none of their headers and tests
// can record what was asked. The dialogs' own files install the real openers
// from a static initializer:
//
//   static const bool reg = saledialogs::install([](saledialogs::Openers &o) {
//       o.orderSuccess = [](QWidget *ctx, saledialogs::OrderSuccessArgs a) -> QCoro::Task<void> { ... };
//   });
//
// With no opener installed, a dialog shows the "not available in this
// version" message and answers nothing; the sale itself is not undone.

#include "model/dish_order_pojo.h"
#include "model/record_rules.h"
#include "model/send_order_pojo.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace saledialogs {

// The inputs of OrderSuccessDialog (key "OrderSuccessDialog"). The record is
// shared with the sale: the dialog may fill in the customer's phone or e-mail.
struct OrderSuccessArgs {
    std::shared_ptr<SendOrderPojo> orderRecord;
    QString orderAction; // "takeaway", "delivery" or "dinein"
    int printedCount = 0;
    // The sale's own receipt, printed in the background while the dialog is
    // open: true once it reached the printer (a failed or skipped print
    // leaves it false, so the next print is no duplicate).
    std::shared_ptr<const bool> receiptPrinted;
    OptText invoiceLink;
    bool deductStock = true;

    // The prints made so far.
    int printed() const { return printedCount + (receiptPrinted && *receiptPrinted ? 1 : 0); }
};

struct Openers {
    // OrderSuccessDialog; completes when it has closed.
    std::function<QCoro::Task<void>(QWidget *, OrderSuccessArgs)> orderSuccess;
    // ExtraCommentDialog: the trimmed comment, "" when skipped, nothing when
    // closed by a tap outside.
    std::function<QCoro::Task<std::optional<QString>>(QWidget *)> extraComment;
};

Openers &openers();
// Runs fn on the table (for static initializers); returns true.
bool install(const std::function<void(Openers &)> &fn);

QCoro::Task<void> openOrderSuccess(QWidget *ctx, OrderSuccessArgs args);
QCoro::Task<std::optional<QString>> openExtraComment(QWidget *ctx);

} // namespace saledialogs

// The printers of one sale: the receipt on the cash printer (print kind
// "p_placeorder") and the kitchen labels. The payment dialog may hand its
// own; otherwise the sale makes one of the default kind for the context.
class SalePrinter {
public:
    virtual ~SalePrinter() = default;
    // The order types the receipt printer prints: the comma-separated member
    // "order_type" of cash_printer_info, else takeaway, delivery and dinein.
    virtual QStringList orderTypes();
    // One receipt of the record; estimate titles its number as an estimate.
    // False when it did not reach the printer.
    virtual QCoro::Task<bool> printReceipt(std::shared_ptr<SendOrderPojo> record, bool estimate) = 0;
    // Kitchen labels of the sale lines on the label printer.
    virtual QCoro::Task<void> printLabels(std::shared_ptr<SendOrderPojo> record, std::vector<DishOrderPojo> lines,
                                          bool showProgress) = 0;

    // The default printer for a context: receipts through OtherPrintReceipt;
    // labels through the label printer opener when one is installed.
    static std::shared_ptr<SalePrinter> makeDefault(QWidget *context);

    // Label printing is installed by the label printer's own file.
    using LabelOpener = std::function<QCoro::Task<void>(QWidget *, std::shared_ptr<SendOrderPojo>,
                                                        std::vector<DishOrderPojo>, bool)>;
    static void installLabelPrinter(LabelOpener opener);
};
