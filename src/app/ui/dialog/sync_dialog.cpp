/*
 * Downloads an outlet's settings and master data behind a waiting card and then opens the next
 * screen. run() drives runChain(), which picks a way through the fetch steps; a step reads its
 * reply, replaces its table and answers Next, or closes the dialog through fail(). The
 * last_sync_data record decides how much must be fetched: it is marked unfinished before tables
 * change and finished once their data is in, so a cut download is repeated. The dialog may be
 * destroyed during a wait, so the steps hold a QPointer to it and test that before touching
 * members again.
 */
#include "ui/dialog/sync_dialog.h"

#include "apis/api_service.h"
#include "apis/authentication_api.h"
#include "apis/cuisine_dish_api.h"
#include "apis/cuisine_dish_api_stock.h"
#include "apis/endpoint.h"
#include "apis/order_api_invoice.h"
#include "apis/screen_feedback.h"
#include "apis/waiter_api.h"
#include "database/db_cuisine.h"
#include "database/db_cuisine_group.h"
#include "database/db_discount.h"
#include "database/db_dishes.h"
#include "database/db_item_comment.h"
#include "database/db_payment_type.h"
#include "database/db_state.h"
#include "database/db_tax.h"
#include "database/db_time_group.h"
#include "database/db_unit.h"
#include "database/db_waiter.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "rules/config_settings.h"
#include "database/key_const.h"
#include "rules/outlet_helper.h"
#include "model/customer_records.h"
#include "model/login_records.h"
#include "model/master_records.h"
#include "model/tax_records.h"
#include "provider/place_order_provider.h"
#include "ui/common/routegenerator.h"
#include "services/item_delta_sync.h"
#include "ui/dialog/low_stock_dialog.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"

#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <memory>

