// The brand sign-up driven as a new owner does, against the fake outlet
// server (which also stands in for the places service): the exact
// "register_brand" fields, the field checks, the replies, the dial-code
// picker, the business types, the city search and the success dialog.
#include "onboarding_fixture.h"

#include "support/recording_launcher.h"
#include "support/survives.h"

#include "screens/login/sign_up_screen.h"
#include "screens/login/sign_up_success.h"
#include "rules/country_codes.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/settings/country_picker_dialog.h"

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>
#include <QUrlQuery>
#include <QVariantAnimation>

#include <coroutine>

namespace {

// The ids differ from the row numbers: row 0 has id "2" and row 1 has id "3". A test that picks
// row 1 and then reads "3" shows that the id is used and not the row. typesLoaded() waits for
// exactly these two entries, so a third one here would make it fail.
const Json kTypes = Json::array({Json{{"id", "2"}, {"type", "Quick Service Restaurant"}},
                                 Json{{"id", "3"}, {"type", "Retail Store"}}});

// Each test opens the screen with open(), waits for typesLoaded() where it needs a business type,
// and then acts through the widgets or calls the screen's routines directly. The replies set in
// SetUp are the defaults; a test overrides them with its own setReply or puts answers ahead of
// them with queueReply.
class SignUpTest : public OnboardingTest {
protected:
    void SetUp() override
    {
        OnboardingTest::SetUp();
        server.setReply("get_business_types", Reply::json(kTypes));
        server.setReply("register_brand", Reply::json(Json{{"success", 1}, {"msg", "new"}}));
        // Both predictions come back whatever text was typed or country asked for, so row 0 is
        // always p-blr and row 1 always p-bgm. The helpers below wait for a list of two for this
        // reason.
        server.setReply("maps/api/place/autocomplete/json",
                        Reply::json(Json{{"status", "OK"},
                                         {"predictions", Json::array({Json{{"description", "Bengaluru, Karnataka, India"},
                                                                           {"place_id", "p-blr"}},
                                                                      Json{{"description", "Belagavi, Karnataka, India"},
                                                                           {"place_id", "p-bgm"}}})}}));
        // Written as raw text so that the digits of the coordinates are the ones expected in the
        // form later. The same place is returned for either row: picking row 1 under this default
        // also yields Bengaluru.
        server.setReply("maps/api/place/details/json",
                        Reply::raw(R"({"status":"OK","result":{"name":"Bengaluru","geometry":{"location":)"
                                   R"({"lat":12.9715987,"lng":77.5945627}}}})"));
        // With a key stored the city search is on and the city field takes no typing. Tests of the
        // typed city clear this key before they open the screen.
        KeyConst::saveString("places_api_key", QStringLiteral("test-places-key"));
    }

    // The page's task is kept in the fixture, since the page is still open when this returns. The
    // check is an EXPECT because the ASSERT macros return without a value and cannot be used in a
    // function that returns a pointer.
    SignUpScreen *open()
    {
        page = nav.pushNamed(QStringLiteral("SignUp"));
        screen = qobject_cast<SignUpScreen *>(nav.topPage());
        EXPECT_NE(screen, nullptr);
        return screen;
    }
    // Needed before anything that depends on the chosen type, because the list arrives after the
    // screen is already up. It is of no use in a test whose types reply is not a list of two.
    bool typesLoaded() { return testenv::waitUntil([&] { return screen && screen->types().size() == 2; }); }
    // Leaves the city, the business type and the outlets untouched. The city has to come from
    // pickCity(), because its coordinates belong to the place that was picked.
    void fillForm()
    {
        type(screen.data(), "brandName", "Leaf Mart");
        type(screen.data(), "email", "owner@leafmart.in");
        type(screen.data(), "phone", "9845012345");
        type(screen.data(), "contactName", "Asha Rao");
        type(screen.data(), "address", "12 Market Road");
    }
    // Picks a city through the real search overlay.
    void pickCity(const QString &typed, int row)
    {
        // getplace() runs as far as the open overlay and stays suspended while the steps below act
        // on it. A failed ASSERT leaves this helper alone, not the test that called it.
        auto task = screen->getplace();
        PlacesSearchDialog *d = nullptr;
        // The topmost dialog may be missing or a different one while the overlay comes up, so d is
        // looked up afresh on each poll.
        ASSERT_TRUE(testenv::waitUntil([&] {
            auto *h = DialogHost::topmost(nullptr);
            d = h ? qobject_cast<PlacesSearchDialog *>(h->content()) : nullptr;
            return d && d->isVisible();
        }));
        // The spy is connected before the first key, so a list shown quickly cannot be missed.
        QSignalSpy shown(d, &PlacesSearchDialog::suggestionsShown);
        QTest::keyClicks(d->searchField(), typed);
        ASSERT_TRUE(testenv::waitUntil([&] { return shown.count() > 0 && d->suggestions().size() == 2; }));
        d->pick(row);
        ASSERT_TRUE(waitForRequests("maps/api/place/details/json"));
        // The city is filled in when the details answer has been handled. This wait tells
        // something only on a screen that has no city yet; after an earlier pick it would be true
        // at once, which is why the test with two picks uses startPick() instead.
        ASSERT_TRUE(testenv::waitUntil([&] { return !screen->values().city.isEmpty(); }));
        testenv::run(std::move(task));
    }

