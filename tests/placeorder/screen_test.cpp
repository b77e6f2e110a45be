// What the screen shows under its settings, and screenshots of both
// arrangements, empty and with a cart, light and dark.

#include "placeorder_fixture.h"

#include "screens/placeorder/item_area.h"
#include "support/text_contrast.h"

#include "database/db_cuisine_group.h"
#include "helper/color_helper.h"
#include "ui/common/trevko_button.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace pofix;

namespace {
template <typename T = QWidget>
T *find(QWidget *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}
} // namespace

TEST_F(PlaceOrderTest, ProgressMarkUntilTheCatalogueIsCounted)
{
    category();
    loadProvider();
    PlaceOrder unshown(PlaceOrderCallbacks{});
    EXPECT_EQ(unshown.state().categoryCount, -1);
    EXPECT_NE(find(&unshown, "progressMark"), nullptr);
    EXPECT_EQ(find(&unshown, "landUI"), nullptr);
    EXPECT_EQ(find(&unshown, "portUI"), nullptr);
    EXPECT_EQ(find(&unshown, "cartList"), nullptr);
}

// The drop-in parts set while the screen still counts its catalogue: none
// may show before the counted body holds it (an item area shown early would
// pick its mode from a catalogue not yet counted).
TEST_F(PlaceOrderTest, SlotsSetWhileCountingShowOnlyInTheCountedBody)
{
    struct ShowLog : QObject {
        const PlaceOrderState *state = nullptr;
        std::vector<int> counts; // the category count at each show
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Show) counts.push_back(state->categoryCount);
            return false;
        }
    };
    struct Case {
        const char *name;
        QSize size;
    };
    const std::vector<Case> cases = {{"landscape", QSize(1280, 800)}, {"portrait", QSize(600, 900)}};
    category();
    DBDishes::addDishes(Json::array({item(1, "Tea")}));
    loadProvider();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        screen = std::make_unique<PlaceOrder>(PlaceOrderCallbacks{});
        screen->resize(c.size);
        auto *area = new QWidget;
        auto *bar = new QWidget;
        auto *field = new QLineEdit(bar);
        ShowLog areaLog, barLog;
        areaLog.state = barLog.state = &st();
        area->installEventFilter(&areaLog);
        bar->installEventFilter(&barLog);
        screen->setItemArea(area);
        screen->setScanBar(bar, field);
        screen->show();
        ASSERT_TRUE(testenv::waitUntil([&] { return area->isVisible() && bar->isVisible(); }));
        QWidget *body = find(screen.get(), "body");
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(body->isAncestorOf(area));
        EXPECT_TRUE(body->isAncestorOf(bar));
        for (const std::vector<int> *counts : {&areaLog.counts, &barLog.counts}) {
            ASSERT_FALSE(counts->empty());
            for (int n : *counts) EXPECT_EQ(n, 1);
        }
        area->removeEventFilter(&areaLog);
        bar->removeEventFilter(&barLog);
        screen.reset();
    }
}

