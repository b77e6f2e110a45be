// Section 0 of the settings page: the cash, label and barcode printers and
// the USB scale with their set-up screens, the receipt and invoice
// customisation, automatic printing, reprints, copies, the minimum amount,
// the drawer's payment mode, the printer reset, the LAN terminal mode and
// the terminal pairing.

#include "screens/settings/printer_setting.h"

#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "flows/terminal_helper.h"
#include "rules/settings_page.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/common/dialog_helper.h"
#include "ui/dialog/price_dialog.h"
#include "ui/settings/choose_pm_dialog.h"
#include "ui/settings/no_of_print_dialog.h"
#include "ui/settings/retail_lan_helper.h"

#include <QDebug>
#include <QVariantMap>

#include <exception>

namespace {

using End = SettingRow::End;

using settingssections::fixed;
using settingssections::loadedText;
using settingssections::translated;

// Screens the rows open; the page does not wait for them.
void openScreen(PrinterSetting *page, const QString &route, const QVariant &argument = {})
{
    (void)trevkoNav::openRoute(page, route, argument);
}

QCoro::Task<void> cashPrinter(PrinterSetting *page)
{
    openScreen(page, QStringLiteral("PrinterScreen"), QStringLiteral("cash"));
    // Nothing is awaited before this, so the task is already finished when the call returns. The
    // co_return is what makes the function a coroutine and lets it serve as a row's tap action.
    co_return;
}

QCoro::Task<void> labelPrinter(PrinterSetting *page)
{
    // The label printer's set-up without its test print.
    openScreen(page, QStringLiteral("PrinterScreen"),
               QVariantMap{{QStringLiteral("tag"), QStringLiteral("label")},
                           {QStringLiteral("screen"), QStringLiteral("PrinterScreen")}});
    co_return;
}

QCoro::Task<void> barcodePrinter(PrinterSetting *page)
{
    // The map holds the tag alone here; the label row's map carries a "screen" entry as well, and
    // the cash row sends plain text instead of a map.
    openScreen(page, QStringLiteral("PrinterScreen"), QVariantMap{{QStringLiteral("tag"), QStringLiteral("barcode")}});
    co_return;
}

QCoro::Task<void> barcodeFormat(PrinterSetting *page)
{
    openScreen(page, QStringLiteral("BarcodeFormatConfig"));
    co_return;
}

QCoro::Task<void> weighScale(PrinterSetting *page)
{
    openScreen(page, QStringLiteral("WeighScaleSettingScreen"));
    co_return;
}

// The customisation dialogs are opened by name: their own files install them.
QCoro::Task<void> customizePrint(PrinterSetting *page)
{
    // A local of a coroutine lives in its frame, so the key exists until the awaited dialog has
    // ended, however open() takes it.
    const QString key = QStringLiteral("CustomizePrintDialog");
    co_await billingdlg::open(page, key);
}

QCoro::Task<void> customizePdf(PrinterSetting *page)
{
    const QString key = QStringLiteral("CustomizePdfDialog");
    // The page is not touched after this await, which is why no guarded pointer is kept as in the
    // routines below.
    co_await billingdlg::open(page, key);
}

QCoro::Task<void> minimumAmount(PrinterSetting *page)
{
    // The page can be destroyed while the dialog is open. The guarded pointer then reads null
    // where the raw one would dangle, so after the await only self is used.
    QPointer<PrinterSetting> self(page);
    auto *dialog = new PriceDialog(page->tr_(QStringLiteral("minimum_price")), page->text(QStringLiteral("print_minamt")));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, dialog, true);
    // Three cases leave the amount as it was: the page is gone, the dialog closed without a
    // result, or the result is not a text.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    const QString value = r->toString();
    // Both copies have to change: the stored one, and the page's loaded values, because redraw()
    // does not run settingspage::load() again.
    KeyConst::saveString(QStringLiteral("print_minamt"), value);
    self->values().texts.insert(QStringLiteral("print_minamt"), value);
    self->redraw();
}

// Empties the stored choice of each printer role after a confirmation. The page's loaded switches
// are not touched, so a printer row's on or off state stays as it is.
QCoro::Task<void> resetPrinters(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    auto *dialog = new ConfirmationAlert(page->tr_(QStringLiteral("txt_are_sure")),
                                         page->tr_(QStringLiteral("desc_reset_printers")));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, dialog, true);
    // Only the exact text "yes" goes on; a dialog closed without a result, or with another text,
    // resets nothing.
    if (!self || !r || r->toString() != QLatin1String("yes")) co_return;
    // Every printer role's choice, the kitchen-ticket printer included.
    for (const QString &key : settingspage::printerRoleKeys()) KeyConst::saveString(key, QString());
    self->redraw();
}

QCoro::Task<void> lanMode(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    co_await retailLanHelper::showLanTerminalModeDialog(page);
    // The dialog hands back nothing to test, so the page is drawn again after each close. Row A-28
    // reads "retail_role" from the store while it is built and so shows the present role.
    if (self) self->redraw();
}

QCoro::Task<void> pairTerminal(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    const std::optional<TerminalPojo> paired = co_await TerminalHelper::openPairing(page, true);
    // An empty optional means no terminal came back, and the page stays as drawn. Otherwise the
    // redraw is enough, since row A-27 reads the terminal's name and code from the store.
    if (self && paired) self->redraw();
}

