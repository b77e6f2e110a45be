#pragma once
// The sections of the settings page and their coded rows. Each section's
// file describes its rows in a table and registers the section from a
// static initializer:
//
//   static const bool reg = settingssections::add({.number = 0, .position = 0, ...});
//
// The page lays the registered sections out by position and builds every
// row of a table with its shared row builder, so each row follows the
// page's search filter, switch-row and tap patterns.

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class PrinterSetting;
class QWidget;

using RowText = std::function<QString(const PrinterSetting &)>;
using RowCondition = std::function<bool(const PrinterSetting &)>;
using RowWidget = std::function<QWidget *(PrinterSetting &, QWidget *parent)>;
// What a tap does; free functions, so nothing a coroutine reads can go
// with a temporary. The page may be gone after any wait inside.
using RowAction = QCoro::Task<void> (*)(PrinterSetting *page);
using SwitchAction = QCoro::Task<void> (*)(PrinterSetting *page, bool value);

struct SettingRow {
    enum class End { None, Switch, Value, Chevron, Chip };

    QString code;
    RowText title;          // plain text, searched even when customTitle is given
    RowText subtitle = {};  // none: no subtitle
    End end = End::None;
    // Switch: the loaded switch the row shows and stores (the page's
    // switch-row pattern, unless onSwitch does more).
    QString key = {};
    // Value: the text at the row's end; Chip: the chip's label.
    RowText value = {};
    RowAction tap = nullptr; // a tap on the row card; none: nothing
    RowCondition present = {}; // none: always there
    SwitchAction onSwitch = nullptr;
    RowWidget customTitle = {};
    RowWidget detail = {};
    RowWidget action = {}; // a control of its own at the row's end (for End::None)
};

struct SettingsSection {
    int number = 0;   // the number the expanded list keeps
    int position = 0; // page order, smallest first
    RowText heading;
    RowCondition present = {}; // none: always there
    // Whether the rows show only while the section counts as expanded.
    bool rowsFollowExpanded = true;
    const std::vector<SettingRow> &(*rows)() = nullptr;
    // Content that is not built by the row builder (never filtered).
    RowWidget content = {};
};

namespace settingssections {
// Registers a section (a later one with the same number replaces it); true.
bool add(SettingsSection section);
// The registered sections in page order.
std::vector<SettingsSection> inPageOrder();

// Row texts: the translation of `key`, a fixed text, the page's loaded text of `key`.
RowText translated(const char *key);
RowText fixed(const char *text);
RowText loadedText(const char *key);
} // namespace settingssections