    // Opens the city search and picks a row; the details request is left to
    // the caller (the task ends when its answer came).
    QCoro::Task<void> startPick(const QString &typed, int row)
    {
        // This function is not a coroutine itself: it runs to its end and hands back the still
        // suspended task of getplace(). As it returns a value it can use only EXPECT, hence the
        // check of d before it is used.
        QCoro::Task<void> task = screen->getplace();
        PlacesSearchDialog *d = nullptr;
        EXPECT_TRUE(testenv::waitUntil([&] {
            auto *h = DialogHost::topmost(nullptr);
            d = h ? qobject_cast<PlacesSearchDialog *>(h->content()) : nullptr;
            return d && d->isVisible();
        }));
        if (d) {
            QSignalSpy shown(d, &PlacesSearchDialog::suggestionsShown);
            QTest::keyClicks(d->searchField(), typed);
            EXPECT_TRUE(testenv::waitUntil([&] { return shown.count() > 0 && d->suggestions().size() == 2; }));
            d->pick(row);
        }
        return task;
    }
    // Gives the position among all requests the server has seen, not among those of this endpoint,
    // because server.release() is called with that position. The first match wins; -1 means there
    // was none.
    int requestIndex(const QString &endpoint, const QByteArray &inTarget) const
    {
        for (size_t i = 0; i < server.requests().size(); ++i)
            if (server.requests()[i].endpoint == endpoint && server.requests()[i].target.contains(inTarget)) return int(i);
        return -1;
    }

    // A QPointer turns null when the page is deleted, so a screen that has closed cannot leave a
    // dangling pointer in the fixture.
    std::optional<QCoro::Task<std::any>> page;
    QPointer<SignUpScreen> screen;
};

} // namespace

TEST_F(SignUpTest, ReachedFromTheSignInScreen)
{
    nav.pushNamedAndRemoveAll(QStringLiteral("Login"));
    press(nav.topPage(), "signUp");
    ASSERT_TRUE(testenv::waitUntil([&] { return qobject_cast<SignUpScreen *>(nav.topPage()) != nullptr; }));
}

TEST_F(SignUpTest, RegisterBrandSendsTheExactFields)
{
    open();
    ASSERT_TRUE(typesLoaded());
    // The types come 10 ms after the screen, under the progress dialog.
    EXPECT_NE(std::find(clock.requested().begin(), clock.requested().end(), std::chrono::milliseconds(10)),
              clock.requested().end());
    // Nothing was chosen yet: the first entry of the list is preselected when it arrives.
    EXPECT_EQ(screen->findChild<TrevkoBoxedField *>("businessType")->text(), "Quick Service Restaurant");
    EXPECT_EQ(screen->selectedType().id, "2");
    EXPECT_EQ(buttonOf(screen.data(), "dialCode")->text(), "+91 (IN)");
    fillForm();

    // Another type, and another country in the picker.
    DialogScript::push("BusinessTypeDialog", QVariant(1));
    testenv::run(screen->openTypeDialog());
    EXPECT_EQ(screen->selectedType().id, "3");
    // The picker answers with the ISO code alone. The screen derives the rest from it: "AE" gives
    // the button text "+971 (AE)" and the country name sent in the form.
    DialogScript::push("CountryPickerDialog", QVariant(QStringLiteral("AE")));
    testenv::run(screen->pickCountry());
    EXPECT_EQ(buttonOf(screen.data(), "dialCode")->text(), "+971 (AE)");
    EXPECT_TRUE(console.contains("name:United Arab Emirates"));
    EXPECT_TRUE(console.contains("code:AE"));
    EXPECT_TRUE(console.contains("dialCode:+971"));

    pickCity("Ben", 0);
    const auto search = server.requestsTo("maps/api/place/autocomplete/json").back();
    // The search is limited to the country chosen in the picker, in lower case: AE is sent as
    // country:ae, with the colon encoded as %3A. The fake server ignores the filter and still
    // offers its two Indian cities.
    EXPECT_TRUE(search.target.contains("components=country%3Aae")) << search.target.constData();
    EXPECT_TRUE(search.target.contains("types=%28cities%29"));
    EXPECT_TRUE(search.target.contains("language=en"));
    EXPECT_TRUE(search.target.contains("key=test-places-key"));
    EXPECT_EQ(server.requestsTo("maps/api/place/details/json").back().target.contains("place_id=p-blr"), true);
    // The field shows the name from the place details, not the longer description "Bengaluru,
    // Karnataka, India" of the row that was picked.
    EXPECT_EQ(editOf(screen.data(), "city")->text(), "Bengaluru");
    // The outlets field emptied: sent empty.
    type(screen.data(), "outlets", "");

    // An optional tells a dialog that was never opened from one whose label was empty. The scripts
    // below write to these locals by reference, so they must live until the sign-up has ended.
    std::optional<QString> confirmText;
    DialogScript::pushFn("ConfirmationAlert", [&](QWidget *content) -> DialogResult {
        confirmText = content->findChildren<QLabel *>().value(0)->text();
        EXPECT_NE(buttonOf(content, "no"), nullptr);
        return QVariant(QStringLiteral("yes"));
    });
    QString thankedEmail;
    DialogScript::pushFn("SignUpSuccess", [&](QWidget *content) -> DialogResult {
        thankedEmail = qobject_cast<SignUpSuccess *>(content)->email();
        return std::nullopt;
    });
    // Taken before the press, because the closing of the screen is recognised by the stack being
    // one page shorter than this.
    const int depth = nav.depth();
    press(screen.data(), "signUp");
    ASSERT_TRUE(waitForRequests("register_brand"));
    const auto req = server.requestsTo("register_brand").front();
    QStringList fields;
    for (const auto &[k, v] : req.form) fields << k + "=" + v;
    // The whole list is compared in order, so a field that is added, dropped, renamed or moved
    // fails here. The type is sent as its id (3, from row 1), and the one phone number typed is
    // sent twice, as phone_number and as contact_person_number.
    EXPECT_EQ(fields, (QStringList{"email=owner@leafmart.in",
                                   "name=Leaf Mart",
                                   "phone_number=9845012345",
                                   "type_of_business=3",
                                   "contact_person_name=Asha Rao",
                                   "contact_person_number=9845012345",
                                   "address=12 Market Road",
                                   "latitude=12.9715987",
                                   "longitude=77.5945627",
                                   "country=United Arab Emirates",
                                   "city=Bengaluru",
                                   "radiopre=yes",
                                   "country_code=+971",
                                   "approx_outlets=",
                                   "is_verified=no",
                                   "timezone_id=",
                                   "platform_type=windows_desktop_0.0.1",
                                   "device_details={\"device_name\":\"SHOP-PC 4\",\"manufacturer\":\"SHOP-PC\","
                                   "\"market_name\":\"SHOP-PC\"}"}));
    // Registration is sent without the header that names a brand.
    EXPECT_FALSE(req.hasHeader("brand-id"));
    EXPECT_EQ(confirmText, tr("alert_msg_email_verify"));
    // The success dialog names the address, then the screen closes.
    ASSERT_TRUE(testenv::waitUntil([&] { return nav.depth() == depth - 1; }));
    EXPECT_EQ(thankedEmail, "owner@leafmart.in");
    // The fields and the place details went to the diagnostic log.
    EXPECT_FALSE(console.filter("\"radiopre\":\"yes\"").isEmpty());
    EXPECT_FALSE(console.filter("\"name\":\"Bengaluru\"").isEmpty());
}

