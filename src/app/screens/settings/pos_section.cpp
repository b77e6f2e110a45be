// Section 1 of the settings page: how the billing screen and checkout
// behave (quick mode, quantity entry, search, layout, stock, price and tax
// rules, payment-mode choices, display tokens, sounds, cash drawer, second
// display), the in-store LAN server and the item picture download.

#include "screens/settings/pos_section.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/waiter_api.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "platform/share_sheet.h"
#include "platform/sound_player.h"
#include "platform/url_launcher.h"
#include "rules/item_image.h"
#include "rules/pos_settings.h"
#include "screens/settings/printer_setting.h"
#include "services/item_image_download.h"
#include "services/waiter_service.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/dialog/custom_text_dialog.h"
#include "ui/item_grid_model.h"
#include "ui/common/tap_frame.h"
#include "ui/settings/amount_slot_dialog.h"
#include "ui/settings/category_dialog.h"
#include "ui/settings/choose_pm_dialog.h"
#include "ui/settings/ip_address_dialog.h"
#include "ui/settings/item_column_sheet.h"
#include "ui/settings/menu_ui_dialog.h"
#include "ui/settings/pay_mode_shortcut_dialog.h"
#include "ui/settings/plu_format_dialog.h"
#include "ui/settings/reporting_email_dialog.h"
#include "ui/settings/reset_dt_dialog.h"
#include "ui/settings/service_charge_ui.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

using End = SettingRow::End;

using settingssections::fixed;
using settingssections::loadedText;
using settingssections::translated;

// Picks a fixed light blue on a dark theme and the app's base colour otherwise. The theme is read
// at each call, but callers bake the result into style sheets and pixmaps, so a widget keeps the
// colour it was built with until it is built again.
QColor accent() { return trevko::theme().dark ? QColor(0x8c, 0xb4, 0xe8) : trevko::baseColor(); }

void showMsg(PrinterSetting *page, const QString &text) { ApiResponse().showMsg(page, text); }

// --- small controls -----------------------------------------------------------------

// A value at the row's end that is itself the tap area ("value_<code>").
QWidget *valueTap(PrinterSetting &page, const QString &code, const QString &text, RowAction action)
{
    // The callback can outlive this function and fire late, so it holds a QPointer, which turns
    // null when the page is deleted, instead of the raw reference. The controls below follow the
    // same pattern.
    QPointer<PrinterSetting> self(&page);
    auto *frame = new TapFrame([self, action] {
        if (self) action(self);
    });
    frame->setObjectName(QStringLiteral("valueTap_") + code);
    frame->setCursor(Qt::PointingHandCursor);
    auto *h = new QHBoxLayout(frame);
    h->setContentsMargins(0, 0, 0, 0);
    auto *l = new QLabel(text, frame);
    l->setObjectName(QStringLiteral("value_") + code);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; border: none; background: transparent;")
                         .arg(trevko::css(accent())));
    h->addWidget(l);
    // Long values wrap within half the page instead of squeezing the title. A page 600 wide gives
    // 300, while one 100 wide would give 50 and is held at the floor of 80.
    frame->setMaximumWidth(std::max(80, page.width() / 2));
    return frame;
}

// Two keys of different kinds go in, and the caption comes first: checkBox(page,
// "show_confirm_alert", "quickorder_alert", w) shows the translation of show_confirm_alert and
// flips the setting quickorder_alert. Swapping them still compiles, since both are plain strings.
TrevkoCheckBox *checkBox(PrinterSetting &page, const char *labelKey, const char *key, QWidget *parent)
{
    QPointer<PrinterSetting> self(&page);
    const QString k = QString::fromLatin1(key);
    auto *box = new TrevkoCheckBox(page.isOn(k), page.tr_(QString::fromLatin1(labelKey)), 14, 500,
                                   [self, k] {
                                       // The new state is worked out from the setting at the
                                       // moment of the tap, not from the state the box was drawn
                                       // with, so a box that has gone stale still toggles the real
                                       // value.
                                       if (self) self->flipSwitch(k, !self->isOn(k));
                                   },
                                   true, parent);
    box->setObjectName(QStringLiteral("check_") + k);
    return box;
}

// Small grey explanatory text. The style is scoped to QLabel, so the border and background rules
// stay on labels. The object name comes from the caller and has to differ between notes on one
// page if it is to find just one of them.
QLabel *note(const QString &text, QWidget *parent, const QString &name)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; border: none; background: transparent; }")
                         .arg(trevko::css(trevko::theme().smallText)));
    return l;
}

// An empty vertical container for a row's detail area. Callers static_cast its layout() to
// QVBoxLayout without a check, so the layout created here has to remain a QVBoxLayout or each of
// those casts becomes invalid.
QWidget *column(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    return w;
}

// A flat button styled to look like a link. The flag only chooses the weight, 700 or 500, and the
// parent may be null, as soundButton passes it, in which case whoever places the button takes it
// over.
QPushButton *textButton(const QString &text, const QString &name, bool bold, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; font-size: 15px; "
                                    "font-weight: %2; padding: 4px 6px; }")
                         .arg(trevko::css(accent()))
                         .arg(bold ? 700 : 500));
    return b;
}

// --- B-1 --------------------------------------------------------------------------------

