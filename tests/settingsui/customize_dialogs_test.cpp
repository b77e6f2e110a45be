// The receipt and invoice customisation dialogs, opened from the printer
// rows A-4 and A-4-a: what an empty settings table shows, and that every
// change is stored at once.

#include "settings_dialogs_fixture.h"

#include "rules/print_customize.h"
#include "ui/settings/customize_pdf_dialog.h"
#include "ui/settings/customize_print_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {

// Receipt titles expected below are looked up by key, so those checks do not depend on the wording
// of one language.
QString tr(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// Polls until the topmost dialog host holds a T and returns that content. The pointer is set anew
// at each poll, and a host with other content gives null, so a timeout ends in null: callers check
// the result before using it.
template <typename T>
T *waitContent()
{
    T *found = nullptr;
    testenv::waitUntil([&] {
        DialogHost *h = DialogHost::topmost(nullptr);
        found = h ? qobject_cast<T *>(h->content()) : nullptr;
        return found != nullptr;
    });
    return found;
}

} // namespace

TEST_F(SettingsDialogs, ReceiptRowsOfAnEmptyTable)
{
    ASSERT_NE(openPage(), nullptr);
    tap(page->findChild<QWidget *>("title_A-4"));
    auto *d = waitContent<CustomizePrintDialog>();
    ASSERT_NE(d, nullptr);
    // The rows are waited for because they may not be there when the dialog appears; indexing them
    // earlier could run past the end.
    ASSERT_TRUE(testenv::waitUntil([&] { return d->rows().size() == 55; }));
    // Holds row numbers counted from 1, as the titles show them: index 43 is row 44.
    std::set<int> on;
    for (int i = 0; i < 55; ++i)
        if (d->rows()[size_t(i)].value) on.insert(i + 1);
    // The ranges make 20 + 9 + 4 + 6 + 1 = 40 rows on. The other 15 start off: 21 to 27, 37, 42,
    // 49, 50 and 52 to 55.
    std::set<int> expected;
    for (int r = 1; r <= 20; ++r) expected.insert(r);
    for (int r = 28; r <= 36; ++r) expected.insert(r);
    for (int r = 38; r <= 41; ++r) expected.insert(r);
    for (int r = 43; r <= 48; ++r) expected.insert(r);
    expected.insert(51);
    EXPECT_EQ(on, expected);
    // The switches show the values.
    for (int i = 0; i < 55; ++i) {
        TrevkoSwitch *s = d->rowSwitch(i);
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->isChecked(), d->rows()[size_t(i)].value) << i;
    }
    auto *first = d->findChild<QWidget *>("receiptRow_0")->findChild<QLabel *>("title");
    EXPECT_EQ(first->text(), "1) " + tr("outlet_logo"));
    auto *row44 = d->findChild<QWidget *>("receiptRow_43")->findChild<QLabel *>("title");
    // The colon is removed only if there is one: indexOf gives -1 otherwise, and QString::remove
    // counts a negative position from the end, which would cut the last character.
    QString delivery = tr("delivery_time");
    if (delivery.contains(':')) delivery.remove(delivery.indexOf(':'), 1);
    EXPECT_EQ(row44->text(), "44) " + delivery);
    shot(d, "customize_print_dialog");
    DialogHost::of(d)->tapBarrier();
    ASSERT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr) == nullptr; }));
}

TEST_F(SettingsDialogs, ReceiptTitlesDropOnlyTheFirstColonOfTheDeliveryTime)
{
    // Index 43 loses its first colon and keeps the second; index 0 keeps its colon, so the removal
    // does not apply to every row.
    EXPECT_EQ(printcustomize::receiptRowTitle(43, "delivery_time", "Delivery: time: slot"), "44) Delivery time: slot");
    EXPECT_EQ(printcustomize::receiptRowTitle(0, "outlet_logo", "Logo: big"), "1) Logo: big");
    ASSERT_EQ(printcustomize::receiptRows().size(), 55u);
    EXPECT_STREQ(printcustomize::receiptRows()[54].key, "currency_in_total");
}