TEST_F(SignUpTest, ACityPickedAgainIsNotOvertakenByTheEarlierPicksLateAnswer)
{
    open();
    ASSERT_TRUE(typesLoaded());
    const QString details = QStringLiteral("maps/api/place/details/json");
    // Queued replies are handed out in the order of the requests, whatever place they ask for: the
    // first details request is held open and the second gets Belagavi. The order of the two picks
    // below must match this.
    server.queueReply(details, Reply::stalled());
    server.queueReply(details, Reply::raw(R"({"status":"OK","result":{"name":"Belagavi","geometry":{"location":)"
                                          R"({"lat":15.8497,"lng":74.4977}}}})"));
    // The first task stays suspended in its details request while the second search opens, so two
    // runs of getplace() are under way on the same screen.
    QCoro::Task<void> first = startPick("Be", 0);
    ASSERT_TRUE(waitForRequests(details, 1));
    // The first answer is slow; the owner picks the other city meanwhile.
    QCoro::Task<void> second = startPick("Be", 1);
    ASSERT_TRUE(waitForRequests(details, 2));
    // The newer answer has to be in place before the older one is released; otherwise the two
    // could arrive in the wrong order and the test would prove nothing.
    ASSERT_TRUE(testenv::waitUntil([&] { return screen->values().city == "Belagavi"; }));
    testenv::run(std::move(second));

    // Requests of the second search lie between the two details requests, so the held one is found
    // by its place id and not by a fixed number.
    const int held = requestIndex(details, "place_id=p-blr");
    ASSERT_GE(held, 0);
    ASSERT_TRUE(server.release(held, Reply::raw(R"({"status":"OK","result":{"name":"Bengaluru","geometry":)"
                                                R"({"location":{"lat":12.9715987,"lng":77.5945627}}}})")));
    // Running the first task to its end makes sure the late answer has been handled. Checking
    // earlier could pass simply because it had not arrived.
    testenv::run(std::move(first));
    EXPECT_EQ(screen->values().city, "Belagavi");
    EXPECT_EQ(editOf(screen.data(), "city")->text(), "Belagavi");
    // The coordinates are checked apart from the name, as a partly overwritten form would register
    // Belagavi at Bengaluru's 12.9715987, 77.5945627.
    const Json fields = screen->registrationFields();
    EXPECT_EQ(fields.value("latitude", std::string()), "15.8497") << fields.dump();
    EXPECT_EQ(fields.value("longitude", std::string()), "74.4977") << fields.dump();
}

TEST_F(SignUpTest, FieldChecksShowAtOnceAndSendNothing)
{
    // An object in place of a list leaves the screen without types. typesLoaded() could then never
    // succeed, so the test waits for the request instead.
    server.setReply("get_business_types", Reply::json(Json{{"success", 102}}));
    open();
    ASSERT_TRUE(waitForRequests("get_business_types"));
    QCoreApplication::processEvents();
    press(screen.data(), "signUp");
    // An empty error means the field must show none. Outlets is the one field here that may stay
    // empty.
    const struct {
        const char *field;
        const char *error;
    } empty[] = {{"brandName", "empty_brand_name"}, {"email", "empty_email"},         {"phone", "empty_phone"},
                 {"businessType", "empty_business_type"}, {"contactName", "empty_person_name"},
                 {"address", "empty_address"},   {"city", "empty_city"},           {"outlets", ""}};
    // One press marks all the missing fields together; the check does not stop at the first.
    for (const auto &e : empty)
        EXPECT_EQ(errorOf(screen.data(), e.field), *e.error ? tr(e.error) : QString()) << e.field;

    // Only "@" and "." are looked for; a phone of blanks passes.
    const struct {
        const char *email;
        const char *error;
    } emails[] = {{"ann@shop", "invalid_email"}, {"ann.b@shop", ""}};
    // "ann@shop" has no dot and is refused. "ann.b@shop" has both characters, though the dot
    // stands before the "@", and passes. The second round also shows that a new press clears the
    // error left by the first.
    for (const auto &e : emails) {
        type(screen.data(), "email", e.email);
        type(screen.data(), "phone", "   ");
        press(screen.data(), "signUp");
        EXPECT_EQ(errorOf(screen.data(), "email"), *e.error ? tr(e.error) : QString()) << e.email;
        EXPECT_EQ(errorOf(screen.data(), "phone"), QString());
    }
    // No types at all: the form never goes.
    fillForm();
    press(screen.data(), "signUp");
    EXPECT_EQ(errorOf(screen.data(), "businessType"), tr("empty_business_type"));
    // Lets queued work run first, so that a dialog or request started by the press would be seen
    // by the checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(DialogScript::opened().contains("ConfirmationAlert"));
    EXPECT_TRUE(server.requestsTo("register_brand").empty());
}

