// Order lines, summary rows, item tiles, buttons, chips and app bars.

#include "controls_fixture.h"
#include "support/text_contrast.h"

#include "database/key_const.h"
#include "helper/color_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/plain_label.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Puts the one price text into both price and priceperdish and doesn't multiply by the quantity,
// so line("Cake", "2", "40") carries 40 in both. Status, discount, modifiers and comment are not
// set here; a test that needs them sets them on the returned line.
OrderDetailPojo line(const char *name, const char *qty, const char *price)
{
    OrderDetailPojo l;
    l.dishname = QString(name);
    l.quantity = QString(qty);
    l.priceperdish = QString(price);
    l.price = QString(price);
    return l;
}
} // namespace

TEST_F(ControlsTest, CancelledOrderVoidsEveryLineOtherwiseOnlyStatusThree)
{
    // Only b has a status of its own. The order status is the second argument of the widget: "4"
    // voids a and b alike, while "1" leaves the decision to each line, so there only b is void.
    OrderDetailPojo a = line("Tea", "1", "10"), b = line("Cake", "2", "40");
    b.status = QString("3");
    OrderItemsUI cancelled({a, b}, "4");
    OrderItemsUI open({a, b}, "1");
    EXPECT_TRUE(cancelled.view(a).isVoid);
    EXPECT_TRUE(cancelled.view(b).isVoid);
    EXPECT_FALSE(open.view(a).isVoid);
    EXPECT_TRUE(open.view(b).isVoid);
    // The row widgets are found by object names numbered from 0 in list order, so line1 is b.
    // Their "void" property has to agree with what view() says of the same line.
    EXPECT_TRUE(open.findChild<QWidget *>("line1")->property("void").toBool());
    EXPECT_FALSE(open.findChild<QWidget *>("line0")->property("void").toBool());
}

TEST_F(ControlsTest, OrderLineTitleModifiersAndSaving)
{
    // Built without lines, because view() works from the line it is handed. One widget therefore
    // serves all the cases below.
    OrderItemsUI rows({}, "1");
    OrderDetailPojo l = line("Rice", "1.5", "60");
    l.weight = QString("1.5");
    EXPECT_EQ(rows.view(l).title, "Rice"); // weight without a unit name: the plain name
    l.displayName = QString("kg");
    EXPECT_EQ(rows.view(l).title, "Rice 1.5 kg");

    OrderDetailPojo m = line("Pizza", "1", "200");
    Pre p1, p2;
    p1.prenm = QString("Cheese");
    p2.prenm = QString("Olives");
    m.pre = std::vector<Pre>{p1, p2};
    m.pref = QString("Extra hot");
    EXPECT_EQ(rows.view(m).modifiers, "") << "preflag is not \"true\"";
    // The flag is what lets modifiers through at all. Once it is "true" the names in pre win, one
    // to a row, and the text in pref is left out although it is set.
    m.preflag = QString("true");
    EXPECT_EQ(rows.view(m).modifiers, "Cheese\nOlives");
    // With the list present but empty, the pref text takes its place.
    m.pre = std::vector<Pre>{};
    EXPECT_EQ(rows.view(m).modifiers, "Extra hot");

    // Zero in either spelling, an empty text and a text that is no number all have to give an
    // empty saving, so the row shows no saving of nothing.
    for (const char *d : {"0", "0.00", "", "n/a"}) {
        m.discount = QString(d);
        EXPECT_EQ(rows.view(m).saving, "") << d;
    }
    m.discount = QString("5");
    // Only the translated word and the space after it are fixed here; how the amount is written is
    // left open.
    EXPECT_TRUE(rows.view(m).saving.startsWith(trevko::tr("txt_save") + " "));
    m.comment = QString("no onion");
    EXPECT_EQ(rows.view(m).comment, QString::fromUtf8("📝 no onion"));
}

