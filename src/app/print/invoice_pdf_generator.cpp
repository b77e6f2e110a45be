/*
 * Lays out a tax invoice as a PDF from an order, the outlet's details and the saved print
 * settings. generate makes a short-lived Builder whose constructor reads switches, theme, labels
 * and texts once; build then gives a page flow the header and footer callbacks and the list of
 * body blocks, and returns the rendered bytes. The blocks are made from small helpers for text,
 * cells and rows, and a block whose switch is off or whose data is missing is mostly left out. The
 * static functions at the end hold the rules for amounts, dates, payment references and table
 * columns that the Builder draws on.
 */
#include "print/invoice_pdf_generator.h"
#include "model/bounded_json.h"

#include "billing/money.h"
#include "database/key_const.h"
#include "print/pdf_layout.h"
#include "provider/outlet_decimals.h"
#include "rules/amount_words.h"
#include "rules/outlet_helper.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

using namespace pdf;

namespace {

const QColor kBody(0x11, 0x18, 0x27);
const QColor kSecondary(0x6B, 0x72, 0x80);
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kGreen(0x15, 0x80, 0x3D);
const QColor kLightHeader(0xF3, 0xF4, 0xF6);
const QColor kWhite(Qt::white);

// a is the opacity from 0 to 255: 179 is about 70 percent, 138 about 54 and 38 about 15.
QColor whiteAlpha(int a)
{
    QColor c(Qt::white);
    c.setAlpha(a);
    return c;
}

// A text of blanks counts as empty, so it produces no label with nothing beside it.
bool notEmpty(const std::optional<QString> &t) { return t && !t->trimmed().isEmpty(); }
QString val(const std::optional<QString> &t) { return t.value_or(QString()); }
// Order amounts are held as optional texts; they are turned into numbers here, at the point of
// use.
double num(const std::optional<QString> &t) { return Money::parse(t); }

int outletDecimals() { return outletAmountDecimals(); }

// One invoice being built: the settings, theme and texts read for it.
class Builder {
public:
    // Takes the order and outlet by reference and reads each setting once, so the whole invoice is
    // drawn with the same values even if a setting changes meanwhile.
    Builder(const InvoiceOutlet &outlet, const SendOrderPojo &order, const QWidget *context)
        : o(outlet), ord(order), ctx(context)
    {
        txnRef = InvoicePdfGenerator::transactionReference(order);
        sw = InvoiceSwitches::load();
        t = InvoiceTheme::named(KeyConst::retriveString(QStringLiteral("pdf_theme")));
        labelGstin = KeyConst::retriveString(QStringLiteral("pdf_label_gstin"));
        labelTaxInvoice = KeyConst::retriveString(QStringLiteral("pdf_label_tax_invoice"));
        // Trimming here lets body() and bankTermsSection() decide with a plain isEmpty() whether a
        // box is wanted.
        bank = KeyConst::retriveString(QStringLiteral("pdf_bank_details")).trimmed();
        terms = KeyConst::retriveString(QStringLiteral("pdf_terms")).trimmed();
        family = sansFamily();
        decimals = outletDecimals();
        // The colours from here on depend on t, so the theme must be loaded first. On a light
        // theme the header band is white, so the texts on it turn dark and the row stripes
        // disappear.
        rowAlt = t.isLight ? kWhite : QColor(0xF5, 0xFB, 0xFB);
        white70 = t.isLight ? kBody : whiteAlpha(179);
        white54 = t.isLight ? kSecondary : whiteAlpha(138);
        onBand = t.isLight ? kBody : kWhite;
    }

    QByteArray build() const
    {
        PageFlow flow;
        flow.info.title = QStringLiteral("Invoice #") + val(ord.orderNo);
        flow.info.author = o.brandName;
        flow.info.subject = QStringLiteral("Tax Invoice");
        flow.margins = QMarginsF(28, 24, 28, 36);
        // The callbacks capture this and are used by render() below, while the Builder is still
        // alive. The flow must not be kept beyond this function.
        flow.header = [this](int, int) { return header(); };
        flow.footer = [this](int page, int count) { return footer(page, count); };
        flow.body = body();
        return flow.render();
    }

private:
    // --- building blocks -----------------------------------------------------
    Style st(double size, QColor color = kBody, bool bold = false, bool italic = false, double spacing = 0) const
    {
        return Style{family, size, bold, italic, color, spacing};
    }
    NodeP txt(const QString &s, Style style, Align a = Align::start, int maxLines = 0, double lineSpacing = 0) const
    {
        return text(s, style, TextOptions{a, lineSpacing, maxLines});
    }
    // The currency text is put directly before the number, with no blank, so any wanted space has
    // to be part of the currency setting.
    QString money(double x) const { return o.currency + InvoicePdfGenerator::fmt(x, decimals); }

    NodeP sectionTitle(const QString &s) const { return txt(s, st(8.5, t.primary, true, false, 0.8)); }

    // The label has a fixed width of 58, which makes the values of successive rows line up under
    // each other.
    NodeP infoRow(const QString &label, const QString &value) const
    {
        NodeP r = row({{sized(txt(label + QStringLiteral(":"), st(8.5, kSecondary)), 58)}, {txt(value, st(8.5)), 1}});
        return box(r, BoxStyle{Edges::only(0, 3, 0, 0)});
    }

    // right wins when both flags are set; with neither, the text starts at the left.
    NodeP th(const QString &s, Style style, bool center = false, bool right = false) const
    {
        const Align a = right ? Align::end : center ? Align::center : Align::start;
        return box(txt(s, style, a), BoxStyle{Edges::symmetric(5, 6)});
    }
    // Shared by td() and the width measuring in itemsTable(). A cell with another padding would
    // make the measured column widths too small or too large for its figures.
    static constexpr double kCellPadding = 5;
    NodeP td(NodeP content) const { return box(std::move(content), BoxStyle{Edges::all(kCellPadding)}); }
    NodeP td(const QString &s, Style style, bool center = false, bool right = false) const
    {
        const Align a = right ? Align::end : center ? Align::center : Align::start;
        return td(txt(s, style, a));
    }