namespace {

QString nowText() { return Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// "brand|outlet" of the signed-in outlet, as last_sync_data records it.
QString outletKey()
{
    // The bar is there even when both ids are empty, so this key never equals the empty key of a
    // missing or unreadable record.
    return KeyConst::retriveString(QStringLiteral("brand_id")) + QLatin1Char('|') + KeyConst::retriveString(QStringLiteral("rest_id"));
}

// What last_sync_data says about the outlet it names: whose items the
// tables hold, whether their download finished (a cut delta is finished at
// the next sign-in) and whether the payment modes, units, item comments and
// the steps after them were stored for that catalogue since. A record
// without the two flags was written once a download had finished.
struct SyncRecord {
    QString key;
    bool itemsDone = false;
    bool listsDone = false;
};

// The type is tested before get<bool>(), which throws on any other type, so a record with text or
// a number under the key still loads.
bool flagOr(const Json &v, const char *key, bool otherwise)
{
    const auto it = v.find(key);
    return it == v.end() || !it->is_boolean() ? otherwise : it->get<bool>();
}

SyncRecord syncRecord()
{
    SyncRecord r;
    const QString text = KeyConst::retriveString(QStringLiteral("last_sync_data"));
    r.key = lastSyncKey(text);
    // An empty key also stands for text that is no JSON object, so the parse below sees only text
    // that has already parsed once.
    if (r.key.isEmpty()) return r;
    const Json v = rec::parse(text);
    r.itemsDone = flagOr(v, "itemsDone", true);
    r.listsDone = flagOr(v, "listsDone", true);
    return r;
}

// Rewrites the whole record for the outlet now signed in, whichever outlet it named before. The
// caller has to know that the item tables belong to this outlet: recordLists() compares the keys
// first, and fetchDish() calls it for a delta or after a complete download.
void recordSync(bool itemsDone, bool listsDone)
{
    Json last = Json::object();
    last["brandId"] = ss(KeyConst::retriveString(QStringLiteral("brand_id")));
    last["restId"] = ss(KeyConst::retriveString(QStringLiteral("rest_id")));
    last["date"] = ss(nowText());
    last["itemsDone"] = itemsDone;
    last["listsDone"] = listsDone;
    KeyConst::saveString(QStringLiteral("last_sync_data"), rec::dump(last));
}

// The lists of the signed-in outlet's recorded catalogue marked as being
// replaced (false) or stored (true); nothing when no catalogue of it is recorded.
void recordLists(bool done)
{
    // itemsDone is carried over, so stored lists cannot hide a cut item download: itemsDone false
    // with `done` true leaves catalogueRecorded() answering no.
    const SyncRecord r = syncRecord();
    if (r.key == outletKey()) recordSync(r.itemsDone, done);
}

// Every list of the signed-in outlet stored by a download that finished:
// nothing needs to be asked again.
bool catalogueRecorded()
{
    const SyncRecord r = syncRecord();
    return r.key == outletKey() && r.itemsDone && r.listsDone;
}

template <typename T>
std::vector<T> records(const Json &reply)
{
    return api::listOf<T>(reply);
}

void printCount(const char *label, const Json &reply)
{
    if (reply.is_array() && !reply.empty()) qInfo().noquote() << label << reply.size();
}

// The caller does not await this, so it may outlast the dialog. It uses nothing of the dialog, and
// the coroutine frame keeps the helper alive across both waits.
QCoro::Task<void> downloadImages()
{
    auto helper = std::make_shared<OutletHelper>();
    co_await helper->getoutletInfo();
    co_await helper->downloadImg();
}

} // namespace

// Brand 7 and outlet 12 give "7|12", the form outletKey() uses, so the two compare as text. Empty
// text, text that does not parse and JSON other than an object give an empty string instead of an
// exception.
QString lastSyncKey(const QString &lastSyncData)
{
    if (lastSyncData.isEmpty()) return {};
    try {
        const Json v = rec::parse(lastSyncData);
        if (!v.is_object()) return {};
        return rec::textForm(v, "brandId") + QLatin1Char('|') + rec::textForm(v, "restId");
    } catch (...) {
        return {};
    }
}

// The card comes back without a parent, so the caller has to add it to a layout to give it an
// owner. `status` is a child of the card and lives no longer than it.
QFrame *SyncDialog::waitingCard(const QString &heading, const QString &statusText, QLabel *&status)
{
    auto *card = new QFrame;
    card->setMaximumWidth(340);
    card->setStyleSheet(QStringLiteral("QFrame{border-radius:12px;background:palette(base);}"));
    auto *c = new QVBoxLayout(card);
    auto *head = new QLabel(heading);
    head->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    c->addWidget(head, 0, Qt::AlignHCenter);
    status = new QLabel(statusText);
    status->setObjectName(QStringLiteral("statusText"));
    status->setStyleSheet(QStringLiteral("font-size:14px;color:#063970;"));
    c->addWidget(status, 0, Qt::AlignHCenter);
    auto *bar = new QProgressBar;
    // A range of 0 to 0 makes Qt show a moving busy bar instead of a percentage.
    bar->setRange(0, 0);
    bar->setMaximumHeight(5);
    bar->setTextVisible(false);
    c->addWidget(bar);
    return card;
}

SyncDialog::SyncDialog(bool fromHome, bool settingsOnly, QString syncType, QWidget *parent)
    : QWidget(parent), m_fromHome(fromHome), m_settingsOnly(settingsOnly), m_syncType(std::move(syncType))
{
    setObjectName(QStringLiteral("SyncDialog"));
    auto *col = new QVBoxLayout(this);
    col->setAlignment(Qt::AlignCenter);
    auto *thanks = new QLabel(tr_("txt_thanku"));
    thanks->setStyleSheet(QStringLiteral("font-weight:bold;font-size:20px;color:#063970;"));
    col->addWidget(thanks, 0, Qt::AlignHCenter);
    col->addWidget(new QLabel(tr_("for_using_velnapos")), 0, Qt::AlignHCenter);
    auto *card = waitingCard(tr_("progress_dialog_txt"), m_statusText, m_status);
    // The cast relies on waitingCard() giving its card a QVBoxLayout.
    auto *c = static_cast<QVBoxLayout *>(card->layout());
    c->addWidget(new QLabel(QStringLiteral("\u2601 Getting your offline data ready")));
    col->addWidget(card, 0, Qt::AlignHCenter);

    m_syncAnimCtrl = new QVariantAnimation(this);
    m_syncAnimCtrl->setStartValue(0.0);
    m_syncAnimCtrl->setEndValue(1.0);
    m_syncAnimCtrl->setDuration(1800);
    // Minus one repeats without end, so finish() and the destructor have to stop it.
    m_syncAnimCtrl->setLoopCount(-1);
    connect(m_syncAnimCtrl, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const double t = v.toDouble();
        const double s = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(t < 0.5 ? t * 2 : 2 - t * 2);
        m_pulse = 0.92 + 0.16 * s;
    });
}

