// The demo shop's answers to the settings page: the outlet settings call
// (cash drawer with opening and closing balance, reporting e-mails), the
// pictures of the well-known items and the outlet's kiosk page.

#include "demo_areas.h"
#include "demo_shop.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdio>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

// Works on a copy of the current settings, so a field that is not sent keeps its value, and one
// bad field refuses the whole request even when an earlier one was fine. Fields with other names
// are passed over.
Json updateSettings(DemoShop &shop, const Request &req)
{
    DemoShop::OutletSettings next = shop.outletSettings();
    bool any = false;
    for (const auto &f : req.form) {
        if (f.first == QLatin1String("cash_drawer")) {
            if (f.second != QLatin1String("on") && f.second != QLatin1String("off"))
                return Json{{"success", 0}, {"message", "The cash drawer is either on or off."}};
            next.cashDrawer = f.second.toStdString();
            any = true;
        } else if (f.first == QLatin1String("reporting_emails")) {
            // Empty parts are skipped, so an empty value has no address to check, passes and
            // clears the list. A blank at either end of a part, such as one after the comma,
            // refuses the request. The text is kept as sent.
            const QStringList list = f.second.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString &e : list)
                if (!e.contains(QLatin1Char('@')) || e.trimmed() != e)
                    return Json{{"success", 0}, {"message", "\"" + e.toStdString() + "\" is not an e-mail address."}};
            next.emails = f.second.toStdString();
            any = true;
        }
    }
    if (!any) return Json{{"success", 0}, {"message", "Nothing to update."}};
    if (!shop.setOutletSettings(next))
        return Json{{"success", 0}, {"message", "The settings could not be stored."}};
    std::fprintf(stderr, "demo outlet: settings: cash drawer %s, reporting e-mails \"%s\"\n", next.cashDrawer.c_str(),
                 next.emails.c_str());
    return Json{{"success", 1}, {"message", "Settings updated"}};
}

// --- a small PNG, made without an image library -----------------------------------

quint32 crc32(const QByteArray &data)
{
    // Built once, on the first call: entry n is what eight shift steps make of the byte n, so the
    // loop below handles a byte with one lookup.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (char ch : data) c = table[(c ^ quint8(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void be32(QByteArray &out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// The length counts the data alone, while the CRC covers type and data, so those two are joined in
// body first. Exactly four characters of type are read.
void chunk(QByteArray &png, const char *type, const QByteArray &data)
{
    be32(png, quint32(data.size()));
    QByteArray body(type, 4);
    body += data;
    png += body;
    be32(png, crc32(body));
}

// A tile picture: the category's colour with a lighter disc in the middle.
QByteArray picture(int id)
{
    static const std::array<std::array<int, 3>, 12> colours{{{0xE5, 0x73, 0x73}, {0x81, 0xC7, 0x84}, {0x64, 0xB5, 0xF6},
                                                             {0xFF, 0xD5, 0x4F}, {0xA1, 0x88, 0x7F}, {0x4D, 0xD0, 0xE1},
                                                             {0xBA, 0x68, 0xC8}, {0xFF, 0x8A, 0x65}, {0x90, 0xA4, 0xAE},
                                                             {0xAE, 0xD5, 0x81}, {0xF0, 0x62, 0x92}, {0x79, 0x86, 0xCB}}};
    const auto &c = colours[size_t((id - 1) % 12)];
    const int w = 96, h = 96;
    // Each of the 96 rows is one filter byte and 96 times three colour bytes, 289 in all, which
    // has to match the header below.
    QByteArray raw;
    for (int y = 0; y < h; ++y) {
        raw.append(char(0)); // no filter
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2, dy = y - h / 2;
            const bool disc = dx * dx + dy * dy < 30 * 30;
            // The disc is halfway to white: 0xE5 is 229 and becomes 242.
            for (int k = 0; k < 3; ++k) raw.append(char(disc ? (c[size_t(k)] + 255) / 2 : c[size_t(k)]));
        }
    }
    QByteArray ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    // Eight bits a channel, colour type 2 (RGB without palette or alpha), then the standard
    // compression and filter methods and no interlacing.
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    // qCompress puts the length before the zlib stream; PNG wants the stream.
    const QByteArray zlib = qCompress(raw).mid(4);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", ihdr);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", {});
    return png;
}

// Lists at most the first twelve items. Names are escaped because item requests can set them. A
// shop without items gets an empty list.
QByteArray kioskPage(DemoShop &shop)
{
    QByteArray html = "<!doctype html><html><head><meta charset=\"utf-8\"><title>Demo Mart catalogue</title></head>"
                      "<body style=\"font-family:sans-serif\"><h1>Demo Mart</h1><ul>";
    int shown = 0;
    for (const Json &i : shop.items()) {
        if (shown++ >= 12) break;
        html += "<li>" + QString::fromStdString(i["dishname"].get<std::string>()).toHtmlEscaped().toUtf8() + " &ndash; Rs " +
                QByteArray::fromStdString(i["price"].get<std::string>()) + "</li>";
    }
    html += "</ul></body></html>";
    return html;
}

// An empty result means the endpoint is not one of these, and DemoShop::handle goes on to the next
// area.
std::optional<Reply> answerSettings(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    if (e == QLatin1String("menu_settings")) return Reply::json(updateSettings(shop, req));
    const QString pictures = QStringLiteral("demo/item_images/");
    if (e.startsWith(pictures)) {
        const QString name = e.mid(pictures.size());
        // Compares with the twelve known names instead of reading a number out of the request, so
        // item_13.png ends in the 404.
        for (int id = 1; id <= 12; ++id)
            if (DemoShop::pictureName(id) == name) return Reply::raw(picture(id), 200, "image/png");
        return Reply::html(404);
    }
    if (e == QLatin1String("demo/kiosk")) return Reply::raw(kioskPage(shop), 200, "text/html; charset=utf-8");
    return std::nullopt;
}

const DemoArea area("settings", &answerSettings);

} // namespace