// An order's lines (the quantity badge, the title, the price) and an item
// tile read in the dark theme.
TEST_F(ControlsTest, OrderLinesAndItemTilesReadInTheDarkTheme)
{
    // The theme is shared by the whole process, so it is set before the widgets are made and put
    // back to light at the end. The checks in between are EXPECTs, which carry on after a failure,
    // so the last line is still reached.
    ColorHelper::applyTheme(ColorHelper::buildDarkTheme());
    {
        // The inner block destroys the page, and with it the child widgets, before the theme
        // changes back.
        QWidget page(window.get());
        page.setObjectName("page");
        page.setAttribute(Qt::WA_StyledBackground);
        // Gives the texts the dark theme's own surface to be measured against. The #page selector
        // keeps the rule from applying to the child widgets.
        page.setStyleSheet(QStringLiteral("#page { background: %1; }").arg(trevko::css(trevko::theme().surface)));
        page.resize(600, 300);
        auto *col = new QVBoxLayout(&page);
        col->addWidget(new OrderItemsUI({line("Ball Pen", "1", "339.84"), line("Tea", "2", "10")}, "1", &page));
        col->addWidget(new ItemUI(QVariantMap{{"dishid", "424242"}, {"dishname", "Soap"}, {"price", "12"}}, {}, &page));
        page.show();
        QCoreApplication::processEvents();
        // Guards against an empty pass: if no texts were found, the list of low readings below
        // would be empty too. The limit of 4.5 is the usual minimum contrast ratio for
        // normal-sized text.
        EXPECT_GE(textcontrast::readTexts(&page).size(), 4u);
        const std::vector<textcontrast::Reading> low = textcontrast::below(&page, 4.5);
        EXPECT_TRUE(low.empty()) << textcontrast::describe(low).toStdString();
    }
    ColorHelper::applyTheme(ColorHelper::buildLightTheme());
}

TEST_F(ControlsTest, SummaryRowsEmphasiseTotals)
{
    // A label ending in "total" counts, with a small or a capital T and as part of a word or on
    // its own.
    for (const char *l : {"Subtotal", "Grand Total", "Tax total"}) { EXPECT_TRUE(trevkoOrder::isEmphasised(l)) << l; }
    for (const char *l : {"Discount", "Round off"}) { EXPECT_FALSE(trevkoOrder::isEmphasised(l)) << l; }
    // The row is made without a parent, so the unique_ptr has to own it.
    std::unique_ptr<QWidget> row(trevkoOrder::calRow("Grand Total", "₹ 120.00"));
    EXPECT_TRUE(row->property("emphasised").toBool());
    EXPECT_EQ(row->findChild<QLabel *>("value")->text(), "₹ 120.00");
    std::unique_ptr<QWidget> pts(trevkoOrder::calPointRow("Redeem point(20)", "20.00", "(1 pts=1)"));
    EXPECT_EQ(pts->findChild<QLabel *>("note")->text(), "(1 pts=1)");
}

TEST_F(ControlsTest, ItemTileShowsThePriceUnformattedAndSkipsUnknownItems)
{
    // The stored text must end the label as it is: 120 gains no decimals and 120.5 is not padded
    // to 120.50. What stands before the number is left open.
    for (const char *price : {"120", "120.5"}) {
        ItemUI tile(QVariantMap{{"dishid", "424242"}, {"dishname", "Soap"}, {"price", price}}, {}, window.get());
        EXPECT_TRUE(tile.findChild<QLabel *>("price")->text().endsWith(price));
    }
    ItemUI tile(QVariantMap{{"dishid", "424242"}, {"dishname", "Soap"}, {"price", "1"}}, {}, window.get());
    // Not in the local item table: no sheet.
    testenv::run(tile.printLabel());
    EXPECT_TRUE(DialogScript::opened().isEmpty());
    EXPECT_TRUE(DialogHost::openHosts().isEmpty());
}

TEST_F(ControlsTest, ItemTileFormResultReachesTheCallbackOnlyAsText)
{
    QStringList changes;
    // The factory is shared by all tiles, so the test replaces it here and empties it again at the
    // end. The object name given to the form is the key under which the scripted answers below are
    // pushed.
    ItemUI::itemForm() = [](const QVariantMap &) {
        auto *w = new QLabel("form");
        w->setObjectName("ItemScreen");
        return w;
    };
    ItemUI tile(QVariantMap{{"dishid", "1"}, {"dishname", "Soap"}, {"price", "1"}},
                [&](QString c) { changes << c; }, window.get());
    // Each answer is queued before the openForm() that uses it. Of the three results, a text, a
    // bool and none at all, only the text may reach the callback, so changes ends with the single
    // entry "cat-9".
    DialogScript::push("ItemScreen", QVariant(QString("cat-9")));
    testenv::run(tile.openForm());
    DialogScript::push("ItemScreen", QVariant(true));
    testenv::run(tile.openForm());
    DialogScript::push("ItemScreen", std::nullopt);
    testenv::run(tile.openForm());
    EXPECT_EQ(changes, QStringList{"cat-9"});
    ItemUI::itemForm() = {};
}