SyncDialog::~SyncDialog()
{
    // With m_done set, a finish() reached during destruction returns before it emits or closes
    // anything.
    m_done = true;
    if (m_syncAnimCtrl) m_syncAnimCtrl->stop();
}

QString SyncDialog::tr_(const char *key) const
{
    // Until the translations are initialised the key itself is shown, so the dialog can be built
    // without them.
    if (!AppLocalizations::isInitialized()) return QString::fromLatin1(key);
    return AppLocalizations::of(this).translate(QLatin1String(key));
}

// Cycles through the dots: "Wait..." gives "Wait.", then "Wait..", then "Wait...". Three dots must
// be tested before two, because a text ending in three also ends in two.
QString SyncDialog::nextStatus(const QString &base, const QString &current)
{
    if (current.endsWith(QLatin1String("..."))) return base + QStringLiteral(".");
    if (current.endsWith(QLatin1String(".."))) return base + QStringLiteral("...");
    return base + QStringLiteral("..");
}

void SyncDialog::tick()
{
    m_statusText = nextStatus(tr_("progress_dialog_txt1"), m_statusText);
    // m_statusText advances even while the dialog is hidden; the label catches up at the first
    // tick after it is visible.
    if (isVisible()) m_status->setText(m_statusText);
}

void SyncDialog::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_started) return;
    // Set before start(), because a QCoro task runs at once up to its first wait, and a later show
    // must not launch a second download.
    m_started = true;
    start();
}

QCoro::Task<void> SyncDialog::start()
{
    QPointer<SyncDialog> self(this);
    m_syncAnimCtrl->start();
    // Not awaited, so the dots advance beside the download; dotTimer() ends by itself once m_done
    // is set or the dialog is gone.
    dotTimer();
    co_await run();
    (void)self;
}

QCoro::Task<void> SyncDialog::dotTimer()
{
    QPointer<SyncDialog> self(this);
    while (self && !self->m_done) {
        co_await Clock::current().delay(std::chrono::milliseconds(1000));
        // The download or the dialog may have ended during the wait, so both are tested again
        // before tick() touches members.
        if (!self || self->m_done) co_return;
        self->tick();
    }
}

// The signal has to precede finish(), which sets m_done and would suppress it. Code 101 also shows
// the no-network toast.
void SyncDialog::fail(const Json &reply)
{
    const auto code = api::successCode(reply);
    if (code && *code == 101) ScreenFeedback::current().showToast(this, tr_("api_no_net_msg"));
    if (!m_done) emit stepFailed(code ? int(*code) : 0);
    finish(false);
}

void SyncDialog::failUnreadable()
{
    // A reply of the wrong shape ends the page as a failed request does.
    Json failed = Json::object();
    // Going through fail() sends stepFailed(102) and shows no toast, which is kept for 101.
    failed["success"] = 102;
    fail(failed);
}

// Every way of closing the dialog from here ends in this method. m_done is set before the signal
// goes out, so a slot that leads back here, or a step that fails later, cannot report or close
// twice.
void SyncDialog::finish(bool ok)
{
    if (m_done) return;
    m_done = true;
    m_syncAnimCtrl->stop();
    emit downloadFinished(ok);
    trevkoNav::closeDialog(this, QVariant(ok));
}

// The signal goes out even when there is no root navigator to open the route.
void SyncDialog::openRoute(const QString &route)
{
    emit routeOpened(route);
    if (Navigator *nav = Navigator::root()) nav->pushNamedAndRemoveAll(route);
}

// m_syncTime is taken when the chain begins, so changes made on the server while the download runs
// are later than the stored time.
void SyncDialog::storeUpdateTime() { KeyConst::saveString(QStringLiteral("updatetime"), m_syncTime); }

QCoro::Task<bool> SyncDialog::run()
{
    QPointer<SyncDialog> self(this);
    try {
        co_return co_await runChain();
    } catch (const std::exception &e) {
        qWarning().noquote() << "download stopped by a reply it cannot read:" << e.what();
    } catch (...) {
        qWarning().noquote() << "download stopped by a reply it cannot read";
    }
    // The coroutine frame can outlive the dialog, so `this` may be gone when an exception arrives
    // here.
    if (self) failUnreadable();
    co_return false;
}