    // The value is bold in every case; bold affects the label only, and also turns it from grey to
    // the body colour. large raises the label from 9 to 11 and the value from 9 to 13, as for the
    // grand total.
    NodeP tRow(const QString &label, const QString &value, bool bold = false, bool large = false,
               std::optional<QColor> valueColor = std::nullopt) const
    {
        const Style ls = bold ? st(large ? 11 : 9, kBody, true) : st(large ? 11 : 9, kSecondary);
        const Style vs = st(large ? 13 : 9, valueColor.value_or(kBody), true);
        return box(row({{txt(label, ls), 1}, {txt(value, vs, Align::end)}}, MainAxis::spaceBetween, CrossAxis::center, 6),
                   BoxStyle{Edges::symmetric(0, 2.5)});
    }

    // Background and text colour of table heads switch on the same flag, dark text on light grey
    // or white on the dark theme colour. Change the two together, or the head becomes unreadable.
    QColor headerBg() const { return t.isLight ? kLightHeader : t.dark; }
    Style headerStyle(double size = 8.5, bool bold = false) const { return st(size, t.isLight ? kBody : kWhite, bold); }

    // --- page frame --------------------------------------------------------------
    NodeP logoBox() const
    {
        // A logo that is missing or cannot be decoded falls through to a square with the brand's
        // first letter, or "B" without a brand name. Both are 56 by 56, so the header keeps its
        // layout.
        if (!o.logo.isEmpty()) {
            const QImage img = QImage::fromData(o.logo);
            if (!img.isNull()) return image(img, 56, 56, 8);
        }
        const QString letter = o.brandName.isEmpty() ? QStringLiteral("B") : o.brandName.left(1).toUpper();
        BoxStyle bs;
        bs.width = 56;
        bs.height = 56;
        bs.radius = Corners::all(8);
        bs.background = t.isLight ? kLightHeader : whiteAlpha(38);
        return box(txt(letter, st(26, t.isLight ? kBody : kWhite, true), Align::center), bs);
    }

    // Called for the page header. The band is one row: logo, outlet texts, then the badge with the
    // order number and date.
    NodeP header() const
    {
        std::vector<Flex> kids;
        if (sw(QStringLiteral("pdf_logo"))) {
            kids.push_back({logoBox()});
            kids.push_back({hspace(14)});
        }
        std::vector<NodeP> mid;
        if (sw(QStringLiteral("pdf_brand"))) mid.push_back(txt(o.brandName, st(16, onBand, true)));
        // Many outlets carry the brand's own name; comparing the two keeps the same text from
        // appearing twice.
        if (sw(QStringLiteral("pdf_outlet")) && !o.outletName.isEmpty() && o.outletName != o.brandName) {
            mid.push_back(vspace(2));
            mid.push_back(txt(o.outletName, st(10, white70)));
        }
        if (sw(QStringLiteral("pdf_address")) && !o.address.isEmpty()) {
            mid.push_back(vspace(2));
            mid.push_back(txt(o.address, st(9, white70), Align::start, 2));
        }
        const bool phone = sw(QStringLiteral("pdf_phone")) && !o.phone.isEmpty();
        const bool tax = sw(QStringLiteral("pdf_taxno")) && !o.taxNumber.isEmpty();
        // Phone and tax number share one line of spans, and the bar between them appears only when
        // both are shown.
        if (phone || tax) {
            std::vector<Span> spans;
            if (phone) spans.push_back({o.phone, st(9, white70)});
            if (phone && tax) spans.push_back({QStringLiteral("   |   "), st(9, white54)});
            if (tax) spans.push_back({labelGstin + QStringLiteral(": ") + o.taxNumber, st(9, white70)});
            mid.push_back(vspace(3));
            mid.push_back(rich(std::move(spans)));
        }
        // The factor 1 gives this column the width left over by the logo and the badge, which
        // pushes the badge to the right edge. It is added even when empty, for that reason.
        kids.push_back({column(std::move(mid), CrossAxis::start), 1});
        std::vector<NodeP> right;
        BoxStyle badge;
        badge.padding = Edges::symmetric(10, 5);
        badge.background = kWhite;
        badge.radius = Corners::all(6);
        right.push_back(box(txt(labelTaxInvoice, st(10, t.primary, true, false, 1.2)), badge));
        right.push_back(vspace(8));
        right.push_back(txt(QStringLiteral("#") + val(ord.orderNo), st(15, onBand, true), Align::end));
        if (!val(ord.orderTime).isEmpty()) {
            right.push_back(vspace(3));
            right.push_back(txt(InvoicePdfGenerator::fmtDate(val(ord.orderTime)), st(9, white70), Align::end));
        }
        kids.push_back({column(std::move(right), CrossAxis::end)});
        BoxStyle band;
        band.padding = Edges::symmetric(16, 14);
        band.radius = Corners::top(10);
        band.background = t.isLight ? kWhite : t.primary;
        // On a light theme the band is white like the paper, so a border marks its outline instead
        // of a fill.
        if (t.isLight) band.border = t.border;
        return column({box(row(std::move(kids)), band), vspace(2)});
    }

    NodeP footer(int page, int count) const
    {
        // An outlet without a receipt footer gets the standard thank-you line. The page count
        // comes from the layout, which passes it to the callback.
        const QString left = o.footer.isEmpty() ? QStringLiteral("Thank you for your business!") : o.footer;
        const QString right = QStringLiteral("Page %1 / %2").arg(page).arg(count);
        BoxStyle bs;
        bs.background = t.tint;
        bs.radius = Corners::all(6);
        bs.padding = Edges::symmetric(14, 7);
        NodeP r = row({{txt(left, st(8, kSecondary, false, true)), 1}, {txt(right, st(8, kSecondary), Align::end)}},
                      MainAxis::spaceBetween, CrossAxis::center, 10);
        return column({vspace(10), box(r, bs)});
    }

