/*
 * Opens the sale's dialogs through a table of installed openers and supplies the default printer
 * for a sale. That printer sends receipts through OtherPrintReceipt and hands labels to a separate
 * process-wide opener, which installLabelPrinter sets. The order kinds come from the stored cash
 * printer record, with a fixed list to fall back on.
 */
#include "flows/sale_dialogs.h"

#include "database/key_const.h"
#include "flows/opener_table.h"
#include "print/other_print_receipt.h"
#include "print/printer_info.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

#include <exception>

namespace saledialogs {

Openers &openers() { static Openers table; return table; }
bool install(const std::function<void(Openers &)> &fn) { return openertable::install(openers(), fn); }

QCoro::Task<void> openOrderSuccess(QWidget *ctx, OrderSuccessArgs args)
{
    return openertable::open(openers().orderSuccess, ctx, std::move(args));
}

QCoro::Task<std::optional<QString>> openExtraComment(QWidget *ctx)
{
    return openertable::open(openers().extraComment, ctx);
}

} // namespace saledialogs

namespace {

SalePrinter::LabelOpener &labelOpener()
{
    static SalePrinter::LabelOpener opener;
    return opener;
}

class ReceiptSalePrinter final : public SalePrinter {
public:
    explicit ReceiptSalePrinter(QWidget *context) : m_context(context) {}

    QCoro::Task<bool> printReceipt(std::shared_ptr<SendOrderPojo> record, bool estimate) override
    {
        // Built at the first receipt and kept, so later receipts from this printer reuse the same
        // object.
        if (!m_receipt) m_receipt = std::make_unique<OtherPrintReceipt>(m_context.data(), QStringLiteral("p_placeorder"));
        OtherPrintReceipt::Args args;
        args.orderJson = std::move(record);
        args.estimate = estimate;
        bool ok = false;
        try {
            ok = co_await m_receipt->createOtherReceiptData(args);
        } catch (const PrinterInfoError &) {
            ok = false; // the printer has shown why
        }
        co_return ok;
    }

    QCoro::Task<void> printLabels(std::shared_ptr<SendOrderPojo> record, std::vector<DishOrderPojo> lines,
                                  bool showProgress) override
    {
        // Copied so that the callable outlives the await below even if another opener is installed
        // meanwhile.
        const LabelOpener opener = labelOpener();
        if (!opener) {
            qInfo().noquote() << "label printer not available in this version";
            co_return;
        }
        co_await opener(m_context.data(), std::move(record), std::move(lines), showProgress);
    }

private:
    // Becomes null when the widget is destroyed, so a print started after that gets a null context
    // instead of a dangling one.
    QPointer<QWidget> m_context;
    std::unique_ptr<OtherPrintReceipt> m_receipt;
};

} // namespace

QStringList SalePrinter::orderTypes()
{
    QStringList types;
    const QString text = KeyConst::retriveString(QStringLiteral("cash_printer_info"));
    if (!text.isEmpty()) {
        try {
            const Json info = rec::parse(text);
            if (info.is_object()) {
                const QString list = rec::textFormIfPresent(info, "order_type").value_or(QString());
                // SkipEmptyParts drops "" but not blanks, hence the trimmed test: "takeaway,
                // ,dinein" gives takeaway and dinein.
                for (const QString &t : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    if (!t.trimmed().isEmpty()) types << t.trimmed();
            }
        } catch (const std::exception &) {
            types.clear(); // an unreadable record prints the default kinds
        }
    }
    // Also reached when the record is missing, is not an object or lists no kinds, so the result
    // is never empty.
    if (types.isEmpty()) types = {QStringLiteral("takeaway"), QStringLiteral("delivery"), QStringLiteral("dinein")};
    return types;
}

std::shared_ptr<SalePrinter> SalePrinter::makeDefault(QWidget *context)
{
    return std::make_shared<ReceiptSalePrinter>(context);
}

// Replaces the opener for all printers, existing ones included, since each label job looks it up
// anew; an empty one turns labels off.
void SalePrinter::installLabelPrinter(LabelOpener opener) { labelOpener() = std::move(opener); }