QWidget *quickModeDetail(PrinterSetting &page, QWidget *parent)
{
    // The explanation is shown whether quick mode is on or off; the check boxes are added only
    // while it is on. Settings are read once, while the widget is built, so a change shows up only
    // when the row is rebuilt.
    QWidget *w = column(parent);
    auto *v = static_cast<QVBoxLayout *>(w->layout());
    v->addWidget(note(page.tr_(QStringLiteral("quick_order_info")), w, QStringLiteral("quickOrderInfo")));
    if (page.isOn(QStringLiteral("quick_mode"))) {
        auto *line = new QHBoxLayout;
        line->addWidget(checkBox(page, "show_confirm_alert", "quickorder_alert", w));
        // This option depends on two settings at once: quick_mode from the enclosing test, and
        // canteen here. With canteen off the line holds just the confirmation box and the stretch
        // that keeps it to the left.
        if (page.isOn(QStringLiteral("canteen"))) line->addWidget(checkBox(page, "txt_comment", "quick_option", w));
        line->addStretch(1);
        v->addLayout(line);
        v->addWidget(checkBox(page, "need_ask_customer_detail", "quick_cust_detail", w));
    }
    return w;
}

// --- B-3, B-3-a, B-3-b -----------------------------------------------------------------

QCoro::Task<void> openMenuUi(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    co_await MenuUIDialog::open(page, true);
    // The page may have been closed while the dialog was open, so the raw pointer must not be used
    // after a co_await; the QPointer is tested first. The coroutines below repeat this check after
    // they wait.
    if (!self) co_return;
    // The dialog's result is not used. The choice is read back from KeyConst and copied into the
    // page's own values, which the row draws from; without this copy redraw() would show the old
    // caption. After a cancel the same steps simply reload the stored value.
    self->values().texts.insert(QStringLiteral("menu_ui"), KeyConst::retriveString(QStringLiteral("menu_ui")));
    self->redraw();
}

QCoro::Task<void> openColorStyle(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    const std::optional<QString> style = co_await ColorStyleUI::open(page, page->text(QStringLiteral("colorstyle")));
    // No value, an empty value and a closed page all end here with nothing changed. Past this
    // point only the page's copy is updated; this coroutine writes nothing to KeyConst itself.
    if (!self || !style || style->isEmpty()) co_return;
    self->values().texts.insert(QStringLiteral("colorstyle"), *style);
    self->redraw();
}

QCoro::Task<void> openMenuItemColDialog(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    auto *sheet = new ItemColumnSheet(page->text(QStringLiteral("menu_item_row")));
    const DialogResult r = co_await trevkoAlert::openBottomSheetDialog(page, sheet);
    // The result is a variant, and toString() would also turn a number or a bool into text.
    // Testing the type first means only a real string counts as a choice, so a dismissal or
    // another kind of answer leaves the setting alone.
    if (!r || r->typeId() != QMetaType::QString || r->toString().isEmpty()) co_return;
    const QString value = r->toString();
    // Saved before the page is checked, so a choice made in the sheet is kept even if the page has
    // gone in the meantime. Only the update of the screen needs the page.
    KeyConst::saveString(QStringLiteral("menu_item_row"), value);
    if (!self) co_return;
    self->values().texts.insert(QStringLiteral("menu_item_row"), value);
    self->redraw();
}

// --- B-4 -----------------------------------------------------------------------------------

QCoro::Task<void> downloadRow(PrinterSetting *page) { co_await possection::downloadImg(page); }

// --- B-5 -----------------------------------------------------------------------------------

QCoro::Task<void> portDialog(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    WaiterService *ws = page->waiterService();
    if (!ws) co_return;
    // The server and the page are guarded separately because either can disappear while the dialog
    // is open. The port is still stored if both are gone, the live server gets it only if it
    // exists, and the redraw happens only if the page does.
    QPointer<WaiterService> server(ws);
    auto *dialog = new CustomTextDialog(ws->port, page->tr_(QStringLiteral("txt_port")), false, true);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, dialog, true);
    if (!r || r->typeId() != QMetaType::QString || r->toString().isEmpty()) co_return;
    const QString port = r->toString();
    KeyConst::saveString(QStringLiteral("captain_port"), port);
    // A running server keeps its port until it is started again.
    if (server) server->port = port;
    if (self) self->redraw();
}

QCoro::Task<void> pinDialog(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    // The PIN is stored hashed and is never shown: the field starts empty
    // and hides what is typed.
    auto *dialog = new CustomTextDialog(QString(), QStringLiteral("Web KDS PIN (4 digit)"), false, true);
    // Both the field and its line edit are checked for null before the echo mode is set. This has
    // to happen before the dialog is opened below, or the first digits would be visible.
    if (TrevkoTextField *f = dialog->field(); f && f->lineEdit()) f->lineEdit()->setEchoMode(QLineEdit::Password);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, dialog, true);
    if (!r || r->typeId() != QMetaType::QString || r->toString().isEmpty()) co_return;
    // A PIN anyone could guess is not stored: the one before stays.
    if (const QString why = possettings::kdsPinProblem(r->toString()); !why.isEmpty()) {
        // kdsPinProblem answers with the reason as text, and an empty string means the PIN is
        // acceptable. The reason is shown to the user as it stands, and the early return keeps the
        // save below from being reached.
        if (self) showMsg(self, why);
        co_return;
    }
    KeyConst::saveString(QStringLiteral("web_kds_pin"), r->toString());
    // Displays let in with the old PIN read no more.
    if (WaiterService *server = self ? self->waiterService() : nullptr) server->dropDisplaysOfAnOldPin();
    if (!self) co_return;
    // The value is read back instead of inserting what was typed, so the page holds the stored
    // form and not the plain PIN. lanDetail then passes that form to maskedPin.
    self->values().texts.insert(QStringLiteral("web_kds_pin"), KeyConst::retriveString(QStringLiteral("web_kds_pin")));
    self->redraw();
}