QCoro::Task<void> numberOfPrints(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    auto *dialog = new NoOfPrintDialog(page->text(QStringLiteral("no_of_print")));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, dialog, true);
    // The count travels as text, not as a number; a result of another type is dropped like a
    // closed dialog.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    const QString value = r->toString();
    self->values().texts.insert(QStringLiteral("no_of_print"), value);
    KeyConst::saveString(QStringLiteral("no_of_print"), value);
    self->redraw();
}

QCoro::Task<void> drawerPaymentMode(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    auto *dialog = new ChoosePMDialog(QStringLiteral("drawer_pm"));
    // The dialog stores the choice itself.
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, dialog, true);
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    // Only the page's loaded copy is left to update here; without it row A-26 would keep showing
    // the former mode after the redraw.
    self->values().texts.insert(QStringLiteral("drawer_pm"), r->toString());
    self->redraw();
}

// Reads one stored text at the moment a row is built, past the page's loaded values. Changes made
// by the LAN and pairing dialogs therefore show on the next redraw without a new load.
QString setting(const char *key)
{
    try {
        // A throw must not leave this function: it runs inside rowTile(), in the middle of
        // building the page body. On failure the subtitle functions get an empty text instead.
        return KeyConst::retriveString(QString::fromLatin1(key));
    } catch (const std::exception &e) {
        qInfo().noquote() << "Settings page:" << key << e.what();
        return {};
    }
}

// Presence test of row A-8: the row exists only while the "type" text is exactly "3". For another
// value rowTile() returns null and no card is made.
bool restaurant(const PrinterSetting &p) { return p.text(QStringLiteral("type")) == QLatin1String("3"); }

const std::vector<SettingRow> &printerRows()
{
    // Built at the first call and kept, so the returned reference stays valid. Titles, subtitles
    // and values are functions that run at each redraw, so a new language or value needs no new
    // list. Rows appear in list order, not by code: A-28 stands before A-27 and A-25. Where a
    // switch row also has a tap, the switch stores the flag under its key and the rest of the card
    // opens the set-up.
    static const std::vector<SettingRow> rows{
        {.code = QStringLiteral("A-1"), .title = translated("cash_counter_printer"), .end = End::Switch,
         .key = QStringLiteral("cashprinter"), .tap = cashPrinter},
        {.code = QStringLiteral("A-4"), .title = translated("customize_your_printer"), .tap = customizePrint},
        {.code = QStringLiteral("A-4-a"), .title = fixed("Customize PDF Invoice"), .tap = customizePdf},
        {.code = QStringLiteral("A-5"), .title = translated("auto_print"), .end = End::Switch,
         .key = QStringLiteral("autoprint")},
        {.code = QStringLiteral("A-5-a"), .title = translated("minimum_price"), .end = End::Value,
         .value = loadedText("print_minamt"), .tap = minimumAmount},
        {.code = QStringLiteral("A-8"), .title = translated("consolidated_receipt_dinein"), .end = End::Switch,
         .key = QStringLiteral("group_item_print"), .present = restaurant},
        {.code = QStringLiteral("A-11"), .title = translated("reprint_bill_receipt"), .end = End::Switch,
         .key = QStringLiteral("reprint_bill")},
        {.code = QStringLiteral("A-11-a"), .title = translated("restrict_reprint_bill"), .end = End::Switch,
         .key = QStringLiteral("reprint_bill_restrict")},
        {.code = QStringLiteral("A-15"), .title = translated("weigh_scale_usb"), .end = End::Switch,
         .key = QStringLiteral("weight_scale_usb"), .tap = weighScale},
        {.code = QStringLiteral("A-16"), .title = translated("reset_printers"), .tap = resetPrinters},
        {.code = QStringLiteral("A-22"), .title = translated("label_printer"), .end = End::Switch,
         .key = QStringLiteral("labelprinter"), .tap = labelPrinter},
        {.code = QStringLiteral("A-23"), .title = translated("barcode_printer"), .end = End::Switch,
         .key = QStringLiteral("barcodeprinter"), .tap = barcodePrinter},
        {.code = QStringLiteral("A-23a"), .title = translated("barcode_label_format"), .end = End::Chevron,
         .tap = barcodeFormat},
        {.code = QStringLiteral("A-28"), .title = fixed("LAN terminal mode"),
         .subtitle = [](const PrinterSetting &) { return settingspage::lanRoleSubtitle(setting("retail_role")); },
         .end = End::Chevron, .tap = lanMode},
        {.code = QStringLiteral("A-27"), .title = fixed("POS Terminal"),
         .subtitle =
             [](const PrinterSetting &) {
                 return settingspage::terminalSubtitle(setting("terminal_name"), setting("terminal_code"));
             },
         .end = End::Chip, .value = fixed("Change"), .tap = pairTerminal},
        {.code = QStringLiteral("A-25"), .title = translated("print_no_of_time"), .end = End::Value,
         .value = loadedText("no_of_print"), .tap = numberOfPrints},
        {.code = QStringLiteral("A-26"), .title = fixed("Open Drawer Payment Mode"), .end = End::Value,
         .value = loadedText("drawer_pm"), .tap = drawerPaymentMode},
    };
    return rows;
}

// Runs during static initialisation, before any page exists. It hands over the function
// printerRows, not its result, so the row list is first built when a page draws the section.
const bool g_registered = settingssections::add({.number = 0,
                                                 .position = 10,
                                                 .heading = translated("printer_settings"),
                                                 .rows = printerRows});

} // namespace
