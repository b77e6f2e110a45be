// The inventory frames and rows, the supplier, location and outlet pickers
// and the small purchase-order dialogs, opened over a shown window.

#include "inventory_fixture.h"

#include "ui/inventory/add_inv_confirmation_dialog.h"
#include "ui/inventory/choose_list_dialog.h"
#include "ui/inventory/choose_po_send.h"
#include "ui/inventory/inventory_dialog_theme.h"
#include "ui/inventory/outlets_dialog.h"
#include "ui/inventory/supplier_dialog.h"

#include <QLabel>
#include <QToolButton>

namespace {

// Opens pickers and dialogs over the fixture's window and collects their answers. A test passes
// the task from a dialog's open() to start(), finds the dialog with waitForDialog(), taps in it,
// then waits in answered() before reading the result. The outer optional that start() returns says
// whether the dialog has finished. Where the answer is itself optional, an empty inner one means
// that nothing was chosen, so the tests dereference twice to reach it.
class FramesTest : public InventoryTest {
protected:
    // Opens a dialog as its openers do and keeps what it answers.
    template <typename R>
    std::shared_ptr<std::optional<R>> start(QCoro::Task<R> task)
    {
        // Shared between the test and the coroutine below, so the slot stays valid whichever of
        // the two ends first.
        auto out = std::make_shared<std::optional<R>>();
        // The task and the slot are passed as parameters, not captured: parameters live in the
        // coroutine's own frame, while captures would die with this temporary lambda at the end of
        // the statement, before the dialog has answered.
        [](QCoro::Task<R> t, std::shared_ptr<std::optional<R>> out) -> QCoro::Task<void> {
            R r = co_await std::move(t);
            *out = std::move(r);
        }(std::move(task), out);
        return out;
    }
    // Waits until the coroutine in start() has filled the slot. It is true even when the dialog
    // was closed without a choice, so callers check the inner value separately.
    template <typename R>
    static bool answered(const std::shared_ptr<std::optional<R>> &r)
    {
        return testenv::waitUntil([&] { return r->has_value(); });
    }
};

// The table fixes both limits. A wide dialog keeps 32 pixels free, so 580 on 400 gives 368. 280 is
// the floor once the screen has room for it, so 200 on 1280 grows to 280. On 300 only 268 would
// remain: there 580 gets 280, but 200 stays 200. The last two rows sit on the border: 312 - 32 is
// exactly 280, and 311 would give 279.
TEST(InventoryFrames, DialogWidthFollowsTheScreen)
{
    struct Case {
        int preferred, screen, width;
    };
    const Case cases[] = {{580, 400, 368}, {580, 300, 280}, {580, 1280, 580}, {200, 300, 200},
                          {200, 1280, 280}, {480, 312, 280}, {480, 311, 280}};
    for (const Case &c : cases)
        EXPECT_EQ(InventoryDialogFrame::widthFor(c.preferred, c.screen), c.width) << c.preferred << " on " << c.screen;
}

TEST_F(FramesTest, DataTileShowsWhatItIsGivenAndIsInertWithoutATap)
{
    InventoryDataTile::Params p;
    p.title = QStringLiteral("Paneer");
    InventoryDataTile bare(p, &window);
    // A text that was not given gets no label at all, so these accessors return null and callers
    // have to check.
    EXPECT_EQ(bare.valueLabel(), nullptr);
    EXPECT_EQ(bare.subtitleLabel(), nullptr);
    EXPECT_FALSE(bare.isTappable());
    int taps = 0;
    p.value = QStringLiteral("4.00 pcs");
    p.subtitle = QString(); // empty: not shown
    // The counter is captured by reference, so it is declared ahead of the tile that holds the
    // callback.
    p.onTap = [&taps] { ++taps; };
    InventoryDataTile tile(p, &window);
    tile.resize(300, 60);
    tile.show();
    EXPECT_EQ(tile.value(), "4.00 pcs");
    EXPECT_EQ(tile.subtitleLabel(), nullptr);
    tap(&tile);
    EXPECT_EQ(taps, 1);

    // A line row: the secondary unit under the name, the unit after the quantity, the price at the end.
    StockItemPojo line;
    line.stockItemName = QStringLiteral("Toned Milk");
    line.addStock = QStringLiteral("2");
    line.unitName = QStringLiteral("LITRE");
    line.stockDate = QStringLiteral("2026-01-01");
    line.totalPrice = QStringLiteral("84");
    // The secondary unit becomes a second title line, joined as name-value: "Crate" and 12 give
    // "Crate-12".
    line.customUnit = Json{{"id", 4}, {"unit_name", "Crate"}, {"unit_value", 12}};
    ListItemRow row(line, {}, &window);
    EXPECT_EQ(row.title(), "Toned Milk\nCrate-12");
    EXPECT_EQ(row.value(), "2 LITRE");
    EXPECT_EQ(row.subtitle(), "2026-01-01");
    ASSERT_NE(row.findChild<QLabel *>(QStringLiteral("linePrice")), nullptr);
    EXPECT_EQ(row.findChild<QLabel *>(QStringLiteral("linePrice"))->text(), "84");
    // With price, secondary unit and unit name gone, the row drops their separators too: the title
    // has no line break and the value is "2" without a trailing space.
    line.totalPrice = std::nullopt;
    line.customUnit = std::nullopt;
    line.unitName = QString();
    ListItemRow plain(line, {}, &window);
    EXPECT_EQ(plain.title(), "Toned Milk");
    EXPECT_EQ(plain.value(), "2");
    EXPECT_EQ(plain.findChild<QLabel *>(QStringLiteral("linePrice")), nullptr);
}

TEST_F(FramesTest, CategoryRowFiltersCollapsesAndKeepsItsRows)
{
    const CatInventoryPojo grocery = CatInventoryPojo::fromJson(inventory()[1]);
    std::vector<QString> tapped;
    // The row starts with the search text already applied. "SUG" finds "Sugar", so matching
    // ignores case.
    ItemRow row(grocery, [&tapped](const StockItemPojo &s) { tapped.push_back(*s.stockItemId); }, false,
                QStringLiteral("SUG"), &window);
    row.resize(500, 400);
    row.show();
    ASSERT_EQ(row.shownRows().size(), 1);
    EXPECT_EQ(row.shownRows()[0]->title(), "Sugar");
    EXPECT_TRUE(row.isExpanded());
    tap(row.heading());
    EXPECT_FALSE(row.isExpanded());
    // Clearing the search while collapsed must rebuild the list without expanding it, hence the
    // second heading tap below before a row is tapped.
    row.setSearchText(QString());
    EXPECT_EQ(row.shownRows().size(), 3); // built while collapsed too
    tap(row.heading());
    ASSERT_TRUE(row.isExpanded());
    // Lets pending events, such as the layout of the rows just expanded, run before one of them is
    // tapped.
    QCoreApplication::processEvents();
    tap(row.shownRows()[2]);
    // Exactly one id: the two taps on the heading did not reach the item callback.
    EXPECT_EQ(tapped, std::vector<QString>{"43"});
    row.setSearchText(QStringLiteral("milk"));
    EXPECT_TRUE(row.shownRows().isEmpty()); // heading only

    const CatInventoryPojo empty = CatInventoryPojo::fromJson(inventory()[2]);
    ItemRow none(empty, {}, true, QString(), &window);
    EXPECT_TRUE(none.shownRows().isEmpty());
}

// isSelected() flips at once, while selectionLook() moves between 0.0 and 1.0 over time. The
// checks right after setSelected() catch a jump, and the waits need the exact end value to be
// reached.
TEST_F(FramesTest, PickerTileChangesItsLookGradually)
{
    InventoryPickerTile tile(QStringLiteral("Pending"), QStringLiteral("inventory_2"), false, {}, &window);
    tile.resize(300, 48);
    tile.show();
    EXPECT_EQ(tile.selectionLook(), 0.0);
    tile.setSelected(true);
    EXPECT_TRUE(tile.isSelected());
    EXPECT_LT(tile.selectionLook(), 1.0); // not at once
    ASSERT_TRUE(testenv::waitUntil([&] { return tile.selectionLook() == 1.0; }));
    tile.setSelected(false);
    EXPECT_GT(tile.selectionLook(), 0.0);
    ASSERT_TRUE(testenv::waitUntil([&] { return tile.selectionLook() == 0.0; }));
}

TEST_F(FramesTest, SupplierAndLocationPickersAnswerTheEntryTapped)
{
    // Two entries of the same name: the one tapped comes back.
    const Json suppliers = Json::parse(R"([{"supplier_id":7,"supplier_name":"Fresh Farms"},
        {"supplier_id":9,"supplier_name":"Fresh Farms"},{"supplier_id":8}])");
    auto r = start(SupplierDialog::open(&window, suppliers));
    auto *d = waitForDialog<SupplierDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->tiles().size(), 3);
    EXPECT_EQ(d->tiles()[0]->title(), "Fresh Farms");
    // The third entry has no supplier_name; it still gets a tile, with an empty title, so tile
    // positions keep matching list positions.
    EXPECT_EQ(d->tiles()[2]->title(), "");
    EXPECT_FALSE(d->tiles()[1]->isSelected());
    tap(d->tiles()[1]);
    ASSERT_TRUE(answered(r));
    ASSERT_TRUE(**r);
    // Only the id tells the two "Fresh Farms" entries apart: a lookup by name could return 7
    // instead of 9.
    EXPECT_EQ((***r)["supplier_id"], 9);

    // An empty list: title and close button, no rows; closing answers nothing.
    auto e = start(LocationDialog::open(&window, Json::array()));
    auto *l = waitForDialog<LocationDialog>();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->tiles().isEmpty());
    EXPECT_EQ(child<QLabel>(l, QStringLiteral("frameTitle"))->text(), tr("select_location"));
    tap(child(l, QStringLiteral("frameClose")));
    ASSERT_TRUE(answered(e));
    // The slot is filled but the inner optional is empty, which is how closing differs from still
    // being open.
    EXPECT_FALSE(**e);

    // Dismissed by a tap beside it: nothing either.
    const Json locations = Json::parse(R"([{"id":11,"name":"Central Warehouse"}])");
    auto b = start(LocationDialog::open(&window, locations));
    ASSERT_NE(waitForDialog<LocationDialog>(), nullptr);
    // The wait above ensures that a dialog is open, so there is a topmost host to take the tap.
    DialogHost::topmost(&window)->tapBarrier();
    ASSERT_TRUE(answered(b));
    EXPECT_FALSE(**b);
    // A result that is no position in the list yields nothing: 3 lies past the single entry, and
    // the text "0" is not converted to position 0.
    EXPECT_FALSE(pickedEntry(locations, QVariant(3)));
    EXPECT_FALSE(pickedEntry(locations, QVariant(QStringLiteral("0"))));
}

