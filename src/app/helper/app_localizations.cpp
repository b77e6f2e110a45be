#include "helper/app_localizations.h"

#include "model/record_rules.h"

#include <QDebug>
#include <QFile>
#include <QResource>
#include <QWidget>

#include <future>
#include <optional>
#include <stdexcept>

namespace {

std::unique_ptr<AppLocalizations> g_instance;
std::map<QString, std::unique_ptr<AppLocalizations>> &delegateObjects()
{
    static std::map<QString, std::unique_ptr<AppLocalizations>> objects;
    return objects;
}

AppLocalizations::SettingReader &printLanguageReader()
{
    static AppLocalizations::SettingReader reader;
    return reader;
}

// The tables init() needs, being read on a worker since prefetch(). Only the
// main thread touches the map; the worker hands back through the futures.
using PendingTable = std::future<std::optional<QHash<QString, QString>>>;
std::map<QString, PendingTable> &pendingTables()
{
    static std::map<QString, PendingTable> pending;
    return pending;
}

// The languages with a string table of their own.
const QStringList &tableLanguages()
{
    static const QStringList codes{QStringLiteral("en"), QStringLiteral("ar"), QStringLiteral("hi"), QStringLiteral("es")};
    return codes;
}

// A code without a table of its own ("fr", "EN", "en_US") reads as English
// rather than keeping the program from starting.
QString tableLanguage(const QString &code, const char *use)
{
    if (tableLanguages().contains(code)) return code;
    qWarning().noquote() << use << "language" << code << "has no string table; using English";
    return QStringLiteral("en");
}

QString tablePath(const QString &name) { return QStringLiteral(":/i18n/") + name + QStringLiteral(".json"); }

QHash<QString, QString> readTable(const QString &name)
{
    // The tables are built into the program and never change: each is read
    // once, however often a language is loaded (the start loads English
    // for the interface, the fallback and the print language, twice over).
    static QHash<QString, QHash<QString, QString>> read;
    auto &pending = pendingTables();
    if (auto it = pending.find(name); it != pending.end()) {
        std::optional<QHash<QString, QString>> fetched = it->second.get();
        pending.erase(it);
        // A table the worker could not read is read here, which reports why.
        if (fetched) {
            read.insert(name, *fetched);
            return *fetched;
        }
    }
    if (auto it = read.constFind(name); it != read.constEnd()) return *it;
    const QString path = tablePath(name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("missing string table " + path.toStdString());
    QHash<QString, QString> table = AppLocalizations::parseTable(file.readAll());
    read.insert(name, table);
    return table;
}

// The reading rules' own parse (its error texts for a table that is no JSON).
QHash<QString, QString> parseOrdered(const QByteArray &json)
{
    const Json doc = rec::parse(QString::fromUtf8(json));
    if (!doc.is_object()) throw std::runtime_error("a string table must be a JSON object");
    QHash<QString, QString> out;
    out.reserve(static_cast<qsizetype>(doc.size()));
    for (auto it = doc.begin(); it != doc.end(); ++it) out.insert(qs(it.key()), rec::textForm(it.value()));
    return out;
}

} // namespace

AppLocalizations::AppLocalizations(const QLocale &l) : locale(l) {}

QString AppLocalizations::languageCode(const QLocale &l)
{
    const QString name = l.name(); // "en_GB", "ar_EG", "C"
    const QString code = name.section(QLatin1Char('_'), 0, 0);
    return code == QLatin1String("C") ? QStringLiteral("en") : code;
}

QHash<QString, QString> AppLocalizations::parseTable(const QByteArray &json)
{
    // Read without keeping the key order (a table is looked up, never
    // listed): an ordered object searches its keys on every insert.
    const nlohmann::json doc = nlohmann::json::parse(json.constData(), json.constData() + json.size(), nullptr, false);
    if (doc.is_discarded()) return parseOrdered(json);
    if (!doc.is_object()) throw std::runtime_error("a string table must be a JSON object");
    QHash<QString, QString> out;
    out.reserve(static_cast<qsizetype>(doc.size()));
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        if (it->is_string()) out.insert(key, QString::fromStdString(it->get_ref<const std::string &>()));
        else out.insert(key, rec::textForm(Json::parse(it->dump())));
    }
    return out;
}

