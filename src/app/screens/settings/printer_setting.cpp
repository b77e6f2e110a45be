/*
 * Builds the settings page from registered sections and keeps it current by rebuilding its whole
 * body on each change. The constructor sets up the fixed frame (app bar, search field, scroll
 * area), draws once with starting values and loads the stored ones on the next event-loop turn.
 * Switches, dialogs, the search and the app-wide objects change state first and then reach
 * redraw(), which calls buildBody(), sectionUI(), rowTile() and trevkoListTile() in turn. No row
 * widget survives a redraw, so anything that must last lives in the page's members. Actions that
 * wait on a dialog hold a guarded pointer, because the page may be gone when they resume.
 */
#include "screens/settings/printer_setting.h"

#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/dimen_helper.h"
#include "provider/pelmar_app_model.h"
#include "services/app_scope.h"
#include "services/waiter_service.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/duration_dialog.h"
#include "ui/common/tap_frame.h"

#include <QDebug>
#include <QEasingCurve>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Registers the route during static initialisation. The comma expression drops whatever
// registerScreen() returns and gives the constant its value true.
const bool g_routeRegistered = (RouteGenerator::registerScreen(QString::fromLatin1(PrinterSetting::kRouteName),
                                                               [](const RouteTarget &) {
                                                                   return std::unique_ptr<QWidget>(new PrinterSetting());
                                                               }),
                                true);

// --- the keyboard-shortcut reference --------------------------------------------

struct KbShortcut {
    // Keys pressed together, one entry per key: Ctrl, Shift and E make a single shortcut of three
    // entries, not three shortcuts.
    QStringList keys;
    QString description;
};
struct KbGroup {
    QString title;
    std::vector<KbShortcut> shortcuts;
};

// The table is made at the first call and shared by later ones. It is only a reference for the
// reader; changing an entry here changes the text shown and binds no key.
const std::vector<KbGroup> &kbGroups()
{
    static const std::vector<KbGroup> groups{
        {QStringLiteral("Main Screen"),
         {{{QStringLiteral("Ctrl"), QStringLiteral("F")}, QStringLiteral("Search items")},
          {{QStringLiteral("F4")}, QStringLiteral("Orders list")},
          {{QStringLiteral("F5")}, QStringLiteral("Table screen")},
          {{QStringLiteral("F6")}, QStringLiteral("Delivery screen")},
          {{QStringLiteral("F12")}, QStringLiteral("Checkout")},
          {{QStringLiteral("Ctrl"), QStringLiteral("S")}, QStringLiteral("Sync data")},
          {{QStringLiteral("Ctrl"), QStringLiteral("Shift"), QStringLiteral("E")}, QStringLiteral("End Day")}}},
        {QStringLiteral("Order Success"),
         {{{QStringLiteral("Enter")}, QStringLiteral("New Order")},
          {{QStringLiteral("P")}, QStringLiteral("Print Bill")},
          {{QStringLiteral("K")}, QStringLiteral("Print KOT")},
          {{QStringLiteral("W")}, QStringLiteral("Send WhatsApp")}}},
    };
    return groups;
}

// The colours come from the dark flag and not from the theme's own fields, so the caller has to
// pass the flag of the theme it is drawing with.
QLabel *kbKeyPill(const QString &key, bool dark, QWidget *parent)
{
    auto *pill = new QLabel(key, parent);
    pill->setObjectName(QStringLiteral("kbKey"));
    pill->setStyleSheet(QStringLiteral("QLabel#kbKey { background: %1; color: %2; border: 1px solid %3; "
                                       "border-radius: 5px; padding: 2px 8px; font-size: 12px; font-weight: 600; }")
                            .arg(dark ? QStringLiteral("#2c2c2c") : QStringLiteral("#f3f4f6"),
                                 dark ? QStringLiteral("#f1f1f1") : QStringLiteral("#1f2937"),
                                 dark ? QStringLiteral("#555555") : QStringLiteral("#d1d5db")));
    return pill;
}

// This section gives a content function and no rows, so sectionUI() places one panel under the
// heading instead of setting cards.
const bool g_shortcutsRegistered = settingssections::add(
    {.number = 6,
     .position = 50,
     .heading = [](const PrinterSetting &) { return QStringLiteral("Keyboard Shortcuts"); },
     .content = [](PrinterSetting &page, QWidget *parent) { return page.keyboardShortcutsUI(parent); }});

