// The variation-group and unit pickers, and the shared item-master controls.

#include "itemmaster_fixture.h"

#include "helper/color_helper.h"
#include "screens/itemmaster/unit_dialog.h"
#include "screens/itemmaster/variation_dialog.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_theme.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Checks what the group and unit pickers return to their caller and how the shared item-master
// controls look. A picker test opens a dialog through the fixture, drives it by object names, and
// reads the result once closed() holds; cancel and closeSquare leave that result without a value.
// The groups below mix a number id with text ids and include one pref_type, Combo, that neither
// tab lists. The control tests build widgets directly and read their colours and sizes, and the
// last one puts back the application-wide look it changes.
const Json kGroups = Json::array({{{"id", 1}, {"category_name", "Cup"}, {"pref_type", "Single"}},
                                  {{"id", "2"}, {"category_name", "Sugar"}, {"pref_type", "Multi"}},
                                  {{"id", "3"}, {"category_name", "Add-ons"}, {"pref_type", "Multi"}},
                                  {{"id", "4"}, {"category_name", "Legacy"}, {"pref_type", "Combo"}},
                                  {{"id", "5"}, {"category_name", "Pack size"}, {"pref_type", "Single"}}});

// All group rows share the object name groupRow, so these helpers tell them apart by the groupId
// property.
class PickerTest : public ItemMasterTest {
protected:
    // The row of a group in the tab shown.
    static QWidget *row(QWidget *dialog, const QString &id)
    {
        // isHidden() is true only for a row that was itself hidden, so a row still counts as shown
        // when just its parent is not visible.
        for (auto *w : dialog->findChildren<QWidget *>(QStringLiteral("groupRow")))
            if (w->property("groupId").toString() == id && !w->isHidden()) return w;
        // A group outside the shown tab gives null, so tests switch tabs before they use its row.
        return nullptr;
    }
    static QStringList shownIds(QWidget *dialog)
    {
        // The ids keep the order in which the widget tree holds the rows, so comparing the list
        // also checks the order on screen.
        QStringList ids;
        for (auto *w : dialog->findChildren<QWidget *>(QStringLiteral("groupRow")))
            if (!w->isHidden()) ids << w->property("groupId").toString();
        return ids;
    }
};

} // namespace

TEST_F(PickerTest, TickedGroupsComeBackInTickingOrderAfterTheAssignedOnes)
{
    // The selection starts as 4, 5, 2. Ticking 1 appends it, unticking 5 removes it and ticking 3
    // appends it, which leaves 4, 2, 1, 3.
    auto *d = open(new VariationDialog({"4", "5", "2"}, kGroups));
    settle();
    EXPECT_TRUE(d->showSingle());
    // Group 1 has a number as its id in the data and still appears as the text "1".
    EXPECT_EQ(shownIds(d), (QStringList{"1", "5"}));
    EXPECT_TRUE(row(d, "5")->property("ticked").toBool());
    tap(row(d, "1"));
    tap(row(d, "5")); // unticked
    click(d->findChild<QWidget *>("tabAddOns"));
    settle();
    EXPECT_FALSE(d->showSingle());
    EXPECT_EQ(shownIds(d), (QStringList{"2", "3"}));
    EXPECT_TRUE(row(d, "2")->property("ticked").toBool());
    tap(row(d, "3"));
    click(d->findChild<QWidget *>("tabAddOns")); // the tab shown: nothing changes
    EXPECT_FALSE(d->showSingle());
    click(d->findChild<QWidget *>("tabVariation"));
    settle();
    EXPECT_TRUE(row(d, "1")->property("ticked").toBool()); // ticks stay across tabs
    shot(d, "variation_dialog");
    click(d->findChild<QWidget *>("ok"));
    ASSERT_TRUE(closed());
    // The group of neither tab keeps its assignment.
    EXPECT_EQ((*result)->toStringList(), (QStringList{"4", "2", "1", "3"}));
}