QCoro::Task<bool> SyncDialog::runChain()
{
    QPointer<SyncDialog> self(this);
    m_syncTime = nowText();
    // An "items" run asks for categories and dishes without requesting the settings first; other
    // runs begin with the settings in fetchData().
    if (m_syncType == QLatin1String("items")) {
        const Step c = co_await fetchCuisine();
        if (!self) co_return false;
        // A failed category step has already closed the dialog through fail(), so this return only
        // passes the result on.
        if (c != Step::Next) co_return false;
        // The result needs no test: fetchDish() answers Next for a cut download too, and Stop only
        // when the dialog is gone, which the next line catches.
        co_await fetchDish();
        if (!self) co_return false;
        storeUpdateTime();
        KeyConst::saveVal(QStringLiteral("iswaiter"), true);
        const Step s = co_await checkStock();
        if (!self) co_return false;
        co_return s == Step::Next;
    }
    const Step d = co_await fetchData();
    if (!self || d != Step::Next) co_return false;
    co_return true;
}

// The steps from `from` on (0 = categories ... 10 = salesmen), then the stock check.
QCoro::Task<bool> SyncDialog::listChain(int from)
{
    QPointer<SyncDialog> self(this);
    // Until the last step is in, the next sign-in asks for them all again.
    recordLists(false);
    for (int i = from; i <= 10; ++i) {
        Step s = Step::Next;
        switch (i) {
        case 0: s = co_await fetchCuisine(); break;
        case 1: s = co_await fetchDish(); break;
        case 2: s = co_await fetchPaymentMode(); break;
        case 3: s = co_await fetchUnits(); break;
        case 4: s = co_await fetchItemCmt(); break;
        case 5: s = co_await fetchDiscountOffers(); break;
        case 6: s = co_await fetchTimingGroup(); break;
        case 7: s = co_await fetchCuisineGroup(); break;
        case 8: s = co_await fetchTax(); break;
        case 9: s = co_await fetchState(); break;
        case 10: s = co_await fetchSalesman(); break;
        }
        if (!self) co_return false;
        // Leaving here keeps listsDone false, so catalogueRecorded() answers no and the next
        // sign-in cannot take the shorter ways in fetchData().
        if (s != Step::Next) co_return false;
    }
    // If fetchDish() emptied the record and its download was cut, there is no matching record to
    // mark and this writes nothing.
    recordLists(true);
    storeUpdateTime();
    const Step s = co_await checkStock();
    if (!self) co_return false;
    co_return s == Step::Next;
}

QCoro::Task<SyncDialog::Step> SyncDialog::fetchData()
{
    QPointer<SyncDialog> self(this);
    const Json reply = co_await cuisineDishAPI::getRoundingInfo();
    if (!self) co_return Step::Stop;
    if (!reply.is_object()) {
        // Neither a failure nor a configuration.
        failUnreadable();
        co_return Step::Fail;
    }
    // The mere presence of "success" is taken as a failure, whatever its value.
    if (reply.contains("success")) {
        fail(reply);
        co_return Step::Fail;
    }
    const auto writes = ConfigSettings::writes(reply, m_fromHome, m_syncTime);
    // updatetime is held back here and written by storeUpdateTime() later; otherwise a list that
    // fails would leave the new time stored.
    const QStringList skip{QStringLiteral("updatetime")};
    ConfigSettings::apply(writes, skip);
    ConfigSettings::replaceCustomFields(reply);

    bool ok = true;
    // A settings-only run asks for no list and leaves last_sync_data as it was.
    if (m_settingsOnly) {
        storeUpdateTime();
        co_await redirectScreen();
        co_return Step::Next;
    }
    if (m_syncType == QLatin1String("config")) {
        KeyConst::saveVal(QStringLiteral("iswaiter"), true);
        // Step 2 is the payment modes, so a "config" run leaves the stored categories and dishes
        // alone.
        ok = co_await listChain(2);
    } else if (rec::textForm(reply, "is_data_updated") == QLatin1String("no") && catalogueRecorded()) {
        // Nothing changed on the server; a catalogue that never fully arrived
        // is still fetched below.
        KeyConst::saveVal(QStringLiteral("iswaiter"), true);
        storeUpdateTime();
        const Step s = co_await checkStock();
        ok = s == Step::Next;
    } else {
        const QString current = outletKey();
        const QString last = KeyConst::retriveString(QStringLiteral("last_sync_data"));
        // A sign-in may skip steps 0 to 4 when the stored catalogue is complete and this outlet's.
        // With 7|12 on both sides, both flags true, 120 dishes and login_menu_sync off, firstStep
        // is 5, the discount offers. With 0 dishes, or a record for 7|15, it is 0 and all steps
        // run.
        const bool shortcut = !m_fromHome && !KeyConst::retriveVal(QStringLiteral("login_menu_sync")) && !last.isEmpty() &&
                              DBDishes::getDishCount() > 0 && lastSyncKey(last) == current && catalogueRecorded();
        const int firstStep = shortcut ? 5 : 0;
        ok = co_await listChain(firstStep);
    }
    // Only the local `ok` is read after the waits, so `self` needs no test here. Fail can also
    // mean that the dialog is gone; runChain() compares with Next alone.
    co_return ok ? Step::Next : Step::Fail;
}