QWidget *lanStatus(PrinterSetting &page, QWidget *)
{
    // No service and a stopped service look the same here: both give the "not created" text in the
    // hint colour. The state is sampled when the label is built, so the label does not follow the
    // server by itself.
    const WaiterService *ws = page.waiterService();
    const bool running = ws && ws->running;
    auto *l = new QLabel(page.tr_(running ? QStringLiteral("txt_captain_server_created")
                                          : QStringLiteral("txt_captain_server_not_create")));
    l->setObjectName(QStringLiteral("value_B-5"));
    l->setWordWrap(true);
    // A third of the page, not the half that valueTap allows: 600 wide gives 200, and anything
    // under 240 falls back to the floor of 80.
    l->setMaximumWidth(std::max(80, page.width() / 3));
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600; border: none; background: transparent;")
                         .arg(running ? QStringLiteral("#2E7D32") : trevko::css(trevko::theme().hint)));
    return l;
}

QWidget *lanDetail(PrinterSetting &page, QWidget *parent)
{
    QWidget *w = column(parent);
    auto *v = static_cast<QVBoxLayout *>(w->layout());
    WaiterService *ws = page.waiterService();
    // Without a service there is no port, address or state to show, so the detail stays an empty
    // column. This return must come before the lines below, which use ws without testing it again.
    if (!ws) return w;
    QPointer<PrinterSetting> self(&page);
    // Builds one "label: value" line. With a tap action the frame is a TapFrame, and with nullptr
    // it is a plain QFrame that does not react. The helper captures by reference, which holds
    // because it is called only within this function, while the tap callback copies self and tap
    // since it lives on with the widget.
    auto line = [&](const QString &name, const QString &label, const QString &value, RowAction tap) -> QWidget * {
        QFrame *f = tap ? new TapFrame([self, tap] { if (self) tap(self); }, w) : new QFrame(w);
        f->setObjectName(name);
        auto *h = new QHBoxLayout(f);
        h->setContentsMargins(0, 2, 0, 2);
        // The label is rendered as rich text to get the bold value, so both parts are escaped
        // first. A port typed as "<b>80" is shown literally instead of being read as markup.
        auto *l = new QLabel(label.toHtmlEscaped() + QStringLiteral("<b>") + value.toHtmlEscaped() + QStringLiteral("</b>"), f);
        l->setTextFormat(Qt::RichText);
        // The inner label's name is derived from the frame's, so the line "lanPort" contains a
        // label "lanPortText". Renaming one line changes both names.
        l->setObjectName(name + QStringLiteral("Text"));
        l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; border: none; background: transparent; }")
                             .arg(trevko::css(trevko::theme().onSurface)));
        h->addWidget(l, 1);
        return f;
    };
    // The address has no tap action and is left out while it is empty, which is the state before
    // lanServerButton has asked for one and nothing else has set it.
    if (!ws->ip.isEmpty())
        v->addWidget(line(QStringLiteral("lanAddress"), page.tr_(QStringLiteral("server_ip_address")) + QStringLiteral(": "),
                          ws->ip, nullptr));
    v->addWidget(line(QStringLiteral("lanPort"), page.tr_(QStringLiteral("txt_port")) + QStringLiteral(": "), ws->port,
                      portDialog));
    // The built-in PIN is known to anyone: the row asks for the shop's own,
    // and no display is let in until then.
    const QString pinText = possettings::builtInPin(QStringLiteral("web_kds_pin"))
                                ? QStringLiteral("built-in, please change it")
                                : possettings::maskedPin(page.text(QStringLiteral("web_kds_pin")));
    v->addWidget(line(QStringLiteral("lanPin"), QStringLiteral("Web KDS PIN: "), pinText, pinDialog));
    // Offered only while the server runs, so the automatic start can be ticked only after a start
    // has worked at least once in the current state.
    if (ws->running) v->addWidget(checkBox(page, "auto_create_server", "auto_captain", w));
    QPushButton *button = textButton(page.tr_(ws->running ? QStringLiteral("stop_server") : QStringLiteral("create_server")),
                                     QStringLiteral("lanServerButton"), true, w);
    // The caption was fixed when the button was built, but the click does not rely on it:
    // lanServerButton looks at ws->running again and decides there whether to stop or start.
    QObject::connect(button, &QPushButton::clicked, w, [self] {
        if (self) possection::lanServerButton(self);
    });
    auto *row = new QHBoxLayout;
    row->addWidget(button);
    row->addStretch(1);
    v->addLayout(row);
    return w;
}

// --- B-9c, B-9e, B-10, B-11, B-25, B-34 --------------------------------------------------

