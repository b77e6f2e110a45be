// The store set-up wizard's rules without widgets: the CSV reading, the
// category names created and the texts.
#include "rules/store_setup.h"

#include <gtest/gtest.h>

namespace {

using storesetup::CsvRow;
using Json = nlohmann::ordered_json;

// Builds a category as the server would list it. The name is optional so that a test can also pass
// a category without one, which CategoryIndexLaterNameWinsAndTemplateImports needs.
CuisinePojo cat(const char *id, std::optional<QString> name)
{
    CuisinePojo c;
    c.cuisineId = QString::fromLatin1(id);
    c.cuisineName = std::move(name);
    return c;
}

// Flattens a row to "key=value" pairs in the order the row iterates. The expected strings list the
// columns sorted by key, with " price" ahead of "name", so they hold only while CsvRow iterates in
// key order. Nothing is escaped, so a cell containing "|" or "=" would read ambiguously.
QString rowText(const CsvRow &row)
{
    QStringList parts;
    for (const auto &[k, v] : row) parts << k + "=" + v;
    return parts.join("|");
}

// Braces keep no rows apart from a row without cells: an empty vector gives "", while one empty
// row would give "{}".
QString rowsText(const std::vector<CsvRow> &rows)
{
    QStringList out;
    for (const CsvRow &r : rows) out << "{" + rowText(r) + "}";
    return out.join(" ");
}

} // namespace

// Covers a single line on its own. Each comma outside quotes adds a cell, so "" gives one empty
// cell and ",," gives three. Spaces survive here; trimming shows up only in the parseCsv cases.
TEST(CsvSplitLine, QuotesCommasAndEmptyCells)
{
    // In the case that starts with ab, the quote opens after "ab", so the comma between c and d is
    // content. It closes after d, "e" joins the same cell, and the next comma ends it: "abc,de",
    // then "f".
    const struct {
        const char *line;
        QStringList cells;
    } cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"\"Ball, Blue\",Stationery,5", {"Ball, Blue", "Stationery", "5"}},
        {"\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
        {"ends,", {"ends", ""}},
        {"", {""}},
        {",,", {"", "", ""}},
        // Quoting may open anywhere in a cell; the quotes never reach it.
        {"ab\"c,d\"e,f", {"abc,de", "f"}},
        {"a;b;c", {"a;b;c"}},
        {" spaced , cells ", {" spaced ", " cells "}},
    };
    // The input line is streamed so that a failure shows which case broke, as the table has no
    // names.
    for (const auto &c : cases) EXPECT_EQ(storesetup::splitLine(QString::fromUtf8(c.line)), c.cells) << c.line;
}