    // --- body ----------------------------------------------------------------------
    std::vector<NodeP> body() const
    {
        std::vector<NodeP> b;
        b.push_back(vspace(10));
        // Either switch is enough to enter, and infoSection() relies on that: it draws the bill-to
        // box whenever the details are off, without testing the second switch again.
        if (sw(QStringLiteral("pdf_order_details")) || sw(QStringLiteral("pdf_bill_to"))) {
            b.push_back(infoSection());
            b.push_back(vspace(12));
        }
        b.push_back(sectionTitle(QStringLiteral("ITEMS")));
        b.push_back(vspace(5));
        b.push_back(itemsTable());
        b.push_back(vspace(14));
        b.push_back(totalsSection());
        b.push_back(vspace(14));
        // The switch alone is not enough: an order without any payment data would otherwise get an
        // empty payment box.
        if (sw(QStringLiteral("pdf_payment")) && showPayment()) b.push_back(paymentSection());
        if (!bank.isEmpty() || !terms.isEmpty()) {
            b.push_back(vspace(12));
            b.push_back(bankTermsSection());
        }
        b.push_back(vspace(22));
        if (sw(QStringLiteral("pdf_signature"))) b.push_back(signatureRow());
        return b;
    }

    NodeP infoSection() const
    {
        const bool details = sw(QStringLiteral("pdf_order_details"));
        const bool bill = sw(QStringLiteral("pdf_bill_to"));
        // With both boxes on they share the width equally; a single one takes all of it.
        if (details && bill) return row({{orderDetailsBox(), 1}, {billToBox(), 1}}, MainAxis::start, CrossAxis::start, 10);
        return details ? orderDetailsBox() : billToBox();
    }

    NodeP orderDetailsBox() const
    {
        std::vector<NodeP> c{sectionTitle(QStringLiteral("ORDER DETAILS")), vspace(7)};
        // Skips blank values, so the calls below can pass whatever the order holds without testing
        // it first.
        auto add = [&](const char *label, const QString &value) {
            if (!value.trimmed().isEmpty()) c.push_back(infoRow(QString::fromUtf8(label), value));
        };
        add("Type", val(ord.orderType));
        // The sitting is used when the order has no table name.
        add("Table", notEmpty(ord.tableName) ? *ord.tableName : val(ord.sitting));
        add("Token", val(ord.displayToken));
        if (notEmpty(ord.orderTime)) add("Date", InvoicePdfGenerator::fmtDate(*ord.orderTime));
        // The order holds a status code; the helper turns it into the shown text, which is what
        // the widget context is kept for.
        add("Status", OutletHelper().getOrderStatusTxt(val(ord.orderStatus), ctx));
        add("Staff", val(ord.salesmanName));
        // "0" is filtered here because add() drops only blank texts and would print "Covers: 0".
        if (val(ord.noOfPeople) != QLatin1String("0")) add("Covers", val(ord.noOfPeople));
        add("Channel #", val(ord.channelOrderId));
        add("Delivery", val(ord.deliveryType));
        // The true asks fmtDate for the time of day as well, which matters for a delivery slot but
        // not for the order date above.
        if (notEmpty(ord.deliveryPickTime)) add("Delivery DateTime", InvoicePdfGenerator::fmtDate(*ord.deliveryPickTime, true));
        add("Note", val(ord.orderComment));
        BoxStyle bs;
        bs.background = t.tint;
        bs.radius = Corners::all(8);
        bs.padding = Edges::all(10);
        return box(column(std::move(c)), bs);
    }

    NodeP billToBox() const
    {
        std::vector<NodeP> c{sectionTitle(QStringLiteral("BILL TO")), vspace(7)};
        // The customer's name stands without a label, larger and bold, and the labelled rows
        // follow only where the order has a value.
        if (notEmpty(ord.custName))
            c.push_back(box(txt(*ord.custName, st(11, kBody, true)), BoxStyle{Edges::only(0, 0, 0, 4)}));
        auto add = [&](const char *label, const std::optional<QString> &value) {
            if (notEmpty(value)) c.push_back(infoRow(QString::fromUtf8(label), *value));
        };
        add("Phone", ord.custPhone);
        add("Email", ord.custEmail);
        add("Address", ord.custAddress);
        add("GSTIN", ord.custTaxId);
        add("Rider", ord.driverName);
        add("Rider Ph", ord.driverPhoneNo);
        add("Remark", ord.orderComment);
        BoxStyle bs;
        bs.border = t.border;
        bs.radius = Corners::all(8);
        bs.padding = Edges::all(10);
        return box(column(std::move(c)), bs);
    }

