/*
 * Turns the shared recipe screen into four documents by giving each its config and its server
 * call. Stock in and request get a note from a confirmation step in confirmSend and hand it to
 * setSendData, which calls back into their body, post and afterSuccess. Consumption and reconcile
 * replace only post and inherit the rest. A static initializer at the end registers a factory for
 * each screen under its route name.
 */
#include "screens/inventory/recipe_documents.h"

#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"

#include <QPointer>
#include <QToolButton>

namespace {

QString setting(const char *key) { return KeyConst::retriveString(QString::fromLatin1(key)); }

} // namespace

// --- recipe stock in ----------------------------------------------------------------------

AddRecipeScreen::AddRecipeScreen(QWidget *parent)
    : RecipeDocumentScreen(recipedoc::config(recipedoc::Doc::StockIn), parent),
      SupplierParty(this, [this](int d) { countRunning(d); }, [this] { rebuildAppBar(); })
{
    // The base constructor built the app bar before m_party existed, so it is built again once the
    // party is set.
    setParty(&m_party);
    rebuildAppBar();
}

QCoro::Task<void> AddRecipeScreen::confirmSend()
{
    QPointer<AddRecipeScreen> self(this);
    if (nothingToSend()) co_return;
    const std::optional<Send> send = co_await confirmStockIn(recipedoc::stockInForm);
    if (!self || !send) co_return;
    // Must be set before setSendData: body, post, successTest and afterSuccess read it to treat
    // the send as one kind.
    m_sentWithSupplier = send->withSupplier;
    co_await setSendData(send->note);
}

Json AddRecipeScreen::body(const QString &note)
{
    // The note travels only in the supplier part; without a supplier it is not put into the body.
    const std::optional<stockdoc::SupplierPart> supplier = m_sentWithSupplier ? supplierPart(note) : std::nullopt;
    return recipedoc::stockInBody(setting("rest_id"), setting("rest_uniq_id"), lines(), supplier);
}

QCoro::Task<Json> AddRecipeScreen::post(Json b)
{
    if (m_sentWithSupplier) return cuisineDishAPI::purchase_recipe_supplier(std::move(b), this);
    return cuisineDishAPI::purchase_recipe(std::move(b), this);
}

stockdoc::SuccessTest AddRecipeScreen::successTest() const
{
    // The two calls in post are judged by different tests, so this choice must follow the same
    // flag as post.
    return m_sentWithSupplier ? stockdoc::SuccessTest::Status200 : stockdoc::SuccessTest::Success200;
}

bool AddRecipeScreen::afterSuccess()
{
    mutableLines().clear();
    if (m_sentWithSupplier) {
        // A purchase order: nothing is reloaded, the supplier list stays.
        m_party.clearChosen();
        return false;
    }
    return true;
}

// --- raw-material request ----------------------------------------------------------------

RequestRawMaterialScreen::RequestRawMaterialScreen(QString sendTo, QWidget *parent)
    : RecipeDocumentScreen(recipedoc::config(recipedoc::Doc::Request), parent),
      RequestParty(std::move(sendTo), this, [this](int d) { countRunning(d); }, [this] { rebuildAppBar(); })
{
    setParty(&m_party);
    rebuildAppBar();
}

QCoro::Task<void> RequestRawMaterialScreen::confirmSend()
{
    QPointer<RequestRawMaterialScreen> self(this);
    // Whether there are lines is passed to confirmRequest instead of calling nothingToSend here.
    // No note back ends the send, while an empty note still counts as one and goes on.
    const std::optional<QString> note = co_await confirmRequest(
        !lines().empty(), trevko::tr(QStringLiteral("req_raw_material_alert_msg")), QStringLiteral("Close"));
    if (!self || !note) co_return;
    co_await setSendData(*note);
}

Json RequestRawMaterialScreen::body(const QString &note)
{
    return recipedoc::requestBody(setting("rest_id"), setting("rest_uniq_id"), lines(), requestPart(note));
}

QCoro::Task<Json> RequestRawMaterialScreen::post(Json b)
{
    // The same server call as a stock in with a supplier; the request differs in the body it
    // builds.
    return cuisineDishAPI::purchase_recipe_supplier(std::move(b), this);
}

bool RequestRawMaterialScreen::afterSuccess()
{
    mutableLines().clear();
    afterRequest(false);
    return false;
}

// --- consumption, reconcile ------------------------------------------------------------------

RecipeConsumptionScreen::RecipeConsumptionScreen(QWidget *parent)
    : RecipeDocumentScreen(recipedoc::config(recipedoc::Doc::Consumption), parent)
{
}

// The inherited confirmSend passes an empty note, and the config decides the success test and the
// reload.
QCoro::Task<Json> RecipeConsumptionScreen::post(Json b) { return cuisineDishAPI::damage_recipe(std::move(b), this); }

ReconcileRecipeScreen::ReconcileRecipeScreen(QWidget *parent)
    : RecipeDocumentScreen(recipedoc::config(recipedoc::Doc::Reconcile), parent)
{
}

QCoro::Task<Json> ReconcileRecipeScreen::post(Json b) { return cuisineDishAPI::reconcile_recipe(std::move(b), this); }

// --- routes ------------------------------------------------------------------------------------

namespace {
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("AddRecipeScreen"),
                                   [](const RouteTarget &) { return std::make_unique<AddRecipeScreen>(); });
    RouteGenerator::registerScreen(QStringLiteral("RequestRawMaterialScreen"), [](const RouteTarget &t) {
        // The pointer form of any_cast gives null instead of throwing, so an empty value list and
        // a first value that is not a QString both end in "supplier".
        const QString *sendTo = t.values.empty() ? nullptr : std::any_cast<QString>(&t.values[0]);
        return std::make_unique<RequestRawMaterialScreen>(sendTo ? *sendTo : QStringLiteral("supplier"));
    });
    RouteGenerator::registerScreen(QStringLiteral("RecipeConsumptionScreen"),
                                   [](const RouteTarget &) { return std::make_unique<RecipeConsumptionScreen>(); });
    RouteGenerator::registerScreen(QStringLiteral("ReconcileRecipeScreen"),
                                   [](const RouteTarget &) { return std::make_unique<ReconcileRecipeScreen>(); });
    return true;
}();
} // namespace
