// The outlet profile and the quote request against the fake outlet server.

#include "apis/request_outcome.h"
#include "periphery_fixture.h"

#include "screens/login/profile_screen.h"
#include "screens/login/quote_screen.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_text_field.h"

#include <QPushButton>

namespace {

using Fields = std::vector<std::pair<QString, QString>>;

// Works the profile and quote screens through key presses and clicks, then compares the form the
// server received, the stored settings, the field errors and the toasts. The helpers press(),
// typeInto() and errorOf() find widgets by object name, and the two fixtures add the stored outlet
// data and the replies a screen needs when it opens. Settings and replies must be in place before
// open(), because the screens read them as they start. A screen that has done its work closes
// itself, which the tests see as a navigator depth of 1.
void press(QWidget *w, const char *name)
{
    QWidget *found = w->findChild<QWidget *>(name);
    ASSERT_NE(found, nullptr) << name;
    // Swaps the wrapper for the push button inside it, which is the widget that takes the click.
    // Other widgets are clicked as found.
    if (auto *filled = qobject_cast<TrevkoFilledButton *>(found)) found = filled->button();
    QTest::mouseClick(found, Qt::LeftButton);
}

// Replaces the content of a field by real key events, so the field reacts as it does to a user. An
// empty text just clears it. A missing field fails the test but returns from this helper alone,
// and the calling test goes on.
void typeInto(QWidget *screen, const char *field, const QString &text)
{
    auto *f = screen->findChild<TrevkoTextField *>(field);
    ASSERT_NE(f, nullptr) << field;
    // Without the selection, Backspace would remove one character and the new text would be added
    // to the old, which matters for fields filled in from the settings.
    f->lineEdit()->selectAll();
    QTest::keyClick(f->lineEdit(), Qt::Key_Backspace);
    if (!text.isEmpty()) QTest::keyClicks(f->lineEdit(), text);
}

// Looks for the common TrevkoBoxedField type, so it serves text fields and drop-downs alike. A
// missing field gives "no field" and not an empty string, because an empty string is what the
// tests expect from a field without an error.
QString errorOf(QWidget *screen, const char *field)
{
    auto *f = screen->findChild<TrevkoBoxedField *>(field);
    return f ? f->errorText() : QString("no field");
}

// Stores a complete outlet for the profile screen to show, and owns the task of the screen that is
// open.
class Profile : public PeripheryTest {
protected:
    // Returns null if the top page is not a ProfileScreen. Calling it again replaces the earlier
    // screen, and pointers to that one become invalid.
    ProfileScreen *open()
    {
        restart();
        opening.emplace(nav.pushNamed("Profile"));
        QCoreApplication::processEvents();
        return top<ProfileScreen>();
    }
    // The base set-up comes first, since it starts the server and saves the sign-in. The outlet
    // values are saved anew for each test because an accepted update overwrites them.
    void SetUp() override
    {
        PeripheryTest::SetUp();
        KeyConst::saveString("restaurant_name", QString("Demo Mart"));
        KeyConst::saveString("restaurant_phone", QString("8000000001"));
        KeyConst::saveString("restaurant_address", QString("12 Market Road"));
        KeyConst::saveString("gstno", QString("29ABCDE1234F1Z5"));
    }
    // A fresh page below; the screen opened before (if any) is gone and its
    // opener has finished.
    void restart()
    {
        nav.pushNamedAndRemoveAll("EstimateSummary"); // a page that asks nothing
        // Has to follow the removal of the pages: the task waits for its screen to go, and would
        // not end while the screen is still open.
        if (opening) testenv::run(std::move(*opening));
        // Moving the task out leaves the optional engaged. Without the reset, the next restart()
        // would run a task that has already been moved from.
        opening.reset();
    }
    // The pushNamed task of the current screen, empty until the first open().
    std::optional<QCoro::Task<std::any>> opening;
};

// Goes through the whole accepted path: shown values, edited values, the form sent, the screen
// closing and the settings afterwards.
TEST_F(Profile, AcceptedUpdateIsMirroredIntoTheSettings)
{
    server.setReply("menu_settings", Reply::json(Json{{"success", 1}}));
    ProfileScreen *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->findChild<TrevkoTextField *>("outletName")->text(), "Demo Mart");
    EXPECT_EQ(s->findChild<TrevkoTextField *>("taxNo")->text(), "29ABCDE1234F1Z5");
    // The card is half to seven tenths of the landscape window wide, less 20.
    QWidget *card = s->findChild<QWidget *>("profileCard");
    // Waited for, since the layout settles through events. With a window 1280 wide the bounds are
    // 1280 / 2 - 20 = 620 and 1280 * 7 / 10 - 20 = 876.
    ASSERT_TRUE(testenv::waitUntil([card] { return card->width() >= 1280 / 2 - 20; })) << card->width();
    EXPECT_LE(card->width(), 1280 * 7 / 10 - 20);
    shoot(&window, "profile");
    typeInto(s, "outletName", "Demo Mart Express");
    // Phone and tax number may be empty. They must be sent as empty values and not left out or
    // replaced by the stored ones.
    typeInto(s, "outletPhone", "");
    typeInto(s, "taxNo", "");
    press(s, "submit");
    ASSERT_TRUE(waitForRequests("menu_settings", 1));
    // The address was not touched and goes out as it was stored. The comparison covers the order
    // of the pairs as well as their values.
    EXPECT_EQ(server.requestsTo("menu_settings").front().form,
              (Fields{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"name", "Demo Mart Express"},
                      {"address", "12 Market Road"}, {"phno", ""}, {"gst_no", ""}}));
    // Depth 1 means that just the neutral page from restart() is left.
    ASSERT_TRUE(testenv::waitUntil([&] { return nav.depth() == 1; })) << "the screen closes";
    EXPECT_EQ(KeyConst::retriveString("restaurant_name"), "Demo Mart Express");
    // An emptied field has to overwrite the stored value too, or the old phone number would come
    // back the next time the screen opens.
    EXPECT_EQ(KeyConst::retriveString("restaurant_phone"), "");
    EXPECT_EQ(KeyConst::retriveString("restaurant_address"), "12 Market Road");
    EXPECT_EQ(KeyConst::retriveString("gstno"), "");
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{trevko::tr("update_success_msg")});
}