TEST_F(SignUpTest, CityOnlyFromTheSearchAndTypedWhenItIsOff)
{
    open();
    ASSERT_TRUE(typesLoaded());
    EXPECT_TRUE(screen->placesSearchOn());
    // While the search is on, keys typed into the field are dropped, so a city cannot be entered
    // without its coordinates.
    QTest::keyClicks(editOf(screen.data(), "city"), "Pune");
    EXPECT_EQ(editOf(screen.data(), "city")->text(), "");
    // Closed without a choice: nothing changes.
    DialogScript::push("PlacesSearchDialog", std::nullopt);
    testenv::run(screen->getplace());
    EXPECT_TRUE(server.requestsTo("maps/api/place/details/json").empty());
    EXPECT_EQ(screen->form().latitude, "");

    // No key configured: the search is off and the city is typed.
    nav.pop();
    // The last check of this test reads the record of opened dialogs, so what the first half left
    // there has to go before the screen is opened again.
    DialogScript::clear();
    KeyConst::saveString("places_api_key", QString());
    open();
    EXPECT_FALSE(screen->placesSearchOn());
    QTest::keyClicks(editOf(screen.data(), "city"), "Pune");
    EXPECT_EQ(editOf(screen.data(), "city")->text(), "Pune");
    QCoreApplication::processEvents();
    EXPECT_FALSE(DialogScript::opened().contains("PlacesSearchDialog"));
}

namespace {

// A places client whose answers the test hands over, one call at a time.
class HeldPlaces final : public PlacesClient {
public:
    // One pending question. The client's list and the suspended coroutine share it, so it stays
    // valid whichever of them lets go first.
    struct Call {
        QString input;
        std::vector<PlaceSuggestion> answer;
        bool answered = false;
        std::coroutine_handle<> waiter;
    };
    // Puts itself in the place of the current client for as long as the object lives, so requests
    // made after this line no longer reach the fake server.
    HeldPlaces() { PlacesClient::install(this); }
    ~HeldPlaces() override { PlacesClient::install(nullptr); }
    // The texts are taken by value, because the coroutine goes on after the caller's arguments may
    // be gone. The call is put on the list before the wait, so a test can see the question while
    // it is still open.
    QCoro::Task<std::vector<PlaceSuggestion>> autocomplete(QString, QString input, PlacesQuery) override
    {
        auto call = std::make_shared<Call>();
        call->input = input;
        calls.push_back(call);
        struct Answer {
            Call *c;
            // An answer given before the wait begins is used at once; otherwise the handle is kept
            // for answer() to resume.
            bool await_ready() const noexcept { return c->answered; }
            void await_suspend(std::coroutine_handle<> h) noexcept { c->waiter = h; }
            void await_resume() const noexcept {}
        };
        Answer answered{call.get()};
        co_await answered;
        co_return call->answer;
    }
    QCoro::Task<std::optional<PlaceDetails>> details(QString, QString, QString) override { co_return std::nullopt; }
    // The result and the flag are set before the resume, because resuming runs the waiting code at
    // once, inside this call. The handle is taken out first, so answering the same call twice
    // cannot resume it twice. An index out of range throws.
    void answer(size_t i, std::vector<PlaceSuggestion> found)
    {
        calls.at(i)->answer = std::move(found);
        calls.at(i)->answered = true;
        if (auto h = std::exchange(calls.at(i)->waiter, {})) h.resume();
    }
    std::vector<std::shared_ptr<Call>> calls;
};

QStringList descriptions(const PlacesSearchDialog *d)
{
    QStringList out;
    for (const PlaceSuggestion &s : d->suggestions()) out << s.description;
    return out;
}

} // namespace