TEST_F(SettingsDialogs, ReceiptSwitchesStoreAtOnceAndOpenTheirFollowUps)
{
    auto *d = open(new CustomizePrintDialog);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->rows().size() == 55; }));
    // A plain row: stored at once, nothing opens.
    DialogScript::clear();
    tap(d->rowSwitch(0));
    // Row 1 is on in an empty table, so the first tap stores "false".
    ASSERT_TRUE(testenv::waitUntil([&] { return stored("print_logo") == "false"; }));
    EXPECT_FALSE(d->rows()[0].value);
    // The switch is fetched again at each poll and checked for null, so no old pointer is relied
    // on while the dialog updates.
    EXPECT_TRUE(testenv::waitUntil([&] { return d->rowSwitch(0) && !d->rowSwitch(0)->isChecked(); }));
    struct Case {
        int index;
        const char *key;
        const char *followUp;
    };
    // Indexes 52 and 54 are rows 53 and 55, both off in an empty table, so the first tap on each
    // turns it on.
    const Case cases[] = {{52, "print_extra_kot_comment", "KotCommentDialog"}, {54, "currency_in_total", "CurrencySymbolDialog"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        DialogScript::clear();
        // On: stored before the follow-up opens; dismissing it keeps the switch on.
        DialogScript::pushFn(QString::fromLatin1(c.followUp), [key = c.key](QWidget *) -> DialogResult {
            EXPECT_EQ(KeyConst::retriveString(QString::fromLatin1(key)), "true");
            return std::nullopt;
        });
        tap(d->rowSwitch(c.index));
        // The scripted answer stays pending until the follow-up takes it, so this wait also proves
        // that the dialog was opened.
        ASSERT_TRUE(testenv::waitUntil([&] { return !DialogScript::hasPending(QString::fromLatin1(c.followUp)); }));
        EXPECT_EQ(stored(c.key), "true");
        ASSERT_TRUE(testenv::waitUntil([&] { return d->rowSwitch(c.index) && d->rowSwitch(c.index)->isChecked(); }));
        // Off: opens nothing.
        tap(d->rowSwitch(c.index));
        ASSERT_TRUE(testenv::waitUntil([&] { return stored(c.key) == "false"; }));
        // Lets queued events run first, so that a follow-up opened late by the second tap would
        // still be counted. The script is cleared for each case, so the 1 is the opening from the
        // first tap.
        QCoreApplication::processEvents();
        EXPECT_EQ(DialogScript::opened().count(QString::fromLatin1(c.followUp)), 1);
    }
    DialogHost::of(d)->tapBarrier();
    waitClosed();
    EXPECT_EQ(*result, std::nullopt);
}

TEST_F(SettingsDialogs, ClosingTheReceiptDialogBeforeItLoadedStoresNothing)
{
    // Counted before the dialog exists, so a row added by opening, loading or closing it would
    // show. The dialog is closed without waiting for its rows, and events run once more before the
    // second count.
    const size_t before = DBSavePref::getAll().size();
    auto *d = open(new CustomizePrintDialog);
    DialogHost::of(d)->tapBarrier();
    waitClosed();
    QCoreApplication::processEvents();
    EXPECT_EQ(DBSavePref::getAll().size(), before);
}

TEST_F(SettingsDialogs, InvoiceDialogOfAnEmptyTable)
{
    ASSERT_NE(openPage(), nullptr);
    tap(page->findChild<QWidget *>("title_A-4-a"));
    auto *d = waitContent<CustomizePdfDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->loaded(); }));
    int switches = 0;
    for (const auto &s : d->sections())
        for (const PrefModel &r : s.rows) {
            ++switches;
            EXPECT_TRUE(r.value) << ss(r.key);
        }
    // The total over all sections, so a switch added to or dropped from any of them fails here.
    EXPECT_EQ(switches, 18);
    EXPECT_EQ(d->gstinField()->text(), "GSTIN");
    EXPECT_EQ(d->badgeField()->text(), "TAX INVOICE");
    EXPECT_EQ(d->bankField()->toPlainText(), "");
    EXPECT_EQ(d->termsField()->toPlainText(), "");
    EXPECT_EQ(d->theme(), "teal");
    auto *teal = d->findChild<QWidget *>("theme_teal");
    ASSERT_NE(teal, nullptr);
    EXPECT_TRUE(teal->property("selectedTheme").toBool());
    // Row numbers restart in every section.
    QStringList titles;
    // The first three keys each open a section and get "1)"; pdf_signature follows pdf_hsn's
    // numbering with "2)".
    for (const char *key : {"pdf_logo", "pdf_order_details", "pdf_hsn", "pdf_signature"})
        titles << d->findChild<QWidget *>(QStringLiteral("pdfRow_") + key)->findChild<QLabel *>("title")->text();
    EXPECT_EQ(titles, (QStringList{"1)  Logo", "1)  Order Details Box", "1)  HSN Column", "2)  Authorized Signature"}));
    shot(d, "customize_pdf_dialog");
}

