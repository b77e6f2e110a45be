/*
 * Turns a note map into an A4 PDF or into ESC/POS bytes. promptPrint asks through a callback that
 * must be installed beforehand, then hands the note to printPdf or printThermal. The PDF is laid
 * out straight from the map, while the thermal path first composes a list of operations that does
 * not depend on the paper and turns it into bytes for one width afterwards. The network cash
 * printer is tried first when one is set, and the ESC/POS printer takes over if that fails.
 * Missing members become empty texts or defaults instead of errors.
 */
#include "print/retail_note_print.h"

#include "billing/money.h"
#include "database/key_const.h"
#include "platform/pdf_output.h"
#include "platform/printer_transport.h"
#include "print/escpos_printer.h"
#include "print/pdf_layout.h"
#include "print/printer_info.h"
#include "provider/outlet_decimals.h"

#include <QDebug>
#include <QPointer>
#include <QWidget>

#include <algorithm>

using namespace pdf;

namespace {

// The callback sits in a function-local static, built on first use, so installing it does not
// depend on the order in which static objects start. Until then it is empty, which promptPrint
// tests for.
RetailNotePrint::Prompt &prompt()
{
    static RetailNotePrint::Prompt p;
    return p;
}

QString member(const Json &map, const char *key)
{
    // The order of the tests matters: reading an absent key of a const Json with [] is undefined,
    // so contains has to come first. Missing and null both give an empty text, the sign by which
    // the optional lines of a note are left out.
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return QString();
    return rec::textForm(map[key]);
}

// The fallback replaces a missing or null member, not one that is present but empty. Without
// party_name the note says "-", while an empty party_name is taken as it is.
QString memberOr(const Json &map, const char *key, const QString &orElse)
{
    if (!map.is_object() || !map.contains(key) || map[key].is_null()) return orElse;
    return rec::textForm(map[key]);
}

// Entries are copied unchecked. One that is not an object still makes a row, with a blank name and
// quantity, because member answers it with an empty text.
std::vector<Json> lines(const Json &note)
{
    std::vector<Json> out;
    if (!note.is_object() || !note.contains("items") || !note["items"].is_array()) return out;
    for (const Json &l : note["items"]) out.push_back(l);
    return out;
}

// An amount of a note, on the lines as on TOTAL: the currency and the figure
// apart (a narrow column then wraps between them, never inside the figure).
QString money(const RetailNotePrint::Store &s, double v)
{
    // An empty currency drops the separating blank as well, so the figure does not start with a
    // gap.
    const QString figure = Money(s.decimals).fmt(v);
    return s.currency.isEmpty() ? figure : s.currency + QLatin1Char(' ') + figure;
}

double rate(const Json &line)
{
    // The presence of price decides, not its value: a line with price 0 and cost 12 shows a rate
    // of 0, and cost counts when price is missing or null.
    const bool hasPrice = line.is_object() && line.contains("price") && !line["price"].is_null();
    return RetailNotePrint::num(line, hasPrice ? "price" : "cost");
}

// Characters Latin-1 lacks, as the nearest it has; the PDF keeps them.
QString thermalText(QString t)
{
    // Each replacement is one character for one, so the text keeps its length on the line. The
    // long dash in the credit note's footer comes out as a hyphen.
    t.replace(QChar(0x2014), QLatin1Char('-'));
    t.replace(QChar(0x2013), QLatin1Char('-'));
    t.replace(QChar(0x2019), QLatin1Char('\''));
    t.replace(QChar(0x00B4), QLatin1Char('\''));
    t.replace(QChar(0x00BB), QLatin1Char('"'));
    t.replace(QChar(0x00A0), QLatin1Char(' '));
    t.replace(QChar(0x2022), QLatin1Char('.'));
    return t;
}

QByteArray opBytes(EscPosBuilder &b, const RetailNotePrint::Op &op)
{
    using T = RetailNotePrint::Op::Type;
    switch (op.type) {
    case T::text: return b.text(thermalText(op.text), op.styles);
    case T::row: {
        // The operation is const and the same list may be rendered again for another printer, so
        // the texts are changed in a copy.
        std::vector<PosColumn> cols = op.columns;
        for (PosColumn &c : cols) c.text = thermalText(c.text);
        return b.row(cols);
    }
    case T::spread: {
        // Label and amount in one run, so no style change splits the line.
        const QString left = thermalText(op.text);
        const QString right = op.columns.empty() ? QString() : thermalText(op.columns.front().text);
        // Wider characters leave room for fewer: a line of 48 holds 24 at width 2. The max keeps a
        // width of 0 from dividing by zero.
        const int cap = b.charsPerLine() / std::max(1, op.styles.width);
        // The blanks put the amount in its place, so the printer's own alignment has to be left.
        // Otherwise the label would move when it stands on a line of its own.
        PosStyles s = op.styles;
        s.align = PosAlign::left;
        // Too long for one line with a blank between: the amount on a line of
        // its own, at the right, rather than wrapped by the printer.
        if (!left.isEmpty() && int(left.size()) + 1 + int(right.size()) > cap) {
            // On a line of 32, an amount of 9 characters gets 23 blanks in front. An amount wider
            // than the line gets none.
            const int pad = std::max(0, cap - int(right.size()));
            return b.text(left, s) + b.text(QString(pad, QLatin1Char(' ')) + right, s);
        }
        // On a line of 32, "TOTAL" and an amount of 9 characters leave 32 - 5 - 9 = 18 blanks, so
        // the amount ends at the right edge. The minimum of 1 takes effect when the label is empty
        // and the amount fills the line, a case the test above lets through.
        const int gap = std::max(1, cap - int(left.size()) - int(right.size()));
        return b.text(left + QString(gap, QLatin1Char(' ')) + right, s);
    }
    case T::divider: return b.text(QString(b.charsPerLine(), QLatin1Char('-')));
    // ESC d 1: print what is buffered and feed one line.
    case T::feed: return QByteArray("\x1b\x64\x01", 3);
    case T::cut: return b.cut(PosCut::full);
    }
    return {};
}

} // namespace