// The colour is read from the theme at creation and never refreshed. That suffices because
// dividers belong to the body, which each redraw() builds anew.
QFrame *thinDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("border: none; background: %1;").arg(trevko::css(trevko::theme().divider)));
    return line;
}

// Values and codes in the base colour; on the dark theme a light tone of it,
// which stays readable there.
QColor accent() { return trevko::theme().dark ? QColor(0x8c, 0xb4, 0xe8) : trevko::baseColor(); }

// The fixed size equals the pixmap's nominal size, so layouts neither stretch nor squeeze the
// icon. The parent may be null when a layout owner adopts the label later, as the chevron in
// rowTile() does.
QLabel *iconLabel(const QString &name, int px, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(trevko::iconPixmap(name, px, color));
    l->setFixedSize(px, px);
    return l;
}

} // namespace

PrinterSetting::PrinterSetting(QWidget *parent) : QWidget(parent)
{
    Q_UNUSED(g_routeRegistered);
    Q_UNUSED(g_shortcutsRegistered);
    setObjectName(QString::fromLatin1(kRouteName));
    // Makes the page paint its palette's Window colour, which redraw() sets from the theme's page
    // background.
    setAutoFillBackground(true);

    // The app-wide objects; a page shown without the main window's scope
    // keeps its own.
    if (AppScope *scope = AppScope::current()) {
        m_app = &scope->pelmarAppModel();
        m_waiter = &scope->waiterService();
    } else {
        // Objects made here are children of the page and end with it, while those from the scope
        // belong elsewhere and are only pointed to.
        m_app = new PelmarAppModel(this);
        m_waiter = new WaiterService(this);
    }
    // Both objects lead to a full redraw on a change, so actions that go through them need no
    // redraw of their own.
    connect(m_app, &PelmarAppModel::changed, this, &PrinterSetting::redraw);
    connect(m_waiter, &WaiterService::changed, this, &PrinterSetting::redraw);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_searchToggle = new QToolButton;
    m_searchToggle->setObjectName(QStringLiteral("searchToggle"));
    m_searchToggle->setToolTip(QStringLiteral("Search settings"));
    m_searchToggle->setAccessibleName(QStringLiteral("Search settings"));
    m_searchToggle->setIconSize(QSize(24, 24));
    m_searchToggle->setCursor(Qt::PointingHandCursor);
    connect(m_searchToggle, &QToolButton::clicked, this, &PrinterSetting::toggleSearch);
    // The page holds every local setting, printers being its first section only.
    QWidget *bar = trevkoAppBar::trevkoAP2(tr_(QStringLiteral("txt_settings")), this, {m_searchToggle});
    if (auto *close = bar->findChild<QToolButton *>(QStringLiteral("trevkoCloseBtn1")))
        close->setAccessibleName(tr_(QStringLiteral("txt_close")));
    root->addWidget(bar);

    m_searchBox = new QWidget(this);
    m_searchBox->setObjectName(QStringLiteral("searchBox"));
    // The field starts closed: no height, and hidden further down. toggleSearch() animates this
    // maximum height between 0 and 52.
    m_searchBox->setMaximumHeight(0);
    auto *sh = new QHBoxLayout(m_searchBox);
    sh->setContentsMargins(12, 6, 12, 6);
    m_searchField = new QLineEdit(m_searchBox);
    m_searchField->setObjectName(QStringLiteral("settingsSearch"));
    m_searchField->setPlaceholderText(QStringLiteral("Search settings..."));
    m_searchField->addAction(trevko::icon(QStringLiteral("search"), 18, trevko::theme().hint), QLineEdit::LeadingPosition);
    m_searchClear = new QToolButton(m_searchBox);
    m_searchClear->setObjectName(QStringLiteral("searchClear"));
    m_searchClear->setIcon(trevko::icon(QStringLiteral("close"), 16, trevko::theme().hint));
    m_searchClear->setAutoRaise(true);
    m_searchClear->setVisible(false);
    // Clearing goes through the line edit, whose textChanged signal then runs setQuery(); the
    // filter and this button's visibility follow from there.
    connect(m_searchClear, &QToolButton::clicked, m_searchField, &QLineEdit::clear);
    connect(m_searchField, &QLineEdit::textChanged, this, &PrinterSetting::setQuery);
    sh->addWidget(m_searchField, 1);
    sh->addWidget(m_searchClear);
    root->addWidget(m_searchBox);
    m_searchBox->hide();
    m_searchAnim = new QPropertyAnimation(m_searchBox, "maximumHeight", this);
    m_searchAnim->setDuration(250);
    m_searchAnim->setEasingCurve(QEasingCurve::InOutCubic);
    // A closed field takes no focus and no place.
    connect(m_searchAnim, &QPropertyAnimation::finished, this, [this] {
        // The test is needed because the same signal also ends the opening animation, when the box
        // has to stay visible.
        if (!m_searchOpen) m_searchBox->hide();
    });

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("settingsScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // With the bar always present, the width left for the column does not jump when sections open
    // or close and the content grows past the window.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *centre = new QWidget(m_scroll);
    auto *ch = new QHBoxLayout(centre);
    ch->setContentsMargins(10, 10, 10, 10);
    // The stretches on both sides keep the column in the middle once it has reached the maximum
    // width that fitWidth() sets; up to that point the column takes the room itself.
    ch->addStretch();
    m_column = new QWidget(centre);
    m_column->setObjectName(QStringLiteral("settingsColumn"));
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    ch->addWidget(m_column, 1);
    ch->addStretch();
    m_scroll->setWidget(centre);
    root->addWidget(m_scroll, 1);

    // Prepares the LAN server's address, port and outlet ids; starts nothing.
    m_waiter->initState(false);
    redraw();
    // Loads once the page stands in its window (a default follows its shape).
    QTimer::singleShot(0, this, [this] { getInfo(); });
}

PrinterSetting::~PrinterSetting() = default;

// Translates through the table belonging to this page, which may be another object than the
// app-wide instance; openLangDialog() has to reload both for that reason.
QString PrinterSetting::tr_(const QString &key) const { return AppLocalizations::of(this).translate(key); }

// --- loading ---------------------------------------------------------------------

QCoro::Task<void> PrinterSetting::getInfo()
{
    try {
        // Assigned only if load() returns. When it throws, the former values stay whole, and the
        // language options and the loaded mark are not set either.
        m_values = settingspage::load(this);
    } catch (const std::exception &e) {
        // The page keeps its starting values; nothing is shown.
        qInfo().noquote() << "Settings page: loading stopped:" << e.what();
        co_return;
    }
    m_languageOptions = {tr_(QStringLiteral("lang_english")), tr_(QStringLiteral("lang_arabic"))};
    m_loaded = true;
    redraw();
}

// --- state -------------------------------------------------------------------------

bool PrinterSetting::sectionExpanded(int number) const { return !m_query.isEmpty() || m_expanded.contains(number); }

QString PrinterSetting::languageName() const
{
    // Without an app model the key is looked up for an empty code.
    return tr_(settingspage::languageNameKey(m_app ? m_app->languageCode() : QString()));
}

QString PrinterSetting::printLanguageName() const
{
    return tr_(settingspage::languageNameKey(text(QStringLiteral("print_language_code"))));
}

PelmarAppModel *PrinterSetting::appModel() const { return m_app.data(); }
WaiterService *PrinterSetting::waiterService() const { return m_waiter.data(); }

bool PrinterSetting::rtl() const { return m_app && m_app->languageCode() == QLatin1String("ar"); }

QWidget *PrinterSetting::rowCard(const QString &code) const
{
    // Finds the card by the object name that trevkoListTile() gives it, "row_" plus the code. The
    // result is null for a row that is filtered out, not present or in a closed section, and a
    // found card is valid only until the next redraw().
    return m_body ? m_body->findChild<QWidget *>(QStringLiteral("row_") + code) : nullptr;
}

QStringList PrinterSetting::shownCodes() const
{
    QStringList codes;
    if (!m_body) return codes;
    for (QWidget *w : m_body->findChildren<QWidget *>())
        if (w->property("settingCode").isValid()) codes << w->property("settingCode").toString();
    return codes;
}

// --- actions --------------------------------------------------------------------------

void PrinterSetting::toggleSearch()
{
    m_searchOpen = !m_searchOpen;
    // Stopped halfway, the animation sends no finished signal, so the box is not hidden by a run
    // that was cut short.
    m_searchAnim->stop();
    // Starts from the present height, so a quick second tap turns back smoothly: closing at height
    // 30 runs from 30 to 0, not from 52.
    m_searchAnim->setStartValue(m_searchBox->maximumHeight());
    m_searchAnim->setEndValue(m_searchOpen ? 52 : 0);
    // Shown before the run starts, since a hidden widget would take no place while its height
    // grows. The closing run hides it only at its end.
    if (m_searchOpen) m_searchBox->show();
    m_searchAnim->start();
    if (m_searchOpen) {
        m_searchField->setFocus();
    } else {
        // Closing clears the search; every row shows again.
        m_searchField->clear();
        m_query.clear();
    }
    redraw();
}

void PrinterSetting::setQuery(const QString &text)
{
    // The normalised text is what both the row filter and sectionExpanded() use. The search field
    // lies outside the rebuilt body, so typing keeps its focus and cursor through the redraw.
    m_query = settingspage::normaliseQuery(text);
    m_searchClear->setVisible(!m_query.isEmpty());
    redraw();
}

void PrinterSetting::toggleSection(int number)
{
    // Removes every entry of the number, so one tap closes the section even if the number had been
    // added twice.
    if (sectionExpanded(number)) m_expanded.removeAll(number);
    else m_expanded.append(number);
    redraw();
}

// The default action of a switch row without its own onSwitch. The key is taken by value, so the
// coroutine holds its own copy and does not depend on the row's widget.
QCoro::Task<void> PrinterSetting::flipSwitch(QString key, bool value)
{
    try {
        KeyConst::saveVal(key, value);
    } catch (const std::exception &e) {
        qInfo().noquote() << "Settings page: storing" << key << "failed:" << e.what();
        co_return;
    }
    // Reached only after the store took the value, so a failed save never leaves the page's values
    // ahead of the stored ones.
    m_values.switches.insert(key, value);
    redraw();
}

QCoro::Task<void> PrinterSetting::openLangDialog(bool langPrint)
{
    QPointer<PrinterSetting> self(this);
    // Taken before the dialog opens: it marks the present choice there and serves afterwards to
    // notice that the same language was picked again.
    const QString current = langPrint ? printLanguageName() : languageName();
    const QString title = tr_(langPrint ? QStringLiteral("select_print_language") : QStringLiteral("select_language"));
    auto *dialog = new DurationDialog(m_languageOptions, current, title);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog, true);
    // The page may have been closed during the dialog, so self is tested before any member is
    // read.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    const QString name = r->toString();
    if (name == current) co_return;
    if (!langPrint) {
        // The app language is handed to the model as the chosen name, not as a code. Only the
        // print language goes on to the steps below.
        co_await m_app->changeLanguage(name, this);
        co_return;
    }
    // The dialog returns a translated name, so the code is found with the same translations the
    // names came from.
    const QString code = settingspage::languageCodeOf(name, [this](const QString &k) { return tr_(k); });
    // Value and store are written before the tables load again; loading first would still meet the
    // former code.
    m_values.texts.insert(QStringLiteral("print_language_code"), code);
    KeyConst::saveString(QStringLiteral("print_language_code"), code);
    // The print table follows the new code.
    AppLocalizations &mine = AppLocalizations::of(this);
    mine.load();
    // The app-wide table is loaded only if it exists and is another object than the page's, so a
    // shared table is not loaded twice.
    if (AppLocalizations::isInitialized() && &AppLocalizations::instance() != &mine) AppLocalizations::instance().load();
    redraw();
}

