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

stockdoc::Answer answerOf(const AddInvDialog::Answer &a)
{
    if (a.btn == QLatin1String("yes")) return stockdoc::Answer::Yes;
    if (a.btn == QLatin1String("no")) return stockdoc::Answer::No;
    return stockdoc::Answer::Closed;
}

} // namespace

// --- stock in ------------------------------------------------------------------------

AddStockScreen::AddStockScreen(QWidget *parent)
    : StockDocumentScreen(stockdoc::config(stockdoc::Doc::StockIn), parent)
{
    rebuildAppBar();
}

QList<QWidget *> AddStockScreen::appBarActions()
{
    QList<QWidget *> actions = StockDocumentScreen::appBarActions();
    QPointer<AddStockScreen> self(this);
    actions << party::button(party::buttonText(party::Side::Supplier, m_selectedSupplier), [self] {
        if (self) self->supplierButton();
    });
    return actions;
}

QCoro::Task<void> AddStockScreen::afterLoad() { co_await getSupplier(false); }

QCoro::Task<void> AddStockScreen::getSupplier(bool show)
{
    QPointer<AddStockScreen> self(this);
    Running running(this);
    m_suppliers.reset();
    std::optional<Json> list = co_await party::loadList(party::Side::Supplier, this);
    if (!self) co_return;
    m_suppliers = std::move(list);
    if (m_suppliers && show) co_await openSupplierDialog();
}

QCoro::Task<void> AddStockScreen::openSupplierDialog()
{
    QPointer<AddStockScreen> self(this);
    const Json list = m_suppliers.value_or(Json::array());
    std::optional<Json> picked = co_await party::pick(party::Side::Supplier, this, list);
    if (!self || !picked) co_return;
    m_selectedSupplier = std::move(picked);
    rebuildAppBar();
}

QCoro::Task<void> AddStockScreen::supplierButton()
{
    if (m_suppliers) co_await openSupplierDialog();
    else co_await getSupplier(true);
}

QCoro::Task<void> AddStockScreen::confirmSend()
{
    QPointer<AddStockScreen> self(this);
    if (lines().empty()) {
        toast(QStringLiteral("txt_fill_data"));
        co_return;
    }
    const stockdoc::StockInCase c = stockdoc::stockInCase(m_suppliers, m_selectedSupplier.has_value());
    const stockdoc::ConfirmForm form = stockdoc::stockInForm(c);
    const AddInvDialog::Answer a =
        co_await AddInvDialog::open(this, trevko::tr(form.messageKey), trevko::tr(form.noLabelKey), form.showNote);
    if (!self) co_return;
    switch (stockdoc::stockInAnswer(c, answerOf(a), m_selectedSupplier.has_value())) {
    case stockdoc::StockInStep::SendPlain: co_await setSendData(QString()); break;
    case stockdoc::StockInStep::SendWithSupplier: co_await setSendData(a.note); break;
    case stockdoc::StockInStep::LoadAndPick: co_await getSupplier(true); break;
    case stockdoc::StockInStep::Nothing: break;
    }
}

Json AddStockScreen::body(const QString &note)
{
    std::optional<stockdoc::SupplierPart> supplier;
    if (m_selectedSupplier)
        supplier = stockdoc::SupplierPart{note, setting("restaurant_address"),
                                          party::chosenId(party::Side::Supplier, m_selectedSupplier),
                                          clockNow().date()};
    return stockdoc::stockInBody(setting("rest_id"), lines(), supplier);
}

QCoro::Task<Json> AddStockScreen::post(Json b)
{
    // The body was built a moment ago from the same choice.
    if (m_selectedSupplier) return cuisineDishAPI::add_stock_supplier(std::move(b), this);
    return cuisineDishAPI::add_stock(std::move(b), this);
}

void AddStockScreen::afterSuccess()
{
    StockDocumentScreen::afterSuccess();
    m_selectedSupplier.reset();
    m_suppliers.reset();
}

// --- stock request -----------------------------------------------------------------

RequestStockScreen::RequestStockScreen(QString sendTo, QWidget *parent)
    : StockDocumentScreen(stockdoc::config(stockdoc::Doc::Request), parent), m_sendTo(std::move(sendTo))
{
    rebuildAppBar();
}

QList<QWidget *> RequestStockScreen::appBarActions()
{
    QPointer<RequestStockScreen> self(this);
    const party::Side side = toSupplier() ? party::Side::Supplier : party::Side::Location;
    const QString text = party::buttonText(side, toSupplier() ? m_selectedSupplier : m_selectedLocation);
    return {party::button(text, [self] {
        if (self) self->partyButton();
    })};
}