TEST_F(ControlsTest, ButtonsWithoutARoutineAreInert)
{
    int taps = 0;
    // An empty routine turns this button grey, while the red one below has none either and keeps
    // its fill. The corner radius is 5 with curved set and 0 without it.
    TrevkoButton grey("Save", {}, {.curved = true});
    TrevkoButton blue("Save", [&] { ++taps; });
    TrevkoButtonRed red("Skip", {});
    TrevkoGRAYButton gray("No", [&] { ++taps; }, 10);
    // Grey, and its white text still reads on it.
    EXPECT_EQ(grey.fill().saturation(), 0);
    EXPECT_GE(textcontrast::ratio(grey.fill(), Qt::white), 4.5);
    EXPECT_EQ(grey.cornerRadius(), 5);
    EXPECT_EQ(blue.fill(), trevko::btnBgColor());
    EXPECT_EQ(blue.cornerRadius(), 0);
    EXPECT_EQ(red.fill(), trevko::darkRed()); // keeps its colour
    EXPECT_EQ(gray.bottomMargin(), 10);
    // All four are clicked, but only blue and gray carry a routine, hence two taps. The clicks on
    // grey and red have to pass without effect.
    for (TrevkoFilledButton *b : std::initializer_list<TrevkoFilledButton *>{&grey, &blue, &red, &gray}) {
        b->show();
        QTest::mouseClick(b->button(), Qt::LeftButton);
    }
    EXPECT_EQ(taps, 2);
    auto *content = new QLabel("custom");
    // Custom content takes the place of the label, so the button's own text is empty. The button
    // becomes the content's parent and so deletes it; the test must not.
    TrevkoButton withContent("Label", [] {}, {.content = content});
    EXPECT_EQ(withContent.button()->text(), "");
    EXPECT_EQ(content->parentWidget(), withContent.button());
    EXPECT_GE(blue.button()->minimumHeight(), 50);
}

// A button takes a single "&" for a shortcut mark; the filled buttons (any
// translated label such as "Print & Share Bill") show it as written, with
// no shortcut letter, and so does any text passed through literalText.
TEST_F(ControlsTest, ButtonsShowAnAmpersandAsWritten)
{
    TrevkoButton share("Print & Share Bill", [] {});
    QToolButton tool;
    tool.setText(trevko::literalText("Fruits & Vegetables"));
    struct Case {
        const QAbstractButton *button;
        const char *shown;
    };
    for (const Case &c : {Case{share.button(), "Print & Share Bill"}, Case{&tool, "Fruits & Vegetables"}}) {
        SCOPED_TRACE(c.shown);
        // A lone "&" would turn the character after it into an Alt shortcut, so an empty sequence
        // shows that the mark was doubled.
        EXPECT_TRUE(QKeySequence::mnemonic(c.button->text()).isEmpty());
        // What is drawn: each "&&" is one "&".
        EXPECT_EQ(QString(c.button->text()).replace("&&", "&"), QString::fromUtf8(c.shown));
    }
}