QCoro::Task<void> PrinterSetting::toggleDarkMode()
{
    // The model flips, stores and notifies; the page redraws on its notice.
    if (m_app) co_await m_app->updateTheme();
}

// --- layout ------------------------------------------------------------------------------

void PrinterSetting::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The column's limits depend on the window's size, so they are worked out again at each resize
    // of the page.
    fitWidth();
}

void PrinterSetting::fitWidth()
{
    const QSize win = window() ? window()->size() : size();
    // The window's shape decides, not the page's. At 1280 by 800 the column gets limits; at 800 by
    // 1280, and for a square window, it may take the full width.
    if (win.width() > win.height()) {
        const int minW = int(DimenHelper::contextBoxWidth(this, QStringLiteral("min"))) - 20;
        const int maxW = int(DimenHelper::contextBoxWidth(this, QStringLiteral("max"))) - 20;
        m_column->setMinimumWidth(std::max(0, minW));
        // Keeps the maximum from falling below the minimum. With box widths of 620 and 500 the
        // limits after the subtraction are 600 and 480, and the maximum becomes 600.
        m_column->setMaximumWidth(std::max(minW, maxW));
    } else {
        m_column->setMinimumWidth(0);
        m_column->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

// Restyles the fixed frame and replaces the whole body. It relies on the constructor having made
// the search widgets, the scroll area and the column. Calls may come from inside the old body, so
// that body is taken out at once but deleted later.
void PrinterSetting::redraw()
{
    const auto &t = trevko::theme();
    QPalette pal = palette();
    pal.setColor(QPalette::Window, t.pageBg);
    setPalette(pal);
    m_searchToggle->setIcon(m_searchOpen ? trevko::icon(QStringLiteral("search_off"), 24, trevko::baseColor())
                                         : trevko::icon(QStringLiteral("search"), 24, Qt::white));
    m_searchToggle->setStyleSheet(m_searchOpen ? QStringLiteral("QToolButton { background: white; border: none; "
                                                                "border-radius: 18px; padding: 6px; }")
                                               : QStringLiteral("QToolButton { border: none; padding: 6px; }"));
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; "
                                                "border-radius: 20px; padding: 6px 10px; font-size: 14px; }")
                                     .arg(trevko::css(t.surface), trevko::css(t.onSurface), trevko::css(t.divider)));

    // Read while the old body still stands, and set again at the end so that the user stays at the
    // same place after flipping a switch.
    const int scrollY = m_scroll->verticalScrollBar()->value();
    QWidget *body = buildBody();
    if (m_body) {
        m_columnLayout->replaceWidget(m_body, body);
        // Possibly redrawn from a tap inside the old body: let that event end first.
        m_body->hide();
        // Taken out of the page at once, so that lookups by object name below the page do not meet
        // the old rows beside the new ones.
        m_body->setParent(nullptr);
        m_body->deleteLater();
    } else {
        m_columnLayout->addWidget(body);
    }
    m_body = body;
    // Shown now, not on the next turn, so what the page holds is on screen.
    body->show();
    // The column outlives the swap, but its limits are set again here because a redraw can also
    // come without a resize, as the first one does.
    fitWidth();
    m_scroll->verticalScrollBar()->setValue(scrollY);
}