    // Builds the head and rows first while noting the widest figure of each column, then widens
    // the fixed columns. Column widths come from itemColumns() and cells from makeRow, so both
    // must use the same switches in the same order, or cells end up under the wrong heading.
    NodeP itemsTable() const
    {
        const std::vector<InvoicePdfGenerator::Column> cols = InvoicePdfGenerator::itemColumns(sw);
        const bool hsn = sw(QStringLiteral("pdf_hsn"));
        const bool unit = sw(QStringLiteral("pdf_unit_price"));
        const bool taxCol = sw(QStringLiteral("pdf_tax_col"));
        std::vector<TableColumn> widths;
        std::vector<NodeP> head;
        const Style hs = headerStyle(8.5, true);
        for (const auto &c : cols) {
            widths.push_back(TableColumn{c.fixed, c.flex});
            // Alignment is chosen by the header text. Renaming a header in itemColumns() means
            // changing it here and in the fits() calls too.
            const bool center = c.header == QLatin1String("#") || c.header == QLatin1String("HSN")
                || c.header == QLatin1String("QTY");
            const bool right = c.header == QLatin1String("UNIT PRICE") || c.header == QLatin1String("TOTAL");
            head.push_back(th(c.header, hs, center, right));
        }
        std::vector<TableRow> rows;
        rows.push_back(TableRow{std::move(head), headerBg()});
        const Style regular = st(8.5);
        const Style sub = st(8, kSecondary, false, true);
        // One row with the optional columns present where switched on.
        auto makeRow = [&](NodeP no, NodeP product, NodeP hsnCell, NodeP qty, NodeP unitCell, NodeP taxCell, NodeP total,
                           QColor bg) {
            // The caller passes a cell for each possible column, and those switched off are
            // dropped here. That keeps the switch logic in one place for item, variation and combo
            // rows.
            std::vector<NodeP> cells{std::move(no), std::move(product)};
            if (hsn) cells.push_back(std::move(hsnCell));
            cells.push_back(std::move(qty));
            if (unit) cells.push_back(std::move(unitCell));
            if (taxCol) cells.push_back(std::move(taxCell));
            cells.push_back(std::move(total));
            rows.push_back(TableRow{std::move(cells), bg});
        };
        // Keyed by header text. A header that was never measured reads as 0 and leaves its column
        // at the preset width.
        std::map<QString, double> widest; // by column header
        auto fits = [&](const char *header, const QString &s, const Style &style) {
            double &w = widest[QString::fromLatin1(header)];
            // Measures word by word, because a line may break at a blank: "2.5 KG" needs room for
            // "2.5" or "KG", not for both side by side.
            for (const QString &word : s.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                w = std::max(w, txt(word, style)->naturalWidth() + kCellPadding * 2);
        };
        int lineNo = 0;
        for (const Order &line : ord.order.value_or(std::vector<Order>{})) {
            ++lineNo;
            // Taken once per item, so its variation and combo rows share the colour. rows already
            // holds the head, so the first item sees a size of 1, which is odd, and is white.
            const QColor bg = rows.size() % 2 == 1 ? kWhite : rowAlt;
            // An item without a quantity counts as one piece.
            QString qty = line.quantity.value_or(QStringLiteral("1"));
            const QString weight = val(line.weight);
            if (!weight.trimmed().isEmpty() && weight != QLatin1String("0")) {
                // A weighed item shows its weight and unit in place of the quantity, such as "0.5
                // KG". The short unit is used when the item also has a dish name, because without
                // one that text serves as the product name below; then unitNm is the unit.
                const QString u = notEmpty(line.dishnm) && notEmpty(line.unitSortNm) ? *line.unitSortNm : val(line.unitNm);
                qty = (weight + QLatin1Char(' ') + u).trimmed();
            }
            // Without a price per dish the line price stands in for it. line.price is the amount
            // of the whole line and is what the TOTAL column prints.
            const double unitPrice = num(line.pricePerDish ? line.pricePerDish : line.price);
            const double total = num(line.price);
            QStringList taxes;
            // Each tax of the item becomes its own line in the single tax cell, joined by line
            // feeds further down.
            if (taxCol && line.taxesData)
                for (const Tax &tx : *line.taxesData)
                    taxes << InvoicePdfGenerator::taxShortName(tx.taxName) + QStringLiteral(": ") + money(num(tx.taxValue));
            std::vector<NodeP> product;
            product.push_back(txt(line.dishnm ? *line.dishnm : val(line.unitSortNm), st(8.5, kBody, true)));
            const QString disc = val(line.discount);
            // The discount is a text, so both blank and "0" mean there is none.
            if (sw(QStringLiteral("pdf_item_disc")) && !disc.trimmed().isEmpty() && disc != QLatin1String("0"))
                product.push_back(txt(QStringLiteral("Disc: -") + money(num(line.discount)), st(7.5, kRed, false, true)));
            if (sw(QStringLiteral("pdf_item_comment")) && notEmpty(line.dishComment))
                product.push_back(txt(*line.dishComment, st(8, kSecondary, false, true)));
            fits("#", QString::number(lineNo), regular);
            fits("HSN", val(line.hsnNo), regular);
            fits("QTY", qty, regular);
            fits("UNIT PRICE", money(unitPrice), regular);
            // Measured in bold because the cell is drawn in bold, which is wider; the style here
            // must stay the same as in the cell. Product and tax columns are not measured, since
            // they are flexible and may wrap.
            fits("TOTAL", money(total), st(8.5, kBody, true));
            makeRow(td(QString::number(lineNo), regular, true), td(column(std::move(product))), td(val(line.hsnNo), regular, true),
                    td(qty, regular, true), td(money(unitPrice), regular, false, true),
                    td(taxes.join(QLatin1Char('\n')), st(8, kSecondary)), td(money(total), st(8.5, kBody, true), false, true),
                    bg);
            // Variations follow their item as indented rows with their own quantity and amount,
            // and no line number.
            if (sw(QStringLiteral("pdf_variations")) && line.preferencesData)
                for (const VarPojo &v : *line.preferencesData) {
                    fits("QTY", val(v.quantity), sub);
                    fits("TOTAL", money(num(v.amount)), sub);
                    makeRow(td(QString(), sub), td(QStringLiteral("  \u21B3 ") + val(v.name), sub), td(QString(), sub),
                            td(val(v.quantity), sub, true), td(QString(), sub), td(QString(), sub),
                            td(money(num(v.amount)), sub, false, true), bg);
                }
            // Parts of a combo show a quantity but no amount, as no price is read for them.
            if (line.comboItem)
                for (const ComboItem &c : *line.comboItem) {
                    fits("QTY", val(c.qty), sub);
                    makeRow(td(QString(), sub), td(QStringLiteral("  + ") + val(c.itemName), sub), td(QString(), sub),
                            td(val(c.qty), sub, true), td(QString(), sub), td(QString(), sub), td(QString(), sub), bg);
                }
        }
        // A figure is printed whole: a fixed column widens to the widest word
        // of its cells (a quantity and its unit may still wrap), taking the
        // width from the flex columns.
        for (size_t c = 0; c < cols.size(); ++c)
            if (widths[c].fixed > 0) widths[c].fixed = std::max(widths[c].fixed, widest[cols[c].header]);
        // The widths are final only at this point, after every row has been measured. A TOTAL
        // figure 60 wide needs 60 + 2 * 5 = 70, so its column grows from 54 to 70, while a
        // flexible column keeps its fixed width of 0.
        return table(std::move(widths), std::move(rows), TableStyle{t.border, 0.5});
    }

    // Prints the figures stored with the order, from the base value down to the grand total. The
    // rows are not summed here, so the grand total is the order's own and not a result of the
    // lines above it.
    NodeP totalsColumn() const
    {
        std::vector<NodeP> c;
        c.push_back(tRow(QStringLiteral("Base Value"), money(num(ord.totalAmt))));
        // The discount may be stored as a plain number or as JSON; jsonAmount reads both and gives
        // 0 for anything else, which hides the row.
        const double discount = InvoicePdfGenerator::jsonAmount(ord.discount, "discount_amount");
        if (discount > 0) c.push_back(tRow(QStringLiteral("Discount"), QStringLiteral("-") + money(discount), false, false, kRed));
        for (const Tax &tx : ord.taxes.value_or(std::vector<Tax>{}))
            c.push_back(tRow(InvoicePdfGenerator::taxShortName(tx.taxName) + QStringLiteral(" (")
                                 + QString::number(num(tx.taxPer), 'f', 1) + QStringLiteral("%)"),
                             money(num(tx.taxValue))));
        const std::pair<const char *, double> charges[] = {
            {"Delivery Charges", num(ord.deliveryCharge)},
            {"Packaging Charges", num(ord.packagingCharge)},
            {"Service Charges", num(ord.serviceCharge)},
            {"Tip", InvoicePdfGenerator::jsonAmount(ord.tip, "tip_amount")},
        };
        // The charges print in the order of the list above, and those at zero are left out.
        for (const auto &[label, amount] : charges)
            if (amount > 0) c.push_back(tRow(QString::fromLatin1(label), money(amount)));
        const double redeem = InvoicePdfGenerator::jsonAmount(ord.redeemPoints, "redeem_amount");
        if (redeem > 0) c.push_back(tRow(QStringLiteral("Redeem Points"), QStringLiteral("-") + money(redeem), false, false, kRed));
        const double extra = InvoicePdfGenerator::jsonAmount(ord.extraCharges, "charges_value");
        if (extra > 0) c.push_back(tRow(QStringLiteral("Extra Charges"), money(extra)));
        const double rounding = InvoicePdfGenerator::jsonAmount(ord.roundingJson, "cash_rounding");
        // Rounding can go down as well as up, so the test is for non-zero and not for above zero
        // as in the other rows.
        if (rounding != 0) c.push_back(tRow(QStringLiteral("Rounding"), money(rounding)));
        c.push_back(vspace(4));
        c.push_back(rule(1.2, t.primary));
        c.push_back(vspace(2));
        c.push_back(tRow(QStringLiteral("GRAND TOTAL"), money(num(ord.grandTotal)), true, true, t.primary));
        BoxStyle bs;
        bs.border = t.border;
        bs.radius = Corners::all(8);
        bs.padding = Edges::symmetric(12, 10);
        return box(column(std::move(c)), bs);
    }

    NodeP totalsSection() const
    {
        const bool summary = sw(QStringLiteral("pdf_tax_summary"));
        const bool words = sw(QStringLiteral("pdf_amount_words"));
        // With nothing to show on the left, the totals keep a width of 220 at the right edge
        // instead of stretching over the page.
        if (!summary && !words) return align(sized(totalsColumn(), 220), Align::end);
        std::vector<NodeP> left;
        const std::vector<Tax> taxes = ord.taxes.value_or(std::vector<Tax>{});
        // An order without taxes gets no tax summary, even when it is switched on.
        if (summary && !taxes.empty()) {
            left.push_back(sectionTitle(QStringLiteral("TAX SUMMARY")));
            left.push_back(vspace(5));
            std::vector<NodeP> lines;
            for (const Tax &tx : taxes) {
                NodeP r = row({{txt(InvoicePdfGenerator::taxShortName(tx.taxName) + QStringLiteral(" @ ")
                                        + QString::number(num(tx.taxPer), 'f', 1) + QStringLiteral("%"),
                                    st(9, kBody, true)),
                                1},
                               {txt(money(num(tx.taxValue)), st(9), Align::end)}},
                              MainAxis::spaceBetween, CrossAxis::start, 6);
                lines.push_back(box(r, BoxStyle{Edges::only(0, 0, 0, 3)}));
            }
            BoxStyle bs;
            bs.background = t.tint;
            bs.radius = Corners::all(7);
            bs.padding = Edges::all(9);
            left.push_back(box(column(std::move(lines)), bs));
            left.push_back(vspace(12));
        }
        if (words) {
            left.push_back(sectionTitle(QStringLiteral("AMOUNT IN WORDS")));
            left.push_back(vspace(5));
            BoxStyle bs;
            bs.border = t.border;
            bs.radius = Corners::all(7);
            bs.padding = Edges::all(9);
            // The words are made from the same grand total and decimal count as the figure in the
            // totals box, so the two agree.
            left.push_back(box(txt(AmountWords::invoiceWords(num(ord.grandTotal), decimals, o.currency), st(10, kBody, true)), bs));
        }
        // Left side and totals share the width 5 to 4 after the gap of 14. The left column is
        // placed even when it is empty, which holds the totals on the right.
        return row({{column(std::move(left)), 5}, {hspace(14)}, {totalsColumn(), 4}}, MainAxis::start, CrossAxis::start);
    }

    // --- payment -------------------------------------------------------------------
    bool showPayment() const
    {
        // Split rows count on their own, because hasPaymentInfo() does not look at splitData.
        return (val(ord.isSplit) == QLatin1String("yes") && ord.splitData && !ord.splitData->empty())
            || InvoicePdfGenerator::hasPaymentInfo(ord, txnRef);
    }

    NodeP badge(const QString &label, const QString &value, std::optional<QColor> colour = std::nullopt) const
    {
        return rich({{label + QStringLiteral(": "), st(9, kSecondary)}, {value, st(9, colour.value_or(kBody), true)}});
    }

    // partPaymentAmt is a text holding a JSON array with one object per payment. The result is
    // nullptr when that text cannot be parsed, is no array or has no entries.
    NodeP partPaymentTable() const
    {
        const Json parts = rec::parseBoundedOrDiscarded(ss(val(ord.partPaymentAmt)));
        if (parts.is_discarded() || !parts.is_array() || parts.empty()) return nullptr;
        // An entry that is not an object, or lacks the key, gives an empty text, so that one bad
        // entry does not stop the table.
        auto member = [](const Json &e, const char *key) {
            return e.is_object() && e.contains(key) ? rec::textForm(e[key]) : QString();
        };
        double paid = 0;
        for (const Json &e : parts) paid += Money::parse(member(e, "amount"));
        // What is still open is the grand total less the payments listed: 500 less 200 and 150
        // leaves 150.
        const double pending = num(ord.grandTotal) - paid;
        std::vector<TableRow> rows;
        const Style hs = headerStyle();
        rows.push_back(TableRow{{th(QStringLiteral("#"), hs, true), th(QStringLiteral("PAYMENT MODE"), hs),
                                 th(QStringLiteral("DATE"), hs), th(QStringLiteral("PAID"), hs, false, true)},
                                headerBg()});
        int i = 0;
        for (const Json &e : parts) {
            // The index starts at 0, so the first payment is shown as "1st" on white and the next
            // as "2nd" on the stripe colour.
            rows.push_back(TableRow{{td(InvoicePdfGenerator::ordinal(i + 1), st(8.5, kSecondary), true),
                                     td(member(e, "payment_mode_text"), st(8.5)),
                                     td(InvoicePdfGenerator::fmtDate(member(e, "paid_at")), st(8.5)),
                                     td(money(Money::parse(member(e, "amount"))), st(8.5), false, true)},
                                    i % 2 == 0 ? kWhite : rowAlt});
            ++i;
        }
        std::vector<NodeP> sums{tRow(QStringLiteral("Total Paid"), money(paid), true, false, kGreen)};
        // The sums are doubles, so a fully paid order can leave a tiny remainder. Anything up to
        // 0.009 counts as paid and shows no pending row.
        if (pending > 0.009) sums.push_back(tRow(QStringLiteral("Pending"), money(pending), true, false, kRed));
        return column({sectionTitle(QStringLiteral("PARTIAL PAYMENTS")), vspace(4),
                       table({{28, 0}, {0, 2.2}, {0, 1.8}, {0, 1.5}}, std::move(rows), TableStyle{t.border, 0.4}),
                       vspace(5), align(sized(column(std::move(sums)), 200), Align::end)});
    }

    // splitData is used without a test, so the caller must check that it is present, as
    // paymentSection() does.
    NodeP splitTable() const
    {
        std::vector<TableRow> rows;
        const Style hs = headerStyle();
        rows.push_back(TableRow{{th(QStringLiteral("Mode"), hs), th(QStringLiteral("Amount"), hs, false, true)}, headerBg()});
        for (const SplitPojo &s : *ord.splitData) {
            QString mode;
            // The readable type is preferred; the raw payment mode is used when the nested object
            // or its type is absent.
            if (s.paymentModeText && s.paymentModeText->type) mode = *s.paymentModeText->type;
            else mode = val(s.paymentMode);
            rows.push_back(TableRow{{td(mode, st(8.5)), td(money(num(s.splitAmount)), st(8.5), false, true)}, kWhite});
        }
        return table({{0, 2.5}, {0, 1.5}}, std::move(rows), TableStyle{t.border, 0.4});
    }

    // Stacks up to three parts in one box: the partial payments, the split by mode, and a wrapping
    // line of small label-value pairs.
    NodeP paymentSection() const
    {
        std::vector<NodeP> in;
        // The flag and the text must both be there, because the flag alone leaves no payments to
        // list.
        if (val(ord.partPaymentFlag) == QLatin1String("yes") && !val(ord.partPaymentAmt).trimmed().isEmpty()) {
            in.push_back(partPaymentTable());
            in.push_back(vspace(10));
        }
        if (val(ord.isSplit) == QLatin1String("yes") && ord.splitData && !ord.splitData->empty()) {
            in.push_back(splitTable());
            in.push_back(vspace(8));
        }
        std::vector<NodeP> badges;
        const QString status = val(ord.paymentStatus);
        // "paid" in any letter case is green and every other status red, so a partly paid order
        // stands out too.
        if (!status.trimmed().isEmpty())
            badges.push_back(badge(QStringLiteral("Status"), status.toUpper(),
                                   status.compare(QLatin1String("paid"), Qt::CaseInsensitive) == 0 ? kGreen : kRed));
        if (notEmpty(ord.payModeTxt)) badges.push_back(badge(QStringLiteral("Mode"), *ord.payModeTxt));
        const QString cash = val(ord.cash), change = val(ord.returnCash);
        // Received cash and change are hidden when blank or exactly "0", which is what a card
        // payment would otherwise print as a zero amount.
        if (!cash.trimmed().isEmpty() && cash != QLatin1String("0")) badges.push_back(badge(QStringLiteral("Cash"), money(num(ord.cash))));
        if (!change.trimmed().isEmpty() && change != QLatin1String("0"))
            badges.push_back(badge(QStringLiteral("Change"), money(num(ord.returnCash))));
        if (!txnRef.trimmed().isEmpty()) badges.push_back(badge(QStringLiteral("Txn ID"), txnRef));
        in.push_back(wrap(std::move(badges), 24, 6));
        BoxStyle bs;
        bs.background = t.tint;
        bs.radius = Corners::all(8);
        bs.padding = Edges::all(10);
        return column({sectionTitle(QStringLiteral("PAYMENT DETAILS")), vspace(5), box(column(std::move(in)), bs)});
    }

    NodeP bankTermsSection() const
    {
        // Makes one titled, bordered box; the looser line spacing of 1.5 is for texts that run
        // over several lines.
        auto boxOf = [this](const QString &title, const QString &body) {
            BoxStyle bs;
            bs.border = t.border;
            bs.radius = Corners::all(6);
            bs.padding = Edges::all(10);
            return box(column({sectionTitle(title), vspace(5), txt(body, st(8.5), Align::start, 0, 1.5)}), bs);
        };
        std::vector<Flex> kids;
        // Both boxes have the same factor, so they share the width, and a single one fills the
        // row. The caller makes sure that at least one text is filled.
        if (!bank.isEmpty()) kids.push_back({boxOf(QStringLiteral("BANK DETAILS"), bank), 1});
        if (!terms.isEmpty()) kids.push_back({boxOf(QStringLiteral("TERMS & CONDITIONS"), terms), 1});
        return row(std::move(kids), MainAxis::start, CrossAxis::start, 10);
    }

    NodeP signatureRow() const
    {
        // The gap of 28 above the rule leaves room for signing. Rule and caption are both 130
        // wide, which centres the caption under the line.
        return align(column({vspace(28), rule(0.5, kSecondary, 130.0), vspace(4),
                             sized(txt(QStringLiteral("Authorized Signature"), st(9, kSecondary), Align::center), 130)}),
                     Align::end);
    }

    // References, not copies: outlet and order must outlive the Builder, which holds because it
    // exists only inside generate().
    const InvoiceOutlet &o;
    const SendOrderPojo &ord;
    const QWidget *ctx;
    InvoiceSwitches sw;
    InvoiceTheme t;
    QString txnRef, labelGstin, labelTaxInvoice, bank, terms, family;
    int decimals = 2;
    QColor rowAlt, white70, white54, onBand;
};

} // namespace

// --- switches and themes -------------------------------------------------------------

bool InvoiceSwitches::operator()(const QString &key) const
{
    // A key that was not loaded counts as switched on, so a block whose key is unknown here prints
    // rather than silently disappearing.
    const auto it = on.find(key);
    return it == on.end() || it->second;
}

// load() reads exactly these keys. A new switch must be added here, since one missing from the
// list cannot be turned off through the settings.
const QStringList &InvoiceSwitches::keys()
{
    static const QStringList k{"pdf_logo",      "pdf_brand",       "pdf_outlet",       "pdf_address",     "pdf_phone",
                               "pdf_taxno",     "pdf_order_details", "pdf_bill_to",    "pdf_hsn",         "pdf_unit_price",
                               "pdf_tax_col",   "pdf_item_disc",   "pdf_item_comment", "pdf_variations",  "pdf_tax_summary",
                               "pdf_amount_words", "pdf_payment",  "pdf_signature"};
    return k;
}

InvoiceSwitches InvoiceSwitches::load()
{
    InvoiceSwitches s;
    for (const QString &k : keys()) s.on[k] = KeyConst::retriveVal(k);
    return s;
}

InvoiceTheme InvoiceTheme::named(const QString &key)
{
    struct Entry {
        const char *key;
        QRgb primary, dark, tint, border;
        bool light;
    };
    static const Entry themes[] = {
        {"teal", 0x0D7377, 0x094A4D, 0xDEF4F3, 0xCFDADA, false},
        {"indigo", 0x4338CA, 0x312E81, 0xEEF2FF, 0xC7D2FE, false},
        {"slate", 0x334155, 0x1E293B, 0xF1F5F9, 0xCBD5E1, false},
        {"rose", 0xBE123C, 0x881337, 0xFFE4E6, 0xFECDD3, false},
        {"amber", 0xB45309, 0x78350F, 0xFEF3C7, 0xFDE68A, false},
        {"classic", 0x111827, 0x111827, 0xFFFFFF, 0x9CA3AF, true},
    };
    // An empty or unknown name keeps the first entry, teal, so the invoice has a complete set of
    // colours whatever the setting holds.
    const Entry *e = &themes[0];
    for (const Entry &t : themes)
        if (key == QLatin1String(t.key)) e = &t;
    // The table gives plain RGB values without an alpha part; QColor ignores alpha when built from
    // a QRgb and makes them opaque.
    return InvoiceTheme{QColor(e->primary), QColor(e->dark), QColor(e->tint), QColor(e->border), e->light};
}

// --- entry -----------------------------------------------------------------------------

QByteArray InvoicePdfGenerator::generate(const InvoiceOutlet &outlet, const SendOrderPojo &order, const QWidget *context)
{
    // The temporary Builder lives until build() has returned, so the references and callbacks
    // inside it stay valid for the whole rendering.
    return Builder(outlet, order, context).build();
}

InvoiceOutlet InvoicePdfGenerator::outletFromSettings()
{
    InvoiceOutlet o;
    o.address = KeyConst::retriveString(QStringLiteral("restaurant_address"));
    o.brandName = KeyConst::retriveString(QStringLiteral("brandname"));
    o.currency = KeyConst::retriveString(QStringLiteral("currency"));
    o.footer = KeyConst::retriveString(QStringLiteral("receipt_footer"));
    o.outletName = KeyConst::retriveString(QStringLiteral("restaurant_name"));
    o.phone = KeyConst::retriveString(QStringLiteral("restaurant_phone"));
    o.taxNumber = KeyConst::retriveString(QStringLiteral("gstno"));
    if (const std::optional<QString> path = OutletHelper::getImgPath(QStringLiteral("logo"))) {
        QFile f(*path);
        // A logo file that cannot be opened leaves the bytes empty, and the header then draws the
        // letter square.
        if (f.open(QIODevice::ReadOnly)) o.logo = f.readAll();
    }
    return o;
}

// --- shared rules ----------------------------------------------------------------------

QString InvoicePdfGenerator::fmt(double x, int decimals)
{
    const Money m(decimals);
    const int64_t u = m.units(x);
    // Whole amounts print without decimals. With two decimals 12.50 is 1250 units, remainder 50 by
    // 100, so the decimals stay; 12.00 is 1200 units, remainder 0, and prints as 12.
    if (u % int64_t(std::llround(std::pow(10.0, m.decimals()))) == 0) return Money(0).fmt(m.fromUnits(u));
    return m.fmt(x);
}

// Reads day/month/year with slashes or an ISO form. A text that fits neither is returned
// unchanged, so the invoice shows what was stored instead of a blank.
QString InvoicePdfGenerator::fmtDate(const QString &text, bool isTime)
{
    // A fixed locale keeps the month names and AM/PM in English whatever the language of the
    // system.
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QString form = isTime ? QStringLiteral("dd MMM yyyy hh:mm AP") : QStringLiteral("dd MMM yyyy");
    QDateTime dt;
    if (text.contains(QLatin1Char('/'))) {
        // Only the part before the first blank is read, as the date; it must have three numeric
        // parts.
        const QStringList parts = text.section(QLatin1Char(' '), 0, 0).split(QLatin1Char('/'));
        if (parts.size() != 3) return text;
        bool okD = false, okM = false, okY = false;
        const int d = parts[0].trimmed().toInt(&okD), m = parts[1].trimmed().toInt(&okM), y = parts[2].trimmed().toInt(&okY);
        if (!okD || !okM || !okY) return text;
        const QDate date(y, m, d);
        // Three numbers can still be no date: 31/02 of any year is rejected here.
        if (!date.isValid()) return text;
        dt = QDateTime(date, QTime(0, 0));
    } else {
        QString iso = text.trimmed();
        static const QRegularExpression spaced(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}) (\\d)"));
        // Puts the ISO "T" between date and time when a blank separates them; text that does not
        // match stays as it is.
        iso.replace(spaced, QStringLiteral("\\1T\\2"));
        // Ten characters are a date without a time, which is set to midnight.
        if (iso.size() == 10) {
            const QDate date = QDate::fromString(iso, Qt::ISODate);
            if (!date.isValid()) return text;
            dt = QDateTime(date, QTime(0, 0));
        } else {
            dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
            if (!dt.isValid()) return text;
        }
    }
    return en.toString(dt, form);
}