bool AppLocalizations::load()
{
    QHash<QString, QString> ui = readTable(tableLanguage(languageCode(locale), "screen"));
    QHash<QString, QString> en = readTable(QStringLiteral("enMain"));
    const SettingReader &reader = printLanguageReader();
    QString printCode = reader ? reader() : QString();
    if (printCode.isEmpty()) printCode = QStringLiteral("en");
    QHash<QString, QString> print = readTable(tableLanguage(printCode, "print"));
    uiStrings = std::move(ui);
    enStrings = std::move(en);
    printStrings = std::move(print);
    return true;
}

void AppLocalizations::setPrintLanguageReader(SettingReader reader) { printLanguageReader() = std::move(reader); }

void AppLocalizations::prefetch()
{
    auto &pending = pendingTables();
    if (!pending.empty()) return;
    using Table = std::optional<QHash<QString, QString>>;
    // One worker reads both in the order init() asks for them. It makes no
    // QObject: Qt takes the first thread that makes one for the main thread,
    // and this may run before the application object.
    auto ui = std::make_shared<std::promise<Table>>();
    auto en = std::make_shared<std::promise<Table>>();
    const QString uiName = languageCode(QLocale(QLocale::English));
    pending.emplace(uiName, ui->get_future());
    pending.emplace(QStringLiteral("enMain"), en->get_future());
    // Kept so that a program ending early waits for it at exit instead of
    // leaving it reading while the statics go.
    static std::future<void> worker;
    worker = std::async(std::launch::async, [ui, en, uiName] {
        auto text = [](const QString &name) {
            const QResource resource(tablePath(name));
            return resource.isValid() ? std::optional<QByteArray>(resource.uncompressedData()) : std::nullopt;
        };
        auto parse = [](const std::optional<QByteArray> &json) -> Table {
            if (!json) return std::nullopt;
            try {
                return AppLocalizations::parseTable(*json);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        };
        const std::optional<QByteArray> uiText = text(uiName), enText = text(QStringLiteral("enMain"));
        const Table uiTable = parse(uiText);
        ui->set_value(uiTable);
        // The fallback table ships the same as the English one: parsed once.
        en->set_value(uiText && enText && *uiText == *enText ? uiTable : parse(enText));
    });
}

void AppLocalizations::init()
{
    auto obj = std::make_unique<AppLocalizations>(QLocale(QLocale::English));
    obj->load();
    g_instance = std::move(obj);
}

AppLocalizations &AppLocalizations::instance()
{
    if (!g_instance)
        throw std::logic_error("AppLocalizations not initialized. Call AppLocalizations.init() first.");
    return *g_instance;
}

bool AppLocalizations::isInitialized() { return g_instance != nullptr; }

void AppLocalizations::resetForTests()
{
    g_instance.reset();
    delegateObjects().clear();
}

AppLocalizations &AppLocalizations::of(const QWidget *context)
{
    if (context) {
        if (AppLocalizations *found = AppLocalizationsDelegate::find(context->locale())) return *found;
    }
    return instance();
}

bool AppLocalizationsDelegate::isSupported(const QLocale &locale)
{
    return tableLanguages().contains(AppLocalizations::languageCode(locale));
}

AppLocalizations &AppLocalizationsDelegate::load(const QLocale &locale)
{
    const QString code = AppLocalizations::languageCode(locale);
    auto &objects = delegateObjects();
    auto it = objects.find(code);
    if (it != objects.end()) {
        it->second->load();
        return *it->second;
    }
    auto obj = std::make_unique<AppLocalizations>(locale);
    obj->load();
    return *objects.emplace(code, std::move(obj)).first->second;
}

AppLocalizations *AppLocalizationsDelegate::find(const QLocale &locale)
{
    auto &objects = delegateObjects();
    auto it = objects.find(AppLocalizations::languageCode(locale));
    return it == objects.end() ? nullptr : it->second.get();
}