QWidget *PrinterSetting::buildBody()
{
    auto *body = new QWidget(m_column);
    body->setObjectName(QStringLiteral("settingsBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    col->addWidget(topCard(body));
    for (const SettingsSection &s : settingssections::inPageOrder()) {
        // A section without a presence test is shown; one whose test fails leaves out its heading
        // too.
        if (s.present && !s.present(*this)) continue;
        col->addWidget(sectionUI(s, body));
    }
    col->addSpacing(16);
    col->addStretch(1);
    return body;
}

QWidget *PrinterSetting::topCard(QWidget *parent)
{
    const auto &t = trevko::theme();
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("topCard"));
    card->setStyleSheet(QStringLiteral("QFrame#topCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(trevko::css(t.surface), trevko::css(t.divider)));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    // Right to left (Arabic) mirrors the rows' indents.
    const bool mirrored = rtl();
    // Left to right gives a left margin of 16 and a right one of 8; mirrored, the left is 8 and
    // the right 16.
    const int start = 16, end = 8;

    auto row = [&](const QString &name, const QString &icon, const QColor &iconColor, const QString &label,
                   QWidget *trailing, std::function<void()> onTap) {
        // With an empty function the row is a plain frame that does not react to taps, as for the
        // dark mode row, where only the switch acts.
        QFrame *r = onTap ? new TapFrame(std::move(onTap), card) : new QFrame(card);
        r->setObjectName(name);
        auto *h = new QHBoxLayout(r);
        h->setContentsMargins(mirrored ? end : start, 10, mirrored ? start : end, 10);
        h->setSpacing(12);
        h->addWidget(iconLabel(icon, 22, iconColor, r));
        auto *l = new QLabel(label, r);
        l->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600; border: none;")
                             .arg(trevko::css(t.onSurface)));
        h->addWidget(l, 1);
        // The trailing widget is made without a parent by the caller; from here on the row owns it
        // and deletes it with the body.
        trailing->setParent(r);
        h->addWidget(trailing);
        return r;
    };
    auto valueLabel = [&](const QString &name, const QString &text) {
        auto *v = new QLabel(text);
        v->setObjectName(name);
        v->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; border: none;").arg(trevko::css(accent())));
        return v;
    };

    const bool dark = m_app && m_app->dark();
    QPointer<PrinterSetting> self(this);
    // The new switch position is ignored, because toggleDarkMode() flips what the model holds. The
    // redraw that follows builds a switch from the model's state.
    TrevkoSwitch *darkSwitch = trevkoCustom::trevkoSwitch(dark, [self](bool) {
        if (self) self->toggleDarkMode();
    });
    darkSwitch->setObjectName(QStringLiteral("darkModeSwitch"));
    col->addWidget(row(QStringLiteral("darkModeRow"), QStringLiteral("brightness_2"),
                       dark ? QColor(0x42, 0xa5, 0xf5) : t.icon, tr_(QStringLiteral("dark_mode")), darkSwitch, {}));
    col->addWidget(thinDivider(card));
    QFrame *lang = row(QStringLiteral("languageRow"), QStringLiteral("language"), t.icon, tr_(QStringLiteral("txt_language")),
                       valueLabel(QStringLiteral("languageValue"), languageName()), [self] {
                           if (self) self->openLangDialog(false);
                       });
    col->addWidget(lang);
    col->addWidget(thinDivider(card));
    col->addWidget(row(QStringLiteral("printLanguageRow"), QStringLiteral("language"), t.icon,
                       tr_(QStringLiteral("print_language")),
                       valueLabel(QStringLiteral("printLanguageValue"), printLanguageName()), [self] {
                           if (self) self->openLangDialog(true);
                       }));
    return card;
}

// The bar opens and closes its section by number. The number is also part of the object names, so
// it has to differ between sections for the bars and arrows to be found apart.
QWidget *PrinterSetting::headingUI(const QString &text, int number, QWidget *parent)
{
    const bool expanded = sectionExpanded(number);
    QPointer<PrinterSetting> self(this);
    auto *bar = new TapFrame([self, number] {
        if (self) self->toggleSection(number);
    }, parent);
    bar->setObjectName(QStringLiteral("heading_%1").arg(number));
    // Holds the state as data on the widget, as "up" does on the arrow, so it can be read without
    // comparing icons.
    bar->setProperty("expanded", expanded);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QFrame#heading_%1 { background: %2; border-radius: 6px; }")
                           .arg(number)
                           .arg(trevko::css(trevko::baseColor())));
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(14, 10, 10, 10);
    auto *l = new QLabel(text, bar);
    l->setObjectName(QStringLiteral("headingText"));
    l->setStyleSheet(QStringLiteral("color: white; font-size: 15px; font-weight: 700;"));
    h->addWidget(l, 1);
    QLabel *arrow = iconLabel(expanded ? QStringLiteral("keyboard_arrow_up") : QStringLiteral("keyboard_arrow_down"), 22,
                              Qt::white, bar);
    arrow->setObjectName(QStringLiteral("arrow_%1").arg(number));
    arrow->setProperty("up", expanded);
    h->addWidget(arrow);
    return bar;
}

// Puts the heading first, then the optional content, then the rows. The heading stays even if a
// search leaves none of the section's rows.
QWidget *PrinterSetting::sectionUI(const SettingsSection &section, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("section_%1").arg(section.number));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(headingUI(section.heading ? section.heading(*this) : QString(), section.number, box));
    const bool expanded = sectionExpanded(section.number);
    // Built only while the section is open; a content function may return null, and then nothing
    // is added.
    if (section.content && expanded)
        if (QWidget *c = section.content(*this, box)) col->addWidget(c);
    // Rows of a closed section are left out only if rowsFollowExpanded is set. With the flag false
    // they are shown whether the section is open or not, and the heading's tap changes just the
    // arrow and the content.
    if (section.rows && (expanded || !section.rowsFollowExpanded))
        for (const SettingRow &row : section.rows())
            if (QWidget *tile = rowTile(row, box)) col->addWidget(tile);
    return box;
}

