// Date and time pickers, the small pick dialogs, the category and picture
// dialogs, and the customer custom fields.

#include "controls_fixture.h"

#include "helper/clock.h"
#include "support/fake_outlet_server.h"
#include "ui/dialog/cuisine_dialog.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/dialog/custom_text_dialog.h"
#include "ui/dialog/duration_dialog.h"
#include "ui/dialog/image_dialog.h"
#include "ui/dialog/pick_rows.h"
#include "ui/dialog/price_dialog.h"
#include "ui/common/custom_field.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_date_picker.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"

#include <QBuffer>
#include <QCalendarWidget>
#include <QLabel>
#include <QTimeEdit>
#include <QToolButton>

// Checks what the date, time and pick dialogs show and what they answer when they close. A dialog
// test starts the call, waits for the dialog by its class name, works its controls and waits for
// done before it reads the answer, where an empty inner optional means closed without a choice.
// The custom field tests rebuild a column of controls after a change and queue scripted answers
// before the step that opens a picker. Tests that depend on today install a ManualClock in the
// global Clock, which is set back to null afterwards.
TEST(ChooseDateRangeTest, DefaultsAndCarryOver)
{
    struct Case {
        QDate today;
        QDate first, last;
    };
    // The last day is the same day one month on, and a day that month lacks carries over: 31
    // January 2025 becomes 31 February, three days past the 28th, so 3 March. In leap year 2024 it
    // is two days past the 29th, so 2 March.
    const Case cases[] = {
        {QDate(2026, 12, 31), QDate(2018, 1, 1), QDate(2027, 1, 31)},
        {QDate(2025, 1, 31), QDate(2018, 1, 1), QDate(2025, 3, 3)},
        {QDate(2024, 1, 31), QDate(2018, 1, 1), QDate(2024, 3, 2)}, // leap year
        {QDate(2026, 5, 15), QDate(2018, 1, 1), QDate(2026, 6, 15)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.today.toString(Qt::ISODate).toStdString());
        // The optional arguments are the initial, first and last date, in that order.
        const auto r = trevkoCustom::dateRange(c.today, std::nullopt, std::nullopt, std::nullopt);
        EXPECT_EQ(r.first, c.first);
        EXPECT_EQ(r.last, c.last);
        EXPECT_EQ(r.initial, c.today);
    }
    // An initial date outside the range opens on the nearest end.
    const QDate today(2026, 5, 15);
    EXPECT_EQ(trevkoCustom::dateRange(today, QDate(2010, 1, 1), std::nullopt, std::nullopt).initial, QDate(2018, 1, 1));
    // The last day is given as today, so 2030 falls back to 15 May 2026 and not to the default end
    // of 15 June.
    EXPECT_EQ(trevkoCustom::dateRange(today, QDate(2030, 1, 1), std::nullopt, today).initial, today);
    EXPECT_EQ(trevkoCustom::dateRange(today, std::nullopt, today, std::nullopt).first, today);
}