// Covers whole texts. Without a recognised header the first line is data, and its cells take the
// default order name, category, price, stock, barcode, brand, hsn. Header names match in any case,
// so "NAME" yields the key "name".
TEST(CsvParse, HeaderDetectionColumnsAndBlankLines)
{
    // An empty cell and a missing one differ: ",Misc,3" gives a name key with an empty value,
    // while "Cap" under a two-column header has no price key at all. A header name keeps its
    // leading space although cells are trimmed, so that column's key is " price" and not "price".
    const struct {
        const char *what;
        const char *text;
        const char *rows;
    } cases[] = {
        {"the issue's file", "Name,Category,Price\nPen,,10\n\"Ball, Blue\",Stationery,5\n,Misc,3",
         "{category=|name=Pen|price=10} {category=Stationery|name=Ball, Blue|price=5} {category=Misc|name=|price=3}"},
        {"no header: the default columns from the first line", "Pen,Stationery,10,4,111,Reynolds,9608\nCap,Apparel,99",
         "{barcode=111|brand=Reynolds|category=Stationery|hsn=9608|name=Pen|price=10|stock=4} "
         "{category=Apparel|name=Cap|price=99}"},
        {"header in another order", "price,NAME,category\n5,Pen,Office",
         "{category=Office|name=Pen|price=5}"},
        {"a space after the comma names the column with it", "name, price\nPen,5", "{ price=5|name=Pen}"},
        {"CRLF, CR and blank lines", "name,price\r\n\r\nPen,5\r   \rCap,7\n\n", "{name=Pen|price=5} {name=Cap|price=7}"},
        {"cells beyond the header dropped, missing ones absent", "name,price\nPen,5,extra\nCap",
         "{name=Pen|price=5} {name=Cap}"},
        {"a repeated column: the later one wins", "name,price,price\nPen,5,6", "{name=Pen|price=6}"},
        {"cells are trimmed", "name,price\n  Pen  , 5 ", "{name=Pen|price=5}"},
        {"header only", "name,category,price\n", ""},
        {"only blank lines", " \n\t\n", ""},
        {"semicolons: one cell a line", "Pen;5\nCap;7", "{name=Pen;5} {name=Cap;7}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowsText(storesetup::parseCsv(QString::fromUtf8(c.text))), QString::fromUtf8(c.rows)) << c.what;
}

// A record may run over several lines only when the quote opens its cell and is closed later on.
// In the other cases each line stays a record of its own, so one stray quote cannot swallow the
// rows after it.
TEST(CsvParse, QuotedCellsMayHoldLineBreaks)
{
    // With the inch mark, the quote after 12 starts quoting in mid-cell, so the comma is content
    // and the line becomes the single cell "Pipe 12,30" without a price. "Tap,50" on the next line
    // still parses normally.
    const struct {
        const char *what;
        const char *text;
        const char *rows;
    } cases[] = {
        {"a spreadsheet's Alt+Enter cell, records ended by CRLF",
         "name,brand,price,hsn\r\nGel Pen,\"Ink\nWorks\",10,9608\r\nNotebook,Classmate,40,4820\r\n",
         "{brand=Ink\nWorks|hsn=9608|name=Gel Pen|price=10} {brand=Classmate|hsn=4820|name=Notebook|price=40}"},
        {"several breaks and a blank line inside the cell", "name,brand,price\n\"Tea\",\"Leaf\n\nCo\n\",5\nCap,,7",
         "{brand=Leaf\n\nCo|name=Tea|price=5} {brand=|name=Cap|price=7}"},
        {"a doubled quote next to the break", "name,price\n\"12\"\"\nPipe\",30", "{name=12\"\nPipe|price=30}"},
        {"a header cell with a break", "\"name\",\"price\nincl. tax\"\nPen,5", "{name=Pen|price\nincl. tax=5}"},
        // Quotes that do not open a cell, or never close, stay within their line.
        {"an inch mark inside a cell", "name,price\nPipe 12\",30\nTap,50", "{name=Pipe 12,30} {name=Tap|price=50}"},
        {"a quote never closed", "name,price\n\"Pipe,30\nTap,50\nCap,7",
         "{name=Pipe,30} {name=Tap|price=50} {name=Cap|price=7}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowsText(storesetup::parseCsv(QString::fromUtf8(c.text))), QString::fromUtf8(c.rows)) << c.what;
}

// Follows the import in its order: parse the rows, index the known categories, find the names to
// create, index again with the new ids, then turn rows into items.
TEST(CsvImportPlan, CategoriesAndItemsOfTheIssueFile)
{
    const auto rows = storesetup::parseCsv("Name,Category,Price\nPen,,10\n\"Ball, Blue\",Stationery,5\n,Misc,3");
    // Only Stationery is known at this point, which leaves Misc as the one name to create.
    storesetup::CategoryIndex index = storesetup::categoryIndex({cat("7", "Stationery")});
    // The row that will be skipped still brings its category.
    EXPECT_EQ(storesetup::newCategoryNames(rows, index), QStringList{"Misc"});
    // The index is rebuilt once Misc has an id. An index taken before the creation would not know
    // the new category, and its rows would fall back to the default.
    index = storesetup::categoryIndex({cat("7", "Stationery"), cat("8", "Misc")});
    // The last argument is the id of the default category, used when a row names none.
    const auto pen = storesetup::itemOf(rows[0], index, "7");
    const auto ball = storesetup::itemOf(rows[1], index, "7");
    // Both optionals must hold an item before they are dereferenced below, so this is an ASSERT.
    ASSERT_TRUE(pen && ball);
    EXPECT_EQ(pen->categoryId, "7"); // no category: the default one
    EXPECT_EQ(ball->categoryId, "7");
    EXPECT_EQ(ball->name, "Ball, Blue");
    // The file has no stock column, and a missing stock counts as "0", just like an empty one.
    EXPECT_EQ(pen->stock, "0");
    EXPECT_FALSE(storesetup::itemOf(rows[2], index, "7")); // no name
    // The arguments are the imported and the skipped count. The skipped part is left out when it
    // is zero.
    EXPECT_EQ(storesetup::importMessage(2, 1), "Imported 2 item(s), 1 skipped");
    EXPECT_EQ(storesetup::importMessage(3, 0), "Imported 3 item(s)");
}

// A row becomes an item only with a name, a plain decimal price and a category id, either found
// through the index or taken from the default. Otherwise itemOf gives nothing.
TEST(CsvImportPlan, RowsToItems)
{
    // Names are looked up whatever their case: "GROCERY" finds id 1 and "snacks" finds id 2.
    const storesetup::CategoryIndex index = storesetup::categoryIndex({cat("1", "Grocery"), cat("2", "Snacks")});
    const struct {
        const char *what;
        CsvRow row;
        // An empty id means that there is no default, so a row without a category cannot be
        // placed.
        const char *defaultId;
        const char *item; // "" for skipped
    } cases[] = {
        {"all columns", {{"name", "Rice"}, {"category", "GROCERY"}, {"price", "120"}, {"stock", "50"},
                         {"barcode", "890"}, {"brand", "Golden"}, {"hsn", "1006"}}, "2", "1|Rice|120|50|890|Golden|1006"},
        {"empty stock is 0", {{"name", "Rice"}, {"category", "Grocery"}, {"price", "1"}, {"stock", ""}}, "2",
         "1|Rice|1|0|||"},
        {"unknown category: the default", {{"name", "Gum"}, {"category", "Sweets"}, {"price", "2"}}, "2",
         "2|Gum|2|0|||"},
        {"no price", {{"name", "Gum"}, {"category", "Snacks"}}, "2", ""},
        {"blank name", {{"name", ""}, {"price", "2"}}, "2", ""},
        {"no category and no default", {{"name", "Gum"}, {"price", "2"}}, "", ""},
        {"a plain decimal price", {{"name", "Odd"}, {"price", "12.5"}, {"category", "snacks"}}, "1",
         "2|Odd|12.5|0|||"},
        // Every other price entry takes only a plain number: the server
        // would store "1,299" as 1 or refuse it.
        {"a thousands separator is refused", {{"name", "Shirt"}, {"price", "1,299"}}, "1", ""},
        {"a currency sign is refused", {{"name", "Saree"}, {"price", "Rs 499"}}, "1", ""},
        {"a trailing /- is refused", {{"name", "Kurta"}, {"price", "499/-"}}, "1", ""},
        {"a sign is refused", {{"name", "Gum"}, {"price", "-2"}}, "1", ""},
    };
    for (const auto &c : cases) {
        const auto item = storesetup::itemOf(c.row, index, QString::fromLatin1(c.defaultId));
        // Joining the seven fields compares the whole item at once and shows empty ones as
        // adjacent bars. A skipped row gives a null QString, which Qt treats as equal to the empty
        // expected text.
        const QString got = item ? QStringList{item->categoryId, item->name, item->price, item->stock, item->barcode,
                                               item->brand, item->hsn}
                                       .join("|")
                                 : QString();
        EXPECT_EQ(got, QString::fromUtf8(c.item)) << c.what;
    }
}

TEST(CsvImportPlan, APriceThatIsNotAPlainNumberIsRefusedByName)
{
    // The refusal text is the name and the trimmed price, so the user can find the row in the
    // file.
    EXPECT_EQ(storesetup::refusedPrice({{"name", "Shirt"}, {"price", " 1,299 "}}), QString("Shirt: 1,299"));
    EXPECT_EQ(storesetup::refusedPrice({{"name", "Pen"}, {"price", "10"}}), std::nullopt);
    EXPECT_EQ(storesetup::refusedPrice({{"name", "Pen"}}), std::nullopt);     // no price: skipped, not refused
    EXPECT_EQ(storesetup::refusedPrice({{"name", ""}, {"price", "x"}}), std::nullopt); // no name: skipped
    // The number refused, 2, matches the length of the list, whose entries are joined with "; ".
    // The skipped count of 0 adds nothing to the text.
    EXPECT_EQ(storesetup::importMessage(1, 0, 0, {"Shirt: 1,299", "Saree: Rs 499"}),
              "Imported 1 item(s), 2 refused: the price is not a plain number (Shirt: 1,299; Saree: Rs 499)");
}

// The first spelling met is kept, in row order. Row B repeats Snacks, C is held as "grocery", D
// has no category and F repeats Toys, which leaves Snacks and Toys.
TEST(CsvImportPlan, NewCategoryNamesOncePerNameWhateverTheCase)
{
    const auto rows = storesetup::parseCsv("name,category,price\nA,Snacks,1\nB,snacks,1\nC,Grocery,1\nD,,1\nE,Toys,1\n"
                                           "F,Toys,1");
    // "Snacks" and "snacks" would be two categories: created once.
    EXPECT_EQ(storesetup::newCategoryNames(rows, storesetup::categoryIndex({cat("1", "grocery")})),
              (QStringList{"Snacks", "Toys"}));
}

TEST(CsvImportPlan, CategoryIndexLaterNameWinsAndTemplateImports)
{
    const auto index = storesetup::categoryIndex({cat("1", "Dairy"), cat("2", "DAIRY"), cat("3", std::nullopt)});
    EXPECT_EQ(index.at("dairy"), "2");
    // A category without a name is filed under the empty key.
    EXPECT_EQ(index.at(""), "3");

    const QString tpl = storesetup::csvTemplate();
    EXPECT_FALSE(tpl.endsWith('\n'));
    // Three line breaks and none at the end make four lines: the header and three sample rows.
    EXPECT_EQ(tpl.count('\n'), 3);
    const auto rows = storesetup::parseCsv(tpl);
    ASSERT_EQ(rows.size(), 3u);
    // With an empty index each category of the template counts as new.
    EXPECT_EQ(storesetup::newCategoryNames(rows, {}), (QStringList{"Clothing", "Grocery", "Stationery"}));
    const auto made = storesetup::categoryIndex({cat("1", "Clothing"), cat("2", "Grocery"), cat("3", "Stationery")});
    // A user who imports the template unchanged must not see a row skipped.
    for (const CsvRow &r : rows) EXPECT_TRUE(storesetup::itemOf(r, made, "1")) << rowText(r).toStdString();
    EXPECT_EQ(storesetup::itemOf(rows[1], made, "1")->barcode.size(), 13);
}

// Names are trimmed and compared without case, both with the server's list and with those already
// chosen. The first spelling stays: preset "Grocery" wins over custom "grocery".
TEST(StoreSetupCategories, NamesCreatedByContinue)
{
    const struct {
        const char *what;
        QStringList presets;
        QStringList custom;
        std::vector<CuisinePojo> server;
        QStringList created;
    } cases[] = {
        {"presets in the order picked, then custom", {"Dairy", "Grocery"}, {"Toys"}, {}, {"Dairy", "Grocery", "Toys"}},
        {"held by the server in another case", {"Grocery", "Dairy"}, {}, {cat("1", "grocery")}, {"Dairy"}},
        {"a preset and a custom name in another case: one category", {"Grocery"}, {"grocery"}, {}, {"Grocery"}},
        {"nothing new", {}, {}, {cat("1", "Dairy")}, {}},
        {"trimmed and blanks dropped", {}, {" Toys ", "  "}, {}, {"Toys"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(storesetup::categoriesToCreate(c.presets, c.custom, c.server), c.created) << c.what;
}

TEST(StoreSetupCategories, CustomNamesAndTexts)
{
    QStringList custom;
    // The name is trimmed and appended to the caller's list. The result is true only when
    // something was added, so a repeat in another case or a blank leaves the list alone.
    EXPECT_TRUE(storesetup::addCustomName(custom, "  Toys "));
    EXPECT_FALSE(storesetup::addCustomName(custom, "TOYS"));
    EXPECT_FALSE(storesetup::addCustomName(custom, "   "));
    EXPECT_TRUE(storesetup::addCustomName(custom, "Grocery")); // presets are not compared
    EXPECT_EQ(custom, (QStringList{"Toys", "Grocery"}));

    // The number of presets and both ends are pinned; a change of order in between would pass.
    EXPECT_EQ(storesetup::presetCategories().size(), 15);
    EXPECT_EQ(storesetup::presetCategories().front(), "Grocery");
    EXPECT_EQ(storesetup::presetCategories().back(), "Others");

    // Only a count of exactly 1 takes "category"; 0 is plural. Items read "item(s)" for every
    // count here.
    const struct {
        int n, m;
        const char *text;
    } done[] = {{0, 0, "You added 0 categories and 0 item(s)."},
                {1, 3, "You added 1 category and 3 item(s)."},
                {2, 1, "You added 2 categories and 1 item(s)."}};
    for (const auto &d : done) EXPECT_EQ(storesetup::doneText(d.n, d.m), d.text);
    EXPECT_EQ(storesetup::addedCountText(3), "3 item(s) added");
    EXPECT_EQ(storesetup::manualAddedText("Pen", 3), "Added \"Pen\" (3 total)");
    // Completeness needs a name and a price that are not blank once trimmed, and a chosen
    // category. Whether the price is a number is tested through manualAddProblem.
    EXPECT_FALSE(storesetup::manualAddComplete("   ", "5", QString("1")));
    EXPECT_FALSE(storesetup::manualAddComplete("Pen", " ", QString("1")));
    EXPECT_FALSE(storesetup::manualAddComplete("Pen", "5", std::nullopt));
    EXPECT_TRUE(storesetup::manualAddComplete(" Pen ", "5", QString("1")));
    // An empty problem means the entry may be added. A missing field is reported ahead of a
    // malformed price. ".5" passes, while "." has no digit and "1.2.3" has two points.
    const struct {
        const char *name, *price;
        std::optional<QString> category;
        const char *problem;
    } adds[] = {{"Pen", "5", QString("1"), ""},
                {"Pen", " 2.50 ", QString("1"), ""},
                {"Pen", ".5", QString("1"), ""},
                {"   ", "5", QString("1"), "Name, price and category are required"},
                {"Pen", "", QString("1"), "Name, price and category are required"},
                {"Pen", "5", std::nullopt, "Name, price and category are required"},
                {"Pen", ".", QString("1"), "Enter the price as a number"},
                {"Pen", "1.2.3", QString("1"), "Enter the price as a number"},
                {"Pen", "..", QString("1"), "Enter the price as a number"}};
    for (const auto &a : adds) EXPECT_EQ(storesetup::manualAddProblem(a.name, a.price, a.category), a.problem) << a.price;
}