// Every places request is billed: the search asks once the typing has
// paused, for two characters or more, and an answer to an older text never
// replaces a newer one.
TEST_F(SignUpTest, CitySearchAsksOncePerPauseInTyping)
{
    using std::chrono::milliseconds;
    // Taken from the dialog, so the test stays right when the pause is changed there.
    const milliseconds pause = PlacesSearchDialog::kTypingPause;
    open();
    ASSERT_TRUE(typesLoaded());
    // From here time moves only through clock.advance(). It is switched off after the types have
    // loaded, since their 10 ms delay relies on the clock moving by itself.
    clock.setAutoAdvance(false);
    auto place = screen->getplace();
    PlacesSearchDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *h = DialogHost::topmost(nullptr);
        d = h ? qobject_cast<PlacesSearchDialog *>(h->content()) : nullptr;
        return d && d->isVisible();
    }));
    QLineEdit *field = d->searchField();
    // The decoded search texts of all requests so far, oldest first; the list grows through the
    // whole test, so the expected values do too.
    const auto inputs = [&] {
        QStringList out;
        for (const auto &r : server.requestsTo("maps/api/place/autocomplete/json"))
            out << QUrlQuery(QUrl(QString::fromUtf8(r.target)).query()).queryItemValue("input");
        return out;
    };
    // Deleting the selection empties the field in one edit before the new text is typed key by
    // key. The checks for an emptied list rely on that step.
    const auto retype = [&](const char *text) {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    };

    // One letter is not asked for, however long the pause.
    QTest::keyClicks(field, "B");
    clock.advance(pause * 2);
    // A word typed in one go is asked for once, when the pause is over.
    QTest::keyClicks(field, "engaluru");
    // The field now holds "Bengaluru". Typing takes no time on this clock, so the pause counts
    // from the last letter: one millisecond short of it nothing is sent, and the next millisecond
    // sends the request.
    clock.advance(pause - milliseconds(1));
    QCoreApplication::processEvents();
    EXPECT_TRUE(inputs().isEmpty());
    clock.advance(milliseconds(1));
    ASSERT_TRUE(waitForRequests("maps/api/place/autocomplete/json"));
    EXPECT_EQ(inputs(), QStringList{"Bengaluru"});
    ASSERT_TRUE(testenv::waitUntil([&] { return d->suggestions().size() == 2; }));

    // Breaks shorter than the pause ask for nothing on the way.
    retype("Mys");
    EXPECT_TRUE(d->suggestions().empty()) << "an emptied search shows nothing at once";
    // With a pause of P, "Mys" is typed at 0 and "ore" at P/2, which starts the wait again. At P
    // nothing is sent for "Mys"; at 3P/2 the request for "Mysore" goes out. The halves add up to
    // the pause only when it is an even number of milliseconds.
    clock.advance(pause / 2);
    QTest::keyClicks(field, "ore");
    clock.advance(pause / 2);
    clock.advance(pause / 2);
    // The count covers the whole test: the first request was for "Bengaluru".
    ASSERT_TRUE(waitForRequests("maps/api/place/autocomplete/json", 2));
    EXPECT_EQ(inputs(), (QStringList{"Bengaluru", "Mysore"}));
    ASSERT_TRUE(testenv::waitUntil([&] { return d->suggestions().size() == 2; }));

    // Back to one letter: the list empties and nothing is asked.
    retype("M");
    EXPECT_TRUE(d->suggestions().empty());
    EXPECT_EQ(d->list()->count(), 0);
    clock.advance(pause * 2);

    // An answer that comes after a newer text's is dropped.
    HeldPlaces held;
    retype("Pu");
    clock.advance(pause);
    ASSERT_TRUE(testenv::waitUntil([&] { return held.calls.size() == 1; }));
    // The first question is still open, so after the next pause two are waiting: "Pu" as number 0
    // and "Pune" as number 1.
    QTest::keyClicks(field, "ne");
    clock.advance(pause);
    ASSERT_TRUE(testenv::waitUntil([&] { return held.calls.size() == 2; }));
    EXPECT_EQ(held.calls[0]->input, "Pu");
    EXPECT_EQ(held.calls[1]->input, "Pune");
    // The answer is taken in as it comes (nothing queued), so the older
    // one below is looked at before the check after it.
    held.answer(1, {{"p-pnq", "Pune, Maharashtra, India"}});
    ASSERT_EQ(descriptions(d), QStringList{"Pune, Maharashtra, India"});
    // Two entries against the one in the list, so taking in this late answer would show at once.
    held.answer(0, {{"p-pny", "Puducherry, India"}, {"p-prl", "Purulia, West Bengal, India"}});
    EXPECT_EQ(descriptions(d), QStringList{"Pune, Maharashtra, India"});
    // Still two texts: the single "M" sent nothing, and the last two searches went to the held
    // client instead of the server.
    EXPECT_EQ(inputs(), (QStringList{"Bengaluru", "Mysore"}));

    // Closing without a choice lets getplace() finish, so the task does not outlive the test's
    // locals.
    DialogHost::topmost(nullptr)->closeWith(std::nullopt);
    testenv::run(std::move(place));
}

TEST_F(SignUpTest, PlacesKeyComesFromTheInstallationWhenNotStored)
{
    // The stored text "null" counts as not stored, so the environment is asked. An empty key saved
    // on purpose counts as stored and wins over the environment, which is how an installation's
    // key can be switched off.
    DBSavePref::save("places_api_key", "null");
    qputenv("VELNAPOS_PLACES_KEY", "from-env");
    EXPECT_EQ(KeyConst::retriveString("places_api_key"), "from-env");
    KeyConst::saveString("places_api_key", QString());
    EXPECT_EQ(KeyConst::retriveString("places_api_key"), "");
    // The environment belongs to the whole process; left set, it would reach the tests that run
    // after this one.
    qunsetenv("VELNAPOS_PLACES_KEY");
}

