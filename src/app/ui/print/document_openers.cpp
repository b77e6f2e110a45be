// The order-success dialog's PDF invoice: the real generator and the
// platform's PDF share, installed into the payment dialog's openers.

#include "model/record_rules.h"
#include "platform/pdf_output.h"
#include "print/invoice_pdf_generator.h"
#include "ui/placeorder/payment_dialog_openers.h"

namespace {

// A missing key, a value that is not a string or a shop that is not an object gives an empty text,
// so a phone stored as a number comes out blank instead of throwing.
QString member(const Json &shop, const char *key)
{
    return shop.is_object() && shop.contains(key) && shop[key].is_string() ? qs(shop[key].get<std::string>()) : QString();
}

// Runs during static initialisation and fills only the two PDF openers.
const bool kInstalled = paymentdialogs::install([](paymentdialogs::Openers &o) {
    o.invoicePdf = [](Json shop, QByteArray logo, std::shared_ptr<SendOrderPojo> order) -> QCoro::Task<QByteArray> {
        InvoiceOutlet outlet;
        outlet.brandName = member(shop, "brandname");
        outlet.outletName = member(shop, "restaurant_name");
        outlet.address = member(shop, "restaurant_address");
        outlet.phone = member(shop, "restaurant_phone");
        outlet.taxNumber = member(shop, "gstno");
        outlet.footer = member(shop, "receipt_footer");
        outlet.currency = member(shop, "currency");
        outlet.logo = logo;
        // A null order becomes a blank record, so the generator is called either way.
        co_return InvoicePdfGenerator::generate(outlet, order ? *order : SendOrderPojo{}, nullptr);
    };
    o.sharePdf = [](QByteArray pdf, QString fileName) -> QCoro::Task<void> {
        // The opener returns no value, so a false result is turned into an exception; otherwise
        // the awaiting caller could not tell that sharing failed.
        if (!co_await PdfOutput::current().share(pdf, fileName)) throw std::runtime_error("the PDF could not be saved");
    };
});

} // namespace