TEST_F(PlaceOrderTest, ArrangementFollowsTheWindowShape)
{
    category();
    open(QSize(900, 900));
    EXPECT_TRUE(st().isPortrait);
    EXPECT_NE(find(screen.get(), "portUI"), nullptr);
    // Portrait menu view: the confirm bar; grey and deaf while the cart is empty.
    auto *bar = find<QPushButton>(screen.get(), "confirmBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("#707070")));
    st().extraLine = line("11", "1", "5");
    QTest::mouseClick(bar, Qt::LeftButton);
    EXPECT_TRUE(st().menuShown);
    st().extraLine.reset();
    addLine(line("11", "1", "100"));
    testenv::run(st().cal());
    screen->redrawNow();
    bar = find<QPushButton>(screen.get(), "confirmBar");
    EXPECT_TRUE(bar->styleSheet().contains(QStringLiteral("#063970")));
    EXPECT_EQ(find<QLabel>(screen.get(), "lineBadge")->text(), "1");
    QTest::mouseClick(bar, Qt::LeftButton);
    EXPECT_FALSE(st().menuShown);
    // The cart view: no action bar (so no hidden listener), the grand total and a back button.
    EXPECT_FALSE(st().visible.value_or(true));
    EXPECT_NE(find(screen.get(), "grandTotalRow"), nullptr);
    QTest::mouseClick(find<TrevkoFilledButton>(screen.get(), "btnBack")->button(), Qt::LeftButton);
    testenv::waitUntil([&] { return st().menuShown; });
    EXPECT_TRUE(st().menuShown);

    screen->resize(1200, 800);
    screen->redrawNow();
    EXPECT_FALSE(st().isPortrait);
    EXPECT_NE(find(screen.get(), "landUI"), nullptr);
}

TEST_F(PlaceOrderTest, ButtonsByOrderTypeQuickModeAndEstimate)
{
    category();
    flag("quick_mode", true);
    loadProvider();
    open();
    // Quick mode, empty cart: no "Disc".
    EXPECT_EQ(find(screen.get(), "btnDisc"), nullptr);
    addLine(line("11", "1", "100"));
    screen->redrawNow();
    EXPECT_NE(find(screen.get(), "btnDisc"), nullptr);
    EXPECT_EQ(find<QLabel>(screen.get(), "checkoutWord")->text(), "PAY");
    EXPECT_EQ(find(screen.get(), "grandTotalRow"), nullptr);

    provider->setEstimateOrder(true);
    screen->redrawNow();
    EXPECT_EQ(find<QLabel>(screen.get(), "checkoutWord")->text(), "ESTIMATE");
    provider->setEstimateOrder(false);

    st().PlaceOrderFields::orderType = QStringLiteral("dinein");
    screen->redrawNow();
    EXPECT_EQ(find(screen.get(), "btnDisc"), nullptr);
    EXPECT_EQ(find(screen.get(), "btnCheckout"), nullptr);
    EXPECT_NE(find(screen.get(), "grandTotalRow"), nullptr);
}

TEST_F(PlaceOrderTest, CheckoutButtonWithOnlyTheCouponLine)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Tea")}));
    open();
    st().extraLine = line("11", "1", "5");
    screen->redrawNow();
    // Without the line the button has no action.
    st().extraLine.reset();
    screen->redrawNow();
    EXPECT_TRUE(find<TrevkoFilledButton>(screen.get(), "btnCheckout")->isInert());
    st().extraLine = line("11", "1", "5");
    screen->redrawNow();
    scriptPayment();
    auto *pay = find<TrevkoFilledButton>(screen.get(), "btnCheckout");
    ASSERT_NE(pay, nullptr);
    EXPECT_FALSE(pay->isInert());
    QTest::mouseClick(pay->button(), Qt::LeftButton);
    EXPECT_TRUE(testenv::waitUntil([&] { return paymentArgs() != nullptr; }));
}

TEST_F(PlaceOrderTest, GroupStripAndDiscountRowConditions)
{
    category();
    CuisineGroupPojo g;
    g.id = QStringLiteral("5");
    g.name = QStringLiteral("Hot");
    g.categoryId = QStringLiteral("1");
    DBCuisineGroup::addCuisineGroup(g);
    flag("category_tag", true);
    open();
    ASSERT_TRUE(st().categoryGroups.has_value());
    EXPECT_NE(find(screen.get(), "groupStrip"), nullptr);
    st().largeCatalogue = true;
    screen->redrawNow();
    EXPECT_EQ(find(screen.get(), "groupStrip"), nullptr);
    st().largeCatalogue = false;

    for (const char *disc : {"", "0"}) {
        st().itemDisc = QString::fromLatin1(disc);
        screen->redrawNow();
        EXPECT_EQ(find(screen.get(), "discountRow"), nullptr) << disc;
    }
    st().itemDisc = QStringLiteral("12.50");
    screen->redrawNow();
    ASSERT_NE(find(screen.get(), "discountRow"), nullptr);
    EXPECT_EQ(find<QLabel>(screen.get(), "discountAmount")->text(), "- Rs 12.50");
}

