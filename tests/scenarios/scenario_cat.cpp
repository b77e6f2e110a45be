// The cart and where it is kept, and whether the receipt and the customer
// display carry the bill's figures: carts parked on a tab and brought back,
// held and recalled, saved as an estimate and turned into a sale, the line
// editor opened and saved untouched, the sale customer changed and cleared.
// A line that comes back must be the line that left, member by member; the
// display's line savings and total and the printed receipt's lines, taxes
// and total must be the ledger's and the stored row's, at the outlet's
// decimals. Days of this area are drawn from a stream of their own.

#include "scenario_day.h"
#include "scenario_support.h"

#include "../print/escpos_transcript.h"
#include <SQLiteCpp/SQLiteCpp.h>
#include "database/db_cuisine.h"
#include "database/db_order.h"
#include "database/db_dishes.h"
#include "database/db_queue.h"
#include "database/db_unit.h"
#include "flows/billing_dialogs.h"
#include "database/key_const.h"
#include "flows/estimate_conversion.h"
#include "flows/item_punch_helper.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "model/customer_records.h"
#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "print/other_print_receipt.h"
#include "print/printer_info.h"
#include "provider/place_order_link.h"
#include "provider/place_order_provider.h"
#include "rules/outlet_helper.h"
#include "rules/retail_barcode.h"
#include "screens/customer_display/place_order_for_customer_screen.h"
#include "screens/placeorder/cart_alerts.h"
#include "screens/placeorder/item_area.h"
#include "screens/placeorder/place_order.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/placeorder/payment_dialog.h"
#include "ui/cart_item.h"
#include "ui/placeorder/update_dish.h"
#include "ui/placeorder/weight_dialog.h"
#include "ui/placeorder/weight_scale_dialog.h"
#include "ui/common/trevko_custom.h"
#include "scale/hardware_manager.h"
#include "scale/scale_weight_feed.h"
#include "../scale/scale_fixture.h"
#include "ui/common/trevko_theme.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>

#include <cstdio>
#include <iomanip>
#include <set>
#include <sstream>