TEST_F(SignUpTest, RepliesAndWhatFollows)
{
    // In the table a success of 1 always closes the screen. The messages "new" and "existing" open
    // the success dialog, another message is shown as a toast, and an empty one shows nothing.
    // Without success the form stays open.
    struct Case {
        const char *what;
        std::optional<Reply> reply; // none: no network
        bool successDialog;
        const char *toast; // "" none; "*" the translated failure text
        bool closes;
    };
    std::vector<Case> cases = {
        {"new", Reply::json(Json{{"success", 1}, {"msg", "new"}}), true, "", true},
        {"existing", Reply::json(Json{{"success", 1}, {"msg", "existing"}}), true, "", true},
        {"another message", Reply::json(Json{{"success", 1}, {"msg", "Welcome aboard"}}), false, "Welcome aboard", true},
        {"no message", Reply::json(Json{{"success", 1}, {"msg", ""}}), false, "", true},
        {"refused", Reply::json(Json{{"success", 0}, {"msg", "E-mail already registered"}}), false,
         "E-mail already registered", false},
        {"refused without a word", Reply::json(Json{{"success", 0}}), false, "*", false},
        {"not a map", Reply::json(Json::array({1})), false, "", false},
        {"no network", std::nullopt, false, "*", false},
        {"registered, after a notice", Reply::afterNotice(Json{{"success", 1}, {"msg", "new"}}), true, "", true},
    };
    // The brand may be registered: a lost answer, a gateway's page or an
    // empty body is said as not known, not as a failure.
    for (const auto &[name, reply] : Reply::lostAnswers())
        cases.push_back({name, reply, false,
                         "The request got no answer: the server may have recorded it. Check before trying again.", false});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        open();
        ASSERT_TRUE(typesLoaded());
        fillForm();
        pickCity("Ben", 1);
        // The network is cut only now, because loading the types and picking the city need it.
        if (c.reply) server.setReply("register_brand", *c.reply);
        else net.setOffline();
        DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("yes")));
        // This answer is used up only if the dialog opens, so whether it is still pending
        // afterwards tells if the dialog was shown.
        DialogScript::push("SignUpSuccess", std::nullopt);
        feedback.events.clear();
        const int depth = nav.depth();
        // The server keeps its requests from the earlier cases, so the new one is counted against
        // this number.
        const size_t sent = server.requestsTo("register_brand").size();
        // The sign-up button's routine, run to its end.
        testenv::run(screen->send());
        EXPECT_EQ(server.requestsTo("register_brand").size(), sent + (c.reply ? 1 : 0));
        EXPECT_EQ(nav.depth(), c.closes ? depth - 1 : depth);
        EXPECT_EQ(!DialogScript::hasPending("SignUpSuccess"), c.successDialog);
        std::vector<QString> toasts = feedback.toasts();
        // Without a network two toasts come: first the general notice, then the sign-up's own
        // failure text. The first is removed so that the rest compares like the other cases.
        if (!c.reply) {
            ASSERT_FALSE(toasts.empty());
            EXPECT_EQ(toasts.front(), tr("api_no_net_msg"));
            toasts.erase(toasts.begin());
        }
        const QString expected = QString(c.toast) == "*" ? tr("txt_register_fail") : QString(c.toast);
        EXPECT_EQ(toasts, expected.isEmpty() ? std::vector<QString>{} : std::vector<QString>{expected});
        // The next case needs the network again for its types and city. An unused SignUpSuccess
        // answer must go too, or it would still be pending then.
        net.setOnline();
        DialogScript::clear();
        if (!c.closes) {
            // The form keeps its values for another try.
            EXPECT_EQ(editOf(screen.data(), "brandName")->text(), "Leaf Mart");
            nav.pop();
        }
    }
}

TEST_F(SignUpTest, EmailNotConfirmedKeepsTheForm)
{
    open();
    ASSERT_TRUE(typesLoaded());
    fillForm();
    pickCity("Ben", 0);
    DialogScript::push("ConfirmationAlert", QVariant(QStringLiteral("no")));
    press(screen.data(), "signUp");
    // The answer being taken shows that the question was asked; without this wait the checks could
    // pass before the press had any effect.
    ASSERT_TRUE(testenv::waitUntil([&] { return !DialogScript::hasPending("ConfirmationAlert"); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requestsTo("register_brand").empty());
    EXPECT_EQ(editOf(screen.data(), "email")->text(), "owner@leafmart.in");
    EXPECT_EQ(qobject_cast<SignUpScreen *>(nav.topPage()), screen.data());
}

TEST_F(SignUpTest, TypeDialogMarksTheChosenType)
{
    open();
    ASSERT_TRUE(typesLoaded());
    // No answer is scripted, so the real dialog opens and can be looked at.
    auto task = screen->openTypeDialog();
    BusinessTypeDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *h = DialogHost::topmost(nullptr);
        d = h ? qobject_cast<BusinessTypeDialog *>(h->content()) : nullptr;
        return d && d->isVisible();
    }));
    EXPECT_TRUE(d->findChild<QWidget *>("type0")->property("chosen").toBool());
    EXPECT_FALSE(d->findChild<QWidget *>("type1")->property("chosen").toBool());
    // The chosen type again: kept, and the dialog closes.
    press(d, "type0");
    testenv::run(std::move(task));
    EXPECT_EQ(screen->selectedType().id, "2");
    EXPECT_EQ(DialogHost::topmost(nullptr), nullptr);
}

TEST_F(SignUpTest, DialCodePickerTellsApartCountriesSharingACode)
{
    open();
    auto task = screen->pickCountry();
    CountryPickerDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *h = DialogHost::topmost(nullptr);
        d = h ? qobject_cast<CountryPickerDialog *>(h->content()) : nullptr;
        return d && d->isVisible();
    }));
    // It opens on the country in force.
    ASSERT_NE(d->list()->currentItem(), nullptr);
    EXPECT_TRUE(d->list()->currentItem()->text().startsWith("IN "));
    QTest::keyClicks(d->searchField(), "canada");
    // pick() counts rows of the filtered list, so Canada is row 0 once it is the only country
    // shown.
    ASSERT_EQ(d->shown().size(), 1u);
    d->pick(0);
    testenv::run(std::move(task));
    // Canada shares +1 with the United States; its own name and code go.
    EXPECT_EQ(screen->isoCode(), "CA");
    EXPECT_EQ(screen->form().dialCode, "+1");
    EXPECT_EQ(screen->form().countryName, "Canada");
    EXPECT_EQ(buttonOf(screen.data(), "dialCode")->text(), "+1 (CA)");
}