// Accepts three forms of a stored amount: a plain number such as "15", an object holding the
// amount under key, or an array of such objects, which is summed. Blank or unreadable text gives
// 0.
double InvoicePdfGenerator::jsonAmount(const std::optional<QString> &text, const char *key)
{
    if (!text || text->trimmed().isEmpty()) return 0;
    bool ok = false;
    // The plain number is tried before JSON, because "15" is valid JSON as well and would reach
    // the final return as neither object nor array, giving 0.
    const double direct = text->trimmed().toDouble(&ok);
    if (ok) return std::isfinite(direct) ? direct : 0;
    const Json v = rec::parseBoundedOrDiscarded(ss(*text));
    if (v.is_discarded()) return 0;
    auto memberOf = [key](const Json &o) {
        const QString s = o.contains(key) ? rec::textForm(o[key]) : QStringLiteral("0");
        return Money::parse(s);
    };
    if (v.is_object()) return memberOf(v);
    if (v.is_array()) {
        // Two entries of 10 and 5 under the key give 15; entries that are not objects add nothing.
        double sum = 0;
        for (const Json &e : v)
            if (e.is_object()) sum += memberOf(e);
        return sum;
    }
    return 0;
}

QString InvoicePdfGenerator::ordinal(int n)
{
    // 11, 12 and 13 take "th" despite their last digit, in each hundred: 11th and 112th, but 21st
    // and 102nd. This test must come before the switch.
    if (n % 100 >= 11 && n % 100 <= 13) return QString::number(n) + QStringLiteral("th");
    switch (n % 10) {
    case 1: return QString::number(n) + QStringLiteral("st");
    case 2: return QString::number(n) + QStringLiteral("nd");
    case 3: return QString::number(n) + QStringLiteral("rd");
    default: return QString::number(n) + QStringLiteral("th");
    }
}