// The stored name must survive both a clear refusal and an answer that leaves the outcome open,
// and the typed text must stay in the form.
TEST_F(Profile, NothingIsStoredUnlessTheServerAccepts)
{
    // The toasts differ by case: a refusal with success 0 records none here, while an error page
    // gives the text for an unknown outcome.
    struct Case {
        const char *name;
        Reply reply;
        std::vector<QString> toasts;
    };
    for (const Case &c : std::vector<Case>{{"refused", Reply::json(Json{{"success", 0}}), {}},
                                           {"an error page", Reply::html(500), {api::unknownOutcomeText(QString())}}}) {
        // Clears the events of the round before. Its "hide" would otherwise end the wait below
        // before this round's answer is in.
        feedback.events.clear();
        server.setReply("menu_settings", c.reply);
        ProfileScreen *s = open();
        typeInto(s, "outletName", "Other Name");
        // The server's list of requests grows across the rounds, so the wait is for one more than
        // there were and not for a fixed number.
        const size_t before = server.requestsTo("menu_settings").size();
        press(s, "submit");
        ASSERT_TRUE(waitForRequests("menu_settings", before + 1)) << c.name;
        // The "hide" event marks the end of the progress display, which is the sign that the
        // answer has come back.
        ASSERT_TRUE(testenv::waitUntil([&] {
            const auto k = feedback.kinds();
            return std::find(k.begin(), k.end(), QString("hide")) != k.end();
        }));
        // Gives a screen that wrongly decided to close the chance to do so before the next check.
        QCoreApplication::processEvents();
        EXPECT_EQ(top<ProfileScreen>(), s) << c.name;
        EXPECT_EQ(s->findChild<TrevkoTextField *>("outletName")->text(), "Other Name");
        EXPECT_EQ(KeyConst::retriveString("restaurant_name"), "Demo Mart") << c.name;
        EXPECT_EQ(feedback.toasts(), c.toasts) << c.name;
    }
}

// The rule is checked on the screen, before any request is made.
TEST_F(Profile, AnEmptyNameIsNotSent)
{
    ProfileScreen *s = open();
    typeInto(s, "outletName", "");
    press(s, "submit");
    QCoreApplication::processEvents();
    EXPECT_EQ(errorOf(s, "outletName"), trevko::tr("empty_brand_name"));
    // The phone still holds its stored number, so the message must stay with the field that is
    // empty.
    EXPECT_EQ(errorOf(s, "outletPhone"), "");
    EXPECT_TRUE(server.requestsTo("menu_settings").empty());
}

// Type ids are strings here, while the ids in countries() are numbers, so the two lists also cover
// both forms of id.
Json types() { return Json::array({Json{{"id", "2"}, {"type", "Quick Service"}}, Json{{"id", "3"}, {"type", "Retail Store"}}}); }
// The ids do not follow the row order, so a row index sent by mistake as an id would show. The
// name with an ampersand checks that the button text is escaped, as Qt takes a single one for a
// shortcut mark.
Json countries()
{
    return Json::array({Json{{"id", 101}, {"name", "India"}}, Json{{"id", 231}, {"name", "United Arab Emirates"}},
                        Json{{"id", 220}, {"name", "Trinidad & Tobago"}}});
}

