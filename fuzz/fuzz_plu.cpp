// Scanned codes: the outlet's PLU scale label layout (prefix, product and
// weight lengths, as typed in the PLU dialog or sent by the server), the
// fixed "#" weight codes and the barcode look-up. The first byte switches
// custom_plu and picks the order type; the rest is four lines: prefix,
// product length, weight length, the scanned code (the last may hold more
// line breaks: a keyboard wedge sends what it reads).

#include "fuzz_support.h"

#include "database/db_dishes.h"
#include "database/key_const.h"
#include "rules/plu_helper.h"
#include "rules/pos_settings.h"

namespace {

bool digits(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

Json item(int id, const char *name, const char *soldBy, const char *productNo, const char *barcode)
{
    return Json{{"dishid", id},        {"cusineid", "1"},          {"dishname", name},   {"sold_by", soldBy},
                {"price", "40"},       {"price_without_tax", "40"}, {"tax_amt", "0"},     {"tax_data", Json::array()},
                {"prodct_no", productNo}, {"barcode_no", barcode}};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::init(argc, argv);
    // A weighed and a sold-each item of the demo shop.
    DBDishes::addDishes(Json::array({item(2, "Tomato", "weight", "00002", "2000000000022"),
                                     item(1, "Basmati Rice 1kg", "each", "00001", "8900000000012")}));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1) return 0;
    const QString all = fuzz::text(data + 1, size - 1);
    const QStringList parts = all.split(QLatin1Char('\n'));
    if (parts.size() < 4) return 0;
    const QString code = all.section(QLatin1Char('\n'), 3);
    KeyConst::saveVal(QStringLiteral("custom_plu"), data[0] & 1);
    fuzz::setSetting(QStringLiteral("plu_prefix"), parts[0]);
    fuzz::setSetting(QStringLiteral("plu_prod_len"), parts[1]);
    fuzz::setSetting(QStringLiteral("plu_weight_len"), parts[2]);

    // The PLU dialog's own example of the layout.
    (void)possettings::pluLength(parts[1]);
    (void)possettings::pluSample(parts[0], parts[1], parts[2]);

    const std::optional<PluParts> plu = fuzz::run(PluHelper::parse(code));
    if (plu) {
        const int p = fuzz::run(PluHelper::productLen());
        const int w = fuzz::run(PluHelper::weightLen());
        if (plu->product.size() != p || plu->weight.size() != w) __builtin_trap();
        if (!digits(plu->product) || !digits(plu->weight)) __builtin_trap();
    }
    (void)fuzz::run(PluHelper::matches(code));
    if (const std::optional<PluParts> hash = PluHelper::hashParts(code)) {
        if (hash->product.size() > 5 || hash->weight.size() > 5) __builtin_trap();
    }
    std::optional<QString> orderType;
    if (data[0] & 2) orderType = (data[0] & 4) ? QStringLiteral("takeaway") : QStringLiteral("delivery");
    const ScanAction a = fuzz::run(PluHelper::capturbarcode(code, nullptr, orderType));
    if (a.kind != ScanAction::Kind::Nothing && !a.item) __builtin_trap();
    return 0;
}