QString InvoicePdfGenerator::txnReference(const Json &object)
{
    if (!object.is_object()) return QString();
    // The order of the keys is the order of preference, and the first one with a usable value
    // wins. The text "null" counts as no value.
    for (const char *k : {"token", "txnId", "bankTxnId", "retrievalReferenceNo", "merchantTransactionId"}) {
        if (!object.contains(k)) continue;
        const QString v = rec::textForm(object[k]).trimmed();
        if (!v.isEmpty() && v != QLatin1String("null")) return v;
    }
    return QString();
}

// txnId holds either a bare reference or a JSON object from a payment. Text without a brace, or
// with one but not a JSON object, is returned as it stands; an object without a known reference
// gives an empty text, and then no "Txn ID" is printed.
QString InvoicePdfGenerator::transactionReference(const SendOrderPojo &order)
{
    const QString id = val(order.txnId);
    if (id.isEmpty()) return QString();
    if (!id.contains(QLatin1Char('{'))) return id;
    const Json v = rec::parseBoundedOrDiscarded(ss(id));
    if (v.is_discarded() || !v.is_object()) return id;
    QString candidate;
    if (v.contains("type")) {
        // The condition yields a temporary value, which the const reference keeps alive to the end
        // of this block.
        const Json &tok = v.contains("token") ? v["token"] : Json(nullptr);
        candidate = tok.is_null() ? QString() : rec::textForm(tok);
    }
    // Also reached when a typed object had no token or an empty one, so the other reference keys
    // still get their chance.
    if (candidate.isEmpty()) candidate = txnReference(v);
    return candidate;
}

