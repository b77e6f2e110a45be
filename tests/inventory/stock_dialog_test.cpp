// The stock quantity dialog: its fields per mode, title, expiry switches,
// checks, date ranges, the secondary-unit picker and the line it answers,
// opened over a shown window and driven by its controls.

#include "inventory_fixture.h"

#include "rules/stock_dialog_rules.h"
#include "ui/common/trevko_date_picker.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_radio.h"
#include "ui/dialog/custom_list_dialog.h"

#include <QCalendarWidget>

namespace {

using stockdlg::Mode;

// Returns a copy of the first item of the fixture's first category, so a test may change it
// freely. The tests use it as the weighed item: bought in unit 2 (LITRE), used in unit 3 (ML),
// with secondary units to choose from.
StockItemPojo milk()
{
    return CatInventoryPojo::fromJson(InventoryTest::inventory()[0]).inventoryItemData->at(0);
}
// The second item of the same category, copied likewise. It is the plain counterpart to milk():
// the rules give it no secondary-unit field and no unit choice.
StockItemPojo paneer()
{
    return CatInventoryPojo::fromJson(InventoryTest::inventory()[0]).inventoryItemData->at(1);
}

class StockDialogTest : public InventoryTest {
protected:
    // What a test holds while the dialog is up. The answer is shared with the coroutine that fills
    // it, because that coroutine outlives openDialog(); an empty optional means the dialog has not
    // answered yet.
    struct Opened {
        std::shared_ptr<std::optional<StockDialog::Answer>> answer;
        StockDialog *dialog = nullptr;
    };
    // Starts the dialog in a coroutine that is not awaited, then waits for the widget to appear
    // and returns while the coroutine is still suspended. The test drives the controls and calls
    // waitAnswer() to see the result. Tests assert that the dialog pointer is not null before
    // touching it.
    Opened openDialog(StockItemPojo item, bool isEdit, const char *mode)
    {
        Opened o;
        o.answer = std::make_shared<std::optional<StockDialog::Answer>>();
        // The lambda captures nothing and takes all it needs as parameters. A coroutine keeps its
        // parameters in its own frame, whereas captures live in the closure object, which is gone
        // at the end of this statement while the dialog is still open.
        [](QWidget *ctx, StockItemPojo item, bool edit, QString mode,
           std::shared_ptr<std::optional<StockDialog::Answer>> out) -> QCoro::Task<void> {
            StockDialog::Answer a = co_await StockDialog::open(ctx, std::move(item), edit, std::move(mode));
            *out = a;
        }(&window, std::move(item), isEdit, QString::fromLatin1(mode), o.answer);
        o.dialog = waitForDialog<StockDialog>();
        return o;
    }
    // Reports whether an answer arrived, so callers assert on it before they dereference the
    // optional.
    static bool waitAnswer(const Opened &o) { return testenv::waitUntil([&] { return o.answer->has_value(); }); }
    // A missing field yields a marker text instead of a null dereference. The comparison then
    // fails with a readable message, and a missing field can't pass for an empty one.
    static QString fieldText(QWidget *d, const char *name)
    {
        auto *f = child<TrevkoBoxedField>(d, QString::fromLatin1(name));
        return f ? f->text() : QStringLiteral("<no field>");
    }
    // Uses the same marker as fieldText(), so a field that is absent is told apart from a field
    // without an error.
    static QString fieldError(QWidget *d, const char *name)
    {
        auto *f = child<TrevkoBoxedField>(d, QString::fromLatin1(name));
        return f ? f->errorText() : QStringLiteral("<no field>");
    }
};

TEST(StockDialogRules, FieldsPerMode)
{
    const StockItemPojo weighed = milk();
    StockItemPojo sameUnits = weighed;
    // Equal unit ids leave nothing to choose between, so the second radio must go while the first
    // one stays.
    sameUnits.usedUnitId = sameUnits.purchasedUnitId;
    const StockItemPojo plain = paneer();
    struct Case {
        const char *name;
        Mode mode;
        const StockItemPojo *item;
        bool expiry;
        stockdlg::Fields f;
    };
    using F = stockdlg::Fields;
    // The flags are given by position, in the order in which Fields declares its members.
    // Reordering that struct would change the meaning of these rows without a compile error. The
    // empty braces for audit leave all flags at their defaults.
    const Case cases[] = {
        {"add weighed", Mode::Add, &weighed, false, F{true, true, false, false, true, false, true, false}},
        {"add with expiry", Mode::Add, &weighed, true, F{true, true, false, false, true, true, true, false}},
        {"add plain", Mode::Add, &plain, false, F{false, true, false, false, true, false, true, false}},
        {"request", Mode::Request, &weighed, false, F{true, false, false, false, false, false, false, false}},
        {"audit", Mode::Audit, &weighed, false, F{}},
        {"minus weighed", Mode::Minus, &weighed, false, F{false, true, true, true, false, false, true, false}},
        {"minus same units", Mode::Minus, &sameUnits, false, F{false, true, true, false, false, false, true, false}},
        {"minus plain", Mode::Minus, &plain, false, F{false, true, false, false, false, false, true, false}},
        {"reconcile weighed", Mode::Reconcile, &weighed, false, F{false, false, true, true, false, false, true, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const stockdlg::Fields f = stockdlg::fieldsFor(c.mode, *c.item, c.expiry);
        // Flags are compared one at a time so that a failure names the flag, while the trace above
        // names the row.
        EXPECT_EQ(f.customUnit, c.f.customUnit);
        EXPECT_EQ(f.date, c.f.date);
        EXPECT_EQ(f.unitChoice, c.f.unitChoice);
        EXPECT_EQ(f.usedUnitRadio, c.f.usedUnitRadio);
        EXPECT_EQ(f.totalPrice, c.f.totalPrice);
        EXPECT_EQ(f.batch, c.f.batch);
        EXPECT_EQ(f.comment, c.f.comment);
        EXPECT_EQ(f.commentRequired, c.f.commentRequired);
    }
    // In add mode the purchased unit follows the name; an audit shows the name alone.
    EXPECT_EQ(stockdlg::title(weighed, Mode::Add), "Toned Milk LITRE");
    EXPECT_EQ(stockdlg::title(weighed, Mode::Audit), "Toned Milk");
    StockItemPojo unnamed = plain;
    // The unit name is present but empty here, which must not leave a trailing blank after the
    // item's name.
    unnamed.purchasedUnitName = QString();
    EXPECT_EQ(stockdlg::title(unnamed, Mode::Minus), "Paneer");
}

// The outlet's setting, the brand's setting and the item's own flag must each read "on", in
// whatever case, and the mode must be Add. An empty setting counts as off, and three switches that
// are on still give false for Request and Minus.
TEST(StockDialogRules, ExpiryNeedsAllThreeSwitchesInAdd)
{
    StockItemPojo item = milk();
    struct Case {
        const char *outlet, *brand, *flag;
        Mode mode;
        bool on;
    };
    const Case cases[] = {
        {"on", "on", "on", Mode::Add, true},    {"ON", "On", "oN", Mode::Add, true},
        {"on", "off", "on", Mode::Add, false},  {"", "on", "on", Mode::Add, false},
        {"on", "on", "", Mode::Add, false},     {"on", "on", "on", Mode::Request, false},
        {"on", "on", "on", Mode::Minus, false},
    };
    for (const Case &c : cases) {
        // One item serves all rows; its flag is rewritten before each call, so no row depends on
        // the one before.
        item.stockExpiryModule = QString::fromLatin1(c.flag);
        EXPECT_EQ(stockdlg::expiryEnabled(c.mode, QString::fromLatin1(c.outlet), QString::fromLatin1(c.brand), item), c.on)
            << c.outlet << c.brand << c.flag << int(c.mode);
    }
}

// qtyError() answers a message key, or nothing when the entry is good; the dialog shows the
// translated key at the field. An empty entry has its own key, apart from one that is not a usable
// number. Zero is refused in Add, Request and Minus but accepted in Audit and Reconcile.
TEST(StockDialogRules, ChecksOfTheEntries)
{
    struct Case {
        Mode mode;
        const char *qty;
        std::optional<QString> error;
    };
    const Case cases[] = {
        {Mode::Add, "", QStringLiteral("empty_qty")},
        {Mode::Add, "0", QStringLiteral("invalid_qty")},    // no per-unit price of nothing
        {Mode::Add, "0.00", QStringLiteral("invalid_qty")},
        {Mode::Add, ".", QStringLiteral("invalid_qty")},    // no number at all
        {Mode::Request, "0", QStringLiteral("invalid_qty")},
        {Mode::Minus, "0", QStringLiteral("invalid_qty")},
        {Mode::Audit, "0", std::nullopt},                   // a count may find nothing
        {Mode::Reconcile, "0", std::nullopt},
        {Mode::Audit, ".", QStringLiteral("invalid_qty")},
        {Mode::Add, "2.5", std::nullopt},
        {Mode::Add, ".5", std::nullopt},
        {Mode::Add, "5.", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(stockdlg::qtyError(c.mode, QString::fromLatin1(c.qty)), c.error) << c.qty;
    // The price is optional, so an empty one passes; a point without digits does not. An empty
    // comment is an error in Reconcile but not in Minus.
    EXPECT_EQ(stockdlg::priceError(QString()), std::nullopt);
    EXPECT_EQ(stockdlg::priceError(QStringLiteral("12.5")), std::nullopt);
    EXPECT_EQ(stockdlg::priceError(QStringLiteral(".")), QStringLiteral("invalid_price"));
    EXPECT_EQ(stockdlg::commentError(Mode::Reconcile, QString()), QStringLiteral("empty_comment"));
    EXPECT_EQ(stockdlg::commentError(Mode::Minus, QString()), std::nullopt);
}

TEST(StockDialogRules, DateRanges)
{
    // With today at 1 January 2026, purchase and manufacturing dates end on 2 January, one day
    // ahead. The day and both bounds are fixed values, so the outcome does not depend on the
    // machine's clock.
    const QDate today(2026, 1, 1);
    for (const char *kind : {"date", "mfg_date"}) {
        const stockdlg::DateBounds b = stockdlg::dateBounds(QString::fromLatin1(kind), today);
        EXPECT_EQ(b.first, QDate(2018, 1, 1));
        EXPECT_EQ(b.last, QDate(2026, 1, 2)) << kind;
    }
    // An expiry date lies in the future: years ahead are allowed.
    const stockdlg::DateBounds exp = stockdlg::dateBounds(QStringLiteral("exp_date"), today);
    EXPECT_EQ(exp.first, QDate(2018, 1, 1));
    // Asserts a minimum of ten years ahead rather than an exact day, so the upper limit can be
    // moved outward without touching this test.
    EXPECT_GE(exp.last, QDate(2036, 1, 1));
}

TEST_F(StockDialogTest, AuditAsksOnlyTheQuantity)
{
    Opened o = openDialog(milk(), false, "audit");
    ASSERT_NE(o.dialog, nullptr);
    EXPECT_EQ(o.dialog->title(), "Toned Milk");
    for (const char *absent : {"customUnitField", "dateField", "unitChoice", "totalPriceField", "commentField"})
        EXPECT_EQ(child(o.dialog, QString::fromLatin1(absent)), nullptr) << absent;
    // The delete button belongs to editing an existing line; this dialog was opened for a new one.
    EXPECT_EQ(child(o.dialog, QStringLiteral("deleteBtn")), nullptr);
    type(o.dialog, "qtyField", "7");
    tap(child(o.dialog, QStringLiteral("doneBtn")));
    ASSERT_TRUE(waitAnswer(o));
    ASSERT_EQ((*o.answer)->kind, StockDialog::Answer::Kind::Line);
    const StockItemPojo &l = (*o.answer)->line;
    // The expected line is built from scratch and compared as a whole. Members not set here, such
    // as unit, date, price and comment, must therefore be unset in the answer too, not merely
    // empty.
    StockItemPojo want;
    want.stockItemId = QStringLiteral("31");
    want.stockItemName = QStringLiteral("Toned Milk");
    want.prodctNo = QStringLiteral("P-31");
    want.addStock = QStringLiteral("7");
    EXPECT_EQ(l, want);
}

TEST_F(StockDialogTest, QuantityChecksKeepTheDialogOpen)
{
    Opened o = openDialog(milk(), false, "add");
    ASSERT_NE(o.dialog, nullptr);
    tap(child(o.dialog, QStringLiteral("doneBtn")));
    EXPECT_EQ(fieldError(o.dialog, "qtyField"), tr("empty_qty"));
    type(o.dialog, "qtyField", "0");
    tap(child(o.dialog, QStringLiteral("doneBtn")));
    EXPECT_EQ(fieldError(o.dialog, "qtyField"), tr("invalid_qty"));
    // Lets pending events run first. A coroutine that had been resumed by mistake would get to
    // store its answer here, and the next check would catch it.
    QCoreApplication::processEvents();
    EXPECT_FALSE(o.answer->has_value());
    EXPECT_TRUE(dialogOpen<StockDialog>());
    // Letters never get in; a lone point is refused at done.
    auto *qty = child<TrevkoTextField>(o.dialog, QStringLiteral("qtyField"));
    // The rejected "0" is still in the field, so it is cleared before typing. Of "a." the letter
    // is dropped and the point stays, which leaves exactly the input that the check at done has to
    // refuse.
    qty->lineEdit()->clear();
    type(o.dialog, "qtyField", "a.");
    EXPECT_EQ(qty->text(), ".");
    tap(child(o.dialog, QStringLiteral("doneBtn")));
    EXPECT_EQ(fieldError(o.dialog, "qtyField"), tr("invalid_qty"));
    EXPECT_FALSE(o.answer->has_value());
}

TEST_F(StockDialogTest, AddLineCarriesTheEntriesAndAWeighedItemCountsInItsPurchasedUnit)
{
    // Both settings are stored before the dialog opens, with mixed capitals in one of them.
    // Together with the item's own flag they turn on the batch and expiry entries that are filled
    // in below.
    KeyConst::saveString("stock_expiry", QStringLiteral("On"));
    KeyConst::saveString("brand_stock_expiry", QStringLiteral("on"));
    Opened o = openDialog(milk(), false, "add");
    ASSERT_NE(o.dialog, nullptr);
    EXPECT_TRUE(o.dialog->expiryEnabled());
    EXPECT_EQ(o.dialog->title(), "Toned Milk LITRE");
    EXPECT_EQ(child(o.dialog, QStringLiteral("unitChoice")), nullptr);
    EXPECT_EQ(fieldText(o.dialog, "dateField"), "2026-01-01");
    // Until a secondary unit is picked, the field shows its prompt as text.
    EXPECT_EQ(fieldText(o.dialog, "customUnitField"), tr("select_secondary_unit"));
    type(o.dialog, "qtyField", "8");
    type(o.dialog, "totalPriceField", "100");
    type(o.dialog, "batchField", "B7");
    type(o.dialog, "commentField", "fresh");
    // An expiry date years ahead can be picked.
    DialogScript::pushFn("TrevkoDatePicker", [](QWidget *c) -> DialogResult {
        auto *p = static_cast<TrevkoDatePicker *>(c);
        EXPECT_GE(p->lastDate(), QDate(2030, 1, 1));
        return QVariant(QDate(2028, 6, 30));
    });
    testenv::run(o.dialog->selectDate(QStringLiteral("exp_date")));
    DialogScript::pushFn("TrevkoDatePicker", [](QWidget *c) -> DialogResult {
        EXPECT_EQ(static_cast<TrevkoDatePicker *>(c)->lastDate(), QDate(2026, 1, 2));
        return QVariant(QDate(2025, 12, 20));
    });
    testenv::run(o.dialog->selectDate(QStringLiteral("mfg_date")));
    EXPECT_EQ(fieldText(o.dialog, "expiryField"), "2028-06-30");
    // The reply is the row's index, not the unit's id: row 1 is the second secondary unit, Tray-6,
    // whose id is 5.
    DialogScript::push("CustomListDialog", QVariant(1));
    testenv::run(o.dialog->pickCustomUnit());
    EXPECT_EQ(fieldText(o.dialog, "customUnitField"), "Tray-6");
    tap(child(o.dialog, QStringLiteral("doneBtn")));
    ASSERT_TRUE(waitAnswer(o));
    const StockItemPojo &l = (*o.answer)->line;
    EXPECT_EQ(*l.addStock, "8");
    EXPECT_EQ(*l.totalPrice, "100");
    EXPECT_EQ(*l.stockDate, "2026-01-01");
    EXPECT_EQ(*l.mfgDate, "2025-12-20");
    EXPECT_EQ(*l.expiryDate, "2028-06-30");
    EXPECT_EQ(*l.batchNo, "B7");
    EXPECT_EQ(*l.comment, "fresh");
    // No unit was chosen in the dialog, since add mode has no unit radios; a weighed item's line
    // takes its purchased unit by itself.
    EXPECT_EQ(*l.unitId, "2");
    EXPECT_EQ(*l.unitName, "LITRE");
    ASSERT_TRUE(l.customUnit);
    EXPECT_EQ((*l.customUnit)["id"], 5);
    EXPECT_EQ(*l.soldBy, "weight");
    // The stock figure of the inventory item must not travel into the line.
    EXPECT_FALSE(l.actualStock);
    // The price for each is derived from the two entries: 100 divided by 8 gives 12.5.
    EXPECT_EQ(l.addStockJson()["purchase_price_per_each"], "12.5");
}

// Reopening the picker on a chosen unit and submitting keeps that unit.
TEST_F(StockDialogTest, SecondaryUnitPickerOpensOnTheChosenUnit)
{
    StockItemPojo edited = milk();
    edited.addStock = QStringLiteral("2");
    // The second secondary unit is preset on the line, so both the field and the picker have to
    // start from it.
    edited.customUnit = edited.customUnits->at(1);
    Opened o = openDialog(edited, true, "request");
    ASSERT_NE(o.dialog, nullptr);
    EXPECT_EQ(fieldText(o.dialog, "customUnitField"), "Tray-6");
    QPointer<StockDialog> d = o.dialog;
    auto picked = std::make_shared<bool>(false);
    // Run as a separate coroutine, not through testenv::run(), because the test has to press the
    // picker's button while pickCustomUnit() is still waiting. The state goes in as parameters for
    // the same reason as in openDialog().
    [](QPointer<StockDialog> d, std::shared_ptr<bool> done) -> QCoro::Task<void> {
        co_await d->pickCustomUnit();
        *done = true;
    }(d, picked);
    auto *list = waitForDialog<CustomListDialog>();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->selectedIndex(), 1);
    tap(child(list, QStringLiteral("submit")));
    // Waits until the pick has been taken over by the dialog. Pressing done earlier could read the
    // line before the picker's result is in it.
    ASSERT_TRUE(testenv::waitUntil([&] { return *picked; }));
    tap(child(o.dialog, QStringLiteral("doneBtn")));
    ASSERT_TRUE(waitAnswer(o));
    ASSERT_TRUE((*o.answer)->line.customUnit);
    EXPECT_EQ((*(*o.answer)->line.customUnit)["id"], 5);
    // An edited line without a date stays without one.
    EXPECT_EQ(*(*o.answer)->line.stockDate, "");
}

TEST_F(StockDialogTest, MinusAndReconcileOfferTheUnitsAndReconcileNeedsAComment)
{
    Opened o = openDialog(milk(), false, "reconcile");
    ASSERT_NE(o.dialog, nullptr);
    auto *purchased = child<TrevkoRadio>(o.dialog, QStringLiteral("unitPurchased"));
    ASSERT_NE(purchased, nullptr);
    // The purchased unit is the preselected one, so a user who touches nothing counts in it.
    EXPECT_TRUE(purchased->isSelected());
    EXPECT_EQ(child(o.dialog, QStringLiteral("dateField")), nullptr);
    tap(child(o.dialog, QStringLiteral("unitUsed")));
    // The radio is looked up again on each pass instead of being held, so the check still works if
    // choosing a unit replaces the controls.
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *used = child<TrevkoRadio>(o.dialog, QStringLiteral("unitUsed"));
        return used && used->isSelected();
    }));
    type(o.dialog, "qtyField", "250");
    tap(child(o.dialog, QStringLiteral("doneBtn")));
    // The quantity is valid at this point, so the missing comment alone keeps the dialog open.
    EXPECT_EQ(fieldError(o.dialog, "commentField"), tr("empty_comment"));
    EXPECT_FALSE(o.answer->has_value());
    type(o.dialog, "commentField", "counted");
    tap(child(o.dialog, QStringLiteral("doneBtn")));
    ASSERT_TRUE(waitAnswer(o));
    const StockItemPojo &l = (*o.answer)->line;
    // The line takes the id and name of the unit whose radio was tapped, here the used unit
    // instead of the preselected LITRE.
    EXPECT_EQ(*l.unitId, "3");
    EXPECT_EQ(*l.unitName, "ML");
    EXPECT_EQ(*l.stockDate, "2026-01-01"); // today's date, not shown
    EXPECT_EQ(*l.comment, "counted");

    // One radio when both units are the same; minus accepts an empty comment.
    StockItemPojo same = milk();
    same.usedUnitId = same.purchasedUnitId;
    // Opened after the first dialog has answered, so that waiting for a dialog of this type finds
    // the new one.
    Opened m = openDialog(same, false, "minus");
    ASSERT_NE(m.dialog, nullptr);
    EXPECT_NE(child(m.dialog, QStringLiteral("unitPurchased")), nullptr);
    EXPECT_EQ(child(m.dialog, QStringLiteral("unitUsed")), nullptr);
    type(m.dialog, "qtyField", "1");
    tap(child(m.dialog, QStringLiteral("doneBtn")));
    ASSERT_TRUE(waitAnswer(m));
    EXPECT_EQ(*(*m.answer)->line.comment, "");
}

TEST_F(StockDialogTest, EditingKeepsTheLineAndDeleteAnswersDeleteStock)
{
    // A scanned line has no date: the field stays empty and so does the result.
    StockItemPojo scanned = stockdoc::scanLine(paneer());
    Opened o = openDialog(scanned, true, "add");
    ASSERT_NE(o.dialog, nullptr);
    EXPECT_EQ(fieldText(o.dialog, "qtyField"), "1");
    EXPECT_EQ(fieldText(o.dialog, "dateField"), "");
    EXPECT_EQ(fieldText(o.dialog, "totalPriceField"), "0");
    // The quantity takes the focus with its text selected: what is typed replaces it.
    type(o.dialog, "qtyField", "2");
    tap(child(o.dialog, QStringLiteral("doneBtn")));
    ASSERT_TRUE(waitAnswer(o));
    EXPECT_EQ(*(*o.answer)->line.addStock, "2");
    EXPECT_EQ(*(*o.answer)->line.stockDate, "");

    // An answer ends a dialog, so each way out needs its own: done above, delete here, the frame's
    // close button below.
    Opened d = openDialog(scanned, true, "add");
    ASSERT_NE(d.dialog, nullptr);
    tap(child(d.dialog, QStringLiteral("deleteBtn")));
    ASSERT_TRUE(waitAnswer(d));
    EXPECT_EQ((*d.answer)->kind, StockDialog::Answer::Kind::Delete);

    Opened c = openDialog(scanned, true, "add");
    ASSERT_NE(c.dialog, nullptr);
    tap(child(c.dialog, QStringLiteral("frameClose")));
    ASSERT_TRUE(waitAnswer(c));
    // Closing also produces an answer, of kind None, so a caller awaiting open() is resumed and
    // has to test the kind before it uses the line.
    EXPECT_EQ((*c.answer)->kind, StockDialog::Answer::Kind::None);
}

} // namespace
