/*
 * Builds the stock documents from two bases each where a party is involved: StockDocumentScreen
 * holds the lines and the send, while SupplierParty or RequestParty holds the choice and the
 * confirmation dialog. confirmSend asks the party base for a go-ahead with a note and passes the
 * note to setSendData, which returns here for the body, the endpoint and the clean-up. The
 * remaining documents are configuration only, and all five are registered as routes.
 */
#include "screens/inventory/stock_documents.h"

#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"

#include <QPointer>
#include <QToolButton>

namespace {

QString setting(const char *key) { return KeyConst::retriveString(QString::fromLatin1(key)); }

} // namespace

// --- stock in ------------------------------------------------------------------------

AddStockScreen::AddStockScreen(QWidget *parent)
    : StockDocumentScreen(stockdoc::config(stockdoc::Doc::StockIn), parent),
      SupplierParty(this, [this](int d) { countRunning(d); }, [this] { rebuildAppBar(); })
{
    // StockDocumentScreen is constructed before SupplierParty, so its constructor could not be
    // given m_party. It is handed over here, ahead of the rebuild of the bar.
    setParty(&m_party);
    rebuildAppBar();
}

QCoro::Task<void> AddStockScreen::confirmSend()
{
    QPointer<AddStockScreen> self(this);
    if (nothingToSend()) co_return;
    // The form function itself is passed, not a finished form, so the case can be worked out
    // inside confirmStockIn. An empty result means that nothing is to be sent now.
    const std::optional<Send> send = co_await confirmStockIn(stockdoc::stockInForm);
    if (!self || !send) co_return;
    co_await setSendData(send->note);
}

// supplierPart decides from the current choice whether supplier data goes along with the note.
Json AddStockScreen::body(const QString &note)
{
    return stockdoc::stockInBody(setting("rest_id"), lines(), supplierPart(note));
}

// Must agree with body on whether a supplier is chosen, as each endpoint takes its own kind of
// document.
QCoro::Task<Json> AddStockScreen::post(Json b)
{
    // The body was built a moment ago from the same choice.
    if (m_party.chosen()) return cuisineDishAPI::add_stock_supplier(std::move(b), this);
    return cuisineDishAPI::add_stock(std::move(b), this);
}

// Both parts are needed: the base drops the stored lines, and the reset keeps this supplier out of
// the next document.
void AddStockScreen::afterSuccess()
{
    StockDocumentScreen::afterSuccess();
    m_party.reset();
}

// --- stock request -----------------------------------------------------------------

RequestStockScreen::RequestStockScreen(QString sendTo, QWidget *parent)
    : StockDocumentScreen(stockdoc::config(stockdoc::Doc::Request), parent),
      RequestParty(std::move(sendTo), this, [this](int d) { countRunning(d); }, [this] { rebuildAppBar(); })
{
    // As in stock in, the party base comes to life after the screen base, so the link is made in
    // the body.
    setParty(&m_party);
    rebuildAppBar();
}

QCoro::Task<void> RequestStockScreen::confirmSend()
{
    QPointer<RequestStockScreen> self(this);
    // Whether there are lines is passed in, because the party base has no access to them.
    const std::optional<QString> note =
        co_await confirmRequest(!lines().empty(), trevko::tr(QStringLiteral("req_stock_alert_msg")),
                                trevko::tr(QStringLiteral("txt_close")));
    // Only a missing note stops the send; an empty note is a valid answer and goes out.
    if (!self || !note) co_return;
    co_await setSendData(*note);
}

Json RequestStockScreen::body(const QString &note)
{
    return stockdoc::requestBody(setting("rest_id"), lines(), requestPart(note));
}

// Lines are dropped first, then afterRequest deals with the party choice.
void RequestStockScreen::afterSuccess()
{
    StockDocumentScreen::afterSuccess();
    afterRequest(true);
}

// --- audit, consumption, reconcile ------------------------------------------------------

Auditstockscreen::Auditstockscreen(QWidget *parent)
    : StockDocumentScreen(stockdoc::config(stockdoc::Doc::Audit), parent)
{
}

// Takes everything that sets it apart from the configuration, like audit and reconcile.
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

// Runs during static initialisation; the value itself carries no meaning.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("AddStockScreen"),
                                   [](const RouteTarget &) { return std::make_unique<AddStockScreen>(); });
    RouteGenerator::registerScreen(QStringLiteral("RequestStockScreen"), [](const RouteTarget &t) {
        // Null when no value was passed or it is not a QString, and the request then goes to a
        // supplier.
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