bool InvoicePdfGenerator::hasPaymentInfo(const SendOrderPojo &order, const QString &txnRef)
{
    // Cash is compared as text: blank and "0" both mean that none was received. Any one of the
    // signs below is enough for the payment block.
    const QString cash = val(order.cash);
    return notEmpty(order.paymentStatus) || notEmpty(order.payMode)
        || (!cash.trimmed().isEmpty() && cash != QLatin1String("0")) || !txnRef.trimmed().isEmpty()
        || (val(order.partPaymentFlag) == QLatin1String("yes") && notEmpty(order.partPaymentAmt));
}

QString InvoicePdfGenerator::taxShortName(const std::optional<QString> &name)
{
    // Cuts a rate written into the name, so "VAT @5%" becomes "VAT". The totals add the rate from
    // its own field, and it would otherwise appear twice.
    return val(name).section(QLatin1Char('@'), 0, 0).trimmed();
}

std::vector<InvoicePdfGenerator::Column> InvoicePdfGenerator::itemColumns(const InvoiceSwitches &s)
{
    // Each column has either a fixed width or a share of the remaining width, with the other value
    // 0; itemsTable() uses a fixed width above 0 to tell which columns it may widen. The optional
    // columns are inserted in the same order as the cells in its makeRow.
    std::vector<Column> c{{QStringLiteral("#"), 22, 0}, {QStringLiteral("PRODUCT / DESCRIPTION"), 0, 2.2}};
    if (s(QStringLiteral("pdf_hsn"))) c.push_back({QStringLiteral("HSN"), 38, 0});
    c.push_back({QStringLiteral("QTY"), 54, 0});
    if (s(QStringLiteral("pdf_unit_price"))) c.push_back({QStringLiteral("UNIT PRICE"), 54, 0});
    if (s(QStringLiteral("pdf_tax_col"))) c.push_back({QStringLiteral("TAX"), 0, 2.4});
    c.push_back({QStringLiteral("TOTAL"), 54, 0});
    return c;
}
