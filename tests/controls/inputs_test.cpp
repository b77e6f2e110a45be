// Input rules, the phone check and the text inputs.

#include "controls_fixture.h"

#include "database/key_const.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/trevko_validator.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

// Drives the text inputs the way a user does, with simulated keys and clicks, then compares what
// the widget shows with what its controller or callback received. The formatter and phone rules
// are checked through tables of cases. Form tests put fields under a plain widget and go through
// trevkoForm, so validate has to run before errorText is read and save before the saved text is. A
// controller is declared before the widget that points to it, so it is destroyed after it.
TEST(DecimalTextInputFormatterTest, AcceptsOnlyAPlainDecimalNumber)
{
    struct Case {
        const char *oldText, *newText;
        bool accepted;
    };
    // The filter judges text that is still being typed, so the unfinished forms "12.", ".5" and
    // "." have to pass. Length is no reason to refuse either: 20 digits and 9 decimals are
    // accepted.
    const Case cases[] = {
        {"1", "", true},       {"", "12", true},      {"12", "12.", true},   {"", ".5", true},
        {"12.5", "12.50", true}, {"1.2", "1.2.", false}, {"1", "-1", false},    {"", "1,5", false},
        {"1", "1 ", false},    {"1", "1a", false},    {"", "١٢", false}, // Arabic-Indic digits are not ASCII
        {"", "12345678901234567890.123456789", true}, {"", ".", true},
    };
    DecimalTextInputFormatter f;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.oldText) + " -> " + c.newText);
        // The old value keeps a selection, which a refused edit must keep too.
        const TextEditingValue oldV{c.oldText, 0, int(QString(c.oldText).size())};
        const TextEditingValue newV = TextEditingValue::at(c.newText);
        const TextEditingValue out = f.formatEditUpdate(oldV, newV);
        // A refused edit returns the old value whole: for "1.2" to "1.2." that is "1.2" with its
        // selection from 0 to 3, not just the same text.
        EXPECT_EQ(out, c.accepted ? newV : oldV);
    }
}

TEST_F(ControlsTest, TypingIntoADecimalFieldStopsAtTheSecondPoint)
{
    TextFieldOpts o;
    o.inputFormatters.push_back(std::make_shared<DecimalTextInputFormatter>());
    TextController ctrl;
    // With a controller attached, the test sees that a refused character does not reach the caller
    // either, not only that the line edit hides it.
    o.ctrl = &ctrl;
    TrevkoTextField field("Amount", o, window.get());
    field.show();
    // keyClicks sends one character at a time, so the formatter judges each step against the text
    // so far: 1, 1., 1.2, then the refused 1.2., then 1.23.
    QTest::keyClicks(field.lineEdit(), "1.2.3");
    // The second point is refused; the 3 after it is then accepted.
    EXPECT_EQ(field.text(), "1.23");
    EXPECT_EQ(ctrl.text(), "1.23");
    // Deleting everything is an edit to the empty text, which the formatter must let through or
    // the field could not be cleared.
    field.lineEdit()->selectAll();
    QTest::keyClick(field.lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "");
    // Only the comma is dropped; the digits around it stay and close up.
    QTest::keyClicks(field.lineEdit(), "7,5");
    EXPECT_EQ(field.text(), "75");
}

TEST_F(ControlsTest, NumberKeyboardTakesDigitsOnly)
{
    TrevkoTextField field("Qty", {.val = "15", .textInputType = KeyboardKind::Number}, window.get());
    field.show();
    field.lineEdit()->setFocus();
    // Puts the cursor behind 15 and drops any selection, so the accepted 2 is added at the end and
    // replaces nothing.
    field.lineEdit()->end(false);
    QTest::keyClicks(field.lineEdit(), "a2");
    EXPECT_EQ(field.text(), "152");
}

class PhoneCheckTest : public ::testing::Test {};

