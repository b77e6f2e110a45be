/*
 * Gives the punch tests a setting in which a whole punch runs without a user. A test stores items,
 * punches them by id, and then reads the static cart and offer lists, the recorded screen calls
 * and the arguments the dialogs were opened with. The cart lists and the dialog openers are shared
 * by the whole process, so PunchTest resets or swaps them before each test and puts them back
 * after it. Scripted answers must be queued before the punch that uses them.
 */
#pragma once
// A fake billing screen (records the calls the cart rules make on it), entry
// dialogs answered from scripts, items stored through the real item writer
// into the test's own database, and a clean cart around every test.

#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "rules/item_helper.h"
#include "flows/item_punch_helper.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "flows/punch_dialogs.h"
#include "support/fake_billing_screen.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"

#include <QLabel>
#include <QWidget>
#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>

namespace punchfix {

// Calls are kept in the order they came. The tasks never suspend, so they are finished when they
// return and the caller goes straight on.
class FakeBilling final : public FakeBillingBase {
public:
    FakeBilling()
    {
        // A real, visible window, because dialogs are opened over it and tests look them up from
        // it.
        screen.resize(1024, 700);
        screen.show();
    }

    std::vector<QString> calls;
    // Empty until a test sets it, which reports no scroll offset.
    std::optional<double> scrollOffset;
    // One entry for each "cartLoading" in calls, in the same order.
    std::vector<std::optional<double>> cartLoadingPositions;

    // Only the call is noted; no totals are worked out. A test that needs amounts has to calculate
    // them from the cart lines itself.
    QCoro::Task<void> cal(CalArgs) override
    {
        calls.push_back(QStringLiteral("cal"));
        co_return;
    }
    QCoro::Task<void> regenerateToken() override
    {
        calls.push_back(QStringLiteral("regenerateToken"));
        co_return;
    }
    QCoro::Task<void> cartLoading(std::optional<double> pos) override
    {
        calls.push_back(QStringLiteral("cartLoading"));
        cartLoadingPositions.push_back(pos);
        co_return;
    }
    void scrollToLast() override { calls.push_back(QStringLiteral("scrollToLast")); }
    std::optional<double> cartScrollOffset() const override { return scrollOffset; }

    int count(const char *call) const { return int(std::count(calls.begin(), calls.end(), QString::fromLatin1(call))); }
};

// The recalculation ItemHelper's tax rule runs (the billing screen installs it too).
class FakeCart final : public BillingCart {
public:
    // Installs itself for its own lifetime and clears the slot at the end, so two must not
    // overlap: the first to go would uninstall the other.
    explicit FakeCart(FakeBilling &b) : billing(b) { BillingCart::install(this); }
    ~FakeCart() override { BillingCart::install(nullptr); }
    QCoro::Task<void> cal() override
    {
        // Goes into the screen's list under the same name, so count("cal") adds up recalculations
        // from both roads.
        billing.calls.push_back(QStringLiteral("cal"));
        co_return;
    }
    // Not recorded, which keeps the screen's calls and its positions in step.
    void cartLoading() override {}
    FakeBilling &billing;
};

// Already finished when returned, so whoever awaits it continues without a turn of the event loop.
inline QCoro::Task<DialogResult> answerNow(DialogResult r) { co_return r; }
inline QCoro::Task<std::optional<DishPojo>> itemNow(std::optional<DishPojo> r) { co_return r; }

inline QVariant map(std::initializer_list<std::pair<const char *, QVariant>> members)
{
    QVariantMap m;
    for (const auto &[k, v] : members) m.insert(QString::fromLatin1(k), v);
    return m;
}

// Entry dialogs answered from per-kind queues (no answer left: nothing).
// A kind listed in `held` opens a real dialog host instead and waits until
// the test closes it.
struct Dialogs {
    std::map<QString, std::deque<DialogResult>> answers;
    std::map<QString, std::function<DialogResult()>> actions; // run in place of a queued answer
    std::vector<QString> opened;
    std::vector<punchdialogs::CustomQtyPriceArgs> qtyPriceArgs;
    std::vector<punchdialogs::ItemDetailArgs> detailArgs;
    std::vector<punchdialogs::WeightEntryArgs> weightArgs;
    std::vector<punchdialogs::BatchPickerArgs> batchArgs;
    std::vector<punchdialogs::LineEditorArgs> editorArgs;
    std::vector<punchdialogs::FreeItemPickerArgs> pickerArgs;
    // A queue of its own, since this picker answers with an item and not with a DialogResult.
    std::deque<std::optional<DishPojo>> variantAnswers;
    QStringList held;

