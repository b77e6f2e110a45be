/*
 * Gives the five stock documents their own behaviour on top of StockDocumentScreen and registers
 * them as routes. Stock in and stock request each own a party::Choice, which supplies the app-bar
 * button, is loaded after the inventory list and is consulted when the user confirms. Their
 * confirmSend settles party and note, then calls setSendData, which comes back through the
 * overridden body, post and afterSuccess. Audit, consumption and reconcile differ by configuration
 * alone.
 */
#include "screens/inventory/stock_document_screens.h"

#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/add_inv_confirmation_dialog.h"

#include <QPointer>
#include <QToolButton>

namespace {

QString setting(const char *key) { return KeyConst::retriveString(QString::fromLatin1(key)); }

// Any button text other than "yes" or "no", an empty one included, counts as Closed.
stockdoc::Answer answerOf(const AddInvDialog::Answer &a)
{
    if (a.btn == QLatin1String("yes")) return stockdoc::Answer::Yes;
    if (a.btn == QLatin1String("no")) return stockdoc::Answer::No;
    return stockdoc::Answer::Closed;
}

} // namespace

// --- stock in ------------------------------------------------------------------------

AddStockScreen::AddStockScreen(QWidget *parent)
    : StockDocumentScreen(stockdoc::config(stockdoc::Doc::StockIn), parent),
      m_party(this, party::Side::Supplier, [this](int d) { countRunning(d); }, [this] { rebuildAppBar(); })
{
    // The base constructor has already built the bar, but with its own actions, as m_party did not
    // exist yet. Building it again adds the supplier button.
    rebuildAppBar();
}

QList<QWidget *> AddStockScreen::appBarActions()
{
    QList<QWidget *> actions = StockDocumentScreen::appBarActions();
    actions << m_party.button();
    return actions;
}

// Runs from getData once the inventory list is drawn, so a slow supplier list does not hold the
// items back.
QCoro::Task<void> AddStockScreen::afterLoad() { co_await m_party.load(false); }

QCoro::Task<void> AddStockScreen::confirmSend()
{
    QPointer<AddStockScreen> self(this);
    if (lines().empty()) {
        toast(QStringLiteral("txt_fill_data"));
        co_return;
    }
    // The case fixes the dialog's texts and whether a note is asked for. The same value judges the
    // answer later, so a "yes" is read against the question that was shown.
    const stockdoc::StockInCase c = stockdoc::stockInCase(m_party.list(), m_party.chosen().has_value());
    const stockdoc::ConfirmForm form = stockdoc::stockInForm(c);
    const AddInvDialog::Answer a =
        co_await AddInvDialog::open(this, trevko::tr(form.messageKey), trevko::tr(form.noLabelKey), form.showNote);
    if (!self) co_return;
    // The choice is read afresh here, as it may have changed while the dialog was open.
    switch (stockdoc::stockInAnswer(c, answerOf(a), m_party.chosen().has_value())) {
    // Goes out with an empty note, even if the dialog returned one.
    case stockdoc::StockInStep::SendPlain: co_await setSendData(QString()); break;
    case stockdoc::StockInStep::SendWithSupplier: co_await setSendData(a.note); break;
    // Ends without a send: the user picks a supplier and then has to confirm again.
    case stockdoc::StockInStep::LoadAndPick: co_await m_party.load(true); break;
    case stockdoc::StockInStep::Nothing: break;
    }
}

// Without a chosen supplier the optional stays empty, and the note is left out with it.
Json AddStockScreen::body(const QString &note)
{
    std::optional<stockdoc::SupplierPart> supplier;
    if (m_party.chosen())
        supplier = stockdoc::SupplierPart{note, setting("restaurant_address"), m_party.chosenId(), clockNow().date()};
    return stockdoc::stockInBody(setting("rest_id"), lines(), supplier);
}

// Chooses the endpoint by the same test that body uses to add the supplier part. The two must
// change together, or a body would reach the endpoint meant for the other kind.
QCoro::Task<Json> AddStockScreen::post(Json b)
{
    // The body was built a moment ago from the same choice.
    if (m_party.chosen()) return cuisineDishAPI::add_stock_supplier(std::move(b), this);
    return cuisineDishAPI::add_stock(std::move(b), this);
}

// The base call drops the sent lines; without it they would stay and could be sent twice.
// Resetting the choice makes the next document start without a supplier.
void AddStockScreen::afterSuccess()
{
    StockDocumentScreen::afterSuccess();
    m_party.reset();
}

// --- stock request -----------------------------------------------------------------