// An outlet is described only by its saved settings; the validator is given the phone text and
// nothing about the country.
TEST_F(PhoneCheckTest, IndiaNeedsEmptyOrTenCharacters)
{
    struct Setting {
        const char *key, *value;
    };
    struct Case {
        std::vector<Setting> settings;
        bool indian;
    };
    // One matching key is enough: the dial code +971 with rest_country_code 91 still counts as
    // India, while +971 with the name UAE does not.
    const Case outlets[] = {
        {{{"countrycode", "+91"}}, true},
        {{{"countrycode", "91"}}, true},
        {{{"countrycode", "+971"}, {"rest_country_code", "91"}}, true},
        {{{"rest_country_name", "INDIA"}}, true},
        {{{"countrycode", "+971"}, {"rest_country_name", "UAE"}}, false},
        {{}, false}, // nothing set: outside India
    };
    for (const Case &c : outlets) {
        // Saved settings outlast a pass of the loop, so all three keys are emptied first.
        // Otherwise the 91 of an earlier row would make the later rows Indian.
        for (const char *k : {"countrycode", "rest_country_code", "rest_country_name"})
            KeyConst::saveString(k, QString());
        for (const Setting &s : c.settings) KeyConst::saveString(s.key, QString(s.value));
        // The last case has no settings, and front() on an empty vector is undefined.
        SCOPED_TRACE(c.settings.empty() ? "none" : c.settings.front().value);
        EXPECT_EQ(trevkoValidator::isIndianOutlet(), c.indian);
        EXPECT_TRUE(testenv::run(trevkoValidator::validIndiaPhone("")));
        EXPECT_TRUE(testenv::run(trevkoValidator::validIndiaPhone("98765-4321"))); // 10 characters, not all digits
        // Nine and eleven characters lie on either side of the limit: refused for an Indian
        // outlet, accepted for the others, hence the negated flag.
        EXPECT_EQ(testenv::run(trevkoValidator::validIndiaPhone("987654321")), !c.indian);
        EXPECT_EQ(testenv::run(trevkoValidator::validIndiaPhone("98765432101")), !c.indian);
    }
}

TEST_F(ControlsTest, TextFieldPrefersTheControllerAndValidatesInAForm)
{
    TextController ctrl("from controller");
    QWidget form(window.get());
    QString saved;
    // The form owns the field as its Qt parent, so the test does not delete it. Both val and ctrl
    // are given on purpose, to show that the controller's text wins.
    auto *field = new TrevkoTextField("Name",
                                      {.val = "ignored",
                                       .ctrl = &ctrl,
                                       .validatorFun = [](const QString &t) -> std::optional<QString> {
                                           if (t.isEmpty()) return QString("required");
                                           return std::nullopt;
                                       },
                                       .savelVal = [&](const QString &t) { saved = t; }},
                                      &form);
    EXPECT_EQ(field->text(), "from controller");
    ctrl.setText("");
    EXPECT_EQ(field->text(), "");
    // A text returned by validatorFun makes the form invalid and becomes the field's error;
    // nullopt makes it valid and clears the error again.
    EXPECT_FALSE(trevkoForm::validate(&form));
    EXPECT_EQ(field->errorText(), "required");
    ctrl.setText("Ravi");
    EXPECT_TRUE(trevkoForm::validate(&form));
    EXPECT_EQ(field->errorText(), "");
    // save hands the field's current text to savelVal, which is how the value reaches the caller.
    trevkoForm::save(&form);
    EXPECT_EQ(saved, "Ravi");
}

TEST_F(ControlsTest, OnlyTheMultiLineKeyboardHasTheRoomierInset)
{
    // The kinds are listed by hand, so a new KeyboardKind is covered only once it is added here.
    for (KeyboardKind k : {KeyboardKind::Text, KeyboardKind::Number, KeyboardKind::Phone, KeyboardKind::Email,
                           KeyboardKind::Name, KeyboardKind::Multiline}) {
        TrevkoTextField f("x", {.textInputType = k});
        EXPECT_EQ(f.verticalInset(), k == KeyboardKind::Multiline ? 5 : 0);
        EXPECT_EQ(f.textEdit() != nullptr, k == KeyboardKind::Multiline);
    }
}

TEST_F(ControlsTest, ReadOnlyFieldStillTakesTheTap)
{
    int taps = 0;
    TrevkoTextField f("Date", {.onClick = [&] { ++taps; }, .isReadOnly = true}, window.get());
    f.show();
    QTest::mouseClick(f.lineEdit(), Qt::LeftButton);
    QTest::keyClicks(f.lineEdit(), "abc");
    // The tap may be reported after mouseClick returns, so the count is waited for.
    EXPECT_TRUE(testenv::waitUntil([&] { return taps == 1; }));
    EXPECT_EQ(f.text(), "");
}

