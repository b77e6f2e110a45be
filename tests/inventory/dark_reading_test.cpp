// The transfer screen's chosen outlet reads in the dark theme.

#include "inventory_fixture.h"

#include "helper/color_helper.h"
#include "screens/inventory/transfer_stock_screen.h"
#include "support/text_contrast.h"

#include <QLabel>

#include <memory>

namespace {

// Runs the themed test and hands a light theme back afterwards, so that a theme chosen in one test
// does not colour the next one.
class InventoryDark : public InventoryTest {
protected:
    void TearDown() override
    {
        // The test's loop ends on dark, and it can also stop there at a failed assertion. The
        // reset therefore belongs here and not at the end of the test body.
        ColorHelper::applyTheme(ColorHelper::buildLightTheme());
        InventoryTest::TearDown();
    }
};

} // namespace

TEST_F(InventoryDark, TheTransferOutletReadsInBothThemes)
{
    // No outlet is chosen in the test, so the first entry, "Outlet Two", is the one expected on
    // the screen.
    server.setReply("get_outlet_for_item_stock_transfer",
                    Reply::json(Json::parse(R"([{"id":102,"name":"Outlet Two"},{"id":"103","name":"Outlet Three"}])")));
    server.setReply("get_transfer_item", Reply::json(Json::parse(R"([{"item_id":"42","item_name":"Salt","sold_by":"each",
        "purchased_unit_id":"1","purchased_unit_name":"pcs","used_unit_id":"1","used_unit_name":"pcs"}])")));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ColorHelper::applyTheme(dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        // A new screen is built in each round, after the theme is applied, so the colours read
        // belong to that theme from construction on.
        TransferStockScreen s;
        s.resize(1000, 700);
        s.show();
        ASSERT_TRUE(testenv::waitUntil([&] { return s.loadsFinished() >= 1 && !s.isBusy(); }));
        QCoreApplication::processEvents();
        // Only the outlet: the screen's other pieces are not this screen's own drawing.
        std::vector<textcontrast::Reading> outlet;
        for (const textcontrast::Reading &r : textcontrast::readTexts(&s))
            if (r.where.endsWith(QLatin1String("outletName"))) outlet.push_back(r);
        // Exactly one reading must match. With none, outlet[0] below would be out of range.
        ASSERT_EQ(outlet.size(), 1u) << textcontrast::describe(textcontrast::readTexts(&s)).toStdString();
        EXPECT_EQ(outlet[0].text, "Outlet Two");
        EXPECT_GE(outlet[0].ratio, 4.5) << textcontrast::describe(outlet).toStdString();
    }
}