// Kinds are compared exactly, and one that is neither "credit" nor "grn" reads as a debit note.
// title and footer branch the same way, so a new kind needs a case in all three or the note
// contradicts itself.
QString RetailNotePrint::promptName(const QString &kind)
{
    if (kind == QLatin1String("credit")) return QStringLiteral("credit note");
    if (kind == QLatin1String("grn")) return QStringLiteral("GRN");
    return QStringLiteral("debit note");
}

QString RetailNotePrint::title(const QString &kind)
{
    if (kind == QLatin1String("credit")) return QStringLiteral("CREDIT NOTE");
    if (kind == QLatin1String("grn")) return QStringLiteral("GOODS RECEIPT NOTE");
    return QStringLiteral("DEBIT NOTE");
}

QString RetailNotePrint::footer(const QString &kind)
{
    if (kind == QLatin1String("credit")) return QStringLiteral("Credit note \u2014 issued against the above sale return.");
    if (kind == QLatin1String("grn")) return QStringLiteral("Goods receipt note for stock received against the purchase order.");
    return QStringLiteral("Debit note \u2014 issued for goods returned to the supplier.");
}

RetailNotePrint::Store RetailNotePrint::store()
{
    return Store{KeyConst::retriveString(QStringLiteral("restaurant_name")),
                 KeyConst::retriveString(QStringLiteral("restaurant_address")),
                 KeyConst::retriveString(QStringLiteral("restaurant_email")),
                 KeyConst::retriveString(QStringLiteral("currency")), outletAmountDecimals()};
}

// An unknown mode is passed through, so it prints as its raw value. An empty one stays empty, and
// the callers leave the line out before asking.
QString RetailNotePrint::modeLabel(const QString &mode)
{
    if (mode == QLatin1String("store_credit")) return QStringLiteral("Store credit");
    if (mode == QLatin1String("replace")) return QStringLiteral("Replace");
    if (mode == QLatin1String("cash")) return QStringLiteral("Cash");
    return mode;
}

// Reading through the text form lets a JSON number and a number held as a text take the same path.
double RetailNotePrint::num(const Json &map, const char *key) { return Money::parse(member(map, key)); }

