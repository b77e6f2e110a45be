/*
 * Crosses lists of sizes and colours into combinations, words their labels, checks a save and
 * derives an in-store barcode for each position. The functions keep no state between calls: the
 * caller holds the lists, the grid and the codes. A variant's place in the grid serves as its
 * position in the barcode step, so both results must stay in the same order. With the same answers
 * from the taken check, the same parent and count give the same codes.
 */
#include "rules/variant_matrix.h"
#include "helper/decimal_text.h"

#include "rules/retail_barcode.h"

#include <QSet>

namespace variantmatrix {

namespace {

constexpr int64_t kTenDigits = 10'000'000'000LL;
constexpr int kAttempts = 64;

// A plain parent id: digits only, not too long to read, and without leading
// zeros (so "057" does not take the codes of "57").
std::optional<int64_t> plainParent(const QString &id)
{
    // Eighteen digits fit a signed 64-bit integer, so the conversion below cannot overflow.
    if (id.isEmpty() || id.size() > 18 || id.startsWith(QLatin1Char('0'))) return std::nullopt;
    // Checked by range because toLongLong would also accept a sign.
    for (QChar c : id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int64_t v = id.toLongLong();
    return v > 0 ? std::optional<int64_t>(v) : std::nullopt;
}

} // namespace

ChipResult addChip(QStringList &list, const QString &input)
{
    const QString value = input.trimmed();
    if (value.isEmpty()) return ChipResult::Empty;
    for (const QString &v : list)
        if (v.compare(value, Qt::CaseInsensitive) == 0) return ChipResult::Duplicate;
    list << value;
    return ChipResult::Added;
}

std::vector<Combination> grid(const QStringList &sizes, const QStringList &colors)
{
    std::vector<Combination> out;
    out.reserve(size_t(sizes.size() * colors.size()));
    // With 3 colours, size 1 and colour 2 (both from 0) land at 1 × 3 + 2 = 5; swapping the loops
    // would give the combinations other barcodes.
    for (const QString &s : sizes)
        for (const QString &c : colors) out.push_back({s, c});
    return out;
}

QString generateLabel(qsizetype sizes, qsizetype colors)
{
    return QStringLiteral("Generate grid (%1 \u00d7 %2 = %3)").arg(sizes).arg(colors).arg(sizes * colors);
}

QString variantName(const QString &itemName, const Combination &c)
{
    return itemName.trimmed() + QStringLiteral(" - ") + cellTitle(c);
}

QString cellTitle(const Combination &c) { return c.color + QStringLiteral(" / ") + c.size; }

std::optional<QString> saveCheck(const QString &itemName, const std::optional<QString> &categoryId,
                                 const QString &price, qsizetype cells)
{
    if (itemName.trimmed().isEmpty()) return QStringLiteral("Enter an item name");
    if (!categoryId) return QStringLiteral("Pick a category");
    if (price.trimmed().isEmpty()) return QStringLiteral("Enter a price");
    // The price field keeps digits and points only: a lone "." gets through it.
    if (!decimaltext::isNumber(price.trimmed())) return QStringLiteral("Enter the price as a number");
    if (cells == 0) return QStringLiteral("Generate the size \u00d7 color grid first");
    return std::nullopt;
}

int64_t hashedSeed(const QString &parentId, int position, int attempt)
{
    // FNV-1a over "parent#position#attempt": spreads neighbouring parents
    // and positions over the ten digits.
    const QByteArray key = (parentId + QLatin1Char('#') + QString::number(position) + QLatin1Char('#') +
                            QString::number(attempt))
                               .toUtf8();
    uint64_t h = 14695981039346656037ULL;
    for (char ch : key) {
        // The cast stops a signed char from being sign-extended, which would make the hash of
        // non-ASCII ids differ between platforms.
        h ^= uint8_t(ch);
        h *= 1099511628211ULL;
    }
    return int64_t(h % uint64_t(kTenDigits));
}

std::vector<std::optional<QString>> variantBarcodes(const QString &parentId, int count, const TakenCheck &taken)
{
    std::vector<std::optional<QString>> codes;
    if (count <= 0) return codes;
    codes.reserve(size_t(count));
    QSet<QString> used;
    const std::optional<int64_t> plain = plainParent(parentId);
    // These limits keep each parent inside its own thousand and the seed inside ten digits: the
    // largest is 9,999,999 × 1000 + 999 = 9,999,999,999.
    const bool plainFits = plain && count <= 999 && *plain < kTenDigits / 1000;
    // Without a taken check, only the family's own codes count as used.
    auto free = [&](const QString &code) { return !used.contains(code) && !(taken && taken(code)); };
    for (int i = 0; i < count; ++i) {
        std::optional<QString> chosen;
        if (plainFits) {
            const QString code = RetailBarcode::ean13FromSeed(*plain * 1000 + i + 1);
            if (free(code)) chosen = code;
        }
        // Skipped when the plain code was free; the attempt number changes the hashed text, so
        // each round derives its code anew.
        for (int attempt = 0; !chosen && attempt < kAttempts; ++attempt) {
            const QString code = RetailBarcode::ean13FromSeed(hashedSeed(parentId, i, attempt));
            if (free(code)) chosen = code;
        }
        if (chosen) used.insert(*chosen);
        // Pushed even when empty, so that index i stays the grid position.
        codes.push_back(chosen);
    }
    return codes;
}

} // namespace variantmatrix