// Turns a row's description into a card, or into null if its presence test or the search rules it
// out. The parts are made without a parent and handed to trevkoListTile(), which takes ownership
// of them in either outcome.
QWidget *PrinterSetting::rowTile(const SettingRow &row, QWidget *parent)
{
    if (row.present && !row.present(*this)) return nullptr;
    const QString title = row.title ? row.title(*this) : QString();
    TileParts parts;
    parts.subtitle = row.subtitle ? row.subtitle(*this) : QString();
    // Filtered before anything is built.
    if (!settingspage::rowMatches(m_query, row.code, title, parts.subtitle)) return nullptr;

    QPointer<PrinterSetting> self(this);
    switch (row.end) {
    case SettingRow::End::Switch: {
        const QString key = row.key;
        // Key and action are copied into the callback, so a tap does not depend on the row
        // description that was read while drawing.
        const SwitchAction onSwitch = row.onSwitch;
        TrevkoSwitch *sw = trevkoCustom::trevkoSwitch(isOn(key), [self, key, onSwitch](bool value) {
            if (!self) return;
            // An action of the row's own replaces flipSwitch() altogether: it then has to store
            // the value itself, as a row must that waits for a server's answer first.
            if (onSwitch) onSwitch(self, value);
            else self->flipSwitch(key, value);
        });
        sw->setObjectName(QStringLiteral("switch_") + row.code);
        parts.actionUI = sw;
        break;
    }
    case SettingRow::End::Value: {
        auto *v = new QLabel(row.value ? row.value(*this) : QString());
        v->setObjectName(QStringLiteral("value_") + row.code);
        v->setStyleSheet(QStringLiteral("color: %1; font-size: 20px; border: none; background: transparent;")
                             .arg(trevko::css(accent())));
        parts.actionUI = v;
        break;
    }
    case SettingRow::End::Chevron:
        // No parent yet; the card adopts the icon in trevkoListTile(), like the other end widgets.
        parts.actionUI = iconLabel(QStringLiteral("chevron_right"), 24, trevko::grayColor(), nullptr);
        parts.actionUI->setObjectName(QStringLiteral("chevron_") + row.code);
        break;
    case SettingRow::End::Chip: {
        auto *chip = new QLabel(row.value ? row.value(*this) : QString());
        chip->setObjectName(QStringLiteral("chip_") + row.code);
        chip->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 12px; "
                                           "padding: 2px 10px; font-size: 12px; background: transparent; }")
                                .arg(trevko::css(accent())));
        parts.actionUI = chip;
        break;
    }
    case SettingRow::End::None:
        // The row's own widget is asked for only with the end type None; an action function set
        // beside another end type is not called.
        if (row.action) parts.actionUI = row.action(*this, nullptr);
        break;
    }
    if (row.customTitle) parts.customTitle = row.customTitle(*this, nullptr);
    if (row.detail) parts.detailUI = row.detail(*this, nullptr);
    if (row.tap) {
        const RowAction tap = row.tap;
        // The callback holds the guarded pointer, not this, and does nothing once the page is
        // gone. The task that tap() returns is let go and runs on by itself.
        parts.onTap = [self, tap] {
            if (self) tap(self);
        };
    }
    return trevkoListTile(row.code, title, std::move(parts), parent);
}