TEST_F(ControlsTest, PwdHidesByDefaultLimitsNumericAndRequiresText)
{
    QWidget form(window.get());
    QString saved;
    auto *pin = new TrevkoPwd("PIN", "enter pin", true, true, [&](const QString &t) { saved = t; }, &form);
    auto *pwd = new TrevkoPwd("Password", "enter password", false, false, {}, &form);
    form.show();
    EXPECT_FALSE(pin->isShown());
    EXPECT_EQ(pin->lineEdit()->echoMode(), QLineEdit::Password);
    // One click on the eye has to change the state, the echo mode and the icon together. The icon
    // is checked by its name property.
    QTest::mouseClick(pin->eyeButton(), Qt::LeftButton);
    EXPECT_TRUE(pin->isShown());
    EXPECT_EQ(pin->lineEdit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(pin->eyeButton()->property("iconName").toString(), "visibility");

    // Both fields are empty and each must show its own message, so validation may not stop at the
    // first field that fails.
    EXPECT_FALSE(trevkoForm::validate(&form));
    EXPECT_EQ(pin->errorText(), "enter pin");
    EXPECT_EQ(pwd->errorText(), "enter password");
    // The PIN keeps four characters, so 5 and 6 are dropped, while the password keeps all 25 of
    // its own.
    QTest::keyClicks(pin->lineEdit(), "123456");
    QTest::keyClicks(pwd->lineEdit(), "a-very-long-password-text");
    EXPECT_EQ(pin->text(), "1234");
    EXPECT_EQ(pwd->text(), "a-very-long-password-text");
    EXPECT_TRUE(trevkoForm::validate(&form));
    // The password field was given an empty callback, so saving the form must also cope with a
    // field that has nothing to call.
    trevkoForm::save(&form);
    EXPECT_EQ(saved, "1234");
}

TEST_F(ControlsTest, SearchWithoutSearchClickHasGreyIconAndEnterDoesNothing)
{
    TextController ctrl;
    TrevkoSearch plain(&ctrl, {}, window.get());
    // Without searchClick the icon is a plain leading widget and there is no button. With it,
    // below, the roles swap: no leading widget, a button, and an inset of 20 instead of 0.
    EXPECT_NE(plain.leading(), nullptr);
    EXPECT_EQ(plain.searchButton(), nullptr);
    EXPECT_EQ(plain.leftInset(), 0);
    EXPECT_EQ(plain.lineEdit()->placeholderText(), trevko::tr("txt_search"));

    int searches = 0;
    TrevkoSearch withClick(&ctrl, {.hintTxt = QString("Phone"), .searchClick = [&] { ++searches; }}, window.get());
    withClick.show();
    EXPECT_EQ(withClick.leading(), nullptr);
    ASSERT_NE(withClick.searchButton(), nullptr);
    EXPECT_EQ(withClick.leftInset(), 20);
    QTest::keyClicks(withClick.lineEdit(), "98");
    EXPECT_EQ(ctrl.text(), "98");
    // Return and the button lead to the same callback, so the two actions bring the count to 2.
    QTest::keyClick(withClick.lineEdit(), Qt::Key_Return);
    QTest::mouseClick(withClick.searchButton(), Qt::LeftButton);
    EXPECT_EQ(searches, 2);
}

TEST_F(ControlsTest, AutoCompleteOffersNameAndPhonePrefixes)
{
    auto customer = [](const char *name, const char *phone) {
        CustomerPojo c;
        c.name = QString(name);
        c.phoneNo = QString(phone);
        return c;
    };
    const std::vector<CustomerPojo> list{customer("Ravi", "9811111111"), customer("RAJ", "7000000000"),
                                         customer("Sara", "9822222222"), customer("Mira", "6000000000")};
    auto names = [&](const QString &t) {
        QStringList out;
        // The name is dereferenced without a check, which holds because customer() sets it on
        // every record.
        for (const auto &c : TrevkoAutoComplete::matches(list, t)) out << *c.name;
        return out;
    };
    // Case is ignored, so "ra" also finds the name in capitals, and the matches keep the order of
    // the list.
    EXPECT_EQ(names("ra"), (QStringList{"Ravi", "RAJ"})); // Sara and Mira hold "ra" only further on
    EXPECT_EQ(names("98"), (QStringList{"Ravi", "Sara"}));
    EXPECT_TRUE(names("").isEmpty());

    TextController caller;
    int searched = 0;
    // The caller's controller has to follow the inner search field however it is filled: by
    // typing, by picking an option or by the last phone link.
    TrevkoAutoComplete finder(list, &caller, [&] { ++searched; }, {}, QString("7000000000"), "Phone", window.get());
    finder.show();
    QTest::keyClicks(finder.search()->lineEdit(), "ra");
    EXPECT_EQ(caller.text(), "ra");
    ASSERT_EQ(finder.options()->count(), 2);
    EXPECT_EQ(finder.options()->item(0)->text(), "Ravi 9811111111");
    // The second option is picked, and its phone, not its name, goes into the field and the
    // controller.
    finder.pickOption(1);
    EXPECT_EQ(finder.search()->lineEdit()->text(), "7000000000");
    EXPECT_EQ(caller.text(), "7000000000");

    finder.search()->lineEdit()->clear();
    ASSERT_NE(finder.lastPhoneLink(), nullptr);
    EXPECT_EQ(finder.lastPhoneLink()->text(), "7000000000 : " + trevko::tr("last_customer_phone"));
    QTest::mouseClick(finder.lastPhoneLink(), Qt::LeftButton);
    EXPECT_EQ(finder.search()->lineEdit()->text(), "7000000000");
    // With no selection left, the next key adds to the phone instead of replacing it.
    EXPECT_FALSE(finder.search()->lineEdit()->hasSelectedText());
    EXPECT_EQ(caller.text(), "7000000000");
    // The link picks that customer: it searches for the phone.
    EXPECT_TRUE(testenv::waitUntil([&] { return searched == 1; }));
    QTest::keyClick(finder.search()->lineEdit(), Qt::Key_Return);
    // Two searches in all, one from the link and one from Return, so picking an option above
    // started none.
    EXPECT_EQ(searched, 2);
}

TEST_F(ControlsTest, DropDownIconFieldAndSwitchReportTapsAndShowTheCallersValue)
{
    TextController choice("Short");
    int taps = 0;
    TrevkoDropDown drop("Type", &choice, [&] { ++taps; }, {}, window.get());
    // A fixed width forces the long choice to wrap, which makes the heights before and after
    // comparable.
    drop.setFixedWidth(220);
    drop.show();
    const int oneLine = drop.valueLabel()->heightForWidth(drop.valueLabel()->width());
    choice.setText("A choice long enough to need several lines in a narrow drop-down field");
    EXPECT_EQ(drop.text(), choice.text());
    EXPECT_GT(drop.valueLabel()->heightForWidth(drop.valueLabel()->width()), oneLine);
    QTest::mouseClick(drop.box(), Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    // Without a validator it is always valid.
    choice.clear();
    EXPECT_FALSE(drop.validate().has_value());

    TextController date;
    // The tap callback writes to the same controller the field shows, so the date appearing in the
    // line edit proves both the tap and the way back.
    TrevkoIconField icon("Date", "calendar_today", [&] { date.setText("2024-03-05"); }, &date, window.get());
    icon.show();
    QTest::mouseClick(icon.lineEdit(), Qt::LeftButton);
    EXPECT_EQ(icon.lineEdit()->text(), "2024-03-05");

    std::vector<bool> flips;
    // The switches get no parent, so unique_ptr deletes them.
    std::unique_ptr<TrevkoSwitch> on(trevkoCustom::trevkoSwitch(true, [&](bool v) { flips.push_back(v); }));
    std::unique_ptr<TrevkoSwitch> off(trevkoCustom::trevkoSwitch(false, [&](bool v) { flips.push_back(v); }));
    on->show();
    off->show();
    QTest::mouseClick(on.get(), Qt::LeftButton);
    QTest::mouseClick(off.get(), Qt::LeftButton);
    // A switch reports the value the tap asks for, the opposite of the one it was built with: true
    // gives false, false gives true.
    EXPECT_EQ(flips, (std::vector<bool>{false, true}));
}