// Supplies both lists that the quote screen asks for. Tests about missing lists replace a reply
// before they open the screen.
class Quote : public PeripheryTest {
protected:
    void SetUp() override
    {
        PeripheryTest::SetUp();
        server.setReply("get_business_types", Reply::json(types()));
        server.setReply("get_country", Reply::json(countries()));
    }
    // Waits first for the screen and then for its countries, so a caller finds the form ready. A
    // test in which no countries arrive has to push the route itself, or the second wait would run
    // for its full time.
    QuoteScreen *open()
    {
        restart();
        opening.emplace(nav.pushNamed("Quote"));
        QuoteScreen *s = nullptr;
        testenv::waitUntil([&] { return (s = top<QuoteScreen>()) != nullptr; });
        testenv::waitUntil([&] { return s && !s->countries().empty(); });
        QCoreApplication::processEvents();
        return s;
    }
    // Adds the outlet's details to the rest_id that the base fixture has already saved. Type "3"
    // is the Retail Store of types().
    void signIn()
    {
        KeyConst::saveString("restaurant_name", QString("Demo Mart"));
        KeyConst::saveString("restaurant_phone", QString("8000000001"));
        KeyConst::saveString("restaurant_address", QString("12 Market Road"));
        KeyConst::saveString("type", QString("3"));
    }
    // Fills the text fields and leaves business type and country alone, as those are chosen
    // through dialogs.
    void fill(QuoteScreen *s)
    {
        typeInto(s, "brandName", "Leaf Cafe");
        typeInto(s, "email", "owner@leaf.example");
        typeInto(s, "phone", "9800000003");
        typeInto(s, "address", "4 Hill Road");
        typeInto(s, "city", "Pune");
    }
    // Same order as in the profile fixture: remove the pages, let the old task end, then empty the
    // optional.
    void restart()
    {
        nav.pushNamedAndRemoveAll("EstimateSummary"); // a page that asks nothing
        if (opening) testenv::run(std::move(*opening));
        opening.reset();
    }
    std::optional<QCoro::Task<std::any>> opening;
};