TEST_F(PickerTest, CancelAndCloseReturnNothingAndAnEmptyTabSaysSo)
{
    const QStringList assigned{"2"};
    // The only group given is Multi, so the variation tab, which is shown first, has no rows.
    auto *d = open(new VariationDialog(assigned, Json::array({kGroups[1]})));
    settle();
    auto *none = d->findChild<QLabel *>("noData");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), tr("txt_no_data"));
    click(d->findChild<QWidget *>("tabAddOns"));
    // Group 2 came in assigned, so this tap unticks it and empties the selection.
    tap(row(d, "2"));
    EXPECT_TRUE(d->selectedIds().isEmpty());
    click(d->findChild<QWidget *>("cancel"));
    ASSERT_TRUE(closed());
    // Cancel gives no value at all rather than the now empty selection, so the caller can leave
    // its assignment alone.
    EXPECT_FALSE(result->has_value());
    EXPECT_EQ(assigned, QStringList{"2"});

    auto *again = open(new VariationDialog(assigned, kGroups));
    settle();
    click(again->findChild<QWidget *>("closeSquare"));
    ASSERT_TRUE(closed());
    EXPECT_FALSE(result->has_value());
}

TEST_F(PickerTest, UnitRowsReturnTheirMap)
{
    const Json units = Json::array({{{"id", "2"}, {"unit_name", "kg"}, {"unit_type", "weight"}},
                                    {{"id", "3"}, {"unit_name", "g"}, {"unit_type", "weight"}}});
    auto *d = open(new UnitDialog("Select used unit", units, 18));
    settle();
    // Rows are named by position from zero, not by id: unit1 is the second entry, whose id is 3.
    auto *name = d->findChild<QWidget *>("unit1")->findChild<QLabel *>("name");
    EXPECT_EQ(name->text(), "g");
    EXPECT_TRUE(name->styleSheet().contains("font-size: 18px"));
    tap(d->findChild<QWidget *>("unit1"));
    ASSERT_TRUE(closed());
    const auto unit = UnitDialog::unitOf(*result);
    ASSERT_TRUE(unit.has_value());
    // The whole map comes back, unit_type included, not just the id or the name.
    EXPECT_EQ(*unit, units[1]);

    auto *empty = open(new UnitDialog("Select purchase unit", Json::array(), 18));
    settle();
    // An empty list builds no rows, but the dialog still opens and can be closed.
    EXPECT_EQ(empty->findChild<QWidget *>("unit0"), nullptr);
    EXPECT_NE(empty->findChild<QWidget *>("trevkoAP1"), nullptr);
    click(empty->findChild<QWidget *>("closeSquare"));
    ASSERT_TRUE(closed());
    EXPECT_FALSE(UnitDialog::unitOf(*result).has_value());
}

// A unit or group name from the server that looks like HTML is drawn as the
// text it is: no bold, no 3,000-pixel image, no local file read.
TEST_F(PickerTest, NamesThatLookLikeHtmlAreDrawnAsText)
{
    const std::string hostile = R"(<b>kg</b><img width=3000 height=3000 src="file:///etc/hostname">)";
    const Json units = Json::array({{{"id", "2"}, {"unit_name", hostile}, {"unit_type", "weight"}}});
    auto *u = open(new UnitDialog("Select used unit", units, 18));
    settle();
    const Json groups = Json::array({{{"id", 1}, {"category_name", hostile}, {"pref_type", "Single"}}});
    auto *v = open(new VariationDialog({}, groups));
    settle();
    // The list is evaluated before the loop variable comes into scope, so row(v, "1") still calls
    // the helper; inside the body, row is the widget.
    for (QWidget *row : {u->findChild<QWidget *>("unit0"), row(v, "1")}) {
        ASSERT_NE(row, nullptr);
        auto *name = row->findChild<QLabel *>("name");
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(name->text().toStdString(), hostile);
        // text() returns the raw string whatever the format, so the check above would also pass
        // for a label that renders HTML. The format and the height below show that it does not.
        EXPECT_EQ(name->textFormat(), Qt::PlainText);
        EXPECT_LT(name->sizeHint().height(), 200) << "the image is not drawn";
    }
}

