// Sections 3 and 5 of the settings page: the messaging receipt (the
// outlet's dial code and the detailed bill) and the card terminals this
// device uses, one row per terminal service whose list the outlet sent.

#include "screens/settings/printer_setting.h"

#include "database/key_const.h"
#include "rules/settings_page.h"
#include "ui/common/dialog_helper.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/settings/country_picker_dialog.h"

#include <QDebug>

#include <exception>

namespace {

using End = SettingRow::End;
using settingspage::Terminal;

// Opens the picker on the page's current dial code and applies the answer in three steps: the
// page's values, the saved key, then a redraw.
QCoro::Task<void> pickCountry(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    auto *picker = new CountryPickerDialog(page->text(QStringLiteral("countrycode")));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, picker, true);
    // Stops when the page is gone, the dialog gave no result or the result is not a QString;
    // toString() would convert some other types silently.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    const QString dial = r->toString();
    if (dial.isEmpty()) co_return; // a country without a dial code
    self->values().texts.insert(QStringLiteral("countrycode"), dial);
    KeyConst::saveString(QStringLiteral("countrycode"), dial);
    self->redraw();
}

// Finds the table entry for a terminal. An unlisted one gets the first entry, so the table must
// not be empty. chooseTerminal() holds the returned reference while its dialog is open, so the
// table must also stay in place.
const settingspage::TerminalSpec &spec(Terminal which)
{
    for (const auto &s : settingspage::terminalSpecs())
        if (s.which == which) return s;
    return settingspage::terminalSpecs().front();
}

// Mosambee leaves the switch and shares the final return, so a value outside the enum gets its
// text too.
QString shownOf(const settingspage::Values &v, Terminal which)
{
    switch (which) {
    case Terminal::Paytm: return v.paytmShown;
    case Terminal::Pinelab: return v.pinelabShown;
    case Terminal::Mosambee: break;
    }
    return v.mosambeeShown;
}

// The writable counterpart of shownOf(): it returns a reference into the page's values, so an
// assignment changes what the row displays after the next redraw().
QString &shown(settingspage::Values &v, Terminal which)
{
    switch (which) {
    case Terminal::Paytm: return v.paytmShown;
    case Terminal::Pinelab: return v.pinelabShown;
    case Terminal::Mosambee: break;
    }
    return v.mosambeeShown;
}

// Rereads the saved list, offers its labels and takes the dialog's answer as an index into the
// same entries, so labels and entries must keep one order.
QCoro::Task<void> chooseTerminal(PrinterSetting *page, Terminal which)
{
    QPointer<PrinterSetting> self(page);
    const settingspage::TerminalSpec &s = spec(which);
    // Read again: a download may have refreshed the list meanwhile.
    QString list;
    try {
        list = KeyConst::retriveString(QString::fromLatin1(s.listKey));
    } catch (const std::exception &e) {
        qInfo().noquote() << "Settings page:" << s.listKey << e.what();
        co_return;
    }
    const std::vector<settingspage::TerminalEntry> entries = settingspage::terminalEntries(which, list);
    QStringList labels;
    for (const auto &e : entries) labels << e.label;
    auto *dialog = new CustomListDialog(labels, -1, QString::fromLatin1(s.dialogTitle));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, dialog, true);
    if (!self || !r) co_return;
    bool ok = false;
    const int index = r->toInt(&ok);
    // With 3 entries, 0 to 2 pass. A result that is not a number, or is -1, changes nothing.
    if (!ok || index < 0 || index >= int(entries.size())) co_return;
    shown(self->values(), which) = entries[size_t(index)].label;
    // The label is what the page shows, while the entry's stored text is what is saved under the
    // choice key.
    KeyConst::saveString(QString::fromLatin1(s.choiceKey), entries[size_t(index)].stored);
    self->redraw();
}

// A row's tap is given just the page, so these wrappers fix the terminal for it.
QCoro::Task<void> choosePaytm(PrinterSetting *page) { co_await chooseTerminal(page, Terminal::Paytm); }
QCoro::Task<void> choosePinelab(PrinterSetting *page) { co_await chooseTerminal(page, Terminal::Pinelab); }
QCoro::Task<void> chooseMosambee(PrinterSetting *page) { co_await chooseTerminal(page, Terminal::Mosambee); }

const std::vector<SettingRow> &messagingRows()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<SettingRow> rows{
        {.code = QStringLiteral("G-1"),
         .title = [](const PrinterSetting &p) { return p.tr_(QStringLiteral("country_code")); },
         .end = End::Value,
         .value =
             [](const PrinterSetting &p) {
                 return settingspage::countryCodeShown(p.text(QStringLiteral("countrycode")),
                                                       p.tr_(QStringLiteral("txt_not_set")));
             },
         .tap = pickCountry},
        {.code = QStringLiteral("G-2"),
         .title = [](const PrinterSetting &p) { return p.tr_(QStringLiteral("detailed_bill")); },
         .end = End::Switch,
         .key = QStringLiteral("wa_bill")},
    };
    return rows;
}

// Builds the row that the terminals share. The pointer to member names the flag for the row's
// presence, which is read from the page at each call rather than fixed here.
SettingRow terminalRow(Terminal which, RowAction tap, bool settingspage::Values::*present)
{
    const settingspage::TerminalSpec &s = spec(which);
    return {.code = QString::fromLatin1(s.code),
            .title = [title = s.title](const PrinterSetting &) { return QString::fromLatin1(title); },
            .end = End::Value,
            .value = [which](const PrinterSetting &p) { return shownOf(p.values(), which); },
            .tap = tap,
            .present = [present](const PrinterSetting &p) { return p.values().*present; }};
}

const std::vector<SettingRow> &terminalRows()
{
    static const std::vector<SettingRow> rows{
        terminalRow(Terminal::Paytm, choosePaytm, &settingspage::Values::hasPaytm),
        terminalRow(Terminal::Pinelab, choosePinelab, &settingspage::Values::hasPinelab),
        terminalRow(Terminal::Mosambee, chooseMosambee, &settingspage::Values::hasMosambee),
    };
    return rows;
}

// The row functions are passed uncalled, so this static initialiser does not itself build the
// rows.
const bool g_messaging = settingssections::add(
    {.number = 3,
     .position = 40,
     .heading = [](const PrinterSetting &p) { return p.tr_(QStringLiteral("whatsapp_settings")); },
     .rows = messagingRows});

// The terminal rows show whether or not the heading is folded.
const bool g_terminals = settingssections::add(
    {.number = 5,
     .position = 30,
     .heading = [](const PrinterSetting &p) { return p.tr_(QStringLiteral("cloud_payment_integration")); },
     .present = [](const PrinterSetting &p) { return p.values().anyTerminal(); },
     .rowsFollowExpanded = false,
     .rows = terminalRows});

} // namespace