// One discount shows one figure: the cart's total is the sum of what the
// lines say they save, in the terms the discount is stated in.
TEST_F(PlaceOrderTest, TheDiscountTotalIsWhatTheLinesSave)
{
    struct Case {
        const char *name;
        bool beforeTax;
        const char *lineDiscount; // 10 % of 110.00 with its 10 % tax, or of its 100.00 before tax
        const char *beforeTaxPrice = "100";
        const char *shown = nullptr; // the figure as the bill takes it, when the line holds it unrounded
    };
    category();
    DBDishes::addDishes(Json::array({item(11, "Masala Tea")}));
    setting("menu_ui", QStringLiteral("vertical")); // the cart beside the items, as the demo till is set up
    // 10.05 before tax is 11.06 with tax; the price's tax worked back from
    // what is left puts 10.06 between the before-tax figures. A whole line
    // whose catalogue price before tax is a unit above 110.00's worked back.
    for (const Case c : {Case{"stated with tax", false, "11.00"}, Case{"stated before tax", true, "10.00"},
                         Case{"stated before tax, tax worked back a unit apart", true, "10.05"},
                         Case{"a whole line stated before tax", true, "100.01", "100.01"},
                         // A worked figure held as worked (a loyalty 10 % of 10.05): its
                         // binary value lies under the half, the bill takes it up.
                         Case{"an unrounded figure stated with tax", false, "1.005", "100", "1.01"},
                         Case{"an unrounded figure stated before tax", true, "1.005", "100", "1.01"}}) {
        SCOPED_TRACE(c.name);
        screen.reset();
        resetCart();
        flag("discount_price_without_tax", c.beforeTax);
        loadProvider();
        open();
        itemarea::install(screen.get()); // the cart line tiles, as the home screen sets them
        DishOrderPojo l = line("11", "1", "110", c.beforeTaxPrice);
        l.discountPer = QStringLiteral("10");
        l.totDiscount = QString::fromLatin1(c.lineDiscount);
        addLine(l);
        testenv::run(st().cal());
        screen->redrawNow();
        const QString shown = QStringLiteral("Rs ") + QString::fromLatin1(c.shown ? c.shown : c.lineDiscount);
        ASSERT_TRUE(testenv::waitUntil([&] { return find<QLabel>(screen.get(), "savingNote") != nullptr; }));
        EXPECT_EQ(find<QLabel>(screen.get(), "savingNote")->text(),
                  AppLocalizations::instance().translate("txt_save") + ": " + shown);
        ASSERT_NE(find<QLabel>(screen.get(), "discountAmount"), nullptr);
        EXPECT_EQ(find<QLabel>(screen.get(), "discountAmount")->text(), "- " + shown);
    }
}

TEST_F(PlaceOrderTest, Screenshots)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Masala Tea"), item(12, "Butter Bun"), item(13, "Soap")}));
    DBPaymentType::addType(mode("1", "Cash"));
    DBPaymentType::addType(mode("2", "Card"));
    DBPaymentType::addType(mode("3", "UPI"));
    flag("quick_mode", true);
    flag("multiple_order", true);
    flag("split_status", true);
    struct Look {
        const char *name;
        bool dark;
    };
    for (const Look look : {Look{"light", false}, Look{"dark", true}}) {
        ColorHelper::applyTheme(look.dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        for (const QSize size : {QSize(1280, 800), QSize(720, 1280)}) {
            for (const bool withCart : {false, true}) {
                resetCart();
                loadProvider();
                open(size);
                if (withCart) {
                    addLine(line("11", "2", "25"));
                    addLine(line("12", "1", "40"));
                    DishOrderPojo s = line("13", "3", "30");
                    s.discountPer = QStringLiteral("10");
                    addLine(s);
                    testenv::run(st().cal());
                }
                screen->redrawNow();
                testenv::waitUntil([] { return false; }, 30);
                const QString file = QStringLiteral("billing_%1_%2_%3.png")
                                         .arg(size.width() > size.height() ? "landscape" : "portrait",
                                              withCart ? "cart" : "empty", look.name);
                EXPECT_TRUE(screen->grab().save(QDir(testenv::outputDir()).filePath(file))) << file.toStdString();
                screen.reset();
            }
        }
    }
    ColorHelper::applyTheme(ColorHelper::buildLightTheme());
}