RequestStockScreen::RequestStockScreen(QString sendTo, QWidget *parent)
    : StockDocumentScreen(stockdoc::config(stockdoc::Doc::Request), parent), m_sendTo(std::move(sendTo)),
      m_party(this, toSupplier() ? party::Side::Supplier : party::Side::Location, [this](int d) { countRunning(d); },
              [this] { rebuildAppBar(); })
{
    // m_sendTo must stay declared before m_party, because toSupplier reads it while m_party is
    // being initialised.
    rebuildAppBar();
}

// Replaces the inherited actions instead of adding to them, so the party button stands alone.
QList<QWidget *> RequestStockScreen::appBarActions() { return {m_party.button()}; }

QCoro::Task<void> RequestStockScreen::afterLoad() { co_await m_party.load(false); }

QCoro::Task<void> RequestStockScreen::confirmSend()
{
    QPointer<RequestStockScreen> self(this);
    // Only Confirm gets past this switch. The other steps show a toast, load the party list or
    // open the picker, and then return without sending.
    switch (stockdoc::requestDone(!lines().empty(), toSupplier(), m_party.list(), m_party.chosen().has_value())) {
    case stockdoc::RequestStep::FillData: toast(QStringLiteral("txt_fill_data")); co_return;
    case stockdoc::RequestStep::EmptySupplier: toast(QStringLiteral("empty_supplier")); co_return;
    case stockdoc::RequestStep::EmptyLocation: toast(QStringLiteral("empty_location")); co_return;
    // One call serves both cases, since m_party was built for the side this screen asks.
    case stockdoc::RequestStep::LoadSuppliers:
    case stockdoc::RequestStep::LoadLocations: co_await m_party.load(true); co_return;
    case stockdoc::RequestStep::OpenPicker: co_await m_party.pick(); co_return;
    case stockdoc::RequestStep::Confirm: break;
    }
    const QString message = trevko::tr(QStringLiteral("req_stock_alert_msg"));
    const QString close = trevko::tr(QStringLiteral("txt_close"));
    const AddInvDialog::Answer a = co_await AddInvDialog::open(this, message, close, true);
    // Closing the dialog or any answer but "yes" keeps the lines and sends nothing.
    if (!self || a.btn != QLatin1String("yes")) co_return;
    co_await setSendData(a.note);
}

Json RequestStockScreen::body(const QString &note)
{
    stockdoc::RequestPart part;
    part.note = note;
    part.shippingAddress = setting("restaurant_address");
    part.sendTo = m_sendTo;
    part.partyId = m_party.chosenId();
    part.today = clockNow().date();
    return stockdoc::requestBody(setting("rest_id"), lines(), part);
}

void RequestStockScreen::afterSuccess()
{
    StockDocumentScreen::afterSuccess();
    // A location stays chosen for the next request; a supplier does not.
    if (toSupplier()) m_party.reset();
}

// --- audit, consumption, reconcile ------------------------------------------------------

Auditstockscreen::Auditstockscreen(QWidget *parent)
    : StockDocumentScreen(stockdoc::config(stockdoc::Doc::Audit), parent)
{
}

// No overrides are needed: the configuration selects the dialog mode, the filtering and the send
// function.
ConsumptionScreen::ConsumptionScreen(QWidget *parent)
    : StockDocumentScreen(stockdoc::config(stockdoc::Doc::Consumption), parent)
{
}

ReconcileStockScreen::ReconcileStockScreen(QWidget *parent)
    : StockDocumentScreen(stockdoc::config(stockdoc::Doc::Reconcile), parent)
{
}

// --- routes ----------------------------------------------------------------------------

namespace {

// The constant exists only so that the lambda runs during static initialisation, which means
// RouteGenerator has to accept registrations that early.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("AddStockScreen"),
                                   [](const RouteTarget &) { return std::make_unique<AddStockScreen>(); });
    RouteGenerator::registerScreen(QStringLiteral("RequestStockScreen"), [](const RouteTarget &t) {
        // The pointer form of any_cast gives null on a type mismatch instead of throwing. A
        // missing value, or one stored as something other than a QString, therefore opens the
        // supplier request.
        const QString *sendTo = t.values.empty() ? nullptr : std::any_cast<QString>(&t.values[0]);
        return std::make_unique<RequestStockScreen>(sendTo ? *sendTo : QStringLiteral("supplier"));
    });
    RouteGenerator::registerScreen(QStringLiteral("Auditstockscreen"),
                                   [](const RouteTarget &) { return std::make_unique<Auditstockscreen>(); });
    RouteGenerator::registerScreen(QStringLiteral("ConsumptionScreen"),
                                   [](const RouteTarget &) { return std::make_unique<ConsumptionScreen>(); });
    RouteGenerator::registerScreen(QStringLiteral("ReconcileStockScreen"),
                                   [](const RouteTarget &) { return std::make_unique<ReconcileStockScreen>(); });
    return true;
}();

} // namespace
