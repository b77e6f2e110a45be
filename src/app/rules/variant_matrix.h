#pragma once
// A family of size-and-colour items without its screen: the option lists,
// the grid of combinations, the variants' names and their in-store EAN-13
// barcodes, and the checks before a save.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace variantmatrix {

// What adding an option did.
enum class ChipResult {
    Empty,     // nothing to add: the input stays as it is
    Duplicate, // already listed (in any letter case): only the input is cleared
    Added,     // appended as typed (trimmed): the input is cleared, the grid emptied
};
ChipResult addChip(QStringList &list, const QString &input);

struct Combination {
    QString size;
    QString color;
};
// For each size, each colour, in list order.
std::vector<Combination> grid(const QStringList &sizes, const QStringList &colors);

// "Generate grid (2 × 1 = 2)".
QString generateLabel(qsizetype sizes, qsizetype colors);
// "Cotton Shirt - Red / S" from the trimmed name.
QString variantName(const QString &itemName, const Combination &c);
// "Red / S".
QString cellTitle(const Combination &c);

// The first failing check of a save, as its message; nothing when it may go.
std::optional<QString> saveCheck(const QString &itemName, const std::optional<QString> &categoryId,
                                 const QString &price, qsizetype cells);

// The in-store barcodes of a family's variants, one per grid position.
// A numeric parent id below 10,000,000 (no leading zero) with at most 999
// variants gets "20" + parent × 1000 + position + 1 (padded to ten digits)
// + check digit, which no other parent and variant share. Any other parent
// (a larger id, a text, none) would not fit in ten digits: its variants get
// ten digits hashed from the parent id and the position instead. A code that `taken`
// reports as already stored, or that the family already uses, is derived
// again with the next attempt; nothing for a position where every attempt
// was taken.
using TakenCheck = std::function<bool(const QString &code)>;
std::vector<std::optional<QString>> variantBarcodes(const QString &parentId, int count, const TakenCheck &taken);

// The hashed ten digits for one parent, position and attempt (0-based).
int64_t hashedSeed(const QString &parentId, int position, int attempt);

} // namespace variantmatrix