namespace scen {

namespace {

using Json = nlohmann::ordered_json;

// The newest stored estimate's id, 0 for none.
int64_t newestEstimate()
{
    SQLite::Database &db = DBCuisine::db().database();
    return db.execAndGet("SELECT IFNULL(MAX(id), 0) FROM tblestimateorder").getInt64();
}

std::string fixedText(double v, int d)
{
    std::ostringstream o;
    o << std::fixed << std::setprecision(d) << v;
    return o.str();
}

double num(const OptText &t) { return t ? t->trimmed().toDouble() : 0; }

std::string jtext(const Json &o, const char *k)
{
    auto it = o.find(k);
    if (it == o.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// The decimals a shown amount carries ("12.340" -> 3, "12" -> 0).
int decimalsOf(const QString &t)
{
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(t.size() - dot - 1);
}

// What the customer is given off a line, from the ledger.
double savingOf(const Ledger &l, const LedgerLine &line)
{
    const CatalogueItem &it = l.item(line.item);
    // A percent off the price the customer pays, its tax in.
    const double shelf = it.unitWithTax(l.outlet);
    if (line.discount.kind == LineDiscount::Kind::percent) return shelf * double(line.qty) * line.discount.value / 100.0;
    if (line.discount.kind == LineDiscount::Kind::perUnit)
        return std::min(line.discount.value, it.unitWithTax(l.outlet)) * double(line.qty);
    return 0;
}

// The ledger line a cart line stands for: the rank-th line of its item.
const LedgerLine *ledgerLineOf(const Cart &c, size_t cartIndex)
{
    const QString id = AppConst::dishorederlist[cartIndex].dishid.value_or(QString());
    int rank = 0;
    for (size_t i = 0; i < cartIndex; ++i)
        if (AppConst::dishorederlist[i].dishid == AppConst::dishorederlist[cartIndex].dishid) ++rank;
    const LedgerLine *plain = nullptr;
    for (const LedgerLine &l : c.lines) {
        if (l.item != id.toInt()) continue;
        if (rank-- == 0) return &l;
        if (l.discount.kind == LineDiscount::Kind::none && !l.fromBill) plain = &l;
    }
    // Units the till keeps in more lines than the ledger (an offer's paid
    // units apart from later ones) are of a line without a discount.
    return plain;
}

} // namespace

// --- the day of this area ---------------------------------------------------------------------

void DayFixture::planCatalogue()
{
    // The stream's constant leaves the days kept for faults found before
    // (56 and known_faults.txt) without this area: they stay those days.
    catRng.seed(seed ^ 0x636174616c6f6792ull);
    catDay = std::getenv("VELNA_SCENARIO_NO_CAT") == nullptr && catChance(0.5);
    if (!catDay) return;
    ledger.plainItems = ledger.catalogue.size();
    static const double rates[] = {0, 5, 12, 18};
    // Sugar sold by the kilogram: weighed at the till or by a scale label.
    CatalogueItem sugar;
    sugar.id = 41;
    sugar.name = "Sugar";
    sugar.weighed = true;
    sugar.shelf = 100 + Minor(std::uniform_int_distribution<int64_t>(0, 20000)(catRng));
    sugar.rate = rates[catPick(4)];
    ledger.catalogue.push_back(sugar);
    // Shampoo: buy two, get one more free.
    CatalogueItem shampoo;
    shampoo.id = 42;
    shampoo.name = "Shampoo";
    shampoo.barcode = "890042";
    shampoo.shelf = 100 + Minor(std::uniform_int_distribution<int64_t>(0, 30000)(catRng));
    shampoo.rate = rates[catPick(4)];
    shampoo.bogoMin = 2;
    shampoo.bogoFree = 1;
    ledger.catalogue.push_back(shampoo);
    labelRng.seed(seed ^ 0x6c6162656c2d3230ull);
    printedLabels = std::bernoulli_distribution(0.6)(labelRng);
    bagGrams = 50 + std::uniform_int_distribution<int>(0, 2949)(labelRng);
    kilogramsOnly = std::bernoulli_distribution(0.5)(labelRng);
    poundRng.seed(seed ^ 0x706f756e642d6f7aull);
    byThePound = poundChance(0.4);
}

namespace {
constexpr double kGramsInAPound = 453.59237;
// The weighed item's printed scale label: "20", its product number, the grams.
int64_t labelDigits(int itemId, int grams) { return int64_t(20000 + itemId) * 100000 + grams; }
} // namespace

void DayFixture::storeCatalogue()
{
    // The customer display mirrors the cart on this area's days.
    KeyConst::saveVal(QStringLiteral("second_display"), catDay);
    if (!catDay) return;
    const Outlet &o = ledger.outlet;
    UnitPojo u;
    u.purchasedUnitId = QStringLiteral("1");
    u.purchasedUnitName = QStringLiteral("KILOGRAM");
    u.purchasedUnitDisplayName = QStringLiteral("kg");
    u.usedUnitId = QStringLiteral("2");
    u.usedUnitName = QStringLiteral("GRAM");
    u.usedUnitDisplayName = QStringLiteral("g");
    u.usedUnit = QStringLiteral("1000");
    DBUnit::addUnit(u);
    UnitPojo lb;
    lb.purchasedUnitId = QStringLiteral("11");
    lb.purchasedUnitName = QStringLiteral("POUND");
    lb.purchasedUnitDisplayName = QStringLiteral("lb");
    lb.usedUnitId = QStringLiteral("12");
    lb.usedUnitName = QStringLiteral("OUNCE");
    lb.usedUnitDisplayName = QStringLiteral("oz");
    lb.usedUnit = QStringLiteral("16");
    DBUnit::addUnit(lb);
    Json items = Json::array();
    for (size_t i = ledger.plainItems; i < ledger.catalogue.size(); ++i) {
        const CatalogueItem &it = ledger.catalogue[i];
        const double shelf = o.toMajor(it.shelf);
        const double withTax = o.taxIncluded ? shelf : shelf * (1 + it.rate / 100.0);
        const double without = o.taxIncluded ? shelf / (1 + it.rate / 100.0) : shelf;
        const std::string rateText = fixedText(it.rate, 0);
        Json tax = Json::array({Json{{"id", "t" + rateText},
                                     {"text", "GST " + rateText + "%"},
                                     {"value", rateText},
                                     {"tax_amount", o.taxIncluded ? "1" : "0"}}});
        Json item{{"dishid", it.id},
                  {"cusineid", "1"},
                  {"dishname", it.name},
                  {"sold_by", it.weighed ? "weight" : "each"},
                  {"price", fixedText(withTax, 6)},
                  {"price_without_tax", fixedText(without, 6)},
                  {"tax_amt", fixedText(withTax - without, 6)},
                  {"discountable_item", "true"},
                  {"prodct_no", std::to_string(it.weighed ? 20000 + it.id : 1000 + it.id)},
                  {"barcode_no", it.barcode},
                  {"tax_data", tax}};
        if (it.weighed) {
            item["purchased_unit_id"] = byThePound ? "11" : "1";
            item["purchased_unit_name"] = byThePound ? "POUND" : "KILOGRAM";
            // Sold by the kilogram with a gram unit (the pound with an ounce
            // unit), or by the kilogram (pound) only.
            item["used_unit_id"] = kilogramsOnly ? "" : byThePound ? "12" : "2";
            item["used_unit_name"] = kilogramsOnly ? "" : byThePound ? "OUNCE" : "GRAM";
        }
        if (it.bogoMin > 0)
            item["offers"] = Json{{"id", "77"},
                                  {"discount_type", "bogo"},
                                  {"paid_item_min_qty", std::to_string(it.bogoMin)},
                                  {"paid_item_id", std::to_string(it.id)},
                                  {"free_item_id", std::to_string(it.id)},
                                  {"free_item_qty", std::to_string(it.bogoFree)},
                                  {"auto_selection", "true"}};
        if (!it.weighed) {
            // Its stock is kept; the download may bring another figure.
            item["composite_item_track_stock"] = "true";
            item["in_stock"] = "500";
        }
        items.push_back(item);
    }
    if (printedLabels) {
        KeyConst::saveVal(QStringLiteral("custom_plu"), true);
        KeyConst::saveString(QStringLiteral("plu_prefix"), QStringLiteral("20"));
        KeyConst::saveString(QStringLiteral("plu_prod_len"), QStringLiteral("5"));
        KeyConst::saveString(QStringLiteral("plu_weight_len"), QStringLiteral("5"));
        // A paper bag with neither barcode nor product number: its in-store
        // code is "20" and its id, the digits of one Sugar label.
        items.push_back(Json{{"dishid", labelDigits(41, bagGrams)},
                             {"cusineid", "1"},
                             {"dishname", "Paper Bag"},
                             {"sold_by", "each"},
                             {"price", "5"},
                             {"price_without_tax", "5"},
                             {"tax_amt", "0"},
                             {"discountable_item", "true"},
                             {"tax_data", Json::array()}});
    }
    DBDishes::addDishes(items);
}

bool DayFixture::catalogueStep()
{
    if (!catDay || !catChance(0.3)) return false;
    const bool empty = ledger.cart().empty();
    const int r = catPick(100);
    if (empty) {
        if (!ledger.held.empty() && r < 30) recallHeld();
        else if (!estimatesToConvert().empty() && r < 60) otherRuleFor("the conversion", [this] { convertEstimate(); });
        else if (r < 85) scanLabel();
        else bogoStep();
        return true;
    }
    if (r < 12) parkAndBack();
    else if (r < 22) holdCart();
    else if (r < 32) saveEstimate();
    else if (r < 44) editorUnchanged();
    else if (r < 66) scanLabel();
    else if (r < 85) bogoStep();
    else stockChange();
    return true;
}

// --- saved forms of the cart lines --------------------------------------------------------------

std::vector<std::string> DayFixture::savedLines() const
{
    std::vector<std::string> out;
    for (const DishOrderPojo &l : AppConst::dishorederlist) out.push_back(l.toJson().dump());
    for (const DishOrderPojo &l : OfferHelper::offerItemList) {
        Json j = l.toJson();
        j["(free line)"] = true;
        out.push_back(j.dump());
    }
    return out;
}

void DayFixture::sameLines(const std::vector<std::string> &before, const std::string &what)
{
    if (failed()) return;
    const std::vector<std::string> after = savedLines();
    if (after.size() != before.size())
        return fail("the bill is what the customer did", what + ": " + std::to_string(before.size()) + " lines left, " +
                                                             std::to_string(after.size()) + " came back");
    // The members that make the bill: item, quantity, weight and unit,
    // prices, discounts, taxes, slabs, package and offer, codes.
    auto billMember = [](const std::string &k) {
        static const char *parts[] = {"dishid", "qty", "weight", "sold", "unit", "price", "wt", "disc", "tax", "slab",
                                      "pack", "combo", "offer", "bogo", "barcode", "prodct", "hsn", "mrp", "saving", "batch"};
        std::string low = k;
        for (char &ch : low) ch = char(std::tolower(static_cast<unsigned char>(ch)));
        for (const char *p : parts)
            if (low.find(p) != std::string::npos) return true;
        return false;
    };
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        const Json a = Json::parse(before[i]), b = Json::parse(after[i]);
        // A figure is its value at the outlet's minor units ("36.550" and
        // "36.550000" are one; "", "0" and none are no amount).
        auto same = [&](const Json *x, const Json *y) {
            auto textOf = [](const Json *j) -> std::string {
                if (!j || j->is_null()) return {};
                return j->is_string() ? j->get<std::string>() : j->dump();
            };
            const std::string p = textOf(x), q = textOf(y);
            if (p == q) return true;
            char *e1 = nullptr, *e2 = nullptr;
            const double u = p.empty() ? 0 : std::strtod(p.c_str(), &e1);
            const double v = q.empty() ? 0 : std::strtod(q.c_str(), &e2);
            const bool n1 = p.empty() || (e1 && *e1 == 0), n2 = q.empty() || (e2 && *e2 == 0);
            return n1 && n2 && ledger.outlet.toMinor(u) == ledger.outlet.toMinor(v) && (u == 0) == (v == 0);
        };
        std::string diff;
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!billMember(it.key()) || it.key().find("per") != std::string::npos) continue;
            else if (!same(&it.value(), b.contains(it.key()) ? &b[it.key()] : nullptr))
                diff += " " + it.key() + " " + it.value().dump() + " -> " +
                        (b.contains(it.key()) ? b[it.key()].dump() : std::string("dropped")) + ";";
        for (auto it = b.begin(); it != b.end(); ++it)
            if (billMember(it.key()) && !a.contains(it.key()) && !same(nullptr, &it.value()))
                diff += " " + it.key() + " " + it.value().dump() + " added;";
        if (diff.empty()) continue;
        return fail("the bill is what the customer did",
                    what + ": line " + std::to_string(i + 1) + " (" + jtext(a, "dishname") + ") came back changed:" + diff);
    }
}

// --- steps --------------------------------------------------------------------------------------

namespace {
const CatalogueItem *extraItem(const Ledger &l, bool weighed)
{
    for (size_t i = l.plainItems; i < l.catalogue.size(); ++i)
        if (l.catalogue[i].weighed == weighed) return &l.catalogue[i];
    return nullptr;
}
} // namespace

// Sugar weighed at the till: its tile, the weight dialog started with the
// scale's reading, which adds the line itself.
void DayFixture::weighItem()
{
    const CatalogueItem *it = extraItem(ledger, true);
    if (!it) return;
    static const char *weights[] = {"0.250", "0.500", "0.750", "1.125", "1.333", "2.005", "0.085"};
    const char *w = weights[catPick(7)];
    step("tap the tile of " + it->name + ", weighed " + w + (byThePound ? " lb" : " kg"));
    const std::optional<DishPojo> dish = DBDishes::getDishData(QString::number(it->id));
    if (!dish) return fail("catalogue", it->name + " not in the item table");
    const size_t before = AppConst::dishorederlist.size();
    auto bg = inBackground(BillingPunch::current().dishClick(*dish, screen.get(), QString::fromLatin1(w)));
    // The dialog shows the scale's reading; the cashier adds it.
    WeightDialog *dlg = nullptr;
    testenv::waitUntil([&] { return bg->done || ((dlg = inOpenDialog<WeightDialog>()) && dlg->isReady()); });
    if (!bg->done && dlg) {
        if (!near(dlg->weight(), std::atof(w), 0))
            return fail("the bill is what the customer did", std::string("the weight dialog reads ") +
                                                                 fixedText(dlg->weight(), 3) + ", the scale " + w);
        dlg->addClick();
    }
    if (!testenv::waitUntil([&] { return bg->done; })) return fail("weight", "the weighing did not end");
    if (AppConst::dishorederlist.size() != before + 1)
        return fail("the bill is what the customer did", "weighing " + std::string(w) + " kg of " + it->name + " made " +
                                                             std::to_string(AppConst::dishorederlist.size() - before) +
                                                             " new lines");
    LedgerLine l;
    l.item = it->id;
    l.qty = 1;
    l.weight = std::atof(w);
    ledger.cart().lines.push_back(l);
    checkCart("a weighing");
    checkDisplay("a weighing");
}

// Sugar by its scale label: "#", the product number, the weight in grams;
// on some days the printed label instead ("20", product number, grams and a
// check digit), now and then of the weight whose digits a paper bag's
// in-store code shares.
void DayFixture::scanLabel()
{
    const CatalogueItem *it = extraItem(ledger, true);
    if (!it) return;
    if (poundChance(0.3)) return scaleReading();
    int grams = 50 + catPick(2950);
    const bool printed = printedLabels && std::bernoulli_distribution(0.5)(labelRng);
    if (printed && std::bernoulli_distribution(0.4)(labelRng)) grams = bagGrams;
    char code[32];
    if (printed)
        std::snprintf(code, sizeof code, "%s", RetailBarcode::ean13FromSeed(labelDigits(it->id, grams)).toLatin1().constData());
    else
        std::snprintf(code, sizeof code, "#%05d%05d00", 20000 + it->id, grams);
    step(std::string("scan the ") + (printed ? "printed " : "") + "scale label " + code + " (" + it->name + ", " +
         std::to_string(grams) + " g)");
    const size_t before = AppConst::dishorederlist.size();
    auto bg = inBackground(BillingPunch::current().capturbarcode(QString::fromLatin1(code), screen.get()));
    if (!testenv::waitUntil([&] { return bg->done; })) return fail("weight", "the label's weighing did not end");
    if (AppConst::dishorederlist.size() != before + 1)
        return fail("the bill is what the customer did", std::string("the label ") + code + " made " +
                                                             std::to_string(AppConst::dishorederlist.size() - before) +
                                                             " new lines");
    const DishOrderPojo &added = AppConst::dishorederlist.back();
    if (added.dishid.value_or(QString()).toInt() != it->id)
        return fail("the bill is what the customer did", std::string("the label ") + code + " rang up " +
                                                             added.dishname.value_or(QString()).toStdString() +
                                                             ", not " + it->name);
    LedgerLine l;
    l.item = it->id;
    l.qty = 1;
    l.weight = grams / (byThePound ? kGramsInAPound : 1000.0);
    ledger.cart().lines.push_back(l);
    checkCart("a scale label");
    checkDisplay("a scale label");
}

// The weighed item punched with a scale on its serial line (a pty pair): the
// scale dialog takes the reading (kilograms or pounds, in the item's unit),
// now and then the small unit's chip tapped and back, which shows the weight
// converted and leaves the amount; Add puts one line in the cart.
void DayFixture::scaleReading()
{
    const CatalogueItem *it = extraItem(ledger, true);
    if (!it) return;
    static const char *readings[] = {"0.250", "0.500", "1.000", "1.125", "2.205", "0.085", "3.333"};
    const char *w = readings[std::uniform_int_distribution<int>(0, 6)(poundRng)];
    const bool inPounds = poundChance(0.5);
    const double kg = std::atof(w) * (inPounds ? kGramsInAPound / 1000.0 : 1.0);
    const double weight = byThePound ? kg * 1000.0 / kGramsInAPound : kg;
    const bool chip = !kilogramsOnly && poundChance(0.6), back = chip && poundChance(0.4);
    step("tap the tile of " + it->name + " with a scale on the line reading " + w + (inPounds ? " lb" : " kg") +
         (chip ? std::string(", the ") + (byThePound ? "ounce" : "gram") + " chip tapped" + (back ? " and back" : "") : ""));
    PtyPair scale;
    if (!scale.ok()) return fail("weight", "no pty pair for the scale");
    FixedPortList ports;
    ports.names = {scale.near()};
    SerialPortList::install(&ports);
    KeyConst::saveString(QStringLiteral("weigh_scale_info"), scale.near());
    KeyConst::saveVal(QStringLiteral("weight_scale_usb"), true);
    struct Unplug {
        ~Unplug()
        {
            KeyConst::saveVal(QStringLiteral("weight_scale_usb"), false);
            testenv::run(HardwareManager::instance().service().disconnect());
            SerialPortList::install(nullptr);
        }
    } unplug;
    const std::optional<DishPojo> dish = DBDishes::getDishData(QString::number(it->id));
    if (!dish) return fail("catalogue", it->name + " not in the item table");
    const size_t before = AppConst::dishorederlist.size();
    auto bg = inBackground(BillingPunch::current().dishClick(*dish, screen.get(), std::nullopt));
    WeightScaleDialog *dlg = nullptr;
    if (!testenv::waitUntil([&] { return (dlg = openDialog<WeightScaleDialog>()) && dlg->feed()->isListening(); }))
        return fail("weight", "the scale dialog did not open or does not listen to the scale");
    const QByteArray line = QByteArray(w) + (inPounds ? " lb\r\n" : "kg\r\n");
    scale.write(line + line + line);
    const QString shown = QString::fromStdString(fixedText(weight, 3));
    if (!testenv::waitUntil([&] { return dlg->weightField()->text() == shown; }, 5000))
        return fail("the bill is what the customer did", std::string("the scale read ") + w + (inPounds ? " lb" : " kg") +
                                                             ": the dialog shows " + dlg->weightField()->text().toStdString() +
                                                             ", the item's unit takes " + shown.toStdString());
    const double amount = dlg->amount();
    auto tapChip = [&](const char *name) {
        auto *c = dlg->findChild<TrevkoChipButton *>(name);
        if (c) c->click();
        return c != nullptr;
    };
    if (chip) {
        if (!tapChip("usedUnitChip")) return fail("weight", "the scale dialog shows no chip of the small unit");
        const QString small = QString::fromStdString(fixedText(weight * (byThePound ? 16.0 : 1000.0), byThePound ? 3 : 0));
        if (dlg->weightField()->text() != small || !near(dlg->amount(), amount, 1))
            return fail("the bill is what the customer did",
                        "the small unit's chip after a reading of " + shown.toStdString() + ": the dialog shows " +
                            dlg->weightField()->text().toStdString() + " at " + money(dlg->amount()) + ", expected " +
                            small.toStdString() + " at " + money(amount));
        if (back) {
            tapChip("purchasedUnitChip");
            if (dlg->weightField()->text() != shown)
                return fail("the bill is what the customer did", "the chip tapped back: the dialog shows " +
                                                                     dlg->weightField()->text().toStdString() + ", read " +
                                                                     shown.toStdString());
        }
    }
    tapNamed(dlg, "addButton");
    if (!testenv::waitUntil([&] { return bg->done; })) return fail("weight", "the scale dialog did not close after Add");
    if (AppConst::dishorederlist.size() != before + 1)
        return fail("the bill is what the customer did", "the scale's reading made " +
                                                             std::to_string(AppConst::dishorederlist.size() - before) +
                                                             " new lines");
    LedgerLine l;
    l.item = it->id;
    l.qty = 1;
    l.weight = weight;
    ledger.cart().lines.push_back(l);
    checkCart("a scale reading");
    checkDisplay("a scale reading");
}

// Shampoo, whose offer gives a free one for each two: its tile or a cart
// code of several at once.
void DayFixture::bogoStep()
{
    const CatalogueItem *it = extraItem(ledger, false);
    if (!it) return;
    if (catChance(0.5)) {
        step("tap the tile of " + it->name);
        const std::optional<DishPojo> dish = DBDishes::getDishData(QString::number(it->id));
        if (!dish) return fail("catalogue", it->name + " not in the item table");
        testenv::run(BillingPunch::current().dishClick(*dish, screen.get(), std::nullopt));
        ledger.cart().add(it->id, 1);
    } else {
        const int q = 1 + catPick(5);
        const std::string code = std::to_string(1000 + it->id) + "@" + std::to_string(q);
        step("cart code " + code + " (" + it->name + ")");
        testenv::run(st().onBarcode(QString::fromStdString(code)));
        ledger.cart().add(it->id, q);
    }
    checkCart("an offer's item");
    checkOffers("an offer's item");
    checkDisplay("an offer's item");
}

// The sale tab parked and brought straight back: every line as it left.
void DayFixture::parkAndBack()
{
    const int other = ledger.tab % 3 + 1;
    step("sale tab " + std::to_string(other) + " and back to " + std::to_string(ledger.tab));
    const std::vector<std::string> before = savedLines();
    const int back = ledger.tab;
    testenv::run(st().switchSale(other));
    testenv::run(st().switchSale(back));
    for (LedgerLine &l : ledger.cart().lines) l.parked = true;
    checkCart("a tab parked and brought back");
    sameLines(before, "a tab parked and brought back");
    checkDisplay("a tab parked and brought back");
}

// The cart held (the clear-cart question's queue button): the cart empties
// and the held cart waits in the queue; the tab it was on keeps nothing.
void DayFixture::holdCart()
{
    step("hold the cart");
    const std::vector<std::string> before = savedLines();
    const size_t heldBefore = DBQueue::getOrders().size();
    OutletHelper outletIds;
    auto bg = inBackground([](QWidget *ctx, QWidget *dlg) -> QCoro::Task<void> {
        DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dlg, true);
        (void)r;
    }(screen.get(), new ClearCart(outletIds)));
    ClearCart *dlg = nullptr;
    if (!testenv::waitUntil([&] { return (dlg = inOpenDialog<ClearCart>()) != nullptr; }))
        return fail("hold", "the clear-cart question did not open");
    auto *queue = dlg->findChild<QAbstractButton *>(QStringLiteral("queue"));
    if (!queue) {
        // This outlet keeps no held carts: the question is answered no.
        if (auto *no = dlg->findChild<QAbstractButton *>(QStringLiteral("no"))) no->click();
        step("  the outlet holds no carts");
        testenv::waitUntil([&] { return bg->done; });
        checkCart("hold refused");
        return;
    }
    queue->click();
    if (!testenv::waitUntil([&] { return bg->done && AppConst::dishorederlist.empty(); }))
        return fail("none they did not remove", "the held cart stayed in the till");
    if (DBQueue::getOrders().size() != heldBefore + 1)
        return fail("none they did not remove", "holding the cart queued " +
                                                    std::to_string(DBQueue::getOrders().size() - heldBefore) + " carts");
    ledger.held.push_back(ledger.cart());
    heldForms.push_back(before);
    ledger.tabs.erase(ledger.tab);
    checkCart("hold");
    checkDisplay("hold");
}

