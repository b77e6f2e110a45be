/*
 * Holds the fixed tables behind the receipt and invoice dialogs and the small rules for showing
 * their rows. A dialog walks receiptRows, or pdfSections and the rows inside each section, and
 * passes the position and label to receiptRowTitle or pdfRowTitle for the numbered caption. The
 * tables are built on first use and handed out by constant reference, so they can be shared
 * without copying.
 */
#include "rules/print_customize.h"

#include <cmath>

namespace printcustomize {

const std::vector<ReceiptRow> &receiptRows()
{
    // The order here is the order shown, and receiptRowTitle numbers by position, so a row put in
    // the middle renumbers those after it. The first text is the label and the second the setting;
    // swapping them still compiles, but the row would then switch the wrong key. A row without a
    // third value gets FollowUp::None.
    static const std::vector<ReceiptRow> rows{
        {"outlet_logo", "print_logo"},
        {"txt_brand_name", "print_brand_name"},
        {"txt_location", "print_location"},
        {"location_address", "print_outlet_address"},
        {"location_phone", "print_outlet_phone"},
        {"location_taxno", "print_outlet_taxno"},
        {"txt_token", "print_token"},
        {"invoice_no", "print_invoice_no"},
        {"duplicate", "print_duplicate"},
        {"order_type", "print_order_type"},
        {"payment_by", "print_payment_type"},
        {"txt_order_by", "print_order_by"},
        {"txt_customer_name", "print_cust_name"},
        {"customer_address", "print_cust_address"},
        {"txt_customer_phone", "print_cust_phone"},
        {"customer_taxno", "print_cust_taxno"},
        {"membership_card_no", "print_cust_cardno"},
        {"channel_order_no", "print_channel_no"},
        {"hsn_no", "print_hsn_no"},
        {"item_wise_rates", "print_item_rates"},
        {"txt_variations", "print_item_variation"},
        {"item_wise_mrp", "print_item_mrp"},
        {"item_wise_saving_amount", "print_item_saving"},
        {"item_wise_discount", "print_item_discount"},
        {"item_wise_tax", "print_item_taxes"},
        {"item_wise_comment", "print_item_comment"},
        {"alt_phone", "print_alt_phone"},
        {"transaction_id", "print_trans_id"},
        {"txt_subtotal", "print_subtotal"},
        {"qty_totalitem_row", "print_qty_totitem"},
        {"order_note", "print_order_note"},
        {"redeem_point", "print_loyalty_points"},
        {"tax_list", "print_tax_list"},
        {"service_charge", "print_service_charge"},
        {"txt_packaging_charge", "print_packaging_charge"},
        {"delivery_charges", "print_delivery_charge"},
        {"extra_charge", "print_extra_charge"},
        {"cash_rounding", "print_cash_rounding"},
        {"txt_tip", "print_tip"},
        {"txt_amount", "print_amount"},
        {"txt_discount", "print_discount"},
        {"total_saving", "print_total_saving"},
        {"txt_total", "print_grand_total"},
        {"delivery_time", "print_delivery_time"},
        {"txt_change", "print_change_cash"},
        {"footer_text", "print_footer_text"},
        {"footer_phone", "print_footer_phone"},
        {"footer_image", "print_footer_img"},
        {"qr_code_ksa", "print_qrcode_ksa"},
        {"dynamic_upi_qr", "print_dynamic_upi_qr"},
        {"txt_powered_by", "print_default_footer_text"},
        {"print_bill_bottom_blank_space", "print_bill_bottom_space"},
        {"kot_extra_comment", "print_extra_kot_comment", FollowUp::KotComment},
        {"beep_sound", "print_cash_beep"},
        {"currency_symbol_in_total", "currency_in_total", FollowUp::CurrencySymbol},
    };
    return rows;
}

QString receiptRowTitle(int index, const QString &labelKey, const QString &translated)
{
    QString label = translated;
    // Tests the untranslated key, so it works in any language. At index 43 a translation "Delivery
    // time:" becomes "44) Delivery time". A translation without a colon is left alone, as is a
    // second colon.
    if (labelKey == QLatin1String("delivery_time")) {
        const qsizetype colon = label.indexOf(QLatin1Char(':'));
        if (colon >= 0) label.remove(colon, 1);
    }
    return QString::number(index + 1) + QStringLiteral(") ") + label;
}

const std::vector<PdfSection> &pdfSections()
{
    // Positions are counted within a section, so numbering starts again at 1 under each title.
    // Moving a row to another section changes its number but not the setting it switches.
    static const std::vector<PdfSection> sections{
        {"HEADER",
         {{"Logo", "pdf_logo"},
          {"Brand Name", "pdf_brand"},
          {"Outlet Name", "pdf_outlet"},
          {"Address", "pdf_address"},
          {"Phone", "pdf_phone"},
          {"GSTIN / Tax No", "pdf_taxno"}}},
        {"ORDER INFO", {{"Order Details Box", "pdf_order_details"}, {"Bill To Box", "pdf_bill_to"}}},
        {"ITEMS TABLE",
         {{"HSN Column", "pdf_hsn"},
          {"Unit Price Column", "pdf_unit_price"},
          {"Tax Column", "pdf_tax_col"},
          {"Item Discount", "pdf_item_disc"},
          {"Item Comment", "pdf_item_comment"},
          {"Variations / Preferences", "pdf_variations"}}},
        {"TOTALS", {{"Tax Summary", "pdf_tax_summary"}, {"Amount in Words", "pdf_amount_words"}}},
        {"OTHER", {{"Payment Details", "pdf_payment"}, {"Authorized Signature", "pdf_signature"}}},
    };
    return sections;
}

QString pdfRowTitle(int index, const QString &label) { return QString::number(index + 1) + QStringLiteral(")  ") + label; }

const std::vector<PdfTheme> &pdfThemes()
{
    static const std::vector<PdfTheme> themes{
        {"teal", "Teal", QColor(0x0D, 0x73, 0x77)},   {"indigo", "Indigo", QColor(0x43, 0x38, 0xCA)},
        {"slate", "Slate", QColor(0x33, 0x41, 0x55)}, {"rose", "Rose", QColor(0xBE, 0x12, 0x3C)},
        {"amber", "Amber", QColor(0xB4, 0x53, 0x09)}, {"classic", "Classic", QColor(0xFF, 0xFF, 0xFF)},
    };
    return themes;
}

bool isLightSwatch(const QColor &c)
{
    // Each channel is made linear before weighting, with a straight line for very dark values and
    // a power curve above. The weights add up to 1, so white gives 1 and black 0. Amber comes to
    // about 0.16, its blue of 9/255 taking the straight branch; of the themes above only the white
    // one passes 0.8.
    auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double l = 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    return l > 0.8;
}

// Trimming serves the test only: " Total " is stored with its blanks, while a field of three
// blanks gives the built-in label, so clearing a field restores the default.
QString labelToStore(const QString &typed, const QString &builtIn) { return typed.trimmed().isEmpty() ? builtIn : typed; }

} // namespace printcustomize