// Shared body of the steps that fill one table from one list. An object in place of an array is a
// failure reply. Records are converted before replaceAll(), so an exception during conversion
// leaves the table untouched and ends up in run(). CALL is expanded after `self` is declared and
// may use it, as fetchTax does.
#define LIST_STEP(NAME, CALL, RECORD, DBCLASS, LABEL)                       \
    QCoro::Task<SyncDialog::Step> SyncDialog::NAME()                         \
    {                                                                        \
        QPointer<SyncDialog> self(this);                                     \
        const Json reply = co_await CALL;                                    \
        if (!self) co_return Step::Stop;                                     \
        if (reply.is_object()) {                                             \
            fail(reply);                                                     \
            co_return Step::Fail;                                            \
        }                                                                    \
        const std::vector<RECORD> items = records<RECORD>(reply);            \
        printCount(LABEL, reply);                                            \
        DBCLASS::replaceAll(items);                                          \
        co_return Step::Next;                                                \
    }

LIST_STEP(fetchCuisine, cuisineDishAPI::getCuisines(), CuisinePojo, DBCuisine, "api cuisnes cnt:")
LIST_STEP(fetchPaymentMode, cuisineDishAPI::getPaymentMode(), PaymentMode, DBPaymentType, "api payment mode cnt:")
LIST_STEP(fetchUnits, cuisineDishAPI::getUnitList(), UnitPojo, DBUnit, "api unit cnt:")
LIST_STEP(fetchItemCmt, cuisineDishAPI::getItemComment(), ItemCmtPojo, DBItemComment, "api item cmt cnt:")
LIST_STEP(fetchTimingGroup, cuisineDishAPI::getTimingGroup(), TimeGroupPojo, DBTimeGroup, "api time group cnt:")
LIST_STEP(fetchTax, orderAPI::getAllPrefernces(self.data()), TaxData, DBTax, "api tax cnt:")

QCoro::Task<SyncDialog::Step> SyncDialog::fetchDish()
{
    QPointer<SyncDialog> self(this);
    const QString current = outletKey();
    const SyncRecord before = syncRecord();
    const QString previous = before.key;
    // Example: the record says 7|12 and outlet 7|15 signs in. `full` is true, the record is
    // emptied, and a cut download leaves it empty, so the next sign-in finds no match and starts
    // over. If 7|12 signs in with dishes stored, it is a delta.
    const bool full = DBDishes::getDishCount() == 0 || previous != current;
    // The lists stored for this outlet's catalogue stay theirs.
    const bool listsDone = previous == current && before.listsDone;
    // A full download replaces the tables: until its last page is in they
    // hold no outlet's whole catalogue, and the next sign-in redoes it.
    // A delta leaves them this outlet's, but not whole until its last page
    // is in: a cut one is finished at the next sign-in.
    if (full) KeyConst::saveString(QStringLiteral("last_sync_data"), QString());
    else recordSync(false, listsDone);
    bool complete = false;
    try {
        const ItemSyncResult r = co_await ItemDeltaSync::current().syncItems(full, full);
        complete = r.complete;
        qInfo().noquote() << "delta item sync changed:" << r.changed << QStringLiteral(" (full:%1)").arg(full ? "true" : "false");
    } catch (const std::exception &e) {
        // An exception counts as a cut download: `complete` stays false and the chain goes on,
        // where run() would have closed the dialog.
        qInfo().noquote() << "delta item sync error:" << e.what();
    }
    if (!self) co_return Step::Stop;
    if (!complete) {
        // The outlet counts as synced only once its catalogue has arrived.
        qInfo().noquote() << "item download not complete; the catalogue of" << current << "is not recorded";
        // Next and not Fail, so the remaining lists are still fetched; checkStock() sees the gap
        // through catalogueRecorded().
        co_return Step::Next;
    }
    recordSync(true, listsDone);
    co_return Step::Next;
}