// The newest held cart brought back into the empty cart (the queue
// screen's pick: the row leaves the queue, its lines come into the cart).
void DayFixture::recallHeld()
{
    const std::vector<RowMap> rows = DBQueue::getOrders();
    step("recall the held cart (" + std::to_string(ledger.held.size()) + " held)");
    if (rows.size() != ledger.held.size())
        return fail("none they did not remove", std::to_string(rows.size()) + " carts in the queue, " +
                                                    std::to_string(ledger.held.size()) + " held");
    const RowMap row = rows.front();
    DBQueue::deleteById(rec::colTextForm(row, "id"));
    testenv::run(st().setQueueOrder(row));
    ledger.cart() = ledger.held.back();
    for (LedgerLine &l : ledger.cart().lines) l.parked = true;
    ledger.held.pop_back();
    const std::vector<std::string> before = heldForms.back();
    heldForms.pop_back();
    checkCart("recall");
    sameLines(before, "a held cart recalled");
    checkDisplay("recall");
}

// The cart saved as an estimate (the order kind switched to estimate, paid
// in the payment dialog as a sale would be), the kind switched back.
void DayFixture::saveEstimate()
{
    step("save the cart as an estimate");
    PlaceOrderProvider *p = PlaceOrderProvider::current();
    if (!p) return fail("estimate", "no billing provider");
    const std::vector<std::string> before = savedLines();
    int roundings = 0;
    const double expected = ledger.total(ledger.cart(), &roundings);
    const int64_t salesBefore = DBOrder::getCount();
    const int64_t lastBefore = newestEstimate();
    p->setEstimateOrder(true);
    auto bg = inBackground(st().checkOutClick());
    PaymentDialog *dlg = nullptr;
    if (!testenv::waitUntil([&] { return (dlg = inOpenDialog<PaymentDialog>()) && dlg->ready(); }) || !dlg) {
        p->setEstimateOrder(false);
        return fail("estimate", "the payment dialog did not open for the estimate");
    }
    PaymentModel &m = dlg->model();
    if (!near(m.grandTotal, expected, roundings)) {
        p->setEstimateOrder(false);
        return fail("the bill is what the customer did",
                    "estimate's payment dialog total " + money(m.grandTotal) + ", ledger " + money(expected));
    }
    for (size_t i = 0; i < m.payModes.size(); ++i)
        if (m.payModes[i].id == QStringLiteral("1") && !(m.selMode && m.selMode->id == m.payModes[i].id)) {
            m.tapPayMode(i);
            dlg->redraw();
        }
    m.setText(PaymentModel::Field::cash, QString::fromStdString(money(m.grandTotal)));
    testenv::run(dlg->controller().mainButton());
    int64_t last = 0;
    const bool stored = testenv::waitUntil([&] {
        last = newestEstimate();
        return bg->done && !inOpenDialog<PaymentDialog>() && AppConst::dishorederlist.empty() && last > lastBefore;
    });
    p->setEstimateOrder(false);
    if (!stored) return fail("estimate", "the estimate was not stored");
    if (DBOrder::getCount() != salesBefore)
        return fail("identity", "saving an estimate stored " + std::to_string(DBOrder::getCount() - salesBefore) + " sales");
    const std::string id = std::to_string(last);
    ledger.estimates.emplace_back(id, ledger.cart());
    estimateForms.push_back(before);
    ledger.tabs.erase(ledger.tab);
    checkCart("the estimate saved");
}

