/*
 * Keeps one process-wide list of settings sections, filled through add() and handed out as a copy
 * sorted by position, and makes the small functions that fetch a row's texts from the page.
 */
#include "screens/settings/settings_sections.h"

#include "screens/settings/printer_setting.h"

#include <algorithm>

namespace settingssections {

namespace {
std::vector<SettingsSection> &registry()
{
    // Built on first use, so add() can be called from static initializers of other files whatever
    // order those run in.
    static std::vector<SettingsSection> sections;
    return sections;
}
} // namespace

bool add(SettingsSection section)
{
    auto &r = registry();
    auto it = std::find_if(r.begin(), r.end(), [&](const SettingsSection &s) { return s.number == section.number; });
    if (it != r.end()) *it = std::move(section);
    else r.push_back(std::move(section));
    return true;
}

std::vector<SettingsSection> inPageOrder()
{
    std::vector<SettingsSection> out = registry();
    std::stable_sort(out.begin(), out.end(),
                     [](const SettingsSection &a, const SettingsSection &b) { return a.position < b.position; });
    return out;
}

RowText translated(const char *key)
{
    // The lambda keeps the pointer, not the text, so key must outlive it, as a string literal
    // does.
    return [key](const PrinterSetting &p) { return p.tr_(QString::fromLatin1(key)); };
}

RowText fixed(const char *text)
{
    return [text](const PrinterSetting &) { return QString::fromUtf8(text); };
}

RowText loadedText(const char *key)
{
    return [key](const PrinterSetting &p) { return p.text(QString::fromLatin1(key)); };
}

} // namespace settingssections
