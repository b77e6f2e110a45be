// The settings that hold JSON texts written by the outlet server or a
// settings dialog: "roundinfo" (cash rounding), "pay_mode_shortcuts", the
// three printer records and the label printer profile, and label templates.
// The first byte picks the reader, the rest is the stored text.

#include "fuzz_support.h"

#include "labels/label_printer_profile.h"
#include "labels/label_template.h"
#include "print/printer_info.h"
#include "rules/pos_settings.h"
#include "rules/print_format.h"
#include "rules/round_helper.h"

#include <QObject>

#include <cmath>

namespace {

QObject *context()
{
    static QObject *c = new QObject;
    return c;
}

void roundInfo(const QString &text, uint8_t flags)
{
    fuzz::setSetting(QStringLiteral("isRoundFmt"), QStringLiteral("true"));
    fuzz::setSetting(QStringLiteral("dval"), (flags & 1) ? QStringLiteral("3") : QStringLiteral("2"));
    fuzz::setSetting(QStringLiteral("roundinfo"), text);
    const RoundRule rule = fuzz::run(RoundHelper::currentRule());
    for (double x : {0.0, 0.01, 12.345, 99.995, -7.5, 123456789.125, 1e300}) {
        const double r = rule.apply(x);
        if (std::isfinite(x) && !std::isfinite(r)) __builtin_trap();
    }
    (void)RoundHelper::ruleIds();
    PrintFormat format(context());
    try {
        RoundHelper helper;
        (void)fuzz::run(helper.applyRoundFormat(format, 1234.567));
    } catch (const RecordTypeError &) {
        // Its documented refusal of a text that is not a JSON object.
    }
    try {
        (void)RoundHelper::extractRoundJSON(text, context());
    } catch (const RecordTypeError &) {
    }
}

void payShortcuts(const QString &text)
{
    const auto members = possettings::parseShortcuts(text);
    std::vector<possettings::ShortcutMode> modes;
    for (const auto &[id, key] : members) {
        (void)possettings::shortcutOf(members, id);
        (void)possettings::isShortcutChar(key);
        modes.push_back({id, id, key});
    }
    const possettings::ShortcutSave saved = possettings::buildShortcuts(modes);
    if (saved.ok) {
        // What it stores reads back as each mode's key, trimmed and lower case.
        const auto again = possettings::parseShortcuts(saved.json);
        for (const auto &m : modes)
            if (possettings::shortcutOf(again, m.id) != m.key.trimmed().toLower()) __builtin_trap();
    }
}

void printerInfo(const QString &text)
{
    PrinterInfo info;
    try {
        info = PrinterInfo::fromText(text);
    } catch (const PrinterInfoError &) {
        return;
    }
    (void)PrinterInfo::fromText(info.toText());
    if (info.port) (void)PrinterInfo::parsePort(*info.port);
    auto guarded = [](auto fn) {
        try {
            fn();
        } catch (const PrinterInfoError &) {
        }
    };
    guarded([&] { (void)info.portNumber(); });
    guarded([&] { (void)info.deviceObject(); });
    guarded([&] { (void)info.installedPrinter(); });
    guarded([&] { (void)info.usbDevice(); });
    guarded([&] { (void)info.bluetoothAddress(); });
}

void labelProfile(const QString &text)
{
    const std::optional<LabelPrinterProfile> p = LabelPrinterProfile::fromText(text);
    if (!p) return;
    (void)p->displayName();
    const std::optional<LabelPrinterProfile> again = LabelPrinterProfile::fromText(qs(p->toJson().dump()));
    if (!again) __builtin_trap();
}

void labelTemplate(const QString &text)
{
    // Never fails; the editor's copy goes through the JSON form and must
    // write the same JSON (members an element's type does not use, such as
    // an image id on a text, are not written and not copied).
    const LabelTemplate t = LabelTemplate::fromJsonString(text);
    const QString written = t.toJsonString();
    const QString copied = t.clone().toJsonString();
    if (copied != written) fuzz::fail("a template's copy writes other JSON", written + QStringLiteral("\n") + copied);
    if (LabelTemplate::fromJsonString(written).toJsonString() != written)
        fuzz::fail("a stored template reads back as another", written);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const QString text = fuzz::text(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0: roundInfo(text, data[0] / 5); break;
    case 1: payShortcuts(text); break;
    case 2: printerInfo(text); break;
    case 3: labelProfile(text); break;
    case 4: labelTemplate(text); break;
    }
    return 0;
}