// An estimate turned into a sale in the empty cart: its lines as they were
// quoted, each at its price and with its discount.
void DayFixture::convertEstimate()
{
    const std::vector<size_t> open = estimatesToConvert();
    const size_t at = open[size_t(catPick(int(open.size())))];
    const auto [id, cart] = ledger.estimates[at];
    step("turn estimate " + id + " into a sale");
    const std::vector<std::string> before = estimateForms[at];
    const estimateConversion::Outcome r =
        testenv::run(estimateConversion::convertToInvoice(screen.get(), QString::fromStdString(id)));
    if (r != estimateConversion::Outcome::Converted)
        return fail("estimate", "estimate " + id + " was not converted (" + std::to_string(int(r)) + ")");
    // It stays among the saved ones until a sale is stored from it: a cart
    // given up (saved as a new estimate, dropped at a sign-out) leaves it open.
    ledger.cart() = cart;
    ledger.cart().estimate = id;
    for (LedgerLine &l : ledger.cart().lines) l.parked = true;
    checkCart("an estimate turned into a sale");
    if (failed()) return;
    // The quoted line's figures: item, quantity, price and discount.
    const std::vector<std::string> after = savedLines();
    if (after.size() != before.size())
        return fail("the bill is what the customer did", "estimate " + id + " had " + std::to_string(before.size()) +
                                                             " lines, the sale " + std::to_string(after.size()));
    for (size_t i = 0; i < before.size() && i < AppConst::dishorederlist.size(); ++i) {
        const DishOrderPojo a = DishOrderPojo::fromJson(Json::parse(before[i]));
        const DishOrderPojo &b = AppConst::dishorederlist[i];
        // Under the other rule the sale states the discount in its terms
        // (without tax where the quote had it with tax, or the other way).
        auto off = [this](const DishOrderPojo &l, bool sale) {
            const double t = num(l.totDiscount);
            const double v = t > 0 ? t : num(l.discount) * num(l.qty);
            if (!sale || !otherRule) return v;
            const double k = 1 + ledger.item(l.dishid.value_or(QString()).toInt()).rate / 100.0;
            return discountsWithoutTax() ? v / k : v * k;
        };
        std::string diff;
        if (a.dishid != b.dishid) diff += " item " + a.dishid.value_or(QString()).toStdString() + " -> " +
                                          b.dishid.value_or(QString()).toStdString();
        if (!near(num(a.qty), num(b.qty), 0)) diff += " quantity " + fixedText(num(a.qty), 3) + " -> " + fixedText(num(b.qty), 3);
        if (!near(num(a.price), num(b.price), 1)) diff += " price " + money(num(a.price)) + " -> " + money(num(b.price));
        if (!near(off(a, false), off(b, true), otherRule ? 2 : 1))
            diff += " discount " + money(off(a, false)) + " -> " + money(off(b, true));
        if (!diff.empty())
            return fail("the bill is what the customer did", "estimate " + id + " line " + std::to_string(i + 1) + " (" +
                                                                 a.dishname.value_or(QString()).toStdString() +
                                                                 ") in the sale:" + diff);
    }
    checkOffers("an estimate turned into a sale");
    checkDisplay("an estimate turned into a sale");
}

