/*
 * Turns stored point-of-sale settings into values a dialog can show, checks what is typed, and
 * builds the text to store again. Several subjects come as a pair, one function reading and one
 * writing: parseShortcuts with buildShortcuts, splitEmails with joinEmails,
 * initialCategorySelection with categoryJson. Nothing but constant lists is kept between calls, so
 * the caller holds the working list and stores the result. Stored JSON that cannot be read gives a
 * fallback value, not an error.
 */
#include "rules/pos_settings.h"
#include "database/key_const.h"
#include "model/bounded_json.h"

#include <QSet>

namespace possettings {

QString menuUiCaptionKey(const QString &menuUi)
{
    if (menuUi == QLatin1String("barcode")) return QStringLiteral("menu_type3");
    if (menuUi == QLatin1String("vertical")) return QStringLiteral("menu_type1");
    return QStringLiteral("menu_type2");
}

QString colorStyleCaptionKey(const QString &style)
{
    return style == QLatin1String("multi") ? QStringLiteral("multi_clr") : QStringLiteral("single_clr");
}

const QStringList &itemColumnChoices()
{
    static const QStringList choices{QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")};
    return choices;
}

const QStringList &onlineOrderSounds()
{
    static const QStringList sounds{QStringLiteral("neworder.mp3"), QStringLiteral("neworderring.mp3"),
                                    QStringLiteral("beep.mp3")};
    return sounds;
}

int soundIndex(const QString &name) { return std::max(0, int(onlineOrderSounds().indexOf(name))); }

QString displayTokenHint(const QString &hint, const QString &waiterId, bool twoDigit)
{
    QString out = hint;
    return out.replace(QStringLiteral("{{waiterId}}"), twoDigit ? QString() : waiterId);
}

QString kioskShareText(const QString &kiosk) { return QStringLiteral("Checkout our catalogue : ") + QLatin1Char(' ') + kiosk; }

std::optional<QUrl> kioskUrl(const QString &kiosk)
{
    const QString text = kiosk.trimmed();
    if (text.isEmpty()) return std::nullopt;
    // Strict parsing refuses a malformed address instead of repairing it. An address without a
    // scheme parses as a relative path, has no host and is refused below. QUrl gives the scheme in
    // lower case, so capitals in it do no harm.
    const QUrl url(text, QUrl::StrictMode);
    // The server's address is opened only as a web page: no file:, no
    // javascript:, no custom scheme that hands it to some other program.
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    if (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")) return std::nullopt;
    return url;
}

bool builtInPin(const QString &key)
{
    const QString builtIn = KeyConst::defaultString(key);
    return KeyConst::isPinKey(key) && !builtIn.isEmpty() && KeyConst::retriveString(key) == builtIn;
}

QString kdsPinProblem(const QString &pin)
{
    if (pin.size() < 4) return QStringLiteral("The PIN needs at least four digits.");
    for (const QChar c : pin)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return QStringLiteral("The PIN may hold digits only.");
    // Relies on the length check above, as front() on an empty text is undefined. For 7777 the
    // count of 7 is 4, equal to the size, so it is refused; 7778 gives 3 and goes on.
    if (pin.count(pin.front()) == pin.size()) return QStringLiteral("A PIN of one digit throughout is too easy to guess.");
    // The built-in default is kept as its hash.
    if (KeyConst::verifyPin(KeyConst::defaultString(QStringLiteral("web_kds_pin")), pin))
        return QStringLiteral("The built-in PIN is known to anyone: choose the shop's own.");
    return QString();
}

bool kdsPinAdmits(const QString &stored, const QString &typed)
{
    // The typed PIN is held to the rules for a new one first, so a malformed entry is turned away
    // without hashing. One that passes has been through verifyPin twice, once per value.
    return kdsPinProblem(typed).isEmpty() && KeyConst::verifyPin(stored, typed);
}

QString maskedPin(const QString &stored) { return stored.isEmpty() ? QString() : QStringLiteral("••••"); }

bool accepted(const Json &reply)
{
    // Both type tests matter: a reply whose member is the text "1" or the value true counts as
    // refused, as does one that lacks the member.
    if (!reply.is_object()) return false;
    auto it = reply.find("success");
    return it != reply.end() && it->is_number() && *it == 1;
}

// --- payment-mode shortcuts -----------------------------------------------------

std::vector<std::pair<QString, QString>> parseShortcuts(const QString &stored)
{
    std::vector<std::pair<QString, QString>> out;
    if (stored.isEmpty()) return out;
    const Json j = rec::parseBoundedOrDiscarded(ss(stored));
    if (j.is_discarded() || !j.is_object()) return out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out.emplace_back(QString::fromStdString(it.key()), it->is_null() ? QString() : rec::textForm(*it));
    return out;
}

QString shortcutOf(const std::vector<std::pair<QString, QString>> &members, const QString &modeId)
{
    for (const auto &[id, key] : members)
        if (id == modeId) return key;
    return {};
}

bool isShortcutChar(const QString &text)
{
    if (text.size() != 1) return false;
    const QChar c = text.front();
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

ShortcutSave buildShortcuts(const std::vector<ShortcutMode> &modes)
{
    Json obj = Json::object();
    QSet<QString> used;
    // Keys are trimmed and lower-cased before the tests, so P on one mode and p on a later one
    // collide and the save ends there with an empty json. Modes without a key are skipped and
    // leave no member; if none has a key, the result is {} and still ok.
    for (const ShortcutMode &m : modes) {
        const QString key = m.key.trimmed().toLower();
        if (key.isEmpty()) continue;
        if (key == QLatin1String("f") || key == QLatin1String("s"))
            return {false, {},
                    QLatin1Char('"') + key.toUpper() + QStringLiteral("\" is reserved (Ctrl+F / Ctrl+S). Pick another key for ") +
                        m.name + QLatin1Char('.')};
        if (used.contains(key))
            return {false, {},
                    QStringLiteral("Key \"") + key.toUpper() + QStringLiteral("\" is assigned to more than one payment mode.")};
        used.insert(key);
        obj[ss(m.id)] = ss(key);
    }
    return {true, QString::fromStdString(obj.dump()), {}};
}

// --- PLU layout ---------------------------------------------------------------------

int pluLength(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

bool pluLengthOk(int length) { return length >= 1 && length <= kMaxPluLength; }

QString pluSample(const QString &prefix, const QString &productLen, const QString &weightLen)
{
    const int p = pluLength(productLen), w = pluLength(weightLen);
    // Checked before padding, since the lengths set how much text is built. Prefix 21 with both
    // lengths 5 gives 21, 00001 and 00250, joined as 210000100250.
    if (!pluLengthOk(p) || !pluLengthOk(w)) return {};
    return prefix + QStringLiteral("1").rightJustified(p, QLatin1Char('0')) +
           QStringLiteral("250").rightJustified(w, QLatin1Char('0'));
}

// --- amount slots ---------------------------------------------------------------------

bool addSlot(QStringList &list, const QString &formatted)
{
    if (formatted.isEmpty() || list.contains(formatted)) return false;
    list.append(formatted);
    return true;
}

QString joinSlots(const QStringList &list) { return list.join(QLatin1Char(',')); }

// --- reporting e-mails -------------------------------------------------------------

QStringList splitEmails(const QString &stored)
{
    QStringList out;
    for (const QString &part : stored.split(QLatin1Char(','))) {
        const QString e = part.trimmed();
        // Repeats are dropped too, the first one staying; upper and lower case count as different.
        // An empty setting splits into one empty part, which goes as well.
        if (!e.isEmpty() && !out.contains(e)) out.append(e);
    }
    return out;
}

std::optional<QString> emailToAdd(const QString &fieldText, const QStringList &list)
{
    // The trailing blank marks the entry as finished. Until it is typed the answer is none, so a
    // half-typed address is not added.
    if (!fieldText.endsWith(QLatin1Char(' '))) return std::nullopt;
    if (!fieldText.contains(QLatin1Char('.')) || !fieldText.contains(QLatin1Char('@'))) return std::nullopt;
    const QString e = fieldText.trimmed();
    if (e.isEmpty() || list.contains(e)) return std::nullopt;
    return e;
}

QString joinEmails(const QStringList &list)
{
    QStringList kept;
    for (const QString &e : list)
        if (!e.trimmed().isEmpty()) kept.append(e.trimmed());
    return kept.join(QLatin1Char(','));
}

// --- billing-screen categories ------------------------------------------------------

QStringList categoryIds(const std::vector<CuisinePojo> &categories)
{
    QStringList ids;
    // A category without an id still adds an empty entry, so positions in the result match those
    // in categories.
    for (const CuisinePojo &c : categories) ids.append(c.cuisineId.value_or(QString()));
    return ids;
}

QStringList initialCategorySelection(const QString &stored, const QStringList &allIds)
{
    // Nothing stored and an empty array differ: the first selects all categories, while [] passes
    // the array test below and selects none. Stored ids are not compared with allIds, so one whose
    // category is gone stays selected.
    if (stored.isEmpty()) return allIds;
    const Json j = rec::parseBoundedOrDiscarded(ss(stored));
    // The program writes only arrays; anything else counts as nothing stored.
    if (j.is_discarded() || !j.is_array()) return allIds;
    QStringList out;
    for (const Json &v : j)
        if (!v.is_null()) out.append(rec::textForm(v));
    return out;
}

void toggleCategory(QStringList &selection, const QString &id, bool selected)
{
    if (selected) {
        if (!selection.contains(id)) selection.append(id);
    } else {
        // Removes every copy, because a stored array may repeat an id and initialCategorySelection
        // keeps the repeats.
        selection.removeAll(id);
    }
}

QString categoryJson(const QStringList &ids)
{
    Json arr = Json::array();
    for (const QString &id : ids) arr.push_back(ss(id));
    return QString::fromStdString(arr.dump());
}

} // namespace possettings