    // Answers of one kind are used up in the order pushed, one for each opening.
    void push(const QString &kind, DialogResult r) { answers[kind].push_back(std::move(r)); }

    // The opening is noted first; then a held kind wins over an action, and an action over the
    // queue. An action runs before the task is returned, and the opener has stored its arguments
    // by then, so it can read them with back().
    QCoro::Task<DialogResult> answer(const QString &kind, QWidget *ctx)
    {
        opened.push_back(kind);
        if (held.contains(kind)) {
            auto *content = new QLabel(kind);
            // The name lets a test find the held dialog's content, for example "held_lineEditor".
            content->setObjectName(QStringLiteral("held_") + kind);
            return trevkoAlert::openAlertDialog(ctx, content, true);
        }
        // An action entry holding an empty function falls through to the queue.
        if (auto it = actions.find(kind); it != actions.end() && it->second) return answerNow(it->second());
        auto &q = answers[kind];
        if (q.empty()) return answerNow(std::nullopt);
        DialogResult r = q.front();
        q.pop_front();
        return answerNow(r);
    }

    // The openers capture this object, so they must be replaced before it is destroyed; TearDown
    // does that.
    void install()
    {
        auto &o = punchdialogs::openers();
        o.customQtyPrice = [this](QWidget *c, punchdialogs::CustomQtyPriceArgs a) {
            qtyPriceArgs.push_back(a);
            return answer(QStringLiteral("customQtyPrice"), c);
        };
        o.itemDetail = [this](QWidget *c, punchdialogs::ItemDetailArgs a) {
            detailArgs.push_back(a);
            return answer(QStringLiteral("itemDetail"), c);
        };
        o.weightEntry = [this](QWidget *c, punchdialogs::WeightEntryArgs a) {
            weightArgs.push_back(a);
            return answer(QStringLiteral("weightEntry"), c);
        };
        // The arguments are not kept here; only the opening is noted.
        o.scaleWeight = [this](QWidget *c, punchdialogs::ScaleWeightArgs) { return answer(QStringLiteral("scaleWeight"), c); };
        o.batchPicker = [this](QWidget *c, punchdialogs::BatchPickerArgs a) {
            batchArgs.push_back(a);
            return answer(QStringLiteral("batchPicker"), c);
        };
        o.lineEditor = [this](QWidget *c, punchdialogs::LineEditorArgs a) {
            editorArgs.push_back(a);
            return answer(QStringLiteral("lineEditor"), c);
        };
        // Bypasses answer(), so held and actions have no effect on this kind. Both modes draw from
        // the one "openingBalance" queue and differ only in the name noted in opened.
        o.openingBalance = [this](QWidget *c, punchdialogs::OpeningBalanceArgs a) {
            opened.push_back(a.changeMode ? QStringLiteral("openingBalance(change)") : QStringLiteral("openingBalance"));
            auto &q = answers[QStringLiteral("openingBalance")];
            DialogResult r;
            if (!q.empty()) {
                r = q.front();
                q.pop_front();
            }
            (void)c;
            return answerNow(r);
        };
        o.freeItemPicker = [this](QWidget *c, punchdialogs::FreeItemPickerArgs a) {
            pickerArgs.push_back(a);
            return answer(QStringLiteral("freeItemPicker"), c);
        };
        // Held and actions don't apply here either; with no answer queued it returns no item.
        o.variantPicker = [this](QWidget *, punchdialogs::VariantPickerArgs) {
            opened.push_back(QStringLiteral("variantPicker"));
            std::optional<DishPojo> r;
            if (!variantAnswers.empty()) {
                r = variantAnswers.front();
                variantAnswers.pop_front();
            }
            return itemNow(r);
        };
    }
};

// A server item object: price 100 (90 without tax, tax 10, 10 % on top)
// sold by each, unless extra says otherwise.
inline Json item(int id, const char *name, Json extra = Json::object())
{
    Json o{{"dishid", id},
           {"cusineid", "1"},
           {"dishname", name},
           {"sold_by", "each"},
           {"price", "100"},
           {"price_without_tax", "90"},
           {"tax_amt", "10"},
           {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "0"}}})}};
    // Members are replaced whole, not merged, and nothing is recomputed. Overriding only the price
    // with "50" leaves 90 without tax and a tax of 10, so related figures have to be passed
    // together.
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// Stored items outlast resetCart, so a test can punch the same ids again after it.
inline void store(const Json &items) { DBDishes::addDishes(items); }