// In the dark theme every text of the screen, empty and with a cart (its
// tabs, line names, quantities and totals, the buttons), stands out from what
// lies behind it by WCAG's 4.5:1, and every icon by 3:1, in both arrangements.
TEST_F(PlaceOrderTest, EveryTextOfTheDarkScreenStandsOutFromItsBackground)
{
    category();
    DBDishes::addDishes(Json::array({item(11, "Masala Tea"), item(12, "Butter Bun"), item(13, "Soap")}));
    DBPaymentType::addType(mode("1", "Cash"));
    DBPaymentType::addType(mode("2", "Card"));
    flag("quick_mode", true);
    setting("menu_ui", QStringLiteral("vertical")); // categories beside the grid, as the demo till is set up
    ColorHelper::applyTheme(ColorHelper::buildDarkTheme());
    for (const QSize size : {QSize(1280, 800), QSize(720, 1280)}) {
        for (const bool withCart : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height())
                             .arg(withCart ? "cart" : "empty").toStdString());
            resetCart();
            loadProvider();
            open(size);
            // The item grid and the cart line tiles, as the home screen sets them.
            itemarea::install(screen.get());
            if (withCart) {
                addLine(line("11", "2", "25"));
                DishOrderPojo s = line("13", "3", "30");
                s.discountPer = QStringLiteral("10");
                addLine(s);
                testenv::run(st().cal());
            }
            screen->redrawNow();
            testenv::waitUntil([] { return false; }, 30);
            const std::vector<textcontrast::Reading> all = textcontrast::readTexts(screen.get());
            EXPECT_GT(all.size(), 5u);
            const std::vector<textcontrast::Reading> low = textcontrast::below(screen.get(), 4.5);
            EXPECT_TRUE(low.empty()) << textcontrast::describe(low).toStdString();
            // The cart lines' icons too (plus and minus, discount and remove),
            // and the order-type tabs' symbols.
            if (QWidget *cart = withCart ? find(screen.get(), "cartList") : nullptr) {
                const std::vector<textcontrast::Reading> dim = textcontrast::iconsBelow(cart, 3.0);
                EXPECT_TRUE(dim.empty()) << textcontrast::describe(dim).toStdString();
            }
            QWidget *tabs = find(screen.get(), "orderActionTabs");
            ASSERT_NE(tabs, nullptr);
            const std::vector<textcontrast::Reading> symbols = textcontrast::readIcons(tabs);
            EXPECT_GE(symbols.size(), 2u);
            const std::vector<textcontrast::Reading> dimSymbols = textcontrast::iconsBelow(tabs, 3.0);
            EXPECT_TRUE(dimSymbols.empty()) << textcontrast::describe(dimSymbols).toStdString();
            screen.reset();
        }
    }
    ColorHelper::applyTheme(ColorHelper::buildLightTheme());
}

TEST_F(PlaceOrderTest, TappingACartLineOpensTheLineEditor)
{
    category();
    open();
    const BillingPunch saved = BillingPunch::current();
    std::vector<std::pair<int, bool>> edits;
    BillingPunch::current().updateCartItem = [&](DishOrderPojo, int index, QWidget *, bool offer) -> QCoro::Task<void> {
        edits.emplace_back(index, offer);
        co_return;
    };
    addLine(line("11", "1", "100"));
    addLine(line("12", "1", "100"));
    DishOrderPojo plainOffer = line("13", "1", "0");
    DishOrderPojo optionOffer = line("14", "1", "0");
    optionOffer.preflag = QStringLiteral("true");
    OfferHelper::offerItemList = {plainOffer, optionOffer};
    screen->redrawNow();
    QTest::mouseClick(find<QPushButton>(screen.get(), "cartTile1"), Qt::LeftButton);
    // An offer line without options ignores the tap.
    QTest::mouseClick(find<QPushButton>(screen.get(), "offerTile0"), Qt::LeftButton);
    QTest::mouseClick(find<QPushButton>(screen.get(), "offerTile1"), Qt::LeftButton);
    BillingPunch::current() = saved;
    EXPECT_EQ(edits, (std::vector<std::pair<int, bool>>{{1, false}, {1, true}}));
}