QCoro::Task<void> openPluFormat(PrinterSetting *page)
{
    // The result is dropped because the row shows no value that depends on it, so no redraw is
    // needed. The dialogs for shortcuts, reporting email, amount slots, categories and token reset
    // are opened in the same way.
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, new PluFormatDialog, true);
    (void)r;
}

QCoro::Task<void> customPluSwitch(PrinterSetting *page, bool value)
{
    QPointer<PrinterSetting> self(page);
    // The switch is changed first and awaited, so the setting has been dealt with before the
    // format dialog appears. Turning it off opens nothing. The page is tested again because it may
    // have closed during the wait.
    co_await page->flipSwitch(QStringLiteral("custom_plu"), value);
    if (self && value) co_await openPluFormat(self);
}

QCoro::Task<void> customPluTap(PrinterSetting *page)
{
    // A tap on the row itself opens the format dialog only while custom_plu is on; with it off the
    // tap does nothing, and the user has to turn the switch on, which opens the dialog through
    // customPluSwitch.
    if (page->isOn(QStringLiteral("custom_plu"))) co_await openPluFormat(page);
}

QCoro::Task<void> payModeShortcuts(PrinterSetting *page)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, new PayModeShortcutDialog, true);
    (void)r;
}

QCoro::Task<void> changePassword(PrinterSetting *page)
{
    (void)trevkoNav::openRoute(page, QStringLiteral("ChangePassword"));
    // Nothing is awaited here, but a co_return is what makes the function a coroutine and gives
    // the row the QCoro::Task it expects. Without it the body would have to build and return a
    // Task by hand.
    co_return;
}

QCoro::Task<void> reportingEmail(PrinterSetting *page)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, new ReportingEmail, true);
    (void)r;
}

QCoro::Task<void> amountSlots(PrinterSetting *page)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, new AmountSlotDialog, true);
    (void)r;
}

QCoro::Task<void> showCategory(PrinterSetting *page)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, new CategoryDialog, true);
    (void)r;
}

// --- B-12 -----------------------------------------------------------------------------------

QWidget *cashDrawerSwitch(PrinterSetting &page, QWidget *)
{
    QPointer<PrinterSetting> self(&page);
    // This setting is kept as the text "on" or "off" and compared as such. The row uses its own
    // switch instead of End::Switch because a change goes through possection::cashDrawer, which
    // asks the server before anything is stored.
    TrevkoSwitch *sw = trevkoCustom::trevkoSwitch(page.text(QStringLiteral("cash_drawer")) == QLatin1String("on"),
                                                  [self](bool value) {
                                                      if (self) possection::cashDrawer(self, value);
                                                  });
    sw->setObjectName(QStringLiteral("switch_B-12"));
    return sw;
}

// --- B-16 (A) ---------------------------------------------------------------------------------

QCoro::Task<void> pickSound(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    // The dialog works with positions in this list and the setting stores the name. soundIndex
    // turns the stored name into the row to preselect, and the answer is turned back below: an
    // answer of 2 stores sounds[2].
    const QStringList &sounds = possettings::onlineOrderSounds();
    auto *dialog = new CustomListDialog(sounds, possettings::soundIndex(page->text(QStringLiteral("online_order_sound"))),
                                        page->tr_(QStringLiteral("select_online_order_sound")));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, dialog, true);
    if (!r) co_return;
    bool ok = false;
    const int index = r->toInt(&ok);
    // toInt reports through ok whether the answer was a number at all, since a failed conversion
    // would otherwise look like position 0. The range test then protects the lookup in the list.
    if (!ok || index < 0 || index >= sounds.size()) co_return;
    const QString name = sounds[index];
    KeyConst::saveString(QStringLiteral("online_order_sound"), name);
    try {
        // Plays the chosen sound as a preview. A failure to play is only logged: the choice is
        // already stored and the page is still updated.
        SoundPlayer::current().play(name);
    } catch (const std::exception &e) {
        qInfo().noquote() << "preview sound error: " + QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    self->values().texts.insert(QStringLiteral("online_order_sound"), name);
    self->redraw();
}

QWidget *soundButton(PrinterSetting &page, QWidget *)
{
    QPushButton *b = textButton(page.text(QStringLiteral("online_order_sound")), QStringLiteral("value_B-16 (A)"), true, nullptr);
    QPointer<PrinterSetting> self(&page);
    QObject::connect(b, &QPushButton::clicked, b, [self] {
        // The task is not awaited, since a click handler has no one to wait for it. QCoro tasks
        // start running when called, so the dialog opens right away and the coroutine carries on
        // by itself.
        if (self) pickSound(self);
    });
    return b;
}

// --- B-17 -------------------------------------------------------------------------------------

QCoro::Task<void> resetToken(PrinterSetting *page)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, new ResetDTDialog, true);
    (void)r;
}

QWidget *displayTokenEnd(PrinterSetting &page, QWidget *)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    QPointer<PrinterSetting> self(&page);
    // The reset button exists only while display tokens are on. The switch follows in either case,
    // so it stays at the right edge with or without the button beside it.
    if (page.isOn(QStringLiteral("allow_dt"))) {
        QPushButton *reset = textButton(page.tr_(QStringLiteral("txt_reset")), QStringLiteral("resetToken"), false, w);
        QObject::connect(reset, &QPushButton::clicked, reset, [self] {
            if (self) resetToken(self);
        });
        h->addWidget(reset);
    }
    TrevkoSwitch *sw = trevkoCustom::trevkoSwitch(page.isOn(QStringLiteral("allow_dt")), [self](bool value) {
        if (self) self->flipSwitch(QStringLiteral("allow_dt"), value);
    });
    // This row builds its own switch to fit the reset button next to it, so the name is written by
    // hand. It has to be kept in step with the code in posRows if that code changes.
    sw->setObjectName(QStringLiteral("switch_B-17"));
    sw->setParent(w);
    h->addWidget(sw);
    return w;
}

