// The label template list: the empty notice, a new label from a preset or a
// custom size (stored under the outlet and opened in the designer), and the
// card actions duplicate, rename, set as default and delete on the rows of
// tbllabeltemplate.

#include "label_screens_fixture.h"

#include <QToolButton>

namespace {

// Adds helpers that address cards by position. An index is valid only for the current order, so
// after a duplicate, rename or delete the same number can mean another row.
class TemplatesScreenTest : public LabelScreensTest {
protected:
    // Picks a size in the size dialog (and the custom size when asked).
    void pickSize(const QString &option, const char *w = nullptr, const char *h = nullptr)
    {
        // Without w the helper stops once the option is tapped, leaving the custom size dialog
        // open for a test that wants to cancel it. When w is given, h must be given too.
        auto *d = waitForDialog<LabelSizeDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->titleText(), QStringLiteral("New label — pick a size"));
        tap(child(d, option));
        if (w) {
            auto *c = waitForDialog<LabelCustomSizeDialog>();
            ASSERT_NE(c, nullptr);
            type(child<QLineEdit>(c, QStringLiteral("width")), QString::fromLatin1(w));
            type(child<QLineEdit>(c, QStringLiteral("height")), QString::fromLatin1(h));
            tap(child(c, QStringLiteral("create")));
        }
    }
    static QWidget *card(LabelTemplatesScreen *s, int i) { return child(s, QStringLiteral("card_%1").arg(i)); }
    static QString cardText(LabelTemplatesScreen *s, int i, const char *label)
    {
        if (QWidget *c = card(s, i)) {
            // The elided label is tried first and asked for its full text, so a name shortened to
            // fit the card still compares whole.
            if (auto *e = child<ElidedLabel>(c, QString::fromLatin1(label))) return e->fullText();
            if (auto *l = child<QLabel>(c, QString::fromLatin1(label))) return l->text();
        }
        // A missing card or label yields a visible marker, so the comparison fails with a readable
        // message instead of a crash.
        return QStringLiteral("<none>");
    }
    // Gives the names from top to bottom, with "*" added where the default badge exists, so one
    // comparison covers both order and default: "50x25 label*" is a default row.
    static QStringList cardNames(LabelTemplatesScreen *s)
    {
        QStringList out;
        for (size_t i = 0; i < s->rows().size(); ++i) {
            QString n = cardText(s, int(i), "name");
            if (child(card(s, int(i)), QStringLiteral("defaultBadge"))) n += QStringLiteral("*");
            out << n;
        }
        return out;
    }
    // Back from the designer to the list, which reads the table again.
    void backToList()
    {
        auto *d = top<LabelDesignerScreen>();
        ASSERT_NE(d, nullptr);
        // The list lies directly under the designer: with three pages stacked, index 3 - 2 = 1. It
        // is fetched before the tap so that the signal can be connected in time.
        auto *s = qobject_cast<LabelTemplatesScreen *>(nav->widget(nav->depth() - 2));
        ASSERT_NE(s, nullptr);
        bool reread = false;
        // Connected before going back, so a quick reload cannot be missed. The single shot matters
        // because the lambda refers to a local variable, which a later reload must not write to
        // after this function has returned.
        QObject::connect(s, &LabelTemplatesScreen::loaded, s, [&] { reread = true; }, Qt::SingleShotConnection);
        tap(child(d, QStringLiteral("back")));
        ASSERT_EQ(top<LabelTemplatesScreen>(), s);
        ASSERT_TRUE(testenv::waitUntil([&] { return reread; }));
    }
};