TEST_F(SettingsDialogs, InvoiceChangesAreStoredOnEveryKeystroke)
{
    auto *d = open(new CustomizePdfDialog);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->loaded(); }));
    // A label cleared stores its built-in text; the field stays empty.
    d->gstinField()->selectAll();
    QTest::keyClick(d->gstinField(), Qt::Key_Backspace);
    // Checked without waiting: the value must be stored by the time the key click returns.
    EXPECT_EQ(stored("pdf_label_gstin"), "GSTIN");
    EXPECT_EQ(d->gstinField()->text(), "");
    QTest::keyClicks(d->gstinField(), "   ");
    // Three spaces count as no label, so the built-in text stays stored. Once "VAT " follows, the
    // text is stored untrimmed, with the spaces at both ends.
    EXPECT_EQ(stored("pdf_label_gstin"), "GSTIN");
    QTest::keyClicks(d->gstinField(), "VAT ");
    EXPECT_EQ(stored("pdf_label_gstin"), "   VAT ");
    d->badgeField()->selectAll();
    QTest::keyClicks(d->badgeField(), "BILL");
    EXPECT_EQ(stored("pdf_label_tax_invoice"), "BILL");
    // The text blocks keep every keystroke, the empty text included.
    QTest::keyClicks(d->bankField(), "Bank: X");
    EXPECT_EQ(stored("pdf_bank_details"), "Bank: X");
    d->bankField()->selectAll();
    QTest::keyClick(d->bankField(), Qt::Key_Backspace);
    // Unlike the labels, a cleared text block is stored as empty, with no built-in text put in its
    // place.
    EXPECT_EQ(stored("pdf_bank_details"), "");
    QTest::keyClicks(d->termsField(), "1. No returns.");
    EXPECT_EQ(stored("pdf_terms"), "1. No returns.");
    // A swatch, and a switch.
    tap(d->findChild<QWidget *>("theme_classic"));
    ASSERT_TRUE(testenv::waitUntil([&] { return stored("pdf_theme") == "classic"; }));
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *w = d->findChild<QWidget *>("theme_classic");
        return w && w->property("selectedTheme").toBool();
    }));
    // Section 2, row 0 is pdf_hsn. It starts on, so one toggle stores "false"; the reopened dialog
    // is checked at the same position below.
    d->toggle(2, 0);
    EXPECT_EQ(stored("pdf_hsn"), "false");
    tap(d->findChild<TrevkoSwitch *>("switch_pdf_signature"));
    ASSERT_TRUE(testenv::waitUntil([&] { return stored("pdf_signature") == "false"; }));
    DialogHost::of(d)->tapBarrier();
    waitClosed();
    // Opened again: what was stored.
    auto *again = open(new CustomizePdfDialog);
    // A new dialog has nothing but the stored settings to show, so the checks after this cover
    // reading them back, spaces included.
    ASSERT_TRUE(testenv::waitUntil([&] { return again->loaded(); }));
    EXPECT_EQ(again->gstinField()->text(), "   VAT ");
    EXPECT_EQ(again->badgeField()->text(), "BILL");
    EXPECT_EQ(again->termsField()->toPlainText(), "1. No returns.");
    EXPECT_EQ(again->theme(), "classic");
    EXPECT_FALSE(again->sections()[2].rows[0].value);
}

TEST(PdfThemes, OnlyTheWhiteSwatchNeedsABorder)
{
    ASSERT_EQ(printcustomize::pdfThemes().size(), 6u);
    // Compares both ways: "classic" must count as light, and each of the other five must not.
    for (const auto &t : printcustomize::pdfThemes())
        EXPECT_EQ(printcustomize::isLightSwatch(t.swatch), std::string(t.id) == "classic") << t.id;
}