QWidget *displayTokenDetail(PrinterSetting &page, QWidget *parent)
{
    QWidget *w = column(parent);
    auto *v = static_cast<QVBoxLayout *>(w->layout());
    v->addWidget(checkBox(page, "only_two_digit", "2digit_displaytoken", w));
    // The hint is put together from the translated text, the user's waiterid and the two-digit
    // setting, so it describes the current choice. All three are read at build time, and ticking
    // the box above changes the hint only after a rebuild.
    v->addWidget(note(possettings::displayTokenHint(page.tr_(QStringLiteral("display_token_hint")),
                                                    page.text(QStringLiteral("waiterid")),
                                                    page.isOn(QStringLiteral("2digit_displaytoken"))),
                      w, QStringLiteral("displayTokenHint")));
    return w;
}

// --- B-18 --------------------------------------------------------------------------------------

QCoro::Task<void> openKiosk(PrinterSetting *)
{
    // The address is read when the title is tapped, not when the row is drawn. kioskUrl returns no
    // value if it cannot make a URL from the stored text, and the tap then does nothing.
    const std::optional<QUrl> url = possettings::kioskUrl(KeyConst::retriveString(QStringLiteral("Kiosk")));
    if (!url) co_return;
    try {
        // Launching is tried only after the platform says it can handle the address. An exception
        // from either call is logged and goes no further, because the tap handler does not await
        // this task and could not catch it.
        if (co_await UrlLauncher::current().canLaunch(*url)) co_await UrlLauncher::current().launch(*url);
    } catch (const std::exception &e) {
        qInfo().noquote() << "kiosk address:" << e.what();
    }
}

QWidget *kioskTitle(PrinterSetting &page, QWidget *)
{
    QPointer<PrinterSetting> self(&page);
    // Takes the place of the ordinary title for B-18, so that the text and the launch icon form
    // one tap area. The label inside therefore has to set its own font and its title_B-18 name.
    auto *f = new TapFrame([self] {
        if (self) openKiosk(self);
    });
    f->setObjectName(QStringLiteral("kioskTitle"));
    f->setCursor(Qt::PointingHandCursor);
    auto *h = new QHBoxLayout(f);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto *l = new QLabel(page.tr_(QStringLiteral("kiosk_url")), f);
    l->setObjectName(QStringLiteral("title_B-18"));
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 20px; font-weight: 700; border: none; background: transparent; }")
                         .arg(trevko::css(trevko::theme().onSurface)));
    h->addWidget(l);
    auto *icon = new QLabel(f);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("launch"), 20, accent()));
    h->addWidget(icon);
    h->addStretch(1);
    return f;
}

QWidget *kioskShare(PrinterSetting &, QWidget *)
{
    auto *b = new QToolButton;
    b->setObjectName(QStringLiteral("kioskShare"));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(trevko::icon(QStringLiteral("share"), 22, accent()));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(QStringLiteral("Share"));
    QObject::connect(b, &QToolButton::clicked, b, [] {
        // The text is composed at the click from the address stored at that moment, so a button
        // drawn earlier still shares the current one. The page is not used, so no guard for it is
        // needed.
        ShareSheet::current().shareText(possettings::kioskShareText(KeyConst::retriveString(QStringLiteral("Kiosk"))));
    });
    return b;
}

// --- B-23 ----------------------------------------------------------------------------------------

QCoro::Task<void> serviceChargeLabel(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    auto *dialog = new ServiceChargeUI(page->text(QStringLiteral("custom_service_charge")));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, dialog, true);
    // An empty answer is treated like a cancel, so the label cannot be blanked from here.
    // Otherwise only the page's copy is refreshed, and nothing is written to KeyConst in this
    // coroutine.
    if (!self || !r || r->typeId() != QMetaType::QString || r->toString().isEmpty()) co_return;
    self->values().texts.insert(QStringLiteral("custom_service_charge"), r->toString());
    self->redraw();
}

// --- B-28 ----------------------------------------------------------------------------------------