// Lays out the receipt from top to bottom as data. No paper width enters here, which lets
// printThermal use one list for both printers even if their paper differs.
std::vector<RetailNotePrint::Op> RetailNotePrint::compose(const Json &note, const QString &kind, const Store &store)
{
    using T = Op::Type;
    std::vector<Op> ops;
    auto textOp = [&](const QString &t, PosStyles s = {}) { ops.push_back(Op{T::text, t, s, {}}); };
    auto divider = [&] { ops.push_back(Op{T::divider, {}, {}, {}}); };
    PosStyles centred;
    centred.align = PosAlign::center;
    if (!store.name.isEmpty()) {
        PosStyles s = centred;
        s.bold = true;
        s.width = 2;
        s.height = 2;
        textOp(store.name, s);
    }
    if (!store.address.isEmpty()) textOp(store.address, centred);
    divider();
    PosStyles titleStyle = centred;
    titleStyle.bold = true;
    titleStyle.height = 2;
    textOp(title(kind), titleStyle);
    textOp(member(note, "note_no"), centred);
    textOp(QStringLiteral("Date: ") + member(note, "date"), centred);
    divider();
    textOp(memberOr(note, "party_label", QStringLiteral("Party")) + QStringLiteral(": ")
           + memberOr(note, "party_name", QStringLiteral("-")));
    const QString ref = member(note, "ref_no");
    if (!ref.isEmpty()) textOp(memberOr(note, "ref_label", QStringLiteral("Ref")) + QStringLiteral(": ") + ref);
    divider();
    PosStyles bold;
    bold.bold = true;
    PosStyles boldRight = bold;
    boldRight.align = PosAlign::right;
    PosStyles right;
    right.align = PosAlign::right;
    // The widths are shares that add up to 12 (6 + 2 + 4). The item rows below repeat them, and
    // the headings stand above their figures as long as both sets stay equal.
    ops.push_back(Op{T::row, {}, {}, {{QStringLiteral("Item"), 6, bold}, {QStringLiteral("Qty"), 2, boldRight},
                                      {QStringLiteral("Amount"), 4, boldRight}}});
    for (const Json &l : lines(note))
        ops.push_back(Op{T::row, {}, {}, {{member(l, "name"), 6, {}}, {member(l, "qty"), 2, right},
                                          {money(store, num(l, "amount")), 4, right}}});
    divider();
    PosStyles totalStyle = bold;
    totalStyle.height = 2;
    // For a spread, opBytes takes just the text of the first column, so the 12 and the column's
    // style have no effect. The style sets the height and not the width, which leaves the line's
    // full character count for the amount.
    ops.push_back(Op{T::spread, QStringLiteral("TOTAL"), totalStyle, {{money(store, num(note, "total")), 12, totalStyle}}});
    const QString mode = member(note, "mode");
    if (!mode.isEmpty()) textOp(QStringLiteral("Refund mode: ") + modeLabel(mode));
    const QString reason = member(note, "reason");
    if (!reason.isEmpty()) textOp(QStringLiteral("Reason: ") + reason);
    ops.push_back(Op{T::feed, {}, {}, {}});
    textOp(footer(kind), centred);
    ops.push_back(Op{T::feed, {}, {}, {}});
    // The cut has to stay last, since whatever follows it would land on the next slip.
    ops.push_back(Op{T::cut, {}, {}, {}});
    return ops;
}

// The reset goes out first, so that styles an earlier job left set in the printer do not carry
// over into this note.
QByteArray RetailNotePrint::toBytes(PosPaperSize paper, const std::vector<Op> &ops)
{
    EscPosBuilder b(paper, CapabilityProfile::load(), 5, QStringLiteral("ISO_8859-1"));
    QByteArray out = b.reset();
    for (const Op &op : ops) out += opBytes(b, op);
    return out;
}

// The arguments are taken by value because the coroutine goes on using them after it has been
// suspended. Bytes are made and sent one operation at a time with a single builder.
QCoro::Task<bool> RetailNotePrint::toWifi(PosPaperSize paper, QString address, quint16 port, std::vector<Op> ops)
{
    NetworkPrinterConnection conn;
    const auto res = co_await conn.connect(address, port, std::chrono::milliseconds(kConnectTimeoutMs));
    if (res != NetworkPrinterConnection::Result::success) co_return false;
    EscPosBuilder b(paper, CapabilityProfile::load(), 5, QStringLiteral("ISO_8859-1"));
    bool ok = conn.send(b.reset());
    for (const Op &op : ops) {
        // After the first failed send the remaining operations are skipped, but the close below is
        // still awaited, so an opened connection is closed on success and on failure alike.
        if (!ok) break;
        ok = conn.send(opBytes(b, op));
    }
    // The result of the flush counts too: sends that were accepted are not yet a printed note, and
    // printThermal falls back on false.
    if (ok) ok = co_await conn.flush();
    co_await conn.close();
    co_return ok;
}