TEST_F(ControlsTest, ChooseDateOpensThePickerOverTheRangeAndAnswersThePick)
{
    // With today fixed on the last day of a year, the default range has to end in January of the
    // next one.
    ManualClock clock(QDateTime(QDate(2026, 12, 31), QTime(18, 0)));
    Clock::install(&clock);
    auto p = start(trevkoCustom::chooseDate(window.get()));
    DialogHost *h = waitDialog("TrevkoDatePicker");
    ASSERT_NE(h, nullptr);
    // The cast is unchecked; it holds because waitDialog was asked for this very class name.
    auto *picker = static_cast<TrevkoDatePicker *>(h->content());
    EXPECT_EQ(picker->calendar()->minimumDate(), QDate(2018, 1, 1));
    EXPECT_EQ(picker->calendar()->maximumDate(), QDate(2027, 1, 31));
    EXPECT_EQ(picker->selectedDate(), QDate(2026, 12, 31));
    // pick only selects, and 5 January lies inside the range that ends on 31 January. The answer
    // comes with the click on ok.
    picker->pick(QDate(2027, 1, 5));
    click(picker->findChild<QWidget *>("ok"));
    // The answer comes through the event loop after the click, so value may be read only once done
    // is set.
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_TRUE(p->value->has_value());
    // The outer star opens the result of the finished call, the inner one the date it holds.
    EXPECT_EQ(**p->value, QDate(2027, 1, 5));

    // Cancel answers nothing.
    auto q = start(trevkoCustom::chooseDate(window.get(), QDate(2026, 3, 1)));
    h = waitDialog("TrevkoDatePicker");
    ASSERT_NE(h, nullptr);
    click(h->content()->findChild<QWidget *>("cancel"));
    // A cancelled call finishes as well, with an empty answer, so a caller waiting for it goes on.
    ASSERT_TRUE(testenv::waitUntil([&] { return q->done; }));
    EXPECT_FALSE(q->value->has_value());
    // The clock is a local of this test, so the global pointer is cleared before it goes out of
    // scope.
    Clock::install(nullptr);
}

TEST_F(ControlsTest, ChooseTimePresetsHourAndMinute)
{
    auto p = start(trevkoCustom::chooseTime(window.get(), QDateTime(QDate(2024, 3, 5), QTime(14, 30, 45))));
    DialogHost *h = waitDialog("TrevkoTimePicker");
    ASSERT_NE(h, nullptr);
    auto *picker = static_cast<TrevkoTimePicker *>(h->content());
    // The picker works in hours and minutes, so the 45 seconds of the preset are dropped.
    EXPECT_EQ(picker->editor()->time(), QTime(14, 30));
    picker->editor()->setTime(QTime(9, 15));
    click(picker->findChild<QWidget *>("ok"));
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ(**p->value, QTime(9, 15));
}

TEST_F(ControlsTest, ListDialogSubmitsTheChosenIndexOrNothing)
{
    const QStringList sounds{"neworder.mp3", "neworderring.mp3", "beep.mp3"};
    struct Case {
        int initial;
        int tap; // -1: no tap
        const char *button;
        std::optional<int> expected;
    };
    // An initial index outside the list, such as 7 with three sounds, counts as no choice, so
    // submit answers nothing. Close answers nothing even when 2 was chosen beforehand.
    const Case cases[] = {
        {2, -1, "submit", 2}, {2, -1, "close", std::nullopt}, {-1, -1, "submit", std::nullopt},
        {7, -1, "submit", std::nullopt}, {-1, 1, "submit", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.initial);
        auto p = start(trevkoAlert::openAlertDialog(window.get(), new CustomListDialog(sounds, c.initial, "Sound")));
        DialogHost *h = waitDialog("CustomListDialog");
        ASSERT_NE(h, nullptr);
        auto *dlg = static_cast<CustomListDialog *>(h->content());
        // Only 0 to 2 are places in this list; any other start shows as -1.
        EXPECT_EQ(dlg->selectedIndex(), c.initial >= 0 && c.initial < 3 ? c.initial : -1);
        if (c.tap >= 0) {
            auto *row = dlg->findChild<pickrows::PickRow *>(QString("row%1").arg(c.tap));
            ASSERT_NE(row, nullptr);
            QTest::mouseClick(row, Qt::LeftButton);
            EXPECT_EQ(dlg->selectedIndex(), c.tap);
            EXPECT_FALSE(p->done); // a tap selects, it does not close
            QCoreApplication::processEvents();
            // The row is looked up again by name, because the tap may have replaced the row
            // widgets and left the first pointer stale.
            auto *now = dlg->findChild<pickrows::PickRow *>(QString("row%1").arg(c.tap));
            ASSERT_NE(now, nullptr);
            EXPECT_TRUE(now->isSelected());
        }
        click(dlg->findChild<QWidget *>(c.button));
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        if (c.expected) {
            ASSERT_TRUE(p->value->has_value());
            // The type is checked as well, since toInt would also convert a text such as "1".
            EXPECT_EQ((*p->value)->typeId(), QMetaType::Int);
            EXPECT_EQ((*p->value)->toInt(), *c.expected);
        } else {
            EXPECT_FALSE(p->value->has_value());
        }
    }
}

