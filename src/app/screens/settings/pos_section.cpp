// Section 1 of the settings page: how the billing screen and checkout
// behave. Its rows go into the table below.

#include "screens/settings/printer_setting.h"

namespace {

const std::vector<SettingRow> &posRows()
{
    static const std::vector<SettingRow> rows{};
    return rows;
}

const bool g_registered = settingssections::add(
    {.number = 1,
     .position = 20,
     .heading = [](const PrinterSetting &p) { return p.tr_(QStringLiteral("other_settings")); },
     .rows = posRows});

} // namespace
