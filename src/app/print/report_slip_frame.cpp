/*
 * Writes a report slip row by row into one print job and reads the JSON values that go on it. Text
 * rows pass through the layout, whose sink is the job; feeds, cuts and images go to the job
 * directly, so everything reaches it in the order of the calls. closing cuts the paper and
 * therefore comes last. The slipdata readers come in a strict form that throws SlipDataError on a
 * wrong type and a lenient one that puts an empty value in its place.
 */
#include "print/report_slip_frame.h"

#include "helper/app_localizations.h"
#include "helper/clock.h"

#include <cmath>

namespace {

// A static value, so that the readers below can return a reference that stays valid when there is
// no list to refer to.
const Json &emptyList()
{
    static const Json l = Json::array();
    return l;
}
const Json &emptyMap()
{
    static const Json m = Json::object();
    return m;
}

} // namespace

// The layout refers to the job's builder and its sink holds a pointer to the job, so the job must
// outlive the frame. The paper size is set before the padder and the layout are made from the
// format.
SlipFrame::SlipFrame(OtherPrintReceipt &request, PrintJob &job)
    : m_req(request), m_job(job), m_format(job.amountForm.get())
{
    m_format.setPaperSize(job.paperSize);
    m_padder = std::make_unique<FormatPadder>(m_format);
    PrintJob *j = &job;
    m_layout = std::make_unique<ReceiptLayout>(*job.builder(), [j](const QByteArray &b) { j->send(b); }, *m_padder,
                                               job.layoutConfig());
    // Taken once, so the slip shows the same time however long its rows take.
    m_printTime = Clock::current().now().toString(QStringLiteral("dd-MM-yyyy HH:mm:ss"));
}

SlipFrame::~SlipFrame() = default;

void SlipFrame::centred(const QString &text, bool large) { m_layout->printOneRow(text, PosAlign::center, large); }
void SlipFrame::twoColumn(const QString &l, const QString &r, bool bold) { m_layout->printRow(l, r, false, bold); }
void SlipFrame::left(const QString &text, bool bold) { m_layout->printLeftRow(text, bold); }
void SlipFrame::item(const QString &name, const QString &qty, const QString &rate, const QString &amount, bool bold)
{
    m_layout->printItemRow(name, qty, rate, amount, bold);
}
void SlipFrame::boldLine(const QString &text) { m_layout->printOneLine(text); }
void SlipFrame::divider() { m_layout->printDivider(); }
void SlipFrame::feed() { m_job.send(m_job.builder()->feed(1)); }
void SlipFrame::cut()
{
    m_job.send(m_job.builder()->cut(m_job.networkPrinter ? PosCut::partial : PosCut::full));
}
void SlipFrame::drawerKick() { m_req.openDrawer(m_job); }
void SlipFrame::image(const QImage &img) { m_job.send(m_job.builder()->image(img, PosAlign::center)); }

void SlipFrame::standardHeader()
{
    centred(clean(m_req.brandname), true);
    feed();
    centred(clean(m_req.restaurantName));
}

void SlipFrame::userAndTime()
{
    const QString user = clean(m_req.username);
    if (narrow()) {
        centred(user);
        centred(m_printTime);
    } else {
        twoColumn(user, m_printTime);
    }
}

void SlipFrame::closing(Table table)
{
    centred(label(table, "txt_powered_by") + QLatin1Char(' '));
    feed();
    cut();
}

void SlipFrame::reportHeader()
{
    standardHeader();
    userAndTime();
    divider();
}

// Tests for the key, not for a value: a start_date of null still prints a row, with the text
// "null", while a missing one prints none.
void SlipFrame::datedReportHeader(const Json &data)
{
    reportHeader();
    if (slipdata::has(data, "start_date"))
        twoColumn(sliplabel::en("txt_start_date"), slipdata::text(data, "start_date"));
    if (slipdata::has(data, "end_date")) twoColumn(sliplabel::en("txt_end_date"), slipdata::text(data, "end_date"));
}

QString SlipFrame::label(Table table, const char *key)
{
    const AppLocalizations &l = AppLocalizations::instance();
    const QString k = QString::fromLatin1(key);
    switch (table) {
    case Table::english: return l.translateEn(k);
    case Table::print: return l.translatePrint(k);
    case Table::ui: return l.translate(k);
    }
    // Reached only by a value outside the enum, since each table returns above.
    return {};
}

QString SlipFrame::clean(const QString &text) { return EscPosBuilder::cleanText(text); }

QString SlipFrame::amount(const QString &text) const { return m_format.setFormat(text); }

QString SlipFrame::amountAt(const Json &map, const char *key) const { return amount(slipdata::text(map, key)); }

QString SlipFrame::quantity(const Json &value)
{
    double v = 0;
    if (value.is_number()) {
        v = value.get<double>();
    } else if (value.is_string()) {
        bool ok = false;
        const double d = QString::fromStdString(value.get<std::string>()).trimmed().toDouble(&ok);
        if (ok) v = d;
    }
    if (!std::isfinite(v)) v = 0;
    return PrintFormat::fixed(v, 2);
}

namespace slipdata {

// Treats a null value like a missing key, and a map that is no object like an empty one. The
// pointer leads into map and is good only while map lives unchanged.
const Json *find(const Json &map, const char *key)
{
    if (!map.is_object()) return nullptr;
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return nullptr;
    return &*it;
}

bool has(const Json &map, const char *key) { return map.is_object() && map.contains(key); }

QString text(const Json &map, const char *key) { return textOr(map, key, QStringLiteral("null")); }

// orElse is returned as it is; only a text found in the map is cleaned.
QString textOr(const Json &map, const char *key, const QString &orElse)
{
    const Json *v = find(map, key);
    return v ? SlipFrame::clean(rec::textForm(*v)) : orElse;
}

// Stricter than text: a number throws here, where text would print it. A missing name still reads
// "null".
QString name(const Json &map, const char *key)
{
    const Json *v = find(map, key);
    if (!v) return QStringLiteral("null");
    if (!v->is_string()) throw SlipDataError(std::string(key) + " is not a text");
    return SlipFrame::clean(qs(v->get<std::string>()));
}

// Missing or null means no entries, but any other type throws, so malformed data does not pass for
// an empty report. listOrEmpty accepts that case as empty too.
const Json &list(const Json &map, const char *key)
{
    const Json *v = find(map, key);
    if (!v) return emptyList();
    if (!v->is_array()) throw SlipDataError(std::string(key) + " is not a list");
    return *v;
}

const Json &listOrEmpty(const Json &map, const char *key)
{
    const Json *v = find(map, key);
    return (v && v->is_array()) ? *v : emptyList();
}

// what goes into the error message only, to tell which list held the bad entry.
const Json &entry(const Json &value, const char *what)
{
    if (!value.is_object()) throw SlipDataError(std::string("an entry of ") + what + " is not a map");
    return value;
}

const Json &entryOrEmpty(const Json &value) { return value.is_object() ? value : emptyMap(); }

// The dash stands for an unset value only; a text that is set but empty stays empty.
QString field(const OptText &value) { return value ? SlipFrame::clean(*value) : QStringLiteral("-"); }

} // namespace slipdata

namespace sliplabel {

QString en(const char *key) { return SlipFrame::label(SlipFrame::Table::english, key); }
QString pr(const char *key) { return SlipFrame::label(SlipFrame::Table::print, key); }
QString ui(const char *key) { return SlipFrame::label(SlipFrame::Table::ui, key); }

} // namespace sliplabel