TEST_F(ControlsTest, TextDialogDigitsOnlyAndDecimal)
{
    // The last flag allows digits only, so x is refused. The dialog further down sets the flag
    // before it instead, which allows one decimal point.
    auto p = start(trevkoAlert::openAlertDialog(window.get(), new CustomTextDialog("15", "Qty", false, true)));
    DialogHost *h = waitDialog("CustomTextDialog");
    ASSERT_NE(h, nullptr);
    auto *dlg = static_cast<CustomTextDialog *>(h->content());
    QLineEdit *edit = dlg->field()->lineEdit();
    EXPECT_EQ(edit->text(), "15");
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, "x");
    EXPECT_EQ(edit->text(), "15");
    // A caller must be able to tell a cleared value from a closed dialog, so submitting the
    // emptied field has to answer a text.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    click(dlg->findChild<QWidget *>("submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_TRUE(p->value->has_value());
    EXPECT_EQ((*p->value)->toString(), ""); // the empty text, not nothing

    auto q = start(trevkoAlert::openAlertDialog(window.get(), new CustomTextDialog("", "Amount", true, false)));
    h = waitDialog("CustomTextDialog");
    ASSERT_NE(h, nullptr);
    edit = static_cast<CustomTextDialog *>(h->content())->field()->lineEdit();
    // The point after 12.5 would be a second one and is refused. Close then drops the typed
    // amount.
    QTest::keyClicks(edit, "12.5.");
    EXPECT_EQ(edit->text(), "12.5");
    click(h->content()->findChild<QWidget *>("close"));
    ASSERT_TRUE(testenv::waitUntil([&] { return q->done; }));
    EXPECT_FALSE(q->value->has_value());
}

TEST_F(ControlsTest, DurationDialogAnswersOnlyAChange)
{
    const QStringList opts{"Today", "This week"};
    struct Case {
        std::vector<int> taps;
        std::optional<QString> expected;
    };
    // The dialog opens on Today. A tap on row 1 answers This week, but 1 and then 0 leads back to
    // the start, which counts as no change despite two taps.
    const Case cases[] = {{{}, std::nullopt}, {{1}, QString("This week")}, {{1, 0}, std::nullopt}};
    for (const Case &c : cases) {
        auto p = start(trevkoAlert::openAlertDialog(window.get(), new DurationDialog(opts, QString("Today"), QString("Period"))));
        DialogHost *h = waitDialog("DurationDialog");
        ASSERT_NE(h, nullptr);
        auto *dlg = static_cast<DurationDialog *>(h->content());
        for (int t : c.taps) {
            // Lets the dialog finish what the tap before has set off, so that findChild returns a
            // current row.
            QCoreApplication::processEvents();
            QTest::mouseClick(dlg->findChild<pickrows::PickRow *>(QString("row%1").arg(t)), Qt::LeftButton);
        }
        click(dlg->findChild<QWidget *>("submit"));
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        if (c.expected) {
            ASSERT_TRUE(p->value->has_value());
            EXPECT_EQ((*p->value)->toString(), *c.expected);
        } else {
            EXPECT_FALSE(p->value->has_value());
        }
    }
    // Never shown, only built: a missing title falls back to the translated default, and a missing
    // preset leaves nothing selected.
    DurationDialog untitled(opts, std::nullopt, std::nullopt);
    EXPECT_EQ(untitled.findChild<QLabel *>("titleText")->text(), trevko::tr("select_duration"));
    EXPECT_FALSE(untitled.selected().has_value());
}