// The line editor opened on a line and saved without a change: the line
// stays what it was, member by member.
void DayFixture::editorUnchanged()
{
    Cart &c = ledger.cart();
    const size_t at = size_t(catPick(int(c.lines.size())));
    const LedgerLine &l = c.lines[at];
    int index = -1;
    {
        int rank = c.rankOf(at);
        for (size_t i = 0; i < AppConst::dishorederlist.size() && index < 0; ++i)
            if (AppConst::dishorederlist[i].dishid.value_or(QString()).toInt() == l.item && rank-- == 0) index = int(i);
    }
    step("line editor on " + ledger.item(l.item).name + ", saved unchanged");
    if (index < 0) return fail("none they did not remove", ledger.item(l.item).name + " is not in the cart");
    const std::vector<std::string> before = savedLines();
    ItemPunchHelper h;
    auto bg = inBackground(h.updateCartItem(AppConst::dishorederlist[size_t(index)], index, screen.get()));
    UpdateDish *editor = nullptr;
    if (!testenv::waitUntil([&] { return (editor = inOpenDialog<UpdateDish>()) && editor->isReady(); }))
        return fail("line editor", "did not open");
    editor->save();
    if (!testenv::waitUntil([&] { return bg->done; })) return fail("line editor", "did not close after save");
    checkCart("the line editor saved unchanged");
    sameLines(before, "the line editor saved unchanged");
    checkDisplay("the line editor saved unchanged");
}