QByteArray RetailNotePrint::buildPdf(const Json &note, const QString &kind, const Store &store)
{
    const QString family = sansFamily();
    const QColor accent(0x06, 0x39, 0x70), grey(0x61, 0x61, 0x61);
    // Holds family by reference, so neither this helper nor a copy of it may be used after the
    // function returns.
    auto st = [&](double size, bool bold = false, QColor c = QColor(Qt::black)) {
        return Style{family, size, bold, false, c, 0};
    };
    auto end = [](const QString &t, Style s) { return text(t, s, TextOptions{Align::end}); };

    // Without a store name the PDF shows "Store", whereas compose leaves the name line out.
    std::vector<NodeP> left{text(store.name.isEmpty() ? QStringLiteral("Store") : store.name, st(18, true, accent))};
    if (!store.address.isEmpty()) left.push_back(text(store.address, st(9, false, grey)));
    if (!store.email.isEmpty()) left.push_back(text(store.email, st(9, false, grey)));
    NodeP rightHead = column({end(title(kind), st(20, true)), end(member(note, "note_no"), st(11, true, accent)),
                              end(QStringLiteral("Date: ") + member(note, "date"), st(9))},
                             CrossAxis::end);
    std::vector<NodeP> body;
    body.push_back(row({{column(std::move(left), CrossAxis::start), 1}, {rightHead}}, MainAxis::start, CrossAxis::start, 12));
    body.push_back(vspace(8));
    body.push_back(rule(1.5, accent));
    body.push_back(vspace(8));
    // Kept as a list because the reference column on the right joins it just when the note has a
    // ref_no.
    std::vector<Flex> party{{column({text(memberOr(note, "party_label", QStringLiteral("Party")), st(9, false, grey)),
                                     text(memberOr(note, "party_name", QStringLiteral("-")), st(12, true))},
                                    CrossAxis::start),
                             1}};
    const QString ref = member(note, "ref_no");
    if (!ref.isEmpty())
        party.push_back({column({end(memberOr(note, "ref_label", QStringLiteral("Ref")), st(9, false, grey)), end(ref, st(11))},
                                CrossAxis::end)});
    body.push_back(row(std::move(party), MainAxis::start, CrossAxis::start, 12));
    body.push_back(vspace(14));
    auto cell = [&](const QString &t, bool bold, bool right) {
        return box(text(t, st(9.5, bold), TextOptions{right ? Align::end : Align::start}), BoxStyle{Edges::symmetric(6, 4)});
    };
    std::vector<TableRow> rows;
    rows.push_back(TableRow{{cell(QStringLiteral("Item"), true, false), cell(QStringLiteral("Qty"), true, true),
                             cell(QStringLiteral("Rate"), true, true), cell(QStringLiteral("Amount"), true, true)},
                            QColor(0xED, 0xEF, 0xF3)});
    for (const Json &l : lines(note))
        rows.push_back(TableRow{{cell(member(l, "name"), false, false), cell(member(l, "qty"), false, true),
                                 cell(money(store, rate(l)), false, true), cell(money(store, num(l, "amount")), false, true)},
                                std::nullopt});
    // There are four column entries for the four cells of a row. A further column needs a cell in
    // the heading row, a cell in the item rows and an entry here.
    body.push_back(table({{0, 5}, {0, 1.4}, {0, 2}, {0, 2}}, std::move(rows), TableStyle{QColor(0xBD, 0xBD, 0xBD), 0.5}));
    body.push_back(vspace(12));
    BoxStyle totalBox;
    totalBox.background = accent;
    totalBox.radius = Corners::all(4);
    totalBox.padding = Edges::symmetric(12, 7);
    body.push_back(align(box(text(QStringLiteral("Total  ") + money(store, num(note, "total")), st(13, true, Qt::white)), totalBox),
                         Align::end));
    const QString mode = member(note, "mode"), reason = member(note, "reason");
    // The gap belongs to the two optional lines below and is added once if at least one of them is
    // printed.
    if (!mode.isEmpty() || !reason.isEmpty()) body.push_back(vspace(10));
    if (!mode.isEmpty()) body.push_back(text(QStringLiteral("Refund mode: ") + modeLabel(mode), st(10)));
    if (!reason.isEmpty()) body.push_back(text(QStringLiteral("Reason: ") + reason, st(10)));

    PageFlow flow;
    flow.info.title = title(kind) + QLatin1Char(' ') + member(note, "note_no");
    flow.info.author = store.name;
    flow.info.subject = title(kind);
    flow.margins = QMarginsF(36, 36, 36, 40);
    const QString foot = footer(kind);
    // Captured by value, yet the copied st still refers to the local family. This works because
    // render runs before the function returns; the flow must not be handed out unrendered.
    flow.footer = [=](int, int) {
        return column({vspace(8), rule(0.5, QColor(0x9E, 0x9E, 0x9E)), vspace(4), text(foot, st(8, false, grey))});
    };
    flow.body = std::move(body);
    return flow.render();
}