TEST(ItemMasterThemeTest, ChipsShowTheFlagTheirOwnerGives)
{
    // Both chips count into the same variable, so a total of 1 also shows that one click calls one
    // callback.
    int taps = 0;
    ItemMasterChip on("Each", true, [&] { ++taps; });
    ItemMasterChip off("Weight", false, [&] { ++taps; });
    EXPECT_EQ(on.fillColor(), ColorHelper::BASECLR());
    EXPECT_EQ(on.textColor(), QColor(Qt::white));
    EXPECT_EQ(on.borderColor(), ColorHelper::BASECLR());
    EXPECT_EQ(off.fillColor().alpha(), 0);
    EXPECT_EQ(off.textColor(), ColorHelper::GRAYCLR());
    EXPECT_EQ(off.borderColor(), trevko::theme().divider);
    off.click();
    // A tap only tells the owner; the chip is drawn selected once told so.
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(off.isSelectedChip());
    off.setSelectedChip(true); // not shown: no blend
    EXPECT_EQ(off.fillColor(), ColorHelper::BASECLR());
}

TEST(ItemMasterThemeTest, DialogBodyWidthAndFullWidthButtons)
{
    // The expected widths agree with 60% of a landscape width and the full portrait width, both
    // capped at 760: 1000 gives 600, while 2000 would give 1200 and is cut to 760.
    EXPECT_EQ(ItemMasterDialogBody::widthFor(QSize(2000, 1000)), 760);
    EXPECT_EQ(ItemMasterDialogBody::widthFor(QSize(600, 900)), 600);
    EXPECT_EQ(ItemMasterDialogBody::widthFor(QSize(1000, 700)), 600);
    EXPECT_EQ(ItemMasterDialogBody::widthFor(QSize(800, 800)), 760); // square counts as portrait

    QWidget narrow;
    narrow.resize(180, 200);
    auto *col = new QVBoxLayout(&narrow);
    auto *save = qobject_cast<ItemMasterButton *>(
        ItemMasterTheme::saveBtn("A very long label for a save button", {}, &narrow));
    auto *del = qobject_cast<ItemMasterButton *>(ItemMasterTheme::deleteBtn("Delete", {}, &narrow));
    // The casts give null if a factory returns another class, so this stops the test before the
    // pointers are used.
    ASSERT_TRUE(save && del);
    col->addWidget(save);
    col->addWidget(del);
    narrow.show();
    // The layout sets the button sizes only once the window is shown and its events are handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(save->height(), 46);
    EXPECT_EQ(del->height(), 46);
    // Measured against the real contents width and not 180, because a top-level layout can force
    // its window to a larger minimum size.
    EXPECT_EQ(save->width(), narrow.contentsRect().width() - col->contentsMargins().left() -
                                 col->contentsMargins().right());
    EXPECT_EQ(save->width(), del->width());
    EXPECT_EQ(save->objectName(), "saveBtn");
    EXPECT_EQ(save->fill(), ColorHelper::BASECLR());
    EXPECT_EQ(del->foreground(), ColorHelper::argb(0xFFE53935));
    EXPECT_EQ(del->outline(), ColorHelper::argb(0xFFEF5350));
    EXPECT_EQ(del->outlineWidth(), 1.5);
    EXPECT_EQ(del->fill().alpha(), 0);
    EXPECT_EQ(ItemMasterTheme::dialogShape().radius, 16);
}

TEST(ItemMasterThemeTest, SoftPanelFollowsTheThemeWhenAsked)
{
    // applyTheme changes the whole application, so its look is saved here and restored at the end
    // for the tests that follow. The checks in between are EXPECT and not ASSERT, since a failed
    // ASSERT would return before the restore.
    const QPalette before = QApplication::palette();
    const QString sheet = qApp->styleSheet();
    const QFont font = QApplication::font();
    ColorHelper::applyTheme(ColorHelper::buildLightTheme());
    EXPECT_EQ(ItemMasterTheme::softPanel(nullptr).fill, ColorHelper::argb(0xFFF7FAF9));
    ColorHelper::applyTheme(ColorHelper::buildDarkTheme());
    const auto dark = ItemMasterTheme::softPanel(nullptr);
    EXPECT_EQ(dark.fill, ColorHelper::argb(0xFF242628));
    EXPECT_EQ(dark.radius, 10);
    // A colour stores its alpha as an integer, so 0.22 comes back only approximately.
    EXPECT_NEAR(dark.border.alphaF(), 0.22, 0.01);
    qApp->setStyleSheet(sheet);
    QApplication::setFont(font);
    QApplication::setPalette(before);
}