// Follows one new label through the designer, the table and the list. The row is checked while the
// designer is still open and before any save, which shows that picking a size already stores it.
TEST_F(TemplatesScreenTest, APresetLabelIsStoredOpenedAndListed)
{
    LabelTemplatesScreen *s = openTemplates();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(child<QLabel>(s, QStringLiteral("emptyTitle"))->text(), QStringLiteral("No label designs yet"));
    EXPECT_TRUE(child(s, QStringLiteral("emptyTitle"))->isVisible());
    EXPECT_EQ(child<QLabel>(s, QStringLiteral("emptyHint"))->text(), QStringLiteral("Tap “New label” to design one"));
    shot(&window, QStringLiteral("templates_empty.png"));

    tap(child(s, QStringLiteral("newLabel")));
    pickSize(QStringLiteral("preset_2")); // 40 × 30 mm
    auto *designer = top<LabelDesignerScreen>();
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->model().tpl().name, QStringLiteral("40x30 label"));

    const auto rows = storedRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].outlet, QStringLiteral("204"));
    // The id is "tpl_" plus the clock's milliseconds; it can be compared exactly because the clock
    // does not move by itself.
    EXPECT_EQ(rows[0].id, QStringLiteral("tpl_") + QString::number(clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(rows[0].name, QStringLiteral("40x30 label"));
    EXPECT_FALSE(rows[0].isDefault);
    ASSERT_EQ(rows[0].tpl.elements.size(), 3u);
    EXPECT_EQ(rows[0].tpl.elements[0].id, QStringLiteral("e1"));
    EXPECT_EQ(rows[0].tpl.elements[1].id, QStringLiteral("e2"));
    EXPECT_EQ(rows[0].tpl.elements[2].id, QStringLiteral("e3"));
    EXPECT_DOUBLE_EQ(rows[0].tpl.elements[2].h, 17);

    backToList();
    ASSERT_EQ(s->rows().size(), 1u);
    EXPECT_EQ(cardText(s, 0, "name"), QStringLiteral("40x30 label"));
    // The subtitle uses the sign "×" where the stored name has the letter x, and its field count
    // matches the three elements checked above.
    EXPECT_EQ(cardText(s, 0, "subtitle"), QStringLiteral("40×30 mm · 1-up · 3 fields"));
}

// Covers the limits of a custom size and the two ways to back out of creating a label. The row
// made in the first half stays, so the closing count of one means that neither dismissal stored
// anything.
TEST_F(TemplatesScreenTest, CustomSizesAndCancelledDialogs)
{
    LabelTemplatesScreen *s = openTemplates();
    ASSERT_NE(s, nullptr);
    tap(child(s, QStringLiteral("newLabel")));
    // Both entries are out of range and are brought to the nearest limit, not rejected: 300 wide
    // becomes 200 and 5 high becomes 10, hence the name "200x10 label".
    pickSize(QStringLiteral("custom"), "300", "5");
    auto *designer = top<LabelDesignerScreen>();
    ASSERT_NE(designer, nullptr);
    EXPECT_EQ(designer->model().tpl().name, QStringLiteral("200x10 label"));
    EXPECT_DOUBLE_EQ(designer->model().tpl().elements[2].h, 6);
    EXPECT_DOUBLE_EQ(designer->model().tpl().elements[2].y, 12);
    backToList();

    // Dismissing the size dialog, or cancelling the custom size, makes nothing.
    tap(child(s, QStringLiteral("newLabel")));
    auto *d = waitForDialog<LabelSizeDialog>();
    ASSERT_NE(d, nullptr);
    DialogHost::of(d)->tapBarrier();
    ASSERT_TRUE(waitClosed<LabelSizeDialog>());
    tap(child(s, QStringLiteral("newLabel")));
    // No sizes are passed, so the custom size dialog stays open for the cancel below.
    pickSize(QStringLiteral("custom"));
    auto *c = waitForDialog<LabelCustomSizeDialog>();
    ASSERT_NE(c, nullptr);
    tap(child(c, QStringLiteral("cancel")));
    ASSERT_TRUE(waitClosed<LabelCustomSizeDialog>());
    EXPECT_EQ(storedRows().size(), 1u);
    EXPECT_EQ(nav->topPage(), s);
}

// Runs the card actions in sequence on one list, so each step relies on the order the previous one
// left. The clock is moved by hand between writes to give them different times, since the list
// shows the latest change first.
TEST_F(TemplatesScreenTest, CardActionsWorkOnTheOutletsRows)
{
    // Two templates of this outlet and one of another.
    DBLabelTemplate::upsert(LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("tpl_1")), QStringLiteral("204"));
    // Without this step both rows would carry the same time and their order would not be settled.
    // With it tpl_2 is newer and comes first.
    clock.advance(std::chrono::milliseconds(5));
    DBLabelTemplate::upsert(LabelTemplateFactory::newTemplate({40, 30}, QStringLiteral("tpl_2")), QStringLiteral("204"));
    DBLabelTemplate::upsert(LabelTemplateFactory::newTemplate({75, 50}, QStringLiteral("tpl_9")), QStringLiteral("77"));
    // Keeps the coming duplicate later than tpl_2, so that it lands at the top.
    clock.advance(std::chrono::milliseconds(5));

    LabelTemplatesScreen *s = openTemplates();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(cardNames(s), QStringList({"40x30 label", "50x25 label"}));

    // Duplicate: a new row at the top, version 1, no badge.
    tap(child(card(s, 1), QStringLiteral("duplicate")));
    // The copy takes index 0 and pushes the others down: "40x30 label" moves from 0 to 1 and
    // "50x25 label" from 1 to 2. The taps below use these new positions.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->rows().size() == 3; }));
    EXPECT_EQ(cardNames(s), QStringList({"50x25 label copy", "40x30 label", "50x25 label"}));
    const QString copyId = s->rows()[0].labelTemplate.id;
    EXPECT_EQ(copyId, QStringLiteral("tpl_") + QString::number(clock.now().toMSecsSinceEpoch()));
    EXPECT_EQ(s->rows()[0].labelTemplate.version, 1);
    // The rename further down needs a later time than the duplicate to move its row to the top.
    clock.advance(std::chrono::milliseconds(5));

    // Set as default: the badge, a filled star and a disabled button.
    tap(child(card(s, 2), QStringLiteral("setDefault")));
    ASSERT_TRUE(testenv::waitUntil([&] { return cardNames(s).contains("50x25 label*"); }));
    EXPECT_FALSE(child(card(s, 2), QStringLiteral("setDefault"))->isEnabled());
    EXPECT_TRUE(child(card(s, 0), QStringLiteral("setDefault"))->isEnabled());
    // Moves the default from card 2 to card 1. The comparison after it shows that the old badge is
    // gone and that setting a default does not reorder the cards.
    tap(child(card(s, 1), QStringLiteral("setDefault")));
    ASSERT_TRUE(testenv::waitUntil([&] { return cardNames(s).contains("40x30 label*"); }));
    EXPECT_EQ(cardNames(s), QStringList({"50x25 label copy", "40x30 label*", "50x25 label"}));
    shot(&window, QStringLiteral("templates_list.png"));

    // Rename: the name column and the name inside the JSON; the row goes to the top.
    tap(child(card(s, 2), QStringLiteral("rename")));
    auto *r = waitForDialog<LabelRenameDialog>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(child<QLineEdit>(r, QStringLiteral("name"))->text(), QStringLiteral("50x25 label"));
    // The outer spaces are there to be trimmed: both the card and the table must end up with
    // "Shelf price".
    type(child<QLineEdit>(r, QStringLiteral("name")), QStringLiteral("  Shelf price  "));
    tap(child(r, QStringLiteral("save")));
    // value(0) returns an empty string for an empty list, so polling is harmless even if the list
    // is momentarily without rows.
    ASSERT_TRUE(testenv::waitUntil([&] { return cardNames(s).value(0) == QStringLiteral("Shelf price"); }));
    for (const StoredRow &row : storedRows()) {
        if (row.id != QLatin1String("tpl_1")) continue;
        EXPECT_EQ(row.name, QStringLiteral("Shelf price"));
        EXPECT_EQ(row.tpl.name, QStringLiteral("Shelf price"));
    }
    // A blank name changes nothing.
    tap(child(card(s, 0), QStringLiteral("rename")));
    r = waitForDialog<LabelRenameDialog>();
    ASSERT_NE(r, nullptr);
    type(child<QLineEdit>(r, QStringLiteral("name")), QStringLiteral("   "));
    tap(child(r, QStringLiteral("save")));
    // A blank name gives no change to wait for, so the closing dialog marks the end of the step.
    ASSERT_TRUE(waitClosed<LabelRenameDialog>());
    EXPECT_EQ(cardNames(s).value(0), QStringLiteral("Shelf price"));

    // Delete asks first; Cancel keeps the row.
    tap(child(card(s, 1), QStringLiteral("delete")));
    // After the rename the order is "Shelf price", "50x25 label copy", "40x30 label*", so card 1
    // is the duplicate, as the dialog title confirms.
    auto *del = waitForDialog<LabelDeleteDialog>();
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->titleText(), QStringLiteral("Delete \"50x25 label copy\"?"));
    tap(child(del, QStringLiteral("cancel")));
    ASSERT_TRUE(waitClosed<LabelDeleteDialog>());
    EXPECT_EQ(s->rows().size(), 3u);
    tap(child(card(s, 1), QStringLiteral("delete")));
    del = waitForDialog<LabelDeleteDialog>();
    ASSERT_NE(del, nullptr);
    tap(child(del, QStringLiteral("delete")));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->rows().size() == 2; }));
    EXPECT_EQ(cardNames(s), QStringList({"Shelf price", "40x30 label*"}));

    // The other outlet's row was never touched.
    QStringList all;
    // Folds outlet, id and default flag into one string per row, such as "204:tpl_2*", so a single
    // comparison shows that the copy is gone, one default remains and tpl_9 is intact.
    for (const StoredRow &row : storedRows()) all << row.outlet + ":" + row.id + (row.isDefault ? "*" : "");
    EXPECT_EQ(all, QStringList({"204:tpl_1", "204:tpl_2*", "77:tpl_9"}));
}

