// The item master's screens read in the dark theme as in the light one.

#include "itemmaster_fixture.h"

#include "database/db_dishes.h"
#include "screens/itemmaster/item_master_stock_screen.h"
#include "screens/itemmaster/item_screen.h"
#include "screens/itemmaster/variant_matrix_screen.h"
#include "support/text_contrast.h"

#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace {

// Builds three item master screens on canned server replies and one local dish, then hands them to
// a contrast helper that checks their text in both themes. Each case is a builder that shows its
// screen, waits for its data and settles before returning it, because a screen still loading would
// have no prices, captions or group names to check.
class DarkItemMaster : public ItemMasterTest {};

} // namespace

TEST_F(DarkItemMaster, PricesCaptionsAndGroupNamesReadInTheDarkTheme)
{
    server.setReply("get_cuisine_by_restaurant",
                    Reply::json(Json::array({{{"cuisine_id", 6}, {"cuisine_name", "Grocery"}},
                                             {{"cuisine_id", 12}, {"cuisine_name", "Apparel"}}})));
    server.setReply("get_all_variations_new",
                    Reply::json(Json::array({{{"id", "1"}, {"category_name", "Cup"}, {"pref_type", "Single"}}})));
    server.setReply("get_all_units", Reply::json(Json::array({{{"id", "1"}, {"unit_name", "pcs"}, {"unit_type", "count"}}})));
    server.setReply("get_rest_pref", Reply::json(Json::array({{{"id", "7"}, {"text", "VAT"}, {"value", "5"}, {"tax_amount", "1"}}})));
    DBDishes::addDishes(Json::array({Json{{"dishid", "44"}, {"dishname", "Basmati Rice 1kg"}, {"cusineid", "6"},
                                          {"price", "100"}, {"price_without_tax", "90"}, {"tax_amt", "10"},
                                          {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "0"}}})},
                                          {"barcode_no", "0123"}, {"in_stock", "3"}}}));
    // The item's cat_id "1" is the id of the "Cup" group in the variations reply above, which is
    // how the item screen comes to show "Cup" as its variation name.
    const Json item{{"dishid", "91"}, {"dishname", "Neem Soap"}, {"cusineid", "6"}, {"sold_by", "each"},
                    {"price", "118"}, {"modifier_cat", Json::array({{{"cat_id", "1"}}})}};

    // Owns the screens until the test body ends, so the plain pointers the builders return stay
    // valid while the helper works on them.
    std::vector<std::unique_ptr<QWidget>> kept;
    const auto shown = [&kept](QWidget *w) {
        kept.emplace_back(w);
        w->resize(1000, 800);
        w->show();
        return w;
    };
    const std::vector<textcontrast::Screen> cases = {
        {"stock", [&]() -> QWidget * {
             auto *s = static_cast<ItemMasterStockScreen *>(shown(new ItemMasterStockScreen()));
             auto *field = s->findChild<QLineEdit *>("stockSearch");
             // ASSERT_NE needs a function returning void, so this builder uses EXPECT_NE and then
             // guards the typing itself.
             EXPECT_NE(field, nullptr);
             if (field) QTest::keyClicks(field, "Basmati");
             EXPECT_TRUE(testenv::waitUntil([&] { return !s->results().empty(); }));
             settle();
             return s;
         }},
        {"variant_matrix", [&]() -> QWidget * {
             auto *s = static_cast<VariantMatrixScreen *>(shown(new VariantMatrixScreen()));
             EXPECT_TRUE(testenv::waitUntil([&] { return !s->categories().empty(); }));
             settle();
             return s;
         }},
        {"item_with_groups", [&]() -> QWidget * {
             auto *s = static_cast<ItemScreen *>(shown(new ItemScreen(item)));
             EXPECT_TRUE(testenv::waitUntil([&] { return s->isLoaded(); }));
             settle();
             EXPECT_EQ(s->findChild<QLabel *>("variationNames")->text(), "Cup");
             return s;
         }},
    };
    // The callback saves a picture of each screen it is given, named after the case, such as
    // item_master_stock.png; a failed save fails the test.
    textcontrast::expectScreensReadInBothThemes(cases, 2, [](QWidget *s, const QString &name) {
        EXPECT_TRUE(s->grab().save(QDir(testenv::outputDir()).filePath(QStringLiteral("item_master_%1.png").arg(name))));
    });
}