QWidget *priceBasisDetail(PrinterSetting &page, QWidget *parent)
{
    // With manual tax removal off the row gets no detail at all, so nullptr is returned where the
    // other detail builders return a column. Code that calls detail builders has to accept both.
    if (!page.isOn(QStringLiteral("manual_remove_tax"))) return nullptr;
    QWidget *w = column(parent);
    auto *v = static_cast<QVBoxLayout *>(w->layout());
    v->addWidget(note(page.tr_(QStringLiteral("item_price")), w, QStringLiteral("priceBasisLabel")));
    const bool withTax = page.isOn(QStringLiteral("remove_tax_price"));
    QPointer<PrinterSetting> self(&page);
    auto *row = new QHBoxLayout;
    // Both radios stand for one stored flag, remove_tax_price: the first means true and the second
    // false. Comparing the flag with each option's value marks exactly one of them.
    const std::pair<const char *, bool> options[] = {{"price_with_tax", true}, {"price_without_tax", false}};
    for (const auto &[key, value] : options) {
        const bool v2 = value;
        auto *radio = new TrevkoRadio(withTax == value, page.tr_(QString::fromLatin1(key)), 14,
                                      [self, v2] {
                                          // A tap on the option already chosen stops here, so the
                                          // setting is not written again. With the flag on,
                                          // tapping price_without_tax compares true with false,
                                          // passes, and calls flipSwitch with false; tapping
                                          // price_with_tax compares true with true and returns.
                                          if (!self || self->isOn(QStringLiteral("remove_tax_price")) == v2) return;
                                          self->flipSwitch(QStringLiteral("remove_tax_price"), v2);
                                      },
                                      w);
        radio->setObjectName(QStringLiteral("radio_") + QString::fromLatin1(key));
        row->addWidget(radio);
    }
    row->addStretch(1);
    v->addLayout(row);
    return w;
}

// --- B-35, B-36 -------------------------------------------------------------------------------------

QCoro::Task<void> choosePaymentType(PrinterSetting *page, const char *key)
{
    QPointer<PrinterSetting> self(page);
    const QString k = QString::fromLatin1(key);
    auto *dialog = new ChoosePMDialog(k);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(page, dialog, true);
    // Unlike the other dialogs, an empty string is accepted here and clears the name shown in the
    // row. Only a missing answer, one of another type or a closed page leaves it as it was.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    // Any key other than upi_pm falls into the default payment mode. The two wrappers below pass
    // the only keys in use, so a third kind of payment choice would need a branch of its own here.
    if (k == QLatin1String("upi_pm")) self->values().upiPmName = r->toString();
    else self->values().defaultPaymentModeName = r->toString();
    self->redraw();
}

// A row's tap takes only the page, so these two wrappers fix the key for choosePaymentType.
QCoro::Task<void> chooseUpi(PrinterSetting *page) { co_await choosePaymentType(page, "upi_pm"); }
QCoro::Task<void> chooseDefaultMode(PrinterSetting *page) { co_await choosePaymentType(page, "default_payment_mode"); }

// --- presence ---------------------------------------------------------------------------------------

bool restaurant(const PrinterSetting &p) { return p.text(QStringLiteral("type")) == QLatin1String("3"); }
// Either setting is enough. The alert switch B-16 depends on this alone, while the sound picker
// B-16 (A) also needs play_alarm to be on.
bool onlineOrdering(const PrinterSetting &p)
{
    return p.isOn(QStringLiteral("cust_app")) || p.isOn(QStringLiteral("online_order"));
}

// Shorthand for the common row: a code, a title and a switch bound to one setting. A row that
// needs a subtitle, a detail, a condition or its own switch handling is written out in full in the
// list below.
SettingRow sw(const char *code, RowText title, const char *key)
{
    return {.code = QString::fromLatin1(code), .title = std::move(title), .end = End::Switch, .key = QString::fromLatin1(key)};
}