TEST_F(FramesTest, OutletsPickerAnswersTheOutlet)
{
    RestaurantPojo a, b;
    a.id = QStringLiteral("101");
    a.name = QStringLiteral("Demo Mart");
    b.id = QStringLiteral("102");
    b.name = QStringLiteral("Demo Mart Indiranagar");
    auto r = start(OutletsDialog::open(&window, {a, b}));
    auto *d = waitForDialog<OutletsDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->tiles()[1]->title(), "Demo Mart Indiranagar");
    EXPECT_EQ(child<QLabel>(d, QStringLiteral("frameTitle"))->text(), tr("select_outlet"));
    tap(d->tiles()[1]);
    ASSERT_TRUE(answered(r));
    ASSERT_TRUE(**r);
    // Checked by id, since the names of both outlets start alike.
    EXPECT_EQ(*(**r)->id, "102");
}

TEST_F(FramesTest, ChoosePOSendAnswersSupplierOrOutlet)
{
    // The button name and the answer differ for the second pair: "toLocation" is labelled as a
    // location but answers "outlet", the string callers must compare with.
    for (const auto &[button, answer] : {std::pair{"toSupplier", "supplier"}, std::pair{"toLocation", "outlet"}}) {
        auto r = start(ChoosePOSend::open(&window));
        auto *d = waitForDialog<ChoosePOSend>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(child<TrevkoFilledButton>(d, QStringLiteral("toLocation"))->label(), tr("location"));
        tap(child(d, QString::fromLatin1(button)));
        ASSERT_TRUE(answered(r));
        EXPECT_EQ(**r, QString::fromLatin1(answer));
    }
    auto c = start(ChoosePOSend::open(&window));
    auto *d = waitForDialog<ChoosePOSend>();
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("frameClose")));
    ASSERT_TRUE(answered(c));
    EXPECT_FALSE(**c);
}