// With a stored outlet the known fields come from the settings, and email and city, which are not
// stored, start empty.
TEST_F(Quote, SignedInOutletIsFilledInAndKeepsItsType)
{
    signIn();
    QuoteScreen *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->findChild<TrevkoTextField *>("brandName")->text(), "Demo Mart");
    EXPECT_EQ(s->findChild<TrevkoTextField *>("phone")->text(), "8000000001");
    EXPECT_EQ(s->findChild<TrevkoTextField *>("address")->text(), "12 Market Road");
    EXPECT_EQ(s->findChild<TrevkoTextField *>("email")->text(), "");
    EXPECT_EQ(s->findChild<TrevkoTextField *>("city")->text(), "");
    // The server sent two types. The third is a fixed entry with id "1" that the screen puts in
    // front.
    ASSERT_EQ(s->types().size(), 3u);
    EXPECT_EQ(s->types()[0].type, "Self Order Fine Dine Restaurant/Cafe");
    EXPECT_EQ(s->types()[0].id, "1");
    // The stored type "3" is matched by id and shown by its name.
    EXPECT_EQ(s->findChild<TrevkoDropDown *>("businessType")->text(), "Retail Store");
    // The progress dialog covered the business types alone.
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide"}));
    // The country placeholder is chosen.
    EXPECT_EQ(s->findChild<TrevkoDropDown *>("country")->text(), trevko::tr("select_country"));
    shoot(&window, "quote");

    // The click must do nothing. DialogScript records the dialogs that were opened, so the check
    // needs no answer queued.
    QTest::mouseClick(s->findChild<TrevkoDropDown *>("businessType"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(DialogScript::opened().contains("BusinessTypeDialog")) << "the outlet's type cannot be changed";
}

// Covers the form from empty to sent: all rules failing, both dialogs, a rejected email and the
// final request.
TEST_F(Quote, WithoutAnOutletTheTypeIsChosenAndTheQuoteSent)
{
    // An empty rest_id is what makes the screen treat the user as having no outlet, so nothing is
    // filled in and the type is free.
    KeyConst::saveString("rest_id", QString());
    server.setReply("add_quotes", Reply::json(Json{{"success", 1}}));
    QuoteScreen *s = open();
    EXPECT_EQ(s->findChild<TrevkoTextField *>("brandName")->text(), "");
    EXPECT_EQ(s->findChild<TrevkoDropDown *>("businessType")->text(), "");

    // Sending without choices: every rule speaks, nothing is sent.
    press(s, "submit");
    QCoreApplication::processEvents();
    EXPECT_EQ(errorOf(s, "brandName"), trevko::tr("empty_brand_name"));
    EXPECT_EQ(errorOf(s, "email"), trevko::tr("empty_email"));
    EXPECT_EQ(errorOf(s, "businessType"), trevko::tr("empty_business_type"));
    EXPECT_EQ(errorOf(s, "country"), trevko::tr("empty_country")) << "the placeholder counts as no country";
    EXPECT_TRUE(server.requestsTo("add_quotes").empty());

    // The answer is a row index, not an id: row 1 is Quick Service, whose id is "2".
    DialogScript::pushFn("BusinessTypeDialog", [](QWidget *c) -> DialogResult {
        QStringList rows;
        // The rows are read as drawn, so an escaped "&&" compares equal to the plain name.
        for (auto *b : c->findChildren<QPushButton *>()) rows << shownText(b);
        EXPECT_EQ(rows, (QStringList{"Self Order Fine Dine Restaurant/Cafe", "Quick Service", "Retail Store"}));
        return QVariant(1);
    });
    testenv::run(s->chooseType());
    EXPECT_EQ(s->findChild<TrevkoDropDown *>("businessType")->text(), "Quick Service");
    DialogScript::pushFn("CountryDialog", [](QWidget *c) -> DialogResult {
        QStringList rows;
        // Buttons whose object name does not start with "row" are passed over, so the comparison
        // holds nothing but countries.
        for (auto *b : c->findChildren<QPushButton *>())
            if (b->objectName().startsWith("row")) rows << shownText(b);
        EXPECT_EQ(rows, (QStringList{"India", "United Arab Emirates", "Trinidad & Tobago"})) << "no placeholder row";
        // Row 0 is India although the form's own list starts with a placeholder, so the index
        // counts the rows of the dialog.
        return QVariant(0);
    });
    testenv::run(s->chooseCountry());
    EXPECT_EQ(s->findChild<TrevkoDropDown *>("country")->text(), "India");

    fill(s);
    // Everything else is valid at this point, so the email rule alone has to stop the request.
    typeInto(s, "email", "owner@leaf");
    press(s, "submit");
    QCoreApplication::processEvents();
    EXPECT_EQ(errorOf(s, "email"), trevko::tr("invalid_email"));
    EXPECT_TRUE(server.requestsTo("add_quotes").empty());

    typeInto(s, "email", "owner.leaf@example");
    press(s, "submit");
    ASSERT_TRUE(waitForRequests("add_quotes", 1));
    const auto req = server.requestsTo("add_quotes").front();
    // Shows the choices turned into ids: India became 101 and Quick Service became 2. The outlet's
    // own id is not part of the form.
    EXPECT_EQ(req.form, (Fields{{"name", "Leaf Cafe"}, {"phone", "9800000003"}, {"email", "owner.leaf@example"},
                                {"country_id", "101"}, {"city", "Pune"}, {"address", "4 Hill Road"},
                                {"business_type_id", "2"}}));
    EXPECT_FALSE(req.hasHeader("brand-id"));
    ASSERT_TRUE(testenv::waitUntil([&] { return nav.depth() == 1; }));
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{trevko::tr("quote_added")});
}

// A clear refusal, unlike a lost answer, has its own message and leaves the form open for another
// try.
TEST_F(Quote, ARefusedQuoteKeepsTheScreen)
{
    signIn();
    server.setReply("add_quotes", Reply::json(Json{{"success", 0}}));
    QuoteScreen *s = open();
    fill(s);
    // Row 1 is the United Arab Emirates, and the request must carry its id 231 and not the row
    // number.
    DialogScript::push("CountryDialog", QVariant(1));
    testenv::run(s->chooseCountry());
    press(s, "submit");
    ASSERT_TRUE(waitForRequests("add_quotes", 1));
    EXPECT_EQ(server.requestsTo("add_quotes").front().field("country_id"), "231");
    // No type was chosen in this test: the "3" comes from the stored outlet.
    EXPECT_EQ(server.requestsTo("add_quotes").front().field("business_type_id"), "3");
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{trevko::tr("quote_add_fail")});
    EXPECT_EQ(top<QuoteScreen>(), s);
    EXPECT_EQ(s->findChild<TrevkoTextField *>("city")->text(), "Pune");
}

