// The size-and-colour family screen offscreen against the fake outlet
// server: option chips, the grid, the checks, and the save of a parent and
// its variants, one request after another, with partial failures.

#include "itemmaster_fixture.h"

#include "database/db_dishes.h"
#include "rules/retail_barcode.h"
#include "screens/itemmaster/variant_matrix_screen.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

namespace {

using Screen = VariantMatrixScreen;

// The "combo" entry is there to be left out: the first test expects two categories and "12"
// preselected, so another entry or another order here changes the counts and every expected
// cuisine_id.
const Json kCategories = Json::array({{{"cuisine_id", 1}, {"cuisine_name", "Breakfast combos"}, {"type", "combo"}},
                                      {{"cuisine_id", 12}, {"cuisine_name", "Apparel"}},
                                      {{"cuisine_id", 13}, {"cuisine_name", "Footwear"}}});

// The tests work the screen through its named widgets and then read what reached the fake server,
// so an object name changed in the screen breaks the lookups here.
class VariantMatrixTest : public ItemMasterTest {
protected:
    void SetUp() override
    {
        ItemMasterTest::SetUp();
        // The reply has to be in place before a screen opens, because openLoaded waits for this
        // request and for the categories that come from it.
        server.setReply("get_cuisine_by_restaurant", Reply::json(kCategories));
    }

    // Waits first for the category request and then for the categories to show in the screen,
    // since a request that has arrived does not mean its reply has been taken in. The checks are
    // EXPECT because an ASSERT cannot return from a function with a result; on a timeout the
    // screen is still returned and the test goes on.
    Screen *openLoaded()
    {
        Screen *s = open(new Screen(), true);
        EXPECT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("get_cuisine_by_restaurant").empty(); }));
        EXPECT_TRUE(testenv::waitUntil([&] { return !s->categories().empty(); }));
        settle();
        return s;
    }
    // Types an option and presses Enter, or the add button.
    void addOption(Screen *s, bool size, const QString &text, bool byButton = false)
    {
        const QString input = size ? QStringLiteral("sizeInput") : QStringLiteral("colorInput");
        type(s, input, text);
        if (byButton) {
            click(s->findChild<QWidget *>(size ? "addSize" : "addColor"));
        } else {
            // The named widget wraps the line edit, so the key goes to the inner QLineEdit, where
            // the typing happens.
            QTest::keyClick(s->findChild<QWidget *>(input)->findChild<QLineEdit *>(), Qt::Key_Return);
        }
        settle();
    }
    // Lists the titles in the order findChildren gives the rows, leaving out rows that are
    // themselves hidden. isHidden looks at the row's own state, not at whether its parents are on
    // screen.
    static QStringList cellTitles(Screen *s)
    {
        QStringList t;
        for (auto *row : s->findChildren<QWidget *>("cellRow"))
            if (!row->isHidden()) t << row->property("cell").toString();
        return t;
    }
    static QPushButton *button(Screen *s, const char *name) { return s->findChild<QPushButton *>(name); }
    // The stock field of the visible row of a cell.
    static QWidget *stockOf(Screen *s, const QString &cell)
    {
        for (auto *row : s->findChildren<QWidget *>("cellRow"))
            if (!row->isHidden() && row->property("cell").toString() == cell) return row->findChild<QWidget *>("stock");
        // No visible row has this title. setStock turns the null into a test failure instead of
        // using it.
        return nullptr;
    }
    // Types like a user, so that the field's own handling of keys takes part. The old text is
    // selected and erased first; an empty text therefore leaves the field blank and does not keep
    // the "0" it started with.
    static void setStock(QWidget *field, const QString &text)
    {
        // ASSERT leaves only this helper, not the test that called it, so the test continues with
        // the stock unset.
        ASSERT_NE(field, nullptr);
        auto *edit = field->findChild<QLineEdit *>();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QCoreApplication::processEvents();
    }
    // Gives two sizes and one colour, so a full save is three requests: the parent and two
    // variants. The spaces around the name, the brand and " M " are deliberate, as the tests
    // expect trimmed values. One size goes in by the button, the other options by Enter.
    void fillShirt(Screen *s)
    {
        type(s, "itemName", "  Cotton Shirt ");
        type(s, "brand", " VelnaWear ");
        type(s, "price", "499");
        type(s, "hsn", "6109");
        addOption(s, true, "S");
        addOption(s, true, " M ", true);
        addOption(s, false, "Red");
    }
    // Needs both conditions: the count alone could be met while the last reply is still being
    // handled, and isSaving alone could be false before anything was sent. The count runs from the
    // start of the test or the last clearRequests, so a second save must ask for a higher number.
    bool saveDone(Screen *s, size_t requests)
    {
        return testenv::waitUntil([&] { return server.requestsTo("add_item").size() >= requests && !s->isSaving(); });
    }
};

} // namespace