const std::vector<SettingRow> &posRows()
{
    // Built once, on the first call, and then shared by each page that asks. That is why entries
    // hold functions that receive the page and read it when drawn; a value captured here would
    // stay frozen. The codes also end up in widget names, some of them written by hand, such as
    // value_B-5 and switch_B-12, so a changed code has to be changed there too.
    static const std::vector<SettingRow> rows{
        {.code = QStringLiteral("B-1"), .title = translated("quick_mode"), .end = End::Switch,
         .key = QStringLiteral("quick_mode"), .detail = quickModeDetail},
        sw("B-2", translated("manual_quantity"), "qty_dialog"),
        {.code = QStringLiteral("B-52"), .title = fixed("Close search on each item selection"),
         .subtitle = fixed("Off keeps the search open so several items can be added in a row; on closes it after the "
                           "first item"),
         .end = End::Switch, .key = QStringLiteral("close_search_on_select")},
        {.code = QStringLiteral("B-3"), .title = translated("set_menu_ui"),
         .action =
             [](PrinterSetting &p, QWidget *) {
                 // The stored value is not shown directly: menuUiCaptionKey turns it into a
                 // translation key, which the page then translates. B-3-a works the same way with
                 // its own mapping.
                 return valueTap(p, QStringLiteral("B-3"),
                                 p.tr_(possettings::menuUiCaptionKey(p.text(QStringLiteral("menu_ui")))), openMenuUi);
             }},
        {.code = QStringLiteral("B-3-a"), .title = translated("colorstyle"),
         .action =
             [](PrinterSetting &p, QWidget *) {
                 return valueTap(p, QStringLiteral("B-3-a"),
                                 p.tr_(possettings::colorStyleCaptionKey(p.text(QStringLiteral("colorstyle")))),
                                 openColorStyle);
             }},
        {.code = QStringLiteral("B-3-b"), .title = translated("set_menu_item_col_cnt"),
         .subtitle = translated("recommanded_for_land"), .end = End::Value, .value = loadedText("menu_item_row"),
         .tap = openMenuItemColDialog},
        {.code = QStringLiteral("B-4"), .title = translated("download_items_image"), .tap = downloadRow},
        {.code = QStringLiteral("B-5"), .title = translated("create_server_for_captains"), .present = restaurant,
         .detail = lanDetail, .action = lanStatus},
        sw("B-8", translated("show_low_stock_alert"), "lowstock"),
        sw("B-9", translated("allow_no_stock_for_sale"), "lowstockpunch"),
        sw("B-9b", fixed("Allow add item + stock from POS (cashier)"), "allow_pos_add_item"),
        {.code = QStringLiteral("B-9c"), .title = translated("custom_plu_format"), .end = End::Switch,
         .key = QStringLiteral("custom_plu"), .tap = customPluTap, .onSwitch = customPluSwitch},
        sw("B-9d", fixed("Bill at MRP (extra price tier)"), "mrp_price"),
        {.code = QStringLiteral("B-9e"), .title = fixed("Payment Mode Shortcuts (keyboard)"),
         .subtitle = fixed("Assign Ctrl+<key> to each payment mode"), .end = End::Chevron, .tap = payModeShortcuts},
        {.code = QStringLiteral("B-10"), .title = translated("cashier_change_password"), .tap = changePassword},
        {.code = QStringLiteral("B-11"), .title = translated("txt_reporting_email"), .tap = reportingEmail},
        {.code = QStringLiteral("B-12"), .title = translated("openingclosingbal"), .action = cashDrawerSwitch},
        sw("B-13", translated("track_customer_detail"), "tcust"),
        sw("B-14", translated("sort_by_category_name"), "isCatAlpha"),
        sw("B-15", translated("sort_by_item_name"), "isItemAlpha"),
        {.code = QStringLiteral("B-16"), .title = translated("online_order_alert_sound"), .end = End::Switch,
         .key = QStringLiteral("play_alarm"), .present = onlineOrdering},
        {.code = QStringLiteral("B-16 (A)"), .title = translated("select_online_order_sound"),
         .present = [](const PrinterSetting &p) { return onlineOrdering(p) && p.isOn(QStringLiteral("play_alarm")); },
         .action = soundButton},
        {.code = QStringLiteral("B-17"), .title = translated("show_display_token"), .detail = displayTokenDetail,
         .action = displayTokenEnd},
        {.code = QStringLiteral("B-18"), .title = translated("kiosk_url"), .customTitle = kioskTitle,
         .action = kioskShare},
        sw("B-19", translated("show_item_image_in_cart"), "cart_item_img"),
        sw("B-22", translated("add_item_separately"), "separate_item"),
        {.code = QStringLiteral("B-23"), .title = translated("custom_service_charge_label"),
         .present = [](const PrinterSetting &p) { return p.isOn(QStringLiteral("service_charge")); },
         .action =
             [](PrinterSetting &p, QWidget *) {
                 // The label is the shop's own wording, so it is shown as stored and not looked up
                 // as a translation key. The row itself is present only while service_charge is
                 // on.
                 return valueTap(p, QStringLiteral("B-23"), p.text(QStringLiteral("custom_service_charge")),
                                 serviceChargeLabel);
             }},
        {.code = QStringLiteral("B-25"), .title = translated("amount_slots"), .tap = amountSlots},
        sw("B-26", translated("apply_item_offer"), "allow_item_offer"),
        sw("B-27", translated("low_stock_alert_on_start"), "lowstock_alert"),
        {.code = QStringLiteral("B-28"), .title = translated("manual_remove_tax"), .end = End::Switch,
         .key = QStringLiteral("manual_remove_tax"), .detail = priceBasisDetail},
        sw("B-29", translated("add_cust_phone"), "add_custph"),
        sw("B-32", translated("cal_discount_pricewt"), "discount_price_without_tax"),
        sw("B-33", translated("punch_cart_item_qr"), "qr_cart_item"),
        {.code = QStringLiteral("B-34"), .title = translated("show_category"), .tap = showCategory},
        {.code = QStringLiteral("B-35"), .title = translated("upi_dynamic_qr_payment_mode"), .end = End::Value,
         .value = [](const PrinterSetting &p) { return p.values().upiPmName; }, .tap = chooseUpi},
        {.code = QStringLiteral("B-36"), .title = translated("payment_mode"), .end = End::Value,
         .value = [](const PrinterSetting &p) { return p.values().defaultPaymentModeName; }, .tap = chooseDefaultMode},
        sw("B-38", translated("quick_switch_user"), "quick_user_switch"),
        sw("B-39", translated("menu_sync_everytime"), "login_menu_sync"),
        sw("B-40", translated("token_counter"), "token_counter"),
        sw("B-42", translated("voice_bill_amount"), "voice_bill_amount"),
        sw("B-43", translated("allow_open_cash_drawer"), "allow_open_cashdrawer"),
        {.code = QStringLiteral("B-44"), .title = translated("second_display"),
         .subtitle = fixed("Needs a second screen: the display opens there. With one screen it stays behind the "
                           "till's window."),
         .end = End::Switch, .key = QStringLiteral("second_display")},
        sw("B-45", translated("download_ad_images"), "download_ads"),
        {.code = QStringLiteral("B-46"), .title = fixed("Manual IGST"), .end = End::Switch,
         .key = QStringLiteral("manual_igst"),
         .present = [](const PrinterSetting &p) { return !p.isOn(QStringLiteral("b2b_invoice")); }},
        {.code = QStringLiteral("B-47"), .title = fixed("Multiple Order"), .end = End::Switch,
         .key = QStringLiteral("multiple_order"),
         .present = [](const PrinterSetting &p) { return p.text(QStringLiteral("type")) == QLatin1String("2"); }},
        sw("B-48", translated("sel_addons_qty"), "addons_qty"),
        sw("B-49", translated("show_variation_weight_item"), "weight_variation"),
    };
    return rows;
}