TEST_F(ControlsTest, PriceDialogRefusesAnEmptyPriceOnSubmit)
{
    auto p = start(trevkoAlert::openAlertDialog(window.get(), new PriceDialog("Paneer Tikka", "120")));
    DialogHost *h = waitDialog("PriceDialog");
    ASSERT_NE(h, nullptr);
    auto *dlg = static_cast<PriceDialog *>(h->content());
    QLineEdit *edit = dlg->field()->lineEdit();
    EXPECT_EQ(edit->text(), "120");
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(dlg->field()->errorText(), ""); // validation runs only on Submit
    click(dlg->findChild<QWidget *>("submit"));
    // Gives the dialog the chance to close, so that finding the call still open really shows the
    // price was refused.
    QCoreApplication::processEvents();
    EXPECT_FALSE(p->done);
    EXPECT_EQ(dlg->field()->errorText(), trevko::tr("empty_price"));
    // A lone point gets through the filter but is no price.
    QTest::keyClicks(edit, ".");
    EXPECT_EQ(edit->text(), ".");
    click(dlg->findChild<QWidget *>("submit"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(p->done);
    EXPECT_EQ(dlg->field()->errorText(), trevko::tr("invalid_amount"));
    // Without this the new price would be typed behind the lone point.
    edit->clear();
    QTest::keyClicks(edit, "99.5");
    click(dlg->findChild<QWidget *>("submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    // The answer is the text as typed, not a number.
    EXPECT_EQ((*p->value)->toString(), "99.5");
}

TEST_F(ControlsTest, CategoryDialogClosesWithTheTappedRecord)
{
    CuisinePojo a, b;
    a.cuisineId = QString("1");
    a.cuisineName = QString("Starters");
    b.cuisineId = QString("2");
    b.cuisineName = QString("Drinks");
    auto p = start(trevkoAlert::openAlertDialog(window.get(), new CuisineDialog({a, b}, 18)));
    DialogHost *h = waitDialog("CuisineDialog");
    ASSERT_NE(h, nullptr);
    // The width follows the window and is cut to whole pixels: a window 1024 wide gives 430.08, so
    // 430.
    EXPECT_EQ(h->content()->width(), int(window->width() * 0.42));
    // Rows count from 0, so row1 is the second record. The tap alone closes the dialog; there is
    // no submit step.
    QTest::mouseClick(h->content()->findChild<QWidget *>("row1"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_TRUE(p->value->has_value());
    EXPECT_EQ((*p->value)->value<CuisinePojo>(), b);

    // An empty list builds no rows, and a tap beside the dialog then closes it with no answer.
    auto q = start(trevkoAlert::openAlertDialog(window.get(), new OnlineCuisineDialog({})));
    h = waitDialog("OnlineCuisineDialog");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->content()->findChild<QWidget *>("row0"), nullptr);
    tapBeside(h);
    ASSERT_TRUE(testenv::waitUntil([&] { return q->done; }));
    EXPECT_FALSE(q->value->has_value());
}

TEST_F(ControlsTest, ImageDialogPrefersThePickedFile)
{
    const QString file = testenv::dataDir() + "/pic.png";
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(file));
    // Both sources are given. The address does not have to answer, because the file is preferred.
    ImageDialog both(file, QString("http://127.0.0.1:9/none.png"));
    EXPECT_EQ(both.source(), "file");
    // A file is read while the dialog is built, so loaded is true without a turn of the event
    // loop.
    EXPECT_TRUE(both.loaded());
    ASSERT_NE(both.picture(), nullptr);
    EXPECT_EQ(both.picture()->pixmap().size(), QSize(40, 30));
    // With no source there is no picture widget at all, so picture() may be null and has to be
    // checked before use.
    ImageDialog neither(std::nullopt, std::nullopt);
    EXPECT_EQ(neither.source(), "none");
    EXPECT_EQ(neither.picture(), nullptr);
    ShowImg show(file);
    EXPECT_EQ(show.picture()->pixmap().size(), QSize(40, 30));
}

TEST_F(ControlsTest, StepperKeepsItsPlaceWithoutAButtonAndSelectionControlsDoNotFlipThemselves)
{
    int inc = 0;
    TrevkoQty full("3", [&] { ++inc; }, [] {}, window.get());
    // An empty callback means no button, but its room is kept: the quantity must stand at the same
    // x as in the full stepper, or steppers in a list would not line up.
    TrevkoQty noMinus("3", [&] { ++inc; }, {}, window.get());
    full.show();
    noMinus.show();
    EXPECT_EQ(noMinus.decreaseButton(), nullptr);
    EXPECT_EQ(noMinus.quantityLabel()->x(), full.quantityLabel()->x());
    QTest::mouseClick(noMinus.increaseButton(), Qt::LeftButton);
    EXPECT_EQ(inc, 1);

    int taps = 0;
    TrevkoRadio radio(false, "Cash", 16, [&] { ++taps; }, window.get());
    TrevkoCheckBox box(true, "Print", 16, 400, [&] { ++taps; }, true, window.get());
    radio.show();
    box.show();
    // These controls only report the tap. The caller owns the state and redraws them, so the radio
    // stays unselected and the box ticked although both were tapped.
    QTest::mouseClick(&radio, Qt::LeftButton);
    QTest::mouseClick(&box, Qt::LeftButton);
    EXPECT_EQ(taps, 2);
    EXPECT_FALSE(radio.isSelected());
    EXPECT_TRUE(box.isTicked());
}

// --- custom fields ------------------------------------------------------------------

namespace {
// Builds one field definition. The type held by the state has to suit the kind: a text for input,
// date and radio fields, a list for checkboxes.
FieldPojo field(const char *name, const char *type, std::variant<std::monostate, QString, QStringList> state,
                std::vector<const char *> options = {}, int required = 0)
{
    FieldPojo f;
    f.fieldName = QString(name);
    f.fieldType = QString(type);
    f.isRequired = required;
    f.inputState = std::move(state);
    // Without options optionsData is left untouched, which is how the tests describe a choice
    // field that has nothing to choose from.
    if (!options.empty()) {
        std::vector<OptionsData> o;
        for (const char *t : options) o.push_back({QString(t)});
        f.optionsData = o;
    }
    return f;
}
} // namespace

// Plays the form that hosts a CustomField: it holds the field definitions and builds the column of
// controls anew whenever a refresh is asked for. The column works on the address of fields, so
// tests change the contents of that one vector and then call build().
class CustomFieldTest : public ControlsTest {
protected:
    // Called first by the test and then by the refresh callback, so a pointer got from control()
    // before a refresh belongs to the old column afterwards.
    void build()
    {
        // The old column may be running the tap that asked for the redraw.
        if (ui) {
            // deleteLater waits for the event loop, so the old column is hidden at once and does
            // not show beside the new one.
            ui->hide();
            ui->deleteLater();
        }
        // The first build is not counted: refreshes grows only when a control or a picker reports
        // a change.
        ui = cf.customFieldUI(window.get(), &fields, [this] {
            ++refreshes;
            build();
        });
        ui->setParent(window.get());
        // A child added to a window that is already visible stays hidden until it is shown itself.
        ui->show();
    }
    void TearDown() override
    {
        Clock::install(nullptr);
        // The last column goes while the window, cf and fields still exist, since its callbacks
        // use them. If it is already gone, data() is null and delete does nothing.
        delete ui.data();
        ControlsTest::TearDown();
    }
    // Searches the current column by the field's place in fields; null means that field shows no
    // control.
    QWidget *control(int i) { return ui->findChild<QWidget *>(QString("field%1").arg(i)); }

    std::vector<FieldPojo> fields;
    CustomField cf;
    // Turns null by itself when Qt deletes the column, so it cannot dangle after deleteLater or
    // the loss of the parent.
    QPointer<QWidget> ui;
    int refreshes = 0;
};

TEST_F(CustomFieldTest, CheckboxTogglesInOrderAndRadioPicksOne)
{
    fields = {field("Colour", "checkbox", QStringList{"Red"}, {"Red", "Blue"}),
              field("Size", "radio_button", QString(""), {"S", "M"})};
    build();
    // Each tap rebuilds the column, so the control is looked up afresh every time instead of being
    // kept in a variable.
    QTest::mouseClick(control(0)->findChild<QWidget *>("option1"), Qt::LeftButton);
    // A ticked option is added at the end and an unticked one is taken out: Red, then Red and
    // Blue, then Blue.
    EXPECT_EQ(CustomField::stateList(fields[0]), (QStringList{"Red", "Blue"}));
    QTest::mouseClick(control(0)->findChild<QWidget *>("option0"), Qt::LeftButton);
    EXPECT_EQ(CustomField::stateList(fields[0]), (QStringList{"Blue"}));
    QTest::mouseClick(control(1)->findChild<QWidget *>("option1"), Qt::LeftButton);
    EXPECT_EQ(CustomField::stateText(fields[1]), "M");
    EXPECT_EQ(refreshes, 3);
    // Read from the rebuilt column, so it shows that the new choice was drawn from the field's
    // state.
    EXPECT_TRUE(static_cast<TrevkoRadio *>(control(1)->findChild<QWidget *>("option1"))->isSelected());
}

TEST_F(CustomFieldTest, OptionGroupsTakeTheLookOfTheirForm)
{
    struct Case {
        CustomField::Style style;
        bool chips;
        const char *label;
    };
    // The add look has a plain label with a colon over radios and check boxes; checkout and card
    // have a section title without one over chips.
    const Case cases[] = {{CustomField::Style::add, false, "Size:"},
                          {CustomField::Style::checkout, true, "Size"},
                          {CustomField::Style::card, true, "Size"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Style and fields are both set before build(), which reads them. The column of the case
        // before stays up until then.
        cf = CustomField(c.style);
        fields = {field("Size", "radio_button", QString(""), {"S", "M"}),
                  field("Colour", "checkbox", QStringList{}, {"Red", "Blue"})};
        build();
        QWidget *label = control(0)->findChild<QWidget *>("fieldLabel");
        ASSERT_NE(label, nullptr);
        if (c.chips) {
            ASSERT_NE(qobject_cast<ItemMasterSectionTitle *>(label), nullptr);
            EXPECT_EQ(static_cast<ItemMasterSectionTitle *>(label)->title(), c.label);
            // qobject_cast gives null for any other class, so a plain radio here fails the
            // assertion instead of being used as a chip.
            auto *m = qobject_cast<ItemMasterChip *>(control(0)->findChild<QWidget *>("option1"));
            ASSERT_NE(m, nullptr);
            m->click();
            EXPECT_EQ(CustomField::stateText(fields[0]), "M");
            // Tapping the chosen option keeps it chosen.
            static_cast<ItemMasterChip *>(control(0)->findChild<QWidget *>("option1"))->click();
            EXPECT_EQ(CustomField::stateText(fields[0]), "M");
            EXPECT_TRUE(static_cast<ItemMasterChip *>(control(0)->findChild<QWidget *>("option1"))->isSelectedChip());
            static_cast<ItemMasterChip *>(control(1)->findChild<QWidget *>("option1"))->click();
            static_cast<ItemMasterChip *>(control(1)->findChild<QWidget *>("option0"))->click();
            // The order of the taps counts, not that of the options: Blue was tapped first, so it
            // stands before Red.
            EXPECT_EQ(CustomField::stateList(fields[1]), (QStringList{"Blue", "Red"}));
        } else {
            ASSERT_NE(qobject_cast<QLabel *>(label), nullptr);
            EXPECT_EQ(static_cast<QLabel *>(label)->text(), c.label);
            EXPECT_NE(qobject_cast<TrevkoRadio *>(control(0)->findChild<QWidget *>("option0")), nullptr);
            EXPECT_NE(qobject_cast<TrevkoCheckBox *>(control(1)->findChild<QWidget *>("option0")), nullptr);
        }
    }
}

TEST_F(CustomFieldTest, UnknownKindsAndChoicesWithoutOptionsShowNothing)
{
    // Skipped fields do not close up the numbering: the input in third place is still field2
    // although nothing is shown for the first two.
    fields = {field("A", "radio_button", QString("")), field("B", "signature", QString("")),
              field("C", "input", QString("x"))};
    build();
    EXPECT_EQ(control(0), nullptr);
    EXPECT_EQ(control(1), nullptr);
    ASSERT_NE(control(2), nullptr);
}

TEST_F(CustomFieldTest, TextKindsWriteTheEditStateAndRequiredOnesValidate)
{
    // Only Note is required. Nick is of the same kind but optional, so it has to pass while empty.
    fields = {field("Note", "input", QString(""), {}, 1), field("Age", "number", QString("")),
              field("About", "textarea", QString("")), field("Nick", "input", QString(""))};
    build();
    auto *note = static_cast<TrevkoTextField *>(control(0));
    auto *age = static_cast<TrevkoTextField *>(control(1));
    // The number kind refuses the x, and the state is written as the keys arrive, without any
    // save.
    QTest::keyClicks(age->lineEdit(), "4x2");
    EXPECT_EQ(CustomField::stateText(fields[1]), "42");
    EXPECT_NE(static_cast<TrevkoTextField *>(control(2))->textEdit(), nullptr);
    EXPECT_FALSE(trevkoForm::validate(ui));
    // This counts on typing not to rebuild the column: note was looked up before the keys went
    // into age and must still be the control that was validated.
    EXPECT_EQ(note->errorText(), trevko::tr("empty_value"));
    EXPECT_EQ(static_cast<TrevkoTextField *>(control(3))->errorText(), "");
    QTest::keyClicks(note->lineEdit(), "ok");
    EXPECT_EQ(CustomField::stateText(fields[0]), "ok");
    EXPECT_TRUE(trevkoForm::validate(ui));
}

TEST_F(CustomFieldTest, EmptyDateFieldOpensOnTheStylesDateAndWritesTheDate)
{
    // Fixes today on 10 June 2024, which makes yesterday the 9th in the table below.
    ManualClock clock(QDateTime(QDate(2024, 6, 10), QTime(11, 0)));
    Clock::install(&clock);
    // The checkout look opens an empty (or "null") field on yesterday, the
    // others on today; a field that holds a date opens on it.
    struct Case {
        CustomField::Style style;
        const char *text;
        QDate opens;
    };
    const Case cases[] = {
        {CustomField::Style::checkout, "", QDate(2024, 6, 9)},
        {CustomField::Style::checkout, "null", QDate(2024, 6, 9)},
        {CustomField::Style::checkout, "2023-02-01", QDate(2023, 2, 1)},
        {CustomField::Style::add, "", QDate(2024, 6, 10)},
        {CustomField::Style::card, "", QDate(2024, 6, 10)},
        {CustomField::Style::add, "2023-02-01", QDate(2023, 2, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " style " + std::to_string(int(c.style)));
        cf = CustomField(c.style);
        fields = {field("Birthday", "date_picker", QString(c.text))};
        build();
        QDate opened;
        QDate last;
        // Answers in place of a user: it notes the dates the picker was built with and then gives
        // 5 March 2024. It has to be queued before the tap that opens the picker.
        DialogScript::pushFn("TrevkoDatePicker", [&](QWidget *w) -> DialogResult {
            auto *p = static_cast<TrevkoDatePicker *>(w);
            opened = p->initialDate();
            last = p->lastDate();
            EXPECT_EQ(p->firstDate(), QDate(1800, 1, 1));
            return QVariant(QDate(2024, 3, 5));
        });
        QTest::mouseClick(static_cast<TrevkoTextField *>(control(0))->lineEdit(), Qt::LeftButton);
        // The pick is written only after the dialog's answer has come back through the event loop.
        // The state holds it as year, month and day, 2024-03-05.
        ASSERT_TRUE(testenv::waitUntil([&] { return CustomField::stateText(fields[0]) == "2024-03-05"; }));
        EXPECT_EQ(opened, c.opens);
        // The last day is today in every style, also where the field opens on yesterday.
        EXPECT_EQ(last, QDate(2024, 6, 10));
        // The control is looked up on every try, because the answer may have replaced the column
        // in the meantime.
        ASSERT_TRUE(testenv::waitUntil(
            [&] { return static_cast<TrevkoTextField *>(control(0))->text() == "2024-03-05"; }));
    }
}

TEST_F(CustomFieldTest, DateTimePickerAsksDateThenTime)
{
    ManualClock clock(QDateTime(QDate(2024, 6, 10), QTime(11, 0)));
    Clock::install(&clock);
    struct Case {
        std::optional<QTime> time;
        const char *expected;
    };
    // Closing the time picker keeps the new date with midnight; the old 14:30 is not carried over.
    for (const Case &c : {Case{QTime(9, 15), "2024-03-06 09:15:00"}, Case{std::nullopt, "2024-03-06 00:00:00"}}) {
        fields = {field("Visit", "date_time_picker", QString("2024-03-05 14:30:00"))};
        refreshes = 0;
        // selectDate works on the fields that build() hands over, so build() has to come first.
        build();
        QDate openedDate;
        QTime openedTime;
        // Both answers are queued up front, because selectDate opens the second picker by itself
        // once the first has answered.
        DialogScript::pushFn("TrevkoDatePicker", [&](QWidget *w) -> DialogResult {
            openedDate = static_cast<TrevkoDatePicker *>(w)->initialDate();
            return QVariant(QDate(2024, 3, 6));
        });
        DialogScript::pushFn("TrevkoTimePicker", [&](QWidget *w) -> DialogResult {
            openedTime = static_cast<TrevkoTimePicker *>(w)->presetTime();
            if (c.time) return QVariant(*c.time);
            // No value stands for a picker that was closed without a choice.
            return std::nullopt;
        });
        // Called directly instead of through a tap: 0 is the field's place in fields, and true
        // asks for a time after the date.
        testenv::run(cf.selectDate(0, true));
        EXPECT_EQ(openedDate, QDate(2024, 3, 5));
        EXPECT_EQ(openedTime, QTime(14, 30));
        EXPECT_EQ(CustomField::stateText(fields[0]), c.expected);
        // The date brings one refresh and the time another, so a closed time picker leaves the
        // count at 1.
        EXPECT_EQ(refreshes, c.time ? 2 : 1);
    }
    // A closed date picker changes nothing.
    fields = {field("Visit", "date_picker", QString("2024-01-01"))};
    build();
    // The scripted picker closes without a date, so neither the state nor the column may change.
    DialogScript::push("TrevkoDatePicker", std::nullopt);
    refreshes = 0;
    testenv::run(cf.selectDate(0, false));
    EXPECT_EQ(CustomField::stateText(fields[0]), "2024-01-01");
    EXPECT_EQ(refreshes, 0);
}

TEST_F(ControlsTest, ImageDialogFetchesAPictureFromItsAddress)
{
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray png;
    // The picture is encoded in memory, so the server can send it without a file on disk.
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    server.setReply("pic.png", FakeOutletServer::Reply::raw(png, 200, "image/png"));
    ImageDialog dlg(std::nullopt, server.baseUrl() + "dashboard/pic.png");
    EXPECT_EQ(dlg.source(), "url");
    // The download needs the event loop to turn, unlike a local file, so the pixmap is read only
    // after loaded is true.
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg.loaded(); }));
    EXPECT_EQ(dlg.picture()->pixmap().size(), QSize(64, 48));

    // An address that gives no picture shows the broken-picture glyph.
    ImageDialog broken(std::nullopt, server.baseUrl() + "dashboard/missing.png");
    // No reply was set up for missing.png. The failure shows as a property on the picture widget,
    // which exists in this case too; waiting for loaded would only run out of time.
    ASSERT_TRUE(testenv::waitUntil([&] { return broken.picture()->property("failed").toBool(); }));
    EXPECT_FALSE(broken.loaded());
}