void DayFixture::changeCustomer()
{
    const int n = 1 + catPick(5);
    step(std::string(PlaceOrderGlobals::saleCustomer ? "customer changed to " : "customer ") + std::to_string(n));
    CustomerPojo c;
    c.id = QString::number(n);
    c.name = QStringLiteral("Customer %1").arg(n);
    c.phoneNo = QStringLiteral("98765%1").arg(n, 5, 10, QLatin1Char('0'));
    if (PlaceOrderGlobals::saleCustomer) DialogScript::push(QStringLiteral("CustomerChoiceDialog"), QString(QStringLiteral("change")));
    DialogScript::push(QStringLiteral("SearchCustDialog"), QVariant::fromValue(c));
    testenv::run(st().kbCustomer());
    customerOfNextSale = c.name->toStdString();
    if (!PlaceOrderGlobals::saleCustomer || PlaceOrderGlobals::saleCustomer->name != c.name)
        return fail("identity", "the sale customer is not " + customerOfNextSale);
    checkCart("customer");
}

void DayFixture::clearCustomer()
{
    step("customer cleared (guest)");
    if (PlaceOrderGlobals::saleCustomer) {
        DialogScript::push(QStringLiteral("CustomerChoiceDialog"), QString(QStringLiteral("guest")));
        testenv::run(st().kbCustomer());
    }
    customerOfNextSale.clear();
    if (PlaceOrderGlobals::saleCustomer)
        return fail("identity", "the sale still names " + PlaceOrderGlobals::saleCustomer->name.value_or(QString()).toStdString());
    checkCart("customer cleared");
}

// The item's stock changed outside this cart (a download, a stock entry):
// the cart's rows show it from the cart's next change on.
void DayFixture::stockChange()
{
    const CatalogueItem *it = extraItem(ledger, false);
    if (!it) return;
    const int stock = 300 + catPick(150);
    step("the stock of " + it->name + " is now " + std::to_string(stock));
    DBDishes::updateStock(QString::number(it->id), QString::number(stock));
}

// --- checks -------------------------------------------------------------------------------------

// The estimates a cart here is being sold from (a tab's or a held one).
std::set<std::string> DayFixture::estimatesSelling() const
{
    std::set<std::string> selling;
    for (const auto &[n, c] : ledger.tabs)
        if (!c.estimate.empty()) selling.insert(c.estimate);
    for (const Cart &c : ledger.held)
        if (!c.estimate.empty()) selling.insert(c.estimate);
    return selling;
}

// The saved estimates the day may turn into a sale: no cart here is being
// sold from them and no sale was stored from them.
std::vector<size_t> DayFixture::estimatesToConvert() const
{
    const std::set<std::string> selling = estimatesSelling();
    std::set<std::string> sold;
    for (const Sale &s : ledger.sales)
        if (!s.cart.estimate.empty()) sold.insert(s.cart.estimate);
    std::vector<size_t> out;
    for (size_t i = 0; i < ledger.estimates.size(); ++i)
        if (!selling.count(ledger.estimates[i].first) && !sold.count(ledger.estimates[i].first)) out.push_back(i);
    return out;
}

// An estimate is open until a sale is stored from its cart, whether that
// cart is still here or was given up; once sold it is closed for good.
void DayFixture::checkEstimates(const char *after)
{
    if (failed() || !catDay) return;
    std::set<std::string> open;
    SQLite::Statement q(DBCuisine::db().database(),
                        "SELECT id FROM tblestimateorder WHERE IFNULL(order_status, '') <> '5'");
    while (q.executeStep()) open.insert(std::to_string(q.getColumn(0).getInt64()));
    std::map<std::string, std::string> soldIn;
    for (const Sale &s : ledger.sales)
        if (!s.cart.estimate.empty()) soldIn[s.cart.estimate] = s.orderNo;
    for (const auto &[id, orderNo] : soldIn)
        if (open.count(id))
            return fail("identity", "after " + std::string(after) + " estimate " + id + " (sold as " + orderNo +
                                        ") is still open to be turned into a sale");
    // Sold ones are no longer the day's to convert.
    for (size_t i = ledger.estimates.size(); i-- > 0;)
        if (soldIn.count(ledger.estimates[i].first)) {
            ledger.estimates.erase(ledger.estimates.begin() + long(i));
            estimateForms.erase(estimateForms.begin() + long(i));
        }
    std::set<std::string> saved;
    for (const auto &[id, c] : ledger.estimates) saved.insert(id);
    for (const std::string &id : open)
        if (!saved.count(id))
            return fail("identity", "after " + std::string(after) + " estimate " + id +
                                        " is open, though no such estimate was saved or it was sold");
    for (const std::string &id : saved)
        if (!open.count(id)) return fail("identity", "after " + std::string(after) + " estimate " + id + " is no longer open");
}

::Json DayFixture::cartEstimates() const
{
    ::Json o = ::Json::object();
    for (const auto &[n, c] : ledger.tabs)
        if (!c.estimate.empty()) o["tab" + std::to_string(n)] = c.estimate;
    for (size_t i = 0; i < ledger.held.size(); ++i)
        if (!ledger.held[i].estimate.empty()) o["held" + std::to_string(i)] = ledger.held[i].estimate;
    return o;
}

void DayFixture::cartEstimates(const ::Json &o)
{
    for (auto &[n, c] : ledger.tabs) c.estimate = o.value("tab" + std::to_string(n), std::string());
    for (size_t i = 0; i < ledger.held.size(); ++i) ledger.held[i].estimate = o.value("held" + std::to_string(i), std::string());
}


// The cart's rows as drawn: the line total at the outlet's decimals, the
// stock note of a kept item as the item's stock is now. Only after a cart
// change, when the rows are drawn again.
void DayFixture::checkCartRows(const char *after)
{
    if (failed() || !catDay) return;
    // The cart's rows as the program draws them (the item area's tiles).
    static QPointer<PlaceOrder> tilesOn;
    if (tilesOn != screen.get()) {
        itemarea::install(screen.get());
        tilesOn = screen.get();
        rowsDrawnFor.clear();
    }
    const std::vector<std::string> forms = savedLines();
    if (forms == rowsDrawnFor) return;
    rowsDrawnFor = forms;
    const QString prefix = trevko::tr(QStringLiteral("current_stock")) + QLatin1Char(':');
    std::string why;
    auto agrees = [&] {
        why.clear();
        for (size_t i = 0; i < AppConst::dishorederlist.size(); ++i) {
            const DishOrderPojo &l = AppConst::dishorederlist[i];
            const std::string name = l.dishname.value_or(QString()).toStdString();
            auto *row = screen->findChild<CartItem *>(QStringLiteral("cartTile%1").arg(i));
            if (!row || !row->isVisible()) return (why = "no row for " + name), false;
            if (!(row->model() == l)) return (why = "the row of " + name + " shows another line"), false;
            QLabel *total = row->findChild<QLabel *>(QStringLiteral("lineTotal"));
            const QString t = total ? total->text() : QString();
            if (!total || decimalsOf(t) != ledger.outlet.decimals)
                return (why = name + " line total shown '" + t.toStdString() + "'"), false;
            const std::optional<RowMap> stock = DBDishes::getItemStockById(l.dishid.value_or(QString()));
            const bool tracked = stock && rec::colText(*stock, "trackstock").value_or(QString()) == QLatin1String("true");
            QLabel *note = row->findChild<QLabel *>(QStringLiteral("stockNote"));
            const QString expected = tracked ? prefix + rec::colTextForm(*stock, "currrentstock") : QString();
            const QString shown = note ? note->text() : QString();
            if (tracked && l.soldBy.value_or(QString()) != QLatin1String("weight") && shown != expected)
                return (why = name + " row shows '" + shown.toStdString() + "', the item's stock is '" +
                              expected.toStdString() + "'"), false;
        }
        return savingsAddUp(why);
    };
    if (testenv::waitUntil(agrees, 5000)) return;
    fail("the bill adds up", std::string("the cart's rows after ") + after + ": " + why);
}

