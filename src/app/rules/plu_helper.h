#pragma once
// Scanned codes that carry a weight: the outlet's PLU scale label (settings
// custom_plu, plu_prefix, plu_prod_len, plu_weight_len) and the fixed "#"
// weight codes. capturbarcode decides what a scanned code stands for; the
// punch service carries the result out.

#include "model/dish_pojo.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

struct PluParts {
    QString product;
    QString weight;
    bool operator==(const PluParts &) const = default;
};

// What a scanned code asks of the billing screen.
struct ScanAction {
    enum class Kind {
        Nothing,    // no item, or a "#" code of an item not sold by weight
        OpenWeight, // open the weight dialog with item, weight and qty
        Punch,      // the ordinary punch of item
    };
    Kind kind = Kind::Nothing;
    std::optional<DishPojo> item;
    QString weight; // the label's weight digits, leading zeros kept
    QString qty;    // "00001" for the weight dialog
};

class PluHelper {
public:
    static QCoro::Task<bool> isCustom();
    static QCoro::Task<QString> prefix();
    // Whole numbers; 5 when unset or not a whole number.
    static QCoro::Task<int> productLen();
    static QCoro::Task<int> weightLen();
    // The label's two digit groups; none when the code does not fit the
    // layout. Does not look at custom_plu. Prints the parsed groups.
    static QCoro::Task<std::optional<PluParts>> parse(QString code);
    // custom_plu on and the code parses.
    static QCoro::Task<bool> matches(QString code);

    // The fixed "#" layouts: long (starts with "#", more than 11
    // characters) and short (any other code with "#"); none when the code
    // has no "#" or is too short for its layout.
    static std::optional<PluParts> hashParts(const QString &code);

    // The item a label's code names: the exact barcode or product number,
    // else the in-store code (RetailBarcode) of an item with neither.
    static std::optional<DishPojo> itemByCode(const QWidget *context, const QString &code,
                                              const std::optional<QString> &orderType = std::nullopt);

    // What the code stands for: a PLU label (when custom_plu is on and the
    // code fits its layout; by itemByCode only when the label's product
    // number names no item), a "#" weight code, or a barcode. orderType:
    // the billing screen's action.
    static QCoro::Task<ScanAction> capturbarcode(QString code, const QWidget *context,
                                                 std::optional<QString> orderType);
    // The PLU branch of capturbarcode.
    static QCoro::Task<ScanAction> openWeightForPlu(QString product, QString weight, const QWidget *context,
                                                    std::optional<QString> orderType);
};