TEST_F(SignUpTest, TermsLinkOpensThePageWhenItCan)
{
    RecordingLauncher launcher;
    open();
    auto *terms = screen->findChild<QLabel *>("terms");
    ASSERT_NE(terms, nullptr);
    EXPECT_TRUE(terms->text().contains(tr("txt_terms2")));
    emit terms->linkActivated("terms");
    ASSERT_TRUE(testenv::waitUntil([&] { return !launcher.opened.isEmpty(); }));
    EXPECT_EQ(launcher.opened, QStringList{"https://www.velnapos.com/terms-and-conditions"});
    // The system cannot open it: nothing happens.
    launcher.schemes.clear();
    // The address is read when the link is followed, so the variable takes effect on a screen that
    // is already open.
    qputenv("VELNAPOS_TERMS_URL", "https://terms.example.test/retail");
    testenv::run(screen->openTerms());
    qunsetenv("VELNAPOS_TERMS_URL");
    EXPECT_EQ(launcher.asked.back(), "https://terms.example.test/retail");
    EXPECT_EQ(launcher.opened.size(), 1);
}

TEST_F(SignUpTest, LayoutFollowsTheWidth)
{
    open();
    // The layout changes somewhere between 640 and 520 pixels; the cases do not fix the exact
    // width.
    const struct {
        int width;
        bool stacked;
        bool sideBySide;
    } cases[] = {{1280, false, true}, {640, false, true}, {520, true, false}};
    for (const auto &c : cases) {
        window.resize(c.width, 800);
        // A resize reaches nested layouts through posted events that may post more, so one round
        // may not settle it.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        EXPECT_EQ(screen->bannerStacked(), c.stacked) << c.width;
        EXPECT_EQ(screen->cityRowSideBySide(), c.sideBySide) << c.width;
    }
}

TEST_F(SignUpTest, SuccessDialogTimeline)
{
    // The starts are timed on the test clock: the check mark at 250 ms, the content 300 ms later
    // at 550, and the pulse 350 ms after that at 900.
    clock.setAutoAdvance(false);
    window.resize(480, 800);
    open();
    std::optional<bool> closed;
    // The coroutine uses its captures through the lambda object, so the lambda needs a name that
    // outlives the task; called as a temporary it would leave them dangling.
    auto show = [&]() -> QCoro::Task<void> {
        co_await SignUpSuccess::open(screen.data(), QStringLiteral("a.very.long.owner.address.for.wrapping@leafmart-retail.in"));
        closed = true;
    };
    auto task = show();
    SignUpSuccess *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *h = DialogHost::topmost(nullptr);
        d = h ? qobject_cast<SignUpSuccess *>(h->content()) : nullptr;
        return d && d->isVisible();
    }));
    QPointer<SignUpSuccess> guard(d);
    using S = QAbstractAnimation::State;
    EXPECT_EQ(d->headerCtrl()->state(), S::Running);
    EXPECT_EQ(d->checkCtrl()->state(), S::Stopped);
    EXPECT_EQ(d->contentCtrl()->state(), S::Stopped);
    // The advance only makes the start due; the animation begins once the waiting code has run, so
    // the state is polled.
    auto running = [](QVariantAnimation *a) { return testenv::waitUntil([a] { return a->state() == S::Running; }); };
    clock.advance(std::chrono::milliseconds(249));
    QCoreApplication::processEvents();
    EXPECT_EQ(d->checkCtrl()->state(), S::Stopped);
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(running(d->checkCtrl()));
    EXPECT_EQ(d->contentCtrl()->state(), S::Stopped);
    clock.advance(std::chrono::milliseconds(300));
    EXPECT_TRUE(running(d->contentCtrl()));
    EXPECT_EQ(d->pulseCtrl()->state(), S::Stopped);
    clock.advance(std::chrono::milliseconds(350));
    EXPECT_TRUE(running(d->pulseCtrl()));
    // In Qt a loop count of -1 repeats until the animation is stopped.
    EXPECT_EQ(d->pulseCtrl()->loopCount(), -1);
    // The derived values at a few points of their controllers.
    d->pulseCtrl()->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(d->pulseScale(), 1.0);
    EXPECT_DOUBLE_EQ(d->pulseOpacity(), 0.55);
    d->contentCtrl()->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(d->contentSlide(), 0.25);
    d->contentCtrl()->setCurrentTime(500);
    EXPECT_DOUBLE_EQ(d->contentSlide(), 0.0);
    EXPECT_DOUBLE_EQ(d->contentFade(), 1.0);
    // The long address wraps onto further lines.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // At this window width the address needs more than two lines.
    EXPECT_GT(d->emailLabel()->height(), 2 * d->emailLabel()->fontMetrics().lineSpacing());
    // The label's text holds zero-width spaces, which give an address without blanks places to
    // wrap. They are removed from the returned copy; the label itself is unchanged.
    EXPECT_EQ(d->emailLabel()->text().remove(QChar(0x200B)), "a.very.long.owner.address.for.wrapping@leafmart-retail.in");
    // The button closes it at once, also mid-animation.
    d->contentCtrl()->setCurrentTime(100);
    press(d, "ok");
    ASSERT_TRUE(testenv::waitUntil([&] { return closed.has_value(); }));
    testenv::run(std::move(task));
}