// The cart's Discount total is what its rows say they save, added up. A bill
// discount shows on no row; where the tax is added after the discount, a
// row's saving is the discount typed and the total what the till takes off,
// a rounding apart on each row (a free line's on each of its units).
bool DayFixture::savingsAddUp(std::string &why) const
{
    if (PlaceOrderGlobals::billQuickDiscount) return true;
    const QRegularExpression amountRe(QStringLiteral("(\\d+(?:\\.\\d+)?)\\s*$"));
    auto amountOf = [&](const QLabel *l) {
        const QRegularExpressionMatch m = amountRe.match(l->text());
        return m.hasMatch() ? ledger.outlet.toMinor(m.captured(1).toDouble()) : Minor(-1);
    };
    Minor rows = 0;
    int n = 0;
    std::string each;
    for (QLabel *s : screen->findChildren<QLabel *>(QStringLiteral("savingNote"))) {
        if (!s->isVisible()) continue;
        rows += amountOf(s);
        ++n;
        each += " '" + s->text().toStdString() + "'";
    }
    QLabel *total = screen->findChild<QLabel *>(QStringLiteral("discountAmount"));
    if (!total || !total->isVisible()) return true;
    // A free line saves its units at the unit price it shows, rounded with its
    // tax: each unit may be half a minor unit over what the till takes off.
    Minor allowed = n;
    for (const DishOrderPojo &l : OfferHelper::offerItemList) {
        const Minor units = Minor(std::llround(l.qty.value_or(QString()).toDouble()));
        if (units > 1) allowed += (units + 1) / 2 - 1;
    }
    const Minor apart = std::llabs(amountOf(total) - rows);
    if (apart == 0 || (!ledger.outlet.taxIncluded && apart <= allowed)) return true;
    why = "the Discount total shows '" + total->text().toStdString() + "', the rows save" + (each.empty() ? " nothing" : each);
    return false;
}

void DayFixture::checkOffers(const char *after)
{
    if (failed() || !catDay) return;
    for (size_t i = ledger.plainItems; i < ledger.catalogue.size(); ++i) {
        const CatalogueItem &it = ledger.catalogue[i];
        if (it.bogoMin <= 0) continue;
        const int64_t expected = ledger.freeUnits(ledger.cart(), it.id);
        auto given = [&] {
            double q = 0;
            const std::vector<DishOrderPojo> &free = OfferHelper::offerItemList;
            for (size_t k = 0; k < free.size(); ++k)
                if (free[k].dishid.value_or(QString()).toInt() == it.id) q += num(free[k].qty);
            return q;
        };
        if (testenv::waitUntil([&] { return std::fabs(given() - double(expected)) < 1e-9; }, 5000)) continue;
        return fail("the bill is what the customer did",
                    "after " + std::string(after) + " " + std::to_string(ledger.cart().qtyOf(it.id)) + " " + it.name +
                        " taken give " + fixedText(given(), 0) + " free, the offer (buy " + std::to_string(it.bogoMin) +
                        " get " + std::to_string(it.bogoFree) + ") " + std::to_string(expected));
    }
}

void DayFixture::checkDisplay(const char *after)
{
    checkCartRows(after);
    if (failed() || !catDay) return;
    // The display window the till opened, as a real one would draw it.
    if (windows.created.isEmpty()) return fail("the bill adds up", "the till opened no customer display");
    const int window = int(windows.created.size());
    if (!display || displayWindow != window) {
        display = std::make_unique<PlaceOrderForCustomerScreen>(window, Json::parse(windows.created.back().toStdString()));
        display->resize(1280, 720);
        display->show();
        displayWindow = window;
        displaySeen = 0;
        testenv::waitUntil([&] { return display->started(); });
    }
    auto feed = [&] {
        for (; displaySeen < windows.sent.size(); ++displaySeen)
            if (windows.sent[displaySeen].first == window) display->takeMessage(windows.sent[displaySeen].second);
    };
    const Cart &c = ledger.cart();
    const Outlet &o = ledger.outlet;
    bool billDiscount = false;
    for (const LedgerLine &l : c.lines) billDiscount |= l.fromBill;
    std::string why;
    auto agrees = [&] {
        feed();
        why.clear();
        const CustomerDisplayModel &m = display->model();
        if (m.currentMethod != QLatin1String("broadcast") && !c.empty()) return (why = "shows " + m.currentMethod.toStdString()), false;
        if (c.empty()) return true;
        if (m.cartLines.size() != AppConst::dishorederlist.size())
            return (why = std::to_string(m.cartLines.size()) + " lines shown, " +
                          std::to_string(AppConst::dishorederlist.size()) + " in the cart"), false;
        for (size_t i = 0; i < AppConst::dishorederlist.size(); ++i) {
            const DishOrderPojo &till = AppConst::dishorederlist[i];
            const LedgerLine *l = ledgerLineOf(c, i);
            const std::string name = till.dishname.value_or(QString()).toStdString();
            if (!l) return (why = name + " is no line of the ledger"), false;
            QFrame *card = display->findChild<QFrame *>(QStringLiteral("cartCard%1").arg(i));
            if (!card) return (why = "no card for " + name), false;
            QLabel *price = card->findChild<QLabel *>(QStringLiteral("cardPrice"));
            if (!price || decimalsOf(price->text()) != o.decimals ||
                !near(price->text().toDouble(), num(till.price), 1))
                return (why = name + " shows price '" + (price ? price->text().toStdString() : "") + "', the line " +
                               money(num(till.price))), false;
            QLabel *saving = card->findChild<QLabel *>(QStringLiteral("cardSaving"));
            const QString shown = saving ? saving->text().section(QLatin1Char(' '), -1) : QString();
            const double off = savingOf(ledger, *l);
            if (l->fromBill) continue; // a bill discount is no line saving
            if (o.toMinor(off) == 0) {
                if (saving) return (why = name + " shows a saving " + shown.toStdString() + " the customer was not given"), false;
                continue;
            }
            if (!saving) return (why = name + " shows no saving, the ledger " + money(off)), false;
            // What the line saves as the customer pays it: with the tax added,
            // the till adds it to the discounted price, a rounding away from
            // the discount typed.
            // With discounts measured without tax, the line holds its saving without tax.
            const double lineOff =
                discountsWithoutTax() ? num(till.totDiscount) * (1 + ledger.item(l->item).rate / 100.0) : num(till.totDiscount);
            if (decimalsOf(shown) != o.decimals ||
                !near(shown.toDouble(), lineOff, o.taxIncluded && !discountsWithoutTax() ? 0 : 1))
                return (why = name + " shows saving " + shown.toStdString() + ", the line's " + money(lineOff)), false;
            int r = 1;
            if (!o.taxIncluded) r += 2;
            if (!near(shown.toDouble(), off, r))
                return (why = name + " shows saving " + shown.toStdString() + ", the ledger " + money(off)), false;
        }
        // The display's total is what the till charges, to the minor unit.
        if (!near(m.displayTotal, st().grandTotal, 0))
            return (why = "total " + money(m.displayTotal) + ", the till " + money(st().grandTotal)), false;
        // The display's total: what the lines sell for (prices with tax).
        if (o.taxIncluded && !billDiscount) {
            int roundings = 0;
            const double expected = ledger.total(c, &roundings);
            if (!near(m.displayTotal, expected, roundings + int(c.lines.size())))
                return (why = "total " + money(m.displayTotal) + ", the ledger " + money(expected)), false;
        }
        return true;
    };
    if (testenv::waitUntil(agrees, 5000)) return;
    fail(billDiscount ? "the bill adds up" : "the bill is what the customer did",
         std::string("the customer display after ") + after + ": " + why);
}