QCoro::Task<SyncDialog::Step> SyncDialog::fetchDiscountOffers()
{
    QPointer<SyncDialog> self(this);
    const Json bill = co_await cuisineDishAPI::billOffer();
    if (!self) co_return Step::Stop;
    const Json loyalty = co_await cuisineDishAPI::getLoyaltyOffers();
    if (!self) co_return Step::Stop;
    if (bill.is_object()) {
        fail(bill);
        co_return Step::Fail;
    }
    std::vector<DiscountPojo> offers = records<DiscountPojo>(bill);
    printCount("api discount cnt:", bill);
    if (loyalty.is_array()) {
        printCount("api loyalty discount cnt:", loyalty);
        for (DiscountPojo &d : records<DiscountPojo>(loyalty)) offers.push_back(std::move(d));
    } else {
        // A failed read keeps the stored loyalty offers, as every list step keeps its table.
        for (DiscountPojo &d : DBDiscount::loyaltyDownloadRows()) offers.push_back(std::move(d));
    }
    // Bill and loyalty offers are replaced together, so loyalty offers missing from `offers` would
    // be lost.
    DBDiscount::replaceAll(offers);
    // Not awaited, so the next step does not wait for the images and a failure among them does not
    // fail this step.
    downloadImages();
    co_return Step::Next;
}

QCoro::Task<SyncDialog::Step> SyncDialog::fetchCuisineGroup()
{
    // With the setting off nothing is requested and the stored groups stay.
    if (!KeyConst::retriveVal(QStringLiteral("category_tag"))) co_return Step::Next;
    QPointer<SyncDialog> self(this);
    const Json reply = co_await cuisineDishAPI::getCuisineGroup();
    if (!self) co_return Step::Stop;
    if (reply.is_object()) {
        fail(reply);
        co_return Step::Fail;
    }
    const auto groups = records<CuisineGroupPojo>(reply);
    printCount("api cuisine group cnt:", reply);
    DBCuisineGroup::replaceAll(groups);
    co_return Step::Next;
}

QCoro::Task<SyncDialog::Step> SyncDialog::fetchState()
{
    QPointer<SyncDialog> self(this);
    const Json reply = co_await authenticationAPI::getStateList();
    if (!self) co_return Step::Stop;
    if (reply.is_object()) {
        fail(reply);
        co_return Step::Fail;
    }
    const auto states = records<CountryPojo>(reply);
    printCount("api state cnt:", reply);
    SQLite::Database &db = DBCuisine::db().database();
    // The delete and the inserts are committed together. Nothing waits between start and commit,
    // so no other coroutine on this thread runs while the states are half replaced.
    sqldb::Transaction tx(db);
    DBState::deleteAll();
    for (const CountryPojo &s : states) DBState::addState(s);
    tx.commit();
    co_return Step::Next;
}

QCoro::Task<SyncDialog::Step> SyncDialog::fetchSalesman()
{
    if (!KeyConst::retriveVal(QStringLiteral("salseman_selection"))) {
        // Unlike fetchCuisineGroup(), this step clears the stored salesmen when its setting is
        // off.
        DBWaiter::deleteSalesman();
        co_return Step::Next;
    }
    QPointer<SyncDialog> self(this);
    auto reply = co_await waiterAPI::getSalesman();
    if (!self) co_return Step::Stop;
    // A Json value in the reply means failure; the salesmen come as the other alternative, read
    // below.
    if (auto *map = std::get_if<Json>(&reply)) {
        fail(*map);
        co_return Step::Fail;
    }
    auto &salesmen = std::get<std::vector<Waiter>>(reply);
    if (!salesmen.empty()) qInfo().noquote() << "api salesman cnt:" << salesmen.size();
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::Transaction tx(db);
    DBWaiter::deleteSalesman();
    for (Waiter &w : salesmen) {
        // Set for every record, whatever role the reply gave.
        w.role = QStringLiteral("Salesman");
        DBWaiter::addwaiter(w);
    }
    tx.commit();
    co_return Step::Next;
}