// The answer here is a plain struct with btn and note, not an optional, so a dismissal has to show
// in the fields themselves.
TEST_F(FramesTest, AddInvDialogAnswersTheButtonAndTheNote)
{
    struct Case {
        bool showNote;
        const char *note;
        const char *button;
        const char *btn;
    };
    // The note comes back with "no" as well as with "yes", and is empty when the field is hidden
    // or left blank.
    const Case cases[] = {{false, "", "yesBtn", "yes"}, {true, "call first", "noBtn", "no"},
                          {true, "call first", "yesBtn", "yes"}, {true, "", "yesBtn", "yes"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.button) + c.note);
        auto r = start(AddInvDialog::open(&window, QStringLiteral("Send?"), QStringLiteral("Close"), c.showNote));
        auto *d = waitForDialog<AddInvDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(child(d, QStringLiteral("noteField")) != nullptr, c.showNote);
        EXPECT_EQ(child<QLabel>(d, QStringLiteral("message"))->text(), "Send?");
        // Typing is skipped for an empty note, which also covers the case where the field does not
        // exist.
        if (*c.note) type(d, "noteField", QString::fromLatin1(c.note));
        tap(child(d, QString::fromLatin1(c.button)));
        ASSERT_TRUE(answered(r));
        EXPECT_EQ((*r)->btn, c.btn);
        EXPECT_EQ((*r)->note, c.note);
    }
    // Closed by the frame: neither yes nor no.
    auto r = start(AddInvDialog::open(&window, QStringLiteral("Send?"), QStringLiteral("Close"), true));
    auto *d = waitForDialog<AddInvDialog>();
    ASSERT_NE(d, nullptr);
    type(d, "noteField", "x");
    tap(child(d, QStringLiteral("frameClose")));
    ASSERT_TRUE(answered(r));
    // An empty btn marks the dismissal even though a note was typed, so callers can tell it from a
    // "no".
    EXPECT_EQ((*r)->btn, "");
}