// Lays out one card: code badge, titles, end widget, and the detail below the line. It owns the
// widgets in parts from the moment of the call and returns null if the search does not match.
QWidget *PrinterSetting::trevkoListTile(const QString &code, const QString &title, TileParts parts, QWidget *parent)
{
    // Tested here as well for callers that come without rowTile(). The parts have no parent yet,
    // so nothing else would delete them; deleting a null pointer does nothing.
    if (!settingspage::rowMatches(m_query, code, title, parts.subtitle)) {
        delete parts.actionUI;
        delete parts.customTitle;
        delete parts.detailUI;
        return nullptr;
    }
    const auto &t = trevko::theme();
    QFrame *card = parts.onTap ? new TapFrame(std::move(parts.onTap), parent) : new QFrame(parent);
    card->setObjectName(QStringLiteral("row_") + code);
    // The mark that shownCodes() looks for; its value is the bare code, without the "row_" of the
    // object name.
    card->setProperty("settingCode", code);
    card->setAttribute(Qt::WA_StyledBackground);
    // Matched by a property, not by the name: codes such as "B-16 (A)" hold
    // characters a selector cannot.
    card->setProperty("rowCard", true);
    card->setStyleSheet(QStringLiteral("QFrame[rowCard=\"true\"] { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(trevko::css(t.surface), trevko::css(t.divider)));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(6);
    auto *line = new QHBoxLayout;
    line->setSpacing(12);

    auto *badge = new QLabel(code, card);
    badge->setObjectName(QStringLiteral("code_") + code);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 6px; padding: 3px 6px; "
                                        "font-size: 11px; font-weight: 700; border: none; }")
                             .arg(trevko::css(accent()),
                                  trevko::css(trevko::withOpacity(trevko::baseColor(), t.dark ? 0.35 : 0.10))));
    // A least width of 48 lets short codes such as "A-1" and "A-4" take the same room, so their
    // titles start on one line; a longer code may widen its badge.
    badge->setMinimumWidth(48);
    line->addWidget(badge, 0, Qt::AlignVCenter);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // A custom title takes the place of the title label, but the plain title is still what the
    // search compares.
    if (parts.customTitle) {
        parts.customTitle->setParent(card);
        titles->addWidget(parts.customTitle);
    } else {
        auto *l = new QLabel(title, card);
        l->setObjectName(QStringLiteral("title_") + code);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 17px; font-weight: 700; border: none; "
                                        "background: transparent; }")
                             .arg(trevko::css(t.onSurface)));
        titles->addWidget(l);
    }
    if (!parts.subtitle.isEmpty()) {
        auto *s = new QLabel(parts.subtitle, card);
        s->setObjectName(QStringLiteral("subtitle_") + code);
        s->setWordWrap(true);
        s->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; border: none; background: transparent; }")
                             .arg(trevko::css(trevko::withOpacity(t.smallText, 0.65))));
        titles->addWidget(s);
    }
    // The titles take the spare width, which pushes the end widget to the card's far edge.
    line->addLayout(titles, 1);
    if (parts.actionUI) {
        parts.actionUI->setParent(card);
        line->addWidget(parts.actionUI, 0, Qt::AlignVCenter);
    }
    col->addLayout(line);
    if (parts.detailUI) {
        parts.detailUI->setParent(card);
        col->addWidget(parts.detailUI);
    }
    return card;
}