// Follows one family through two saves. The first sends the parent, S and M, and M is refused; the
// second sends M alone under the parent that already exists.
TEST_F(VariantMatrixTest, ACottonShirtInTwoSizesSavesOneAndKeepsTheFailedRow)
{
    Screen *s = openLoaded();
    ASSERT_EQ(s->categories().size(), 2u);
    EXPECT_EQ(s->categoryId().value_or(""), "12");
    EXPECT_EQ(s->findChild<QComboBox *>("category")->currentText(), "Apparel");
    fillShirt(s);
    EXPECT_EQ(s->sizes(), (QStringList{"S", "M"}));
    // The label multiplies the options out before any grid exists: two sizes by one colour.
    EXPECT_EQ(button(s, "generate")->text(), "Generate grid (2 \u00d7 1 = 2)");
    EXPECT_FALSE(s->findChild<QWidget *>("grid")->isVisible());
    click(button(s, "generate"));
    settle();
    EXPECT_EQ(cellTitles(s), (QStringList{"Red / S", "Red / M"}));
    EXPECT_EQ(s->findChild<QLabel *>("gridTitle")->text(), "2 SKUs \u2014 set stock per variant:");
    EXPECT_EQ(button(s, "saveAll")->text(), "Save all 2 SKUs");
    EXPECT_EQ(static_cast<TrevkoTextField *>(stockOf(s, "Red / S"))->text(), "0");
    // The x does not survive, so this row goes out with in_stock "12".
    setStock(stockOf(s, "Red / S"), "1x2"); // digits only
    setStock(stockOf(s, "Red / M"), "");
    shot(s, "variant_matrix_grid");

    // The parent is 57; the medium size fails once.
    int variantReplies = 0;
    server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        if (r.endpoint != QLatin1String("add_item")) return std::nullopt;
        // A request without parent_id is the parent itself; variants carry the id returned here.
        // That is how the handlers in these tests tell the two apart.
        if (r.field("parent_id").isEmpty()) return Reply::json(Json{{"success", 1}, {"id", 57}});
        ++variantReplies;
        // S is variant reply 1 and M is reply 2, so M is refused on the first save. On the retry
        // the counter stands at 3 and the same size goes through.
        if (r.field("attr_size") == QLatin1String("M") && variantReplies == 2)
            return Reply::json(Json{{"success", 0}, {"msg", "Server busy"}});
        return Reply::json(Json{{"success", 1}, {"id", 100 + variantReplies}});
    });
    click(button(s, "saveAll"));
    // Three requests: the parent, Red / S and the refused Red / M.
    ASSERT_TRUE(saveDone(s, 3));
    settle();
    const auto adds = sent("add_item");
    ASSERT_EQ(adds.size(), 3u);
    // The whole field list is compared, so an extra or a lost field fails as well. The parent
    // tracks no stock, has a blank barcode, size and colour, and carries no parent_id.
    EXPECT_EQ(adds[0], (SentFields{{"restaurant_id", "7"},
                                   {"rest_unique_id", "u-7"},
                                   {"dish_name", "Cotton Shirt"},
                                   {"item_type", "composite_item"},
                                   {"cuisine_id", "12"},
                                   {"composite_item_track_stock", "false"},
                                   {"sold_by", "each"},
                                   {"price", "499"},
                                   {"in_stock", "0"},
                                   {"low_stock", "0"},
                                   {"barcode_no", ""},
                                   {"hsn_no", "6109"},
                                   {"brand", "VelnaWear"},
                                   {"attr_size", ""},
                                   {"attr_color", ""}}));
    // The seed is the parent id times 1000 plus the row's position from 1: 57 gives 57001 for S
    // and 57002 for M.
    const QString codeS = RetailBarcode::ean13FromSeed(57001);
    const QString codeM = RetailBarcode::ean13FromSeed(57002);
    // A variant repeats the parent's category, price, hsn and brand, and adds its own name, stock,
    // barcode, size and colour. It also turns stock tracking on.
    EXPECT_EQ(adds[1], (SentFields{{"restaurant_id", "7"},
                                   {"rest_unique_id", "u-7"},
                                   {"dish_name", "Cotton Shirt - Red / S"},
                                   {"item_type", "composite_item"},
                                   {"cuisine_id", "12"},
                                   {"composite_item_track_stock", "true"},
                                   {"sold_by", "each"},
                                   {"price", "499"},
                                   {"in_stock", "12"},
                                   {"low_stock", "0"},
                                   {"barcode_no", codeS},
                                   {"hsn_no", "6109"},
                                   {"brand", "VelnaWear"},
                                   {"attr_size", "S"},
                                   {"attr_color", "Red"},
                                   {"parent_id", "57"}}));
    EXPECT_EQ(value(adds[2], "dish_name"), "Cotton Shirt - Red / M");
    EXPECT_EQ(value(adds[2], "in_stock"), "0"); // a blank stock
    EXPECT_EQ(value(adds[2], "barcode_no"), codeM);

    // Reported, and the failed row stays for another try.
    EXPECT_EQ(feedback.toasts().back(), "Created 1 of 2 SKUs");
    EXPECT_FALSE(closed());
    // The created row has left the grid, so a second save cannot send it twice, and the button
    // counts what remains.
    EXPECT_EQ(cellTitles(s), (QStringList{"Red / M"}));
    EXPECT_EQ(button(s, "saveAll")->text(), "Save all 1 SKUs");
    // The parent's id outlives the partial save; the retry depends on it to hang M on the same
    // family.
    EXPECT_EQ(s->parentId(), "57");
    shot(s, "variant_matrix_partial");

    click(button(s, "saveAll"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    const auto again = sent("add_item");
    ASSERT_EQ(again.size(), 4u); // no second parent
    EXPECT_EQ(value(again[3], "parent_id"), "57");
    // M is now the only row but keeps the code of position 2. Numbering the remaining rows afresh
    // would give it 57001, which S already has.
    EXPECT_EQ(value(again[3], "barcode_no"), codeM);
    EXPECT_EQ(value(again[3], "dish_name"), "Cotton Shirt - Red / M");
    EXPECT_EQ(resultText(), "12");
    // The count covers the rows of this attempt, not the whole family.
    EXPECT_EQ(feedback.toasts().back(), "Created 1 of 1 SKUs");
}

// The price field takes a plain number: a thousands separator typed into
// it is not kept, so "1,299" goes out as 1299.
TEST_F(VariantMatrixTest, ThePriceFieldKeepsAPlainNumber)
{
    Screen *s = openLoaded();
    type(s, "price", "1,299");
    EXPECT_EQ(s->findChild<QWidget *>("price")->findChild<QLineEdit *>()->text(), "1299");
    // Only the first point stays. The second is dropped and the digit after it kept, so 12.5.0
    // becomes 12.50.
    type(s, "price", "12.5.0");
    EXPECT_EQ(s->findChild<QWidget *>("price")->findChild<QLineEdit *>()->text(), "12.50");
}

// Each step puts right just what the last message complained of, so the next message shows which
// check follows. The category check does not come up, because loading has already preselected one.
TEST_F(VariantMatrixTest, ChecksComeInOrderAndChipsKeepTheGridHonest)
{
    Screen *s = openLoaded();
    click(button(s, "generate"));
    EXPECT_EQ(feedback.toasts().back(), "Add at least one size and one color");
    // Called directly, since the save button is not visible while there is no grid to save.
    s->saveAll();
    settle();
    EXPECT_EQ(feedback.toasts().back(), "Enter an item name");
    type(s, "itemName", "Shirt");
    s->saveAll();
    settle();
    EXPECT_EQ(feedback.toasts().back(), "Enter a price");
    type(s, "price", "300");
    s->saveAll();
    settle();
    EXPECT_EQ(feedback.toasts().back(), "Generate the size \u00d7 color grid first");

    addOption(s, true, "S");
    addOption(s, false, "Red");
    // Differs from "Red" only in case, so it counts as a duplicate: the first spelling stays and
    // the input is cleared.
    addOption(s, false, "red");
    EXPECT_EQ(s->colors(), QStringList{"Red"});
    EXPECT_TRUE(s->controller("color")->text().isEmpty());
    // Blank text is treated differently from a duplicate: no chip is added and the typed spaces
    // stay in the input.
    addOption(s, false, "   ");
    EXPECT_EQ(s->controller("color")->text(), "   ");
    click(button(s, "generate"));
    settle();
    EXPECT_EQ(s->cells().size(), 1u);
    addOption(s, false, "Blue"); // a new colour empties the grid
    EXPECT_TRUE(s->cells().empty());
    EXPECT_FALSE(s->findChild<QWidget *>("grid")->isVisible());
    // The grid does not fill itself again after a change of options; it has to be generated anew.
    click(button(s, "generate"));
    settle();
    EXPECT_EQ(cellTitles(s), (QStringList{"Red / S", "Blue / S"}));
    // Removing a size empties the grid and hides the save.
    click(s->findChild<QWidget *>("sizeChips")->findChild<QToolButton *>("removeChip"));
    settle();
    // S was the only size, so no combination is left either.
    EXPECT_TRUE(s->sizes().isEmpty());
    EXPECT_TRUE(s->cells().empty());
    EXPECT_FALSE(button(s, "saveAll")->isVisible());
    // None of the refused saves above got as far as the server.
    EXPECT_TRUE(server.requestsTo("add_item").empty());
}

// Tries two ways of getting no usable parent, a success without an id and a plain refusal. Neither
// may let a variant go out, since it would have no parent_id to carry.
TEST_F(VariantMatrixTest, AFailedParentSendsNoVariantAndKeepsTheGrid)
{
    Screen *s = openLoaded();
    fillShirt(s);
    click(button(s, "generate"));
    settle();
    server.queueReply("add_item", Reply::json(Json{{"success", 1}})); // stored, but no id to hang variants on
    // Refused under an error status (an error page would leave it not known).
    server.queueReply("add_item", Reply::json(Json{{"success", 0}}, 500));
    click(button(s, "saveAll"));
    ASSERT_TRUE(saveDone(s, 1));
    settle();
    EXPECT_EQ(feedback.toasts().back(), "Could not create the parent item");
    // The first save did get an answer, so this one sends the parent again without the question
    // that follows a lost answer.
    click(button(s, "saveAll"));
    ASSERT_TRUE(saveDone(s, 2));
    settle();
    // Both requests are attempts at the parent; a variant sent after either would make the count
    // larger.
    EXPECT_EQ(server.requestsTo("add_item").size(), 2u);
    EXPECT_EQ(feedback.toasts().back(), "Could not create the parent item");
    EXPECT_EQ(s->cells().size(), 2u);
    EXPECT_TRUE(button(s, "saveAll")->isEnabled());
    EXPECT_FALSE(closed());
}

// A parent whose answer was lost may be on the server: the next save asks
// before it creates a second one, and only a "yes" sends it.
TEST_F(VariantMatrixTest, AParentWithoutAnAnswerAsksBeforeASecondOne)
{
    Screen *s = openLoaded();
    fillShirt(s);
    click(button(s, "generate"));
    settle();
    // The connection is dropped without a reply, so the screen cannot tell whether the parent was
    // stored.
    server.queueReply("add_item", Reply::dropped());
    click(button(s, "saveAll"));
    ASSERT_TRUE(saveDone(s, 1));
    settle();
    EXPECT_TRUE(feedback.toasts().back().contains("may have recorded it")) << feedback.toasts().back().toStdString();

    // Empties the script first, so that the dialog found below is the one this save opens.
    DialogScript::clear();
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    click(button(s, "saveAll"));
    // Waits for the question before waiting for the save to end; otherwise isSaving could be read
    // before the save had begun.
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
    ASSERT_TRUE(testenv::waitUntil([&] { return !s->isSaving(); }));
    // Still only the lost request: the "no" sent nothing.
    EXPECT_EQ(server.requestsTo("add_item").size(), 1u);

    // Answers each later add_item alike, so the variants get 59 too; only the parent's id matters
    // here. The id is a text here and a number in other tests, and the screen takes both.
    server.setReply("add_item", Reply::json(Json{{"success", 1}, {"id", "59"}}));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    click(button(s, "saveAll"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    // One lost parent, one parent after the "yes" and two variants make four.
    EXPECT_EQ(server.requestsTo("add_item").size(), 4u); // the parent, then its two variants
}

TEST_F(VariantMatrixTest, VariantsOfALargeParentGetCodesOfTheirOwnAndSkipStoredOnes)
{
    // A stored item already has what would be the first variant's code of parent 57.
    DBDishes::addDishes(Json::array({Json{{"dishid", 5},
                                          {"cusineid", "12"},
                                          {"dishname", "Old tee"},
                                          {"price", "100"},
                                          {"barcode_no", RetailBarcode::ean13FromSeed(57001).toStdString()}}}));
    Screen *s = openLoaded();
    fillShirt(s);
    // Three sizes by two colours give six variants, so each family here is seven requests with its
    // parent.
    addOption(s, true, "L");
    addOption(s, false, "Blue");
    click(button(s, "generate"));
    settle();
    // The handler captures this by reference, so assigning a new value below changes the id given
    // to the next family's parent.
    QString parent = "57";
    server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        if (r.endpoint != QLatin1String("add_item")) return std::nullopt;
        if (r.field("parent_id").isEmpty()) return Reply::json(Json{{"success", 1}, {"id", parent.toStdString()}});
        return Reply::json(Json{{"success", 1}, {"id", 1}});
    });
    QSet<QString> codes;
    click(button(s, "saveAll"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    auto adds = sent("add_item");
    ASSERT_EQ(adds.size(), 7u);
    EXPECT_NE(value(adds[1], "barcode_no"), RetailBarcode::ean13FromSeed(57001));
    // Only the taken code is replaced. The second variant keeps 57002 and does not move up or down
    // because of the first.
    EXPECT_EQ(value(adds[2], "barcode_no"), RetailBarcode::ean13FromSeed(57002));
    // Starts at 1 to pass over the parent, whose barcode is not part of the comparison.
    for (size_t i = 1; i < adds.size(); ++i) codes.insert(value(adds[i], "barcode_no"));

    // Two parents of ten million and more: no code shared with each other or the first family.
    for (const char *p : {"10000000", "10000001"}) {
        // At ten million the plain seed no longer fits: 10000000 times 1000 plus 1 has eleven
        // digits, while the code has room for ten between its "20" and the check digit.
        parent = QString::fromLatin1(p);
        // Without this the wait in openLoaded would be met by the earlier screen's category
        // request, and the indexes into adds would start with the old family.
        server.clearRequests();
        Screen *next = openLoaded();
        fillShirt(next);
        addOption(next, true, "L");
        addOption(next, false, "Blue");
        click(button(next, "generate"));
        settle();
        click(button(next, "saveAll"));
        ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
        adds = sent("add_item");
        ASSERT_EQ(adds.size(), 7u);
        for (size_t i = 1; i < adds.size(); ++i) {
            const QString code = value(adds[i], "barcode_no");
            EXPECT_EQ(code.size(), 13);
            // The last digit must fit the twelve before it, also for codes that do not come from
            // the plain seed.
            EXPECT_EQ(code.right(1), RetailBarcode::checkDigit(code.left(12)));
            codes.insert(code);
            EXPECT_EQ(value(adds[i], "parent_id"), parent);
        }
    }
    // Three families of six variants; any code used twice would make the set smaller.
    EXPECT_EQ(codes.size(), 18);
}

// Variants whose request fails on the way (a server error page, a reply
// that is not JSON, one that is not a map) are counted as not created, and the
// screen keeps all of them for another try under the same parent.
TEST_F(VariantMatrixTest, VariantsLostOnTheWayAreReportedAndKept)
{
    Screen *s = openLoaded();
    fillShirt(s);
    addOption(s, true, "L");
    click(button(s, "generate"));
    settle();
    // Queued replies are used in order of the requests: this one for the parent, the next three
    // for S, M and L.
    server.queueReply("add_item", Reply::json(Json{{"success", 1}, {"id", "58"}}));
    // Refusals; an error page or a body that is not JSON would leave the
    // variant not known (asked before it is sent again).
    server.queueReply("add_item", Reply::json(Json{{"success", 0}}, 500));
    server.queueReply("add_item", Reply::json(Json{{"success", 0}, {"message", "Duplicate SKU"}}));
    // Valid JSON but a list, so it holds no success member; the variant counts as not created.
    server.queueReply("add_item", Reply::json(Json::array()));
    click(button(s, "saveAll"));
    ASSERT_TRUE(saveDone(s, 4));
    settle();
    EXPECT_EQ(feedback.toasts().back(), "Created 0 of 3 SKUs");
    EXPECT_FALSE(closed());
    EXPECT_EQ(cellTitles(s), (QStringList{"Red / S", "Red / M", "Red / L"}));
    EXPECT_TRUE(button(s, "saveAll")->isEnabled());
    // The form has to take input again after a save in which nothing was created.
    EXPECT_TRUE(s->findChild<QWidget *>("page")->isEnabled());

    // The next try sends the three again with the codes they had.
    const auto first = sent("add_item");
    server.setReply("add_item", Reply::json(Json{{"success", 1}, {"id", "70"}}));
    click(button(s, "saveAll"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    const auto all = sent("add_item");
    // Four requests from the first save and three from the second, with no parent among the
    // latter.
    ASSERT_EQ(all.size(), 7u);
    for (size_t i = 0; i < 3; ++i) {
        // The variants start at index 4 in the full list and at index 1 in the first save, where
        // index 0 is the parent.
        EXPECT_EQ(value(all[4 + i], "parent_id"), "58");
        EXPECT_EQ(value(all[4 + i], "barcode_no"), value(first[1 + i], "barcode_no"));
        EXPECT_EQ(value(all[4 + i], "barcode_no"), RetailBarcode::ean13FromSeed(58001 + int64_t(i)));
    }
    EXPECT_EQ(feedback.toasts().back(), "Created 3 of 3 SKUs");
}

// After a save that created some rows, a new grid (Generate again, or a
// colour added) keeps the family: no second parent, no row sent twice, and
// a variant whose answer was lost and that the server holds is not sent again.
TEST_F(VariantMatrixTest, ANewGridAfterAPartialSaveKeepsTheFamily)
{
    Screen *s = openLoaded();
    fillShirt(s);
    click(button(s, "generate"));
    settle();
    server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        if (r.endpoint != QLatin1String("add_item")) return std::nullopt;
        if (r.field("parent_id").isEmpty()) return Reply::json(Json{{"success", 1}, {"id", 57}});
        // Refuses size M in whatever colour, so Red / S is the one row created by the first save.
        if (r.field("attr_size") == QLatin1String("M")) return Reply::json(Json{{"success", 0}});
        return Reply::json(Json{{"success", 1}, {"id", 101}});
    });
    click(button(s, "saveAll"));
    ASSERT_TRUE(saveDone(s, 3));
    settle();
    EXPECT_EQ(feedback.toasts().back(), "Created 1 of 2 SKUs");
    // Index 0 is the parent and index 1 is Red / S. Its code is kept to prove that later rows do
    // not reuse it.
    const QString codeS = value(sent("add_item")[1], "barcode_no");

    // Generate again: Red / S is on the server already.
    click(button(s, "generate"));
    settle();
    EXPECT_EQ(s->parentId(), "57");
    // Generating again works out both combinations but leaves out the one already created.
    EXPECT_EQ(cellTitles(s), (QStringList{"Red / M"}));
    // A colour added: the grid is the family's missing rows.
    addOption(s, false, "Blue");
    // A new colour empties the grid, yet the family's parent must survive it, or the next save
    // would create another.
    EXPECT_EQ(s->parentId(), "57");
    click(button(s, "generate"));
    settle();
    // Two sizes by two colours are four combinations, less the stored Red / S. Sizes lead the
    // order, so Blue / S comes before the M rows.
    EXPECT_EQ(cellTitles(s), (QStringList{"Blue / S", "Red / M", "Blue / M"}));
    server.setHandler([&](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        if (r.endpoint != QLatin1String("add_item")) return std::nullopt;
        // Accepts a parent too, so a second one would show up in the count and the parent_id
        // checks below instead of stopping the save.
        return Reply::json(Json{{"success", 1}, {"id", 102}});
    });
    // Leaves only the second save in adds, so the loop below sees no request of the first.
    server.clearRequests();
    click(button(s, "saveAll"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    const auto adds = sent("add_item");
    ASSERT_EQ(adds.size(), 3u); // no second parent, no second Red / S
    // Starts with the code of the stored Red / S, so the three new codes must differ from it as
    // well as from each other.
    QSet<QString> codes{codeS};
    for (const auto &a : adds) {
        EXPECT_EQ(value(a, "parent_id"), "57");
        EXPECT_NE(value(a, "dish_name"), "Cotton Shirt - Red / S");
        codes.insert(value(a, "barcode_no"));
    }
    EXPECT_EQ(codes.size(), 4); // each row its own code
}

// Row S is left without an answer while the parent and M succeed. The next save asks the server
// for the row's barcode first, and an item found there settles the row without another add_item.
TEST_F(VariantMatrixTest, AVariantWithoutAnAnswerThatTheServerHoldsIsNotSentAgain)
{
    Screen *s = openLoaded();
    fillShirt(s);
    click(button(s, "generate"));
    settle();
    server.queueReply("add_item", Reply::json(Json{{"success", 1}, {"id", "58"}}));
    server.queueReply("add_item", Reply::dropped());
    server.queueReply("add_item", Reply::json(Json{{"success", 1}, {"id", "59"}}));
    click(button(s, "saveAll"));
    ASSERT_TRUE(saveDone(s, 3));
    settle();
    // M was confirmed and has gone; S stays because its outcome is not known.
    EXPECT_EQ(cellTitles(s), (QStringList{"Red / S"}));
    server.setReply("get_item_by_barcode", Reply::json(Json{{"success", 1}, {"item", Json{{"dishid", "60"}}}}));
    click(button(s, "saveAll"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    // The same three as after the first save: the parent, S without an answer, and M. The lookup
    // took the place of sending S again.
    EXPECT_EQ(server.requestsTo("add_item").size(), 3u);
    EXPECT_EQ(server.requestsTo("get_item_by_barcode").size(), 1u);
}