TEST_F(SignUpTest, StartsThatFallDueAfterClosingDoNothing)
{
    clock.setAutoAdvance(false);
    open();
    // Built here and not through SignUpSuccess::open(), so that the spy is connected before the
    // dialog is shown and its timers begin.
    auto *d = new SignUpSuccess(QStringLiteral("a@b.co"));
    QVariantAnimation *check = d->checkCtrl();
    QSignalSpy started(check, &QAbstractAnimation::stateChanged);
    auto task = trevkoAlert::openAlertDialog(screen.data(), d);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->isVisible(); }));
    DialogHost::topmost(nullptr)->closeWith(std::nullopt);
    (void)testenv::run(std::move(task));
    // Far enough to pass all three starts, the last of which is due at 900 ms. The spied check
    // mark would have started at 250.
    clock.advance(std::chrono::milliseconds(1000));
    QCoreApplication::processEvents();
    EXPECT_EQ(started.count(), 0);
}

TEST_F(SignUpTest, Screenshots)
{
    open();
    ASSERT_TRUE(typesLoaded());
    fillForm();
    pickCity("Ben", 0);
    shoot("signup_form");
    auto *scroll = screen->findChild<QScrollArea *>("signUpScroll");
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    shoot("signup_form_bottom");
    auto place = screen->getplace();
    // Only the presence of a dialog is awaited; the cast below then makes sure it is the search.
    ASSERT_TRUE(testenv::waitUntil([&] { return DialogHost::topmost(nullptr) != nullptr; }));
    auto *search = qobject_cast<PlacesSearchDialog *>(DialogHost::topmost(nullptr)->content());
    ASSERT_NE(search, nullptr);
    QSignalSpy shown(search, &PlacesSearchDialog::suggestionsShown);
    QTest::keyClicks(search->searchField(), "Be");
    ASSERT_TRUE(testenv::waitUntil([&] { return shown.count() > 0; }));
    shoot("signup_places");
    DialogHost::topmost(nullptr)->closeWith(std::nullopt);
    testenv::run(std::move(place));
    // A width at which the banner is stacked, as LayoutFollowsTheWidth checks.
    window.resize(520, 900);
    shoot("signup_form_narrow");
    window.resize(1280, 720);
    press(screen.data(), "signUp");
    shoot("signup_confirm");
    DialogHost::topmost(nullptr)->closeWith(std::nullopt);
    auto types = screen->openTypeDialog();
    shoot("signup_types");
    DialogHost::topmost(nullptr)->closeWith(std::nullopt);
    testenv::run(std::move(types));

    auto thanks = SignUpSuccess::open(screen.data(), QStringLiteral("owner@leafmart.in"));
    // Taken without a wait: open() has already put the dialog up when it returns its suspended
    // task.
    auto *d = qobject_cast<SignUpSuccess *>(DialogHost::topmost(nullptr)->content());
    ASSERT_NE(d, nullptr);
    // Each animation is put at its end and the pulse at a fixed point, so the picture does not
    // depend on how fast the machine is.
    for (QVariantAnimation *a : {d->headerCtrl(), d->checkCtrl(), d->contentCtrl()}) {
        a->start();
        a->setCurrentTime(a->duration());
    }
    d->pulseCtrl()->start();
    d->pulseCtrl()->setCurrentTime(300);
    shoot("signup_success");
    press(d, "ok");
    testenv::run(std::move(thanks));
}

// The places service's replies are outside input: one nested far past the
// JSON cap, or larger than a suggestion list can be, gives no suggestion
// and no place, as a reply that is no JSON does.
TEST_F(SignUpTest, PlacesRepliesNestedTooDeepOrTooLargeGiveNothing)
{
    // 100,000 arrays inside one another, balanced, so the text is valid JSON and only its depth is
    // out of the ordinary.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string prediction = R"({"description":"Bengaluru, Karnataka, India","place_id":"p-blr"})";
    std::string many;
    // The prediction is 64 characters long, so 20,000 of them with commas come to about 1.3
    // million. Each entry is well formed, so an empty result means the whole reply was turned
    // down.
    for (int i = 0; i < 20000; ++i) many += (i ? "," : "") + prediction;
    struct Case {
        const char *name;
        std::string autocomplete;
        std::string details;
    };
    const std::vector<Case> cases = {
        {"nested", R"({"status":"OK","predictions":[)" + prediction + R"(],"x":)" + deep + "}",
         R"({"status":"OK","result":{"name":"Bengaluru","geometry":)" + deep + "}}"},
        {"too large", R"({"status":"OK","predictions":[)" + many + "]}",
         R"({"status":"OK","result":{"name":"Bengaluru","pad":")" + std::string(2 * 1024 * 1024, 'x') + R"("}})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_SURVIVES([&] {
            server.setReply("maps/api/place/autocomplete/json", Reply::raw(QByteArray::fromStdString(c.autocomplete)));
            server.setReply("maps/api/place/details/json", Reply::raw(QByteArray::fromStdString(c.details)));
            // Asks the client directly, without the dialog, so an empty result comes from the
            // handling of the reply and not from the list shown.
            PlacesClient &places = PlacesClient::current();
            const auto found = testenv::run(places.autocomplete(QStringLiteral("k"), QStringLiteral("Ben"), PlacesQuery{}));
            const auto place = testenv::run(places.details(QStringLiteral("k"), QStringLiteral("p-blr"), QStringLiteral("en")));
            // The block reports a single yes or no, so the details are printed for whoever reads a
            // failure.
            if (!found.empty() || place) std::fprintf(stderr, "%zu suggestions, place %d\n", found.size(), int(place.has_value()));
            // The request count shows that the place was really asked for and not just missing. It
            // must be 1 in the second case too, so each block has to start with no details request
            // recorded.
            return found.empty() && !place && server.requestsTo("maps/api/place/details/json").size() == 1;
        });
    }
}