// Unlike the supplier, location and outlet pickers, a tap here only changes selectedIndex(); the
// dialog stays open until a button ends it, and submit returns the index held at that moment.
TEST_F(FramesTest, ChooseListDialogMovesTheChoiceAndSubmitsIt)
{
    const QStringList statuses{QStringLiteral("All"), QStringLiteral("Pending"), QStringLiteral("Closed")};
    // Submit without a tap: the index it opened with.
    auto r = start(ChooseListDialog::open(&window, statuses, 1, QStringLiteral("Choose status")));
    auto *d = waitForDialog<ChooseListDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->tiles()[1]->isSelected());
    tap(child(d, QStringLiteral("submitBtn")));
    ASSERT_TRUE(answered(r));
    EXPECT_EQ(**r, 1);
    // A tap moves the choice without closing; "txt_close" then answers nothing.
    auto c = start(ChooseListDialog::open(&window, statuses, 0, QStringLiteral("Choose status")));
    d = waitForDialog<ChooseListDialog>();
    ASSERT_NE(d, nullptr);
    tap(d->tiles()[2]);
    EXPECT_EQ(d->selectedIndex(), 2);
    EXPECT_TRUE(d->tiles()[2]->isSelected());
    EXPECT_FALSE(d->tiles()[0]->isSelected());
    // Still unanswered after the tap: the new choice lives in the dialog alone, and closing then
    // discards index 2.
    EXPECT_FALSE(c->has_value());
    tap(child(d, QStringLiteral("closeBtn")));
    ASSERT_TRUE(answered(c));
    EXPECT_FALSE(**c);
    // An empty list: the title and the buttons; submit gives back the index.
    auto e = start(ChooseListDialog::open(&window, {}, 4, QStringLiteral("Choose status")));
    d = waitForDialog<ChooseListDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->tiles().isEmpty());
    tap(child(d, QStringLiteral("submitBtn")));
    ASSERT_TRUE(answered(e));
    EXPECT_EQ(**e, 4);
}

} // namespace