// Saving from the designer must raise the version without clearing the default flag, which was set
// on the row beforehand and not through the screen.
TEST_F(TemplatesScreenTest, SavingTheDefaultKeepsItsBadge)
{
    DBLabelTemplate::upsert(LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("tpl_1")), QStringLiteral("204"));
    DBLabelTemplate::setDefault(QStringLiteral("204"), QStringLiteral("tpl_1"));
    LabelTemplatesScreen *s = openTemplates();
    ASSERT_NE(s, nullptr);
    tap(card(s, 0));
    auto *designer = top<LabelDesignerScreen>();
    ASSERT_NE(designer, nullptr);
    // top returns as soon as the designer is the top page; Save is tapped only after its template
    // has loaded.
    ASSERT_TRUE(testenv::waitUntil([&] { return designer->isLoaded(); }));
    tap(child(designer, QStringLiteral("save")));
    ASSERT_TRUE(waitSnack(QStringLiteral("Saved")));
    backToList();
    ASSERT_TRUE(testenv::waitUntil([&] { return !s->loading(); }));
    EXPECT_EQ(cardNames(s), QStringList({"50x25 label*"}));
    // One save takes the version from 1 to 2.
    EXPECT_EQ(s->rows()[0].labelTemplate.version, 2);
}

// A row whose JSON cannot be parsed must still appear and accept the card actions, so that the
// user can repair or remove it.
TEST_F(TemplatesScreenTest, AnUnreadableRowCanStillBeRenamedAndDeleted)
{
    DBLabelTemplate::ensure(DBCuisine::db().database());
    // Written with plain SQL because upsert takes a template and so could not store broken JSON.
    // The version and default columns are left out and take the table's own defaults.
    sqldb::exec(DBCuisine::db().database(),
                QStringLiteral("INSERT INTO tbllabeltemplate(id,outlet_id,name,json,updated_at) "
                               "VALUES ('tpl_old','204','Old',  'not json', '2026-01-01T00:00:00.000')"));
    LabelTemplatesScreen *s = openTemplates();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->rows().size(), 1u);
    // The id can only come from the column here, and it is what lets the actions below find the
    // row. The name column says "Old", yet the card shows "Label", so the shown name comes from
    // the template and not from the column.
    EXPECT_EQ(s->rows()[0].labelTemplate.id, QStringLiteral("tpl_old"));
    EXPECT_EQ(cardText(s, 0, "name"), QStringLiteral("Label"));

    tap(child(card(s, 0), QStringLiteral("setDefault")));
    ASSERT_TRUE(testenv::waitUntil([&] { return cardNames(s) == QStringList({"Label*"}); }));
    tap(child(card(s, 0), QStringLiteral("rename")));
    auto *r = waitForDialog<LabelRenameDialog>();
    ASSERT_NE(r, nullptr);
    type(child<QLineEdit>(r, QStringLiteral("name")), QStringLiteral("Recovered"));
    tap(child(r, QStringLiteral("save")));
    // The star is still expected, so renaming must keep the default flag even on a row that had no
    // readable template.
    ASSERT_TRUE(testenv::waitUntil([&] { return cardNames(s) == QStringList({"Recovered*"}); }));

    tap(child(card(s, 0), QStringLiteral("delete")));
    auto *del = waitForDialog<LabelDeleteDialog>();
    ASSERT_NE(del, nullptr);
    tap(child(del, QStringLiteral("delete")));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->rows().empty(); }));
    EXPECT_TRUE(storedRows().empty());
    EXPECT_TRUE(child(s, QStringLiteral("emptyTitle"))->isVisible());
}

// Bulk printing does not change the templates, so coming back from it should leave the list as it
// is, unlike the return from the designer.
TEST_F(TemplatesScreenTest, PrintLabelsOpensBulkPrintingAndTheListIsNotReread)
{
    DBLabelTemplate::upsert(LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("tpl_1")), QStringLiteral("204"));
    LabelTemplatesScreen *s = openTemplates();
    ASSERT_NE(s, nullptr);
    bool reread = false;
    // Connected after openTemplates has waited for the first load, so only a further reload can
    // set the flag.
    QObject::connect(s, &LabelTemplatesScreen::loaded, s, [&] { reread = true; });
    tap(child(card(s, 0), QStringLiteral("print")));
    auto *bulk = top<LabelBulkPrintScreen>();
    ASSERT_NE(bulk, nullptr);
    EXPECT_EQ(bulk->labelTemplate().id, QStringLiteral("tpl_1"));
    tap(child(bulk, QStringLiteral("back")));
    ASSERT_EQ(top<LabelTemplatesScreen>(), s);
    // Gives a reload that might have been queued by going back the chance to run before the flag
    // is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(reread);
}

} // namespace