QCoro::Task<void> RetailNotePrint::promptPrint(QWidget *context, Json note, QString kind)
{
    // A copy, so the callable and what it captured stay alive in this frame during the wait, even
    // if another prompt is installed meanwhile.
    const Prompt ask = prompt();
    if (!ask) {
        qDebug().noquote() << "note print prompt is not installed";
        co_return;
    }
    // The widget may be destroyed while the question is open. The guarded pointer then turns null,
    // and the thermal path gets null instead of a dangling pointer.
    QPointer<QWidget> alive(context);
    const std::optional<QString> choice = co_await ask(context, QStringLiteral("Print ") + promptName(kind));
    if (!choice) co_return;
    // An answer other than "pdf" or "thermal" ends the task without printing, just as no answer
    // does.
    if (*choice == QLatin1String("pdf")) co_await printPdf(std::move(note), std::move(kind));
    else if (*choice == QLatin1String("thermal")) {
        QWidget *over = alive ? alive.data() : nullptr;
        co_await printThermal(over, std::move(note), std::move(kind));
    }
}

QCoro::Task<void> RetailNotePrint::printPdf(Json note, QString kind)
{
    // The document is finished before the wait starts. The print job gets the same name as the
    // PDF's title, such as "CREDIT NOTE 17" for note_no 17.
    const QByteArray pdf = buildPdf(note, kind, store());
    co_await PdfOutput::current().print(pdf, title(kind) + QLatin1Char(' ') + member(note, "note_no"));
}

QCoro::Task<void> RetailNotePrint::printThermal(QWidget *context, Json note, QString kind)
{
    QPointer<QWidget> alive(context);
    const std::vector<Op> ops = compose(note, kind, store());
    const QString saved = KeyConst::retriveString(QStringLiteral("cash_printer_info"));
    std::optional<PrinterInfo> info;
    // A blank setting means no cash printer and is not parsed. A record that cannot be read is
    // logged and leaves info empty, so both cases go on to the ESC/POS printer.
    if (!saved.trimmed().isEmpty()) {
        try {
            info = PrinterInfo::fromText(saved);
        } catch (const PrinterInfoError &e) {
            qDebug().noquote() << "note print: cash printer record ignored: " + QString::fromUtf8(e.what());
        }
    }
    // The test for a non-empty address also proves that the optional holds a value, which the
    // *info->ip below relies on.
    if (info && info->deviceType == QLatin1String("1") && !info->ip.value_or(QString()).isEmpty()) {
        const PosPaperSize paper = info->papersize == QLatin1String("58mm") ? PosPaperSize::mm58 : PosPaperSize::mm80;
        // When parsePort yields no number, port 9100 is used, the usual one for raw network
        // printing.
        const quint16 port = PrinterInfo::parsePort(info->port.value_or(QString())).value_or(9100);
        // A network print that succeeds ends the job here, so the note does not come out a second
        // time on the other printer.
        if (co_await toWifi(paper, *info->ip, port, ops)) co_return;
        qDebug().noquote() << "note print: network printer unreachable, using the ESC/POS printer";
    }
    EscposPrinter printer;
    // Read again after the network attempt, which may have waited long enough for the widget to be
    // closed.
    QWidget *over = alive ? alive.data() : nullptr;
    co_await printer.init(over);
    // This printer has its own paper setting, so the operations are turned into bytes anew for its
    // width. A value other than "58mm" counts as 80 mm.
    const PosPaperSize paper = EscposPrinter::savedPaperSize() == QLatin1String("58mm") ? PosPaperSize::mm58 : PosPaperSize::mm80;
    co_await printer.printNoteBytes(toBytes(paper, ops));
}

void RetailNotePrint::installPrompt(Prompt p) { prompt() = std::move(p); }