QWidget *PrinterSetting::keyboardShortcutsUI(QWidget *parent)
{
    const auto &t = trevko::theme();
    const bool dark = t.dark;
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("keyboardShortcuts"));
    panel->setStyleSheet(QStringLiteral("QFrame#keyboardShortcuts { background: %1; border: 1px solid %2; "
                                        "border-radius: 10px; }")
                             .arg(trevko::css(t.surface), trevko::css(t.divider)));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);
    const auto &groups = kbGroups();
    for (size_t g = 0; g < groups.size(); ++g) {
        // Drawn before each group but the first, so two groups get one divider between them and
        // none at the panel's edges.
        if (g > 0) col->addWidget(thinDivider(panel));
        auto *head = new QHBoxLayout;
        head->setSpacing(8);
        // This local hides the file's accent() function for the rest of the loop body; here the
        // name means the small coloured strip before the group's title.
        auto *accent = new QFrame(panel);
        accent->setFixedSize(3, 14);
        accent->setStyleSheet(QStringLiteral("background: %1; border: none; border-radius: 1px;")
                                  .arg(trevko::css(trevko::baseColor())));
        head->addWidget(accent);
        auto *title = new QLabel(groups[g].title.toUpper(), panel);
        title->setObjectName(QStringLiteral("kbGroup"));
        title->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1px; "
                                            "border: none; }")
                                 .arg(trevko::css(t.smallText)));
        head->addWidget(title, 1);
        col->addLayout(head);
        for (const KbShortcut &s : groups[g].shortcuts) {
            auto *line = new QHBoxLayout;
            line->setSpacing(4);
            for (int k = 0; k < s.keys.size(); ++k) {
                // A plus goes before each key but the first: Ctrl, Shift and E give three pills
                // with two plus signs, and a single F4 gives none.
                if (k > 0) {
                    auto *plus = new QLabel(QStringLiteral("+"), panel);
                    plus->setStyleSheet(QStringLiteral("QLabel { color: %1; border: none; }").arg(trevko::css(t.hint)));
                    line->addWidget(plus);
                }
                line->addWidget(kbKeyPill(s.keys[k], dark, panel));
            }
            line->addSpacing(10);
            auto *desc = new QLabel(s.description, panel);
            desc->setObjectName(QStringLiteral("kbDescription"));
            desc->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; border: none; }")
                                    .arg(trevko::css(t.onSurface)));
            // The description takes the rest of the line, which keeps the key pills together at
            // its start.
            line->addWidget(desc, 1);
            col->addLayout(line);
        }
    }
    return panel;
}