// A quote request cannot be looked up: after a lost answer the next submit
// asks first, and only a "yes" sends it again.
TEST_F(Quote, AQuoteWithoutAnAnswerAsksBeforeItIsSentAgain)
{
    signIn();
    // The last member is the number of requests expected in total: "no" leaves the first one
    // alone, "yes" adds a second.
    const struct {
        const char *answer;
        const char *phone; // one request a case
        size_t sent;
    } cases[] = {{"no", "9800000004", 1u}, {"yes", "9800000005", 2u}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        // The requests are counted per case, so those of the case before have to go.
        server.clearRequests();
        // Also forgets which dialogs were opened. Otherwise the question from the first case would
        // satisfy the wait in the second.
        DialogScript::clear();
        // The request reaches the server, but no answer comes back, so the screen cannot know
        // whether the quote was recorded.
        server.setReply("add_quotes", Reply::dropped());
        QuoteScreen *s = open();
        fill(s);
        typeInto(s, "phone", c.phone);
        DialogScript::push("CountryDialog", QVariant(1));
        testenv::run(s->chooseCountry());
        // Toasts pile up over both cases, so the wait below is for one more than were there before
        // the submit.
        const size_t said = feedback.toasts().size();
        press(s, "submit");
        ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() > said; }));
        EXPECT_EQ(feedback.toasts().back(),
                  "The request got no answer: the server may have recorded it. Check before trying again.");
        ASSERT_EQ(server.requestsTo("add_quotes").size(), 1u);

        // From here on the server would accept the quote, so in the "no" case it is the user's
        // answer alone that keeps it from being sent.
        server.setReply("add_quotes", Reply::json(Json{{"success", 1}}));
        DialogScript::push("TrevkoQuestionDialog", QVariant(QString::fromLatin1(c.answer)));
        press(s, "submit");
        ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
        // Just the "yes" case has something to wait for. In the "no" case the events are run once
        // and the count must still be 1.
        if (c.sent == 2u) {
            ASSERT_TRUE(waitForRequests("add_quotes", 2));
            // The sent quote closes its screen; nothing of it outlives the case.
            ASSERT_TRUE(testenv::waitUntil([&] { return nav.depth() == 1; }));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(server.requestsTo("add_quotes").size(), c.sent);
    }
}

// Opens the screen three times, with no types, with a stored type that is not in the list, and
// with no countries. The form has to stay open and usable each time.
TEST_F(Quote, ListsThatDoNotComeLeaveTheFormUsable)
{
    // No types from the server: no fixed entry either, and no type.
    signIn();
    // An empty list also drops the fixed entry, so the list holds 0 types and not 1.
    server.setReply("get_business_types", Reply::json(Json::array()));
    QuoteScreen *s = open();
    EXPECT_TRUE(s->types().empty());
    EXPECT_EQ(s->findChild<TrevkoDropDown *>("businessType")->text(), "");
    // The progress display must be closed even when nothing usable came back.
    EXPECT_EQ(feedback.kinds(), (std::vector<QString>{"progress", "hide"}));

    // A stored type the list does not hold: the outlet may choose one.
    server.setReply("get_business_types", Reply::json(types()));
    // No entry has the id 77. The type therefore shows as empty, and unlike a matching type it
    // does not lock the drop-down.
    KeyConst::saveString("type", QString("77"));
    QuoteScreen *t = open();
    ASSERT_EQ(t->types().size(), 3u);
    EXPECT_EQ(t->findChild<TrevkoDropDown *>("businessType")->text(), "");
    EXPECT_TRUE(t->typeChoosable());
    EXPECT_FALSE(t->countries().empty());

    // No countries: nothing chosen, which the country rule refuses.
    server.setReply("get_country", Reply::json(Json{{"success", 0}}));
    KeyConst::saveString("type", QString("3"));
    // The steps of open() are done by hand, because open() waits for countries and none will come
    // this time.
    restart();
    opening.emplace(nav.pushNamed("Quote"));
    // The two screens before asked once each, so this one makes the third request.
    ASSERT_TRUE(waitForRequests("get_country", 3));
    QuoteScreen *u = top<QuoteScreen>();
    // The types come by a separate request, so the arrival of the country request does not mean
    // that they are in the list yet.
    ASSERT_TRUE(testenv::waitUntil([&] { return !u->types().empty(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(u->countries().empty());
    EXPECT_FALSE(u->selectedCountry());
    fill(u);
    // The text fields are filled and the type is known, so the missing country is what the form
    // has to complain about.
    press(u, "submit");
    QCoreApplication::processEvents();
    EXPECT_EQ(errorOf(u, "country"), trevko::tr("empty_country"));
}

} // namespace