QCoro::Task<SyncDialog::Step> SyncDialog::checkStock()
{
    QPointer<SyncDialog> self(this);
    // A run from home skips the stock alert. With a recorded catalogue and a view other than
    // takeaway it opens no route and just closes, leaving the opener in place.
    if (m_fromHome) {
        if (auto *p = PlaceOrderProvider::current()) co_await p->getConfig();
        if (!self) co_return Step::Stop;
        // A fresh home screen shows the no-catalogue page when the items did not arrive.
        if (KeyConst::retriveString(QStringLiteral("selview")) == QLatin1String("takeaway") || !catalogueRecorded())
            openRoute(QStringLiteral("HomeScreen"));
        finish(true);
        co_return Step::Next;
    }
    if (KeyConst::retriveVal(QStringLiteral("lowstock_alert"))) {
        const bool stockExpiry = KeyConst::retriveString(QStringLiteral("stock_expiry")) == QLatin1String("on");
        const bool brandExpiry = KeyConst::retriveString(QStringLiteral("brand_stock_expiry")) == QLatin1String("on");
        const Json low = co_await cuisineDishAPI::getLowStock();
        if (!self) co_return Step::Stop;
        if (!low.is_array()) {
            // The lists are stored; only the alert could not be read.
            finish(true);
            // Stop and not Fail, because the dialog has already closed with true.
            co_return Step::Stop;
        }
        const Json exp = co_await cuisineDishAPI::getExpiryStock();
        if (!self) co_return Step::Stop;
        std::vector<Json> lowList(low.begin(), low.end());
        std::vector<Json> expList;
        // An expiry reply that is no array counts as an empty list, so low stock is still
        // reported.
        if (exp.is_array()) expList.assign(exp.begin(), exp.end());
        // Low stock alone opens the alert, while expiring items need both expiry settings. With no
        // low items, 3 expiring, stock_expiry "on" and brand_stock_expiry "off", no alert appears.
        if (!lowList.empty() || (!expList.empty() && stockExpiry && brandExpiry)) {
            auto *dlg = new LowStockDialog(std::move(lowList), std::move(expList));
            // Awaited so that redirectScreen() changes the route only after the alert has ended.
            co_await trevkoAlert::openAlertDialog(self.data(), dlg);
            if (!self) co_return Step::Stop;
        }
    }
    co_await redirectScreen();
    co_return Step::Next;
}

// Chooses the screen after a sign-in: a device code comes before the barcode view, and that before
// the plain home screen.
QCoro::Task<void> SyncDialog::redirectScreen()
{
    QPointer<SyncDialog> self(this);
    KeyConst::saveVal(QStringLiteral("iswaiter"), true);
    const QString selview = KeyConst::retriveString(QStringLiteral("selview"));
    const QString deviceCode = KeyConst::retriveString(QStringLiteral("device_code"));
    const bool printBarcode = KeyConst::retriveVal(QStringLiteral("print_barcode"));
    if (!deviceCode.isEmpty()) {
        if (auto *p = PlaceOrderProvider::current()) co_await p->getConfig();
        if (!self) co_return;
        // Saved after getConfig() and before the route opens, so takeaway is the stored view when
        // HomeScreen starts.
        KeyConst::saveString(QStringLiteral("selview"), QStringLiteral("takeaway"));
        openRoute(QStringLiteral("HomeScreen"));
    } else if (printBarcode && selview == QLatin1String("billcounter")) {
        openRoute(QStringLiteral("BarcodeOrderDetail"));
    } else {
        if (auto *p = PlaceOrderProvider::current()) co_await p->getConfig();
        if (!self) co_return;
        openRoute(QStringLiteral("HomeScreen"));
    }
    // The dialog is still alive here: the branches that wait return when it is gone, and the
    // barcode branch does not wait.
    finish(true);
}