// The display the till opened (the last one) shows lines of a cart.
bool DayFixture::displayShowsLines()
{
    if (!display || displayWindow != int(windows.created.size())) return false;
    for (; displaySeen < windows.sent.size(); ++displaySeen)
        if (windows.sent[displaySeen].first == displayWindow) display->takeMessage(windows.sent[displaySeen].second);
    const CustomerDisplayModel &m = display->model();
    return m.currentMethod == QLatin1String("broadcast") && !m.cartLines.empty();
}

void DayFixture::checkDisplaySignedOut(const char *after)
{
    if (failed() || !catDay || !display) return;
    if (testenv::waitUntil([&] { return !displayShowsLines(); }, 5000)) return;
    fail("the bill is what the customer did", "the customer display after " + std::string(after) + " still shows " +
                                                  std::to_string(display->model().cartLines.size()) + " lines of the cart");
}

void DayFixture::checkReceipt(const Sale &sale)
{
    if (failed() || !catDay) return;
    const Outlet &o = ledger.outlet;
    std::optional<Json> row;
    for (int page = 0; !row; ++page) {
        const std::vector<LocalOrderPojo> rows = DBOrder::getOrders(page);
        for (const LocalOrderPojo &r : rows) {
            const Json j = Json::parse(r.orderdata.value_or(QString()).toStdString(), nullptr, false);
            if (j.is_object() && jtext(j, "order_no") == sale.orderNo) row = j;
        }
        if (int(rows.size()) < DBOrder::kPageSize) break;
    }
    if (!row) return fail("identity", "sale " + sale.orderNo + " not stored for its receipt");
    step("  print the receipt of " + sale.orderNo);
    TcpCapture printer;
    PrinterInfo info;
    info.papersize = QStringLiteral("80mm");
    info.deviceType = QStringLiteral("1");
    info.ip = QStringLiteral("127.0.0.1");
    info.port = QString::number(printer.port());
    KeyConst::saveString(QStringLiteral("cash_printer_info"), info.toText());
    for (const char *k : {"print_tax_list", "print_subtotal", "print_grand_total", "print_item_rates", "print_discount",
                          "print_invoice_no"})
        KeyConst::saveString(QString::fromLatin1(k), QStringLiteral("true"));
    bool printed = false;
    {
        OtherPrintReceipt request(screen.get(), QStringLiteral("p_placeorder"));
        OtherPrintReceipt::Args args;
        args.orderJson = std::make_shared<SendOrderPojo>(SendOrderPojo::fromJson(*row));
        printed = testenv::run(request.createOtherReceiptData(args));
    }
    KeyConst::saveString(QStringLiteral("cash_printer_info"), QString());
    if (!printed || !printer.waitForClosed(1) || printer.connectionCount() == 0)
        return fail("the bill adds up", "the receipt of " + sale.orderNo + " was not printed");
    const QString text = readEscPos(printer.bytesOf(0)).transcript;
    // Text lines, commands out.
    QStringList lines;
    for (QString l : text.split(QLatin1Char('\n'))) {
        l.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        lines << l.trimmed();
    }
    const QRegularExpression amountRe(QStringLiteral("(-?\\d+(?:\\.\\d+)?)\\s*$"));
    auto lastAmount = [&](const QString &l) -> QString {
        const QRegularExpressionMatch m = amountRe.match(l);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    auto shows = [&](const QString &shown, double stored) {
        return decimalsOf(shown) == o.decimals && o.toMinor(shown.toDouble()) == o.toMinor(stored);
    };
    std::string all;
    for (const QString &l : lines) all += "\n    " + l.toStdString();
    // The total printed is the stored grand total.
    QString total;
    for (const QString &l : lines)
        if (l.startsWith(QLatin1String("TOTAL"))) total = lastAmount(l);
    const double grand = std::stod("0" + jtext(*row, "grand_total"));
    if (!shows(total, grand))
        return fail("the bill adds up", "receipt of " + sale.orderNo + " prints TOTAL '" + total.toStdString() +
                                            "', the stored grand total " + money(grand) + all);
    // Each tax line printed is the stored tax of its rate.
    if (row->contains("taxes") && (*row)["taxes"].is_array())
        for (const Json &t : (*row)["taxes"]) {
            const double v = std::stod("0" + jtext(t, "tax_value"));
            if (o.toMinor(v) == 0) continue;
            const QString rate = QString::fromStdString(jtext(t, "tax_per"));
            QString printedTax;
            for (const QString &l : lines)
                if (l.contains(QLatin1Char('@') + rate + QLatin1Char('%')) ||
                    l.contains(QLatin1Char('@') + QString::number(rate.toDouble()) + QLatin1Char('%')))
                    printedTax = lastAmount(l);
            if (!shows(printedTax, v))
                return fail("the bill adds up", "receipt of " + sale.orderNo + " prints tax at " + rate.toStdString() +
                                                    " % '" + printedTax.toStdString() + "', stored " + money(v) + all);
        }
    // Each line's amount as stored.
    if (row->contains("order") && (*row)["order"].is_array())
        for (const Json &l : (*row)["order"]) {
            const QString name = QString::fromStdString(jtext(l, "dishname"));
            const double amount = std::stod("0" + jtext(l, "price"));
            bool found = false;
            QString seen;
            for (const QString &p : lines)
                if (p.startsWith(name + QLatin1Char(' '))) {
                    seen += QStringLiteral(" '") + p + QStringLiteral("'");
                    found |= shows(lastAmount(p), amount);
                }
            if (!found)
                return fail("the bill adds up", "receipt of " + sale.orderNo + " prints line " + name.toStdString() +
                                                    seen.toStdString() + ", stored amount " + money(amount) + all);
        }
}

} // namespace scen