TEST_F(ControlsTest, ChipsReportTheirTapAndShrinkLongLabels)
{
    std::vector<bool> got;
    std::unique_ptr<TrevkoChipButton> sel(trevkoCustom::chipUI1("A", true, nullptr, [&](bool v) { got.push_back(v); }, 14));
    std::unique_ptr<TrevkoChipButton> plain(trevkoCustom::chipUI1("B", false, nullptr, [&](bool v) { got.push_back(v); }, 14));
    QTest::mouseClick(sel.get(), Qt::LeftButton);
    QTest::mouseClick(plain.get(), Qt::LeftButton);
    // A chip reports the state it would change to, not the one it has: the selected chip sends
    // false, the unselected one true, in the order of the clicks.
    EXPECT_EQ(got, (std::vector<bool>{false, true}));

    std::unique_ptr<TrevkoChipButton> chip(
        trevkoCustom::trevkoChip1(nullptr, false, "A very long category name that cannot fit", {}, true));
    // Qt holds back the resize event of a hidden widget until it is shown, so the size is set
    // first and show() then delivers it. With the last argument true the label shrinks from 18
    // pixels but not below 12; without it, as in the next chip, it stays at 18.
    chip->resize(140, 50);
    chip->show();
    EXPECT_GE(chip->labelPixelSize(), 12);
    EXPECT_LT(chip->labelPixelSize(), 18);
    std::unique_ptr<TrevkoChipButton> fixed(trevkoCustom::trevkoChip1(nullptr, false, "A very long category name", {}));
    fixed->resize(140, 50);
    EXPECT_EQ(fixed->labelPixelSize(), 18);
}

TEST_F(ControlsTest, AppBarCloseStripRunsOnClickOrClosesTheDialog)
{
    int clicks = 0;
    std::unique_ptr<QWidget> bar(trevkoAppBar::trevkoAP("Title", nullptr, nullptr, [&] { ++clicks; }));
    QTest::mouseClick(bar->findChild<QToolButton *>("trevkoCloseBtn1"), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    // Without onClick the strip closes the route it is on (here a dialog).
    auto *page = new QWidget;
    page->setObjectName("FullPage");
    auto *lay = new QVBoxLayout(page);
    lay->addWidget(trevkoAppBar::trevkoAP("Page", page));
    // Started and left running, because the dialog only finishes with the click further down;
    // waiting for its end here would never reach that click. waitDialog finds it by the page's
    // object name.
    auto p = start(trevkoAlert::openAlertDialog(window.get(), page, false));
    DialogHost *h = waitDialog("FullPage");
    ASSERT_NE(h, nullptr);
    QTest::mouseClick(h->findChild<QToolButton *>("trevkoCloseBtn1"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    // The task has finished and so has a value, but the dialog result inside it is empty: closed
    // without an answer.
    EXPECT_FALSE(p->value->has_value());

    std::unique_ptr<QWidget> centred(trevkoAppBar::trevkoAP1("Centred", nullptr));
    EXPECT_TRUE(centred->findChild<QLabel *>("title")->alignment() & Qt::AlignHCenter);
    auto *custom = new QLabel("custom");
    // A custom widget replaces the title, so no label of that name exists and the text "x" is not
    // shown.
    std::unique_ptr<QWidget> withCustom(trevkoAppBar::trevkoAP1("x", nullptr, custom));
    EXPECT_EQ(withCustom->findChild<QLabel *>("title"), nullptr);
}

// Any label left at the automatic format shows its text as it is once it is
// shown (outside names reach labels everywhere); one that asks for rich text
// keeps it.
TEST_F(ControlsTest, LabelsArePlainUnlessTheyAskForRichText)
{
    QWidget host;
    auto *col = new QVBoxLayout(&host);
    // Read as rich text, the image would make the label about 3000 pixels high; as plain text it
    // is a line of characters. The height limit of 200 below tells the two apart.
    const QString html = QStringLiteral(R"(<b>Tea</b><img width=3000 height=3000 src="file:///etc/hostname">)");
    auto *outside = new QLabel(html, &host);
    auto *later = new QLabel(&host);
    auto *rich = new QLabel(&host);
    rich->setTextFormat(Qt::RichText);
    rich->setText(QStringLiteral("<b>Total</b>"));
    col->addWidget(outside);
    col->addWidget(later);
    col->addWidget(rich);
    host.show();
    // Set only after the label is shown, to prove that text arriving later is also kept plain, not
    // just the text present at the start.
    later->setText(html);
    QCoreApplication::processEvents();
    EXPECT_EQ(outside->textFormat(), Qt::PlainText);
    EXPECT_EQ(later->textFormat(), Qt::PlainText);
    EXPECT_LT(outside->sizeHint().height(), 200);
    EXPECT_LT(later->sizeHint().height(), 200);
    EXPECT_EQ(rich->textFormat(), Qt::RichText);
}