// A missing item fails the test but doesn't stop it: the caller goes on with an empty record.
inline DishPojo dishOf(const QString &id)
{
    std::optional<DishPojo> d = DBDishes::getDishData(id);
    if (!d) ADD_FAILURE() << "item " << id.toStdString() << " is not stored";
    return d.value_or(DishPojo{});
}

// The cart lines and their ids are separate lists and have to be emptied together, along with the
// free lines kept in OfferHelper.
inline void resetCart()
{
    AppConst::dishorederlist.clear();
    AppConst::selidlist.clear();
    OfferHelper::clearOffers();
    ItemHelper::removeTaxFlag = false;
    PlaceOrderGlobals::reset();
}

// Paid lines only; free lines are in OfferHelper::offerItemList.
inline std::vector<QString> qtys()
{
    std::vector<QString> q;
    for (const DishOrderPojo &l : AppConst::dishorederlist) q.push_back(l.qty.value_or(QStringLiteral("<none>")));
    return q;
}

// The marker keeps an unset value apart from an empty text or "0" in comparisons.
inline QString field(const OptText &v) { return v.value_or(QStringLiteral("<none>")); }

// Each test gets a new object, so the fakes start empty; only the static state needs the clearing
// below.
class PunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        resetCart();
        DialogScript::clear();
        // Must come before install(), or saved would hold the scripted openers and TearDown would
        // restore those.
        saved = punchdialogs::openers();
        dialogs.install();
        connectivity.setOffline();
        KeyConst::saveVal(QStringLiteral("lowstockpunch"), true);
    }
    void TearDown() override
    {
        // Close what a test left open before its objects go.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        // The scripted openers point into dialogs, which goes with this object, so they can't stay
        // for the next test.
        punchdialogs::openers() = saved;
        resetCart();
        DialogScript::clear();
    }

    // One punch through a helper of its own, waiting until the entry step is through.
    void punch(const QString &id, ItemPunchHelper::PunchOptions options = {})
    {
        ItemPunchHelper h;
        // The record is read from the database at each punch, so changes stored in between are
        // picked up.
        punchOn(h, dishOf(id), options);
    }
    void punchOn(ItemPunchHelper &h, DishPojo d, ItemPunchHelper::PunchOptions options = {})
    {
        testenv::run(h.dishClick(std::move(d), &billing.screen, std::move(options)));
        settle();
    }
    // The entry step runs on after dishClick; every step here finishes
    // within a few event-loop turns.
    static void settle()
    {
        // A fixed number of turns, not a wait for a condition; anything that takes longer needs
        // testenv::waitUntil.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    punchdialogs::Openers saved;
    FakeConnectivity connectivity;
    RecordingFeedback feedback;
    FakeBilling billing;
    // Declared after billing because it holds a reference to it: members are destroyed in reverse
    // order, so the cart goes first.
    FakeCart cart{billing};
    Dialogs dialogs;
};

} // namespace punchfix