// The initialiser does the work: add() runs during static initialisation, so the section is
// registered without any explicit call, and the bool is there only to have something to
// initialise. posRows is handed over as a function and not called here, so the row list is not
// built until someone asks for it.
const bool g_registered = settingssections::add(
    {.number = 1,
     .position = 20,
     .heading = [](const PrinterSetting &p) { return p.tr_(QStringLiteral("other_settings")); },
     .rows = posRows});

} // namespace

namespace possection {

// Used by row B-4 and callable from elsewhere through the header. It runs in a fixed order:
// confirm, load the items, announce and show progress, download, hide progress, clear the image
// cache, and only then report a failure.
QCoro::Task<void> downloadImg(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    auto *ask = new ConfirmationAlert(page->tr_(QStringLiteral("alert_download")),
                                      page->tr_(QStringLiteral("alert_msg_download")));
    const DialogResult answer = co_await trevkoAlert::openAlertDialog(page, ask, true);
    // Only the answer "yes" goes on. Closing the dialog gives no answer and ends here, just like
    // any other reply.
    if (!self || !answer || answer->toString() != QLatin1String("yes")) co_return;
    std::vector<DishPojo> items;
    try {
        // Loading comes before the progress display, so the two early exits below, for a failed
        // read and for an empty list, have nothing to hide again. They are written to the console
        // only, without a message on the page.
        items = DBDishes::getDishes(page, QStringLiteral("-1"));
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("download img error"));
        api::consoleLine(QString::fromUtf8(e.what()));
        co_return;
    }
    if (items.empty()) {
        api::consoleLine(QStringLiteral("Image not found"));
        co_return;
    }
    showMsg(page, page->tr_(QStringLiteral("img_downloading")));
    TrevkoProgress::showProgress(page);
    QString failure;
    try {
        // The list is moved into the download and must not be used afterwards. The error text is
        // kept in failure instead of being shown in the catch block, so the clean-up below runs
        // after success and failure alike, and the message appears once the progress display is
        // gone.
        co_await ItemImageDownload::run(std::move(items), itemimage::folder());
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
        api::consoleLine(QStringLiteral("download img error"));
        api::consoleLine(failure);
    }
    TrevkoProgress::hideProgress(self);
    // The billing screen looks for the new files.
    menudish::clearImageCache();
    if (self && !failure.isEmpty()) showMsg(self, self->tr_(QStringLiteral("api_catch_error_msg")));
}

// The server decides first: the new value is sent, and only an accepted reply is stored locally
// and copied to the page. This keeps the local setting from running ahead of the server's.
QCoro::Task<void> cashDrawer(PrinterSetting *page, bool on)
{
    QPointer<PrinterSetting> self(page);
    const QString value = on ? QStringLiteral("on") : QStringLiteral("off");
    waiterAPI::SettingUpdate update;
    update.cashDrawer = value;
    Json reply;
    try {
        // If this throws, the error is logged and reply stays as it was default-constructed. It
        // then goes through the same accepted() test as a real answer, so there is one place that
        // decides whether to store.
        reply = co_await waiterAPI::update_setting(page, update);
    } catch (const std::exception &e) {
        qInfo().noquote() << "cash drawer setting:" << e.what();
    }
    if (possettings::accepted(reply)) {
        // Stored even if the page has closed during the request, because the server has already
        // taken the change. The page's copy and the success message are handled separately, under
        // the check for the page.
        KeyConst::saveString(QStringLiteral("cash_drawer"), value);
        if (self) {
            self->values().texts.insert(QStringLiteral("cash_drawer"), value);
            showMsg(self, self->tr_(QStringLiteral("update_success_msg")));
        }
    }
    // A refused change shows the switch where it was.
    if (self) self->redraw();
}

QCoro::Task<void> lanServerButton(PrinterSetting *page)
{
    QPointer<PrinterSetting> self(page);
    QPointer<WaiterService> ws(page->waiterService());
    if (!ws) co_return;
    // The state is read at the click, so one button serves both directions. Stopping needs no
    // address or dialog and ends here.
    if (ws->running) {
        ws->closeSocket();
        co_return;
    }
    // The address is asked for only when the service has none. Cancelling or leaving it empty ends
    // without starting, and an address once given is stored under captain_ip and set on the
    // service, so the next start in this session skips the dialog.
    if (ws->ip.isEmpty()) {
        auto *dialog = new IPAddressDialog;
        const DialogResult r = co_await trevkoAlert::openAlertDialog(page, dialog, true);
        // The service is tested again, as it may have been destroyed while the dialog was open,
        // and the next lines write to it. The page is not needed for them, so its absence does not
        // stop the start.
        if (!ws || !r || r->typeId() != QMetaType::QString || r->toString().isEmpty()) co_return;
        ws->ip = r->toString();
        KeyConst::saveString(QStringLiteral("captain_ip"), ws->ip);
    }
    ws->startServer();
    // A server that could not start notifies nothing; the page shows what is.
    if (self) self->redraw();
}

} // namespace possection