QCoro::Task<void> RequestStockScreen::afterLoad()
{
    if (toSupplier()) co_await getSupplier(false);
    else co_await fetchLocation(false);
}

QCoro::Task<void> RequestStockScreen::getSupplier(bool show)
{
    QPointer<RequestStockScreen> self(this);
    Running running(this);
    m_suppliers.reset();
    std::optional<Json> list = co_await party::loadList(party::Side::Supplier, this);
    if (!self) co_return;
    m_suppliers = std::move(list);
    if (m_suppliers && show) co_await openSupplierDialog();
}

QCoro::Task<void> RequestStockScreen::fetchLocation(bool show)
{
    QPointer<RequestStockScreen> self(this);
    Running running(this);
    m_locations.reset();
    std::optional<Json> list = co_await party::loadList(party::Side::Location, this);
    if (!self) co_return;
    m_locations = std::move(list);
    if (m_locations && show) co_await openSupplierDialog();
}

QCoro::Task<void> RequestStockScreen::openSupplierDialog()
{
    QPointer<RequestStockScreen> self(this);
    const party::Side side = toSupplier() ? party::Side::Supplier : party::Side::Location;
    const Json list = (toSupplier() ? m_suppliers : m_locations).value_or(Json::array());
    std::optional<Json> picked = co_await party::pick(side, this, list);
    if (!self || !picked) co_return;
    if (toSupplier()) m_selectedSupplier = std::move(picked);
    else m_selectedLocation = std::move(picked);
    rebuildAppBar();
}

QCoro::Task<void> RequestStockScreen::partyButton()
{
    if (toSupplier() && !m_suppliers) co_await getSupplier(true);
    else if (!toSupplier() && !m_locations) co_await fetchLocation(true);
    else co_await openSupplierDialog();
}

QCoro::Task<void> RequestStockScreen::confirmSend()
{
    QPointer<RequestStockScreen> self(this);
    const bool chosen = m_selectedSupplier.has_value() || m_selectedLocation.has_value();
    switch (stockdoc::requestDone(!lines().empty(), toSupplier(), toSupplier() ? m_suppliers : m_locations, chosen)) {
    case stockdoc::RequestStep::FillData: toast(QStringLiteral("txt_fill_data")); co_return;
    case stockdoc::RequestStep::EmptySupplier: toast(QStringLiteral("empty_supplier")); co_return;
    case stockdoc::RequestStep::EmptyLocation: toast(QStringLiteral("empty_location")); co_return;
    case stockdoc::RequestStep::LoadSuppliers: co_await getSupplier(true); co_return;
    case stockdoc::RequestStep::LoadLocations: co_await fetchLocation(true); co_return;
    case stockdoc::RequestStep::OpenPicker: co_await openSupplierDialog(); co_return;
    case stockdoc::RequestStep::Confirm: break;
    }
    const QString message = trevko::tr(QStringLiteral("req_stock_alert_msg"));
    const QString close = trevko::tr(QStringLiteral("txt_close"));
    const AddInvDialog::Answer a = co_await AddInvDialog::open(this, message, close, true);
    if (!self || a.btn != QLatin1String("yes")) co_return;
    co_await setSendData(a.note);
}

Json RequestStockScreen::body(const QString &note)
{
    stockdoc::RequestPart part;
    part.note = note;
    part.shippingAddress = setting("restaurant_address");
    part.sendTo = m_sendTo;
    part.partyId = toSupplier() ? party::chosenId(party::Side::Supplier, m_selectedSupplier)
                                : party::chosenId(party::Side::Location, m_selectedLocation);
    part.today = clockNow().date();
    return stockdoc::requestBody(setting("rest_id"), lines(), part);
}

void RequestStockScreen::afterSuccess()
{
    StockDocumentScreen::afterSuccess();
    // A location stays chosen for the next request; a supplier does not.
    m_selectedSupplier.reset();
    m_suppliers.reset();
}

// --- audit, consumption, reconcile ------------------------------------------------------

Auditstockscreen::Auditstockscreen(QWidget *parent)
    : StockDocumentScreen(stockdoc::config(stockdoc::Doc::Audit), parent)
{
}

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

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("AddStockScreen"),
                                   [](const RouteTarget &) { return std::make_unique<AddStockScreen>(); });
    RouteGenerator::registerScreen(QStringLiteral("RequestStockScreen"), [](const RouteTarget &t) {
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
