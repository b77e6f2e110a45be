#pragma once
// The string tables: UI language, English and print language, each a map from
// a snake_case key to its text, loaded from the resources ":/i18n/<code>.json"
// and ":/i18n/enMain.json". A key missing from a table gives "".
//
// Screens use AppLocalizations::of(widget), the object loaded for the widget's
// locale; code without a widget uses AppLocalizations::instance(), which the
// start-up routine creates with init() before the first screen.
// Loading is synchronous (resources and one settings read); a missing or
// malformed table or a failing settings read throws.

#include <QHash>
#include <QLocale>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QWidget;

class AppLocalizations {
public:
    explicit AppLocalizations(const QLocale &locale);

    // Creates an English object, loads it and only then makes it the
    // process-wide one. Throws (and sets nothing) when the load fails.
    static void init();
    // Starts reading the tables init() loads on a worker thread, for init()
    // to take when it runs. Call on the main thread, as early as it likes
    // (no application object is needed).
    static void prefetch();
    // The process-wide object; throws std::logic_error
    // "AppLocalizations not initialized. Call AppLocalizations.init() first."
    // before init() has succeeded.
    static AppLocalizations &instance();
    static bool isInitialized();
    // Forgets the process-wide object and the per-locale objects (tests only).
    static void resetForTests();

    // The object loaded for the widget's locale (see AppLocalizationsDelegate);
    // when none was loaded for it, the process-wide object, so callers can
    // treat it as present once init() has run.
    static AppLocalizations &of(const QWidget *context);

    // (Re)fills the three tables; the print table follows the setting
    // print_language_code ("en" when empty). Returns true.
    bool load();

    // The print language is a setting, and the settings store sits above the
    // translations: it installs this reader (of "print_language_code") when
    // the program loads. Without one, or when it gives "", print is English.
    using SettingReader = std::function<QString()>;
    static void setPrintLanguageReader(SettingReader reader);

    QString translate(const QString &key) const { return uiStrings.value(key); }
    QString translateEn(const QString &key) const { return enStrings.value(key); }
    QString translatePrint(const QString &key) const { return printStrings.value(key); }

    // True for a right-to-left UI language (Arabic).
    bool isRtl() const { return locale.textDirection() == Qt::RightToLeft; }
    // The two-letter code of a locale's language ("en", "ar", ...).
    static QString languageCode(const QLocale &locale);
    // A string table from its JSON text: every member, values that are not
    // text (numbers, true/false) as their text form. Throws when the text is
    // not a JSON object.
    static QHash<QString, QString> parseTable(const QByteArray &json);

    QLocale locale;
    QHash<QString, QString> uiStrings;
    QHash<QString, QString> enStrings;
    QHash<QString, QString> printStrings;
};

// Hands out the translations of a UI locale. One object per language, kept
// for the run; loading a language again refills that same object, so
// references to it stay valid.
class AppLocalizationsDelegate {
public:
    // "en", "ar", "hi", "es"; the country is ignored.
    static bool isSupported(const QLocale &locale);
    // The object for that locale's language, loaded (throws on failure).
    static AppLocalizations &load(const QLocale &locale);
    static bool shouldReload() { return false; }
    // The object loaded for the locale's language, or nullptr.
    static AppLocalizations *find(const QLocale &locale);
};
