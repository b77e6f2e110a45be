#include "screens/inventory/recipe_document_screen.h"

#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/item_recipe_row.h"
#include "ui/inventory/line_dialog.h"
#include "ui/inventory/receipe_dialog.h"

#include <QDebug>
#include <QToolButton>

namespace {

QString setting(const char *key) { return KeyConst::retriveString(QString::fromLatin1(key)); }

} // namespace

RecipeDocumentScreen::RecipeDocumentScreen(const recipedoc::DocConfig &config, QWidget *parent)
    : LinesDocumentScreen(config.screenName, config.titleKey, parent), m_cfg(config)
{
    // The item pane: the search over the flat recipe list.
    setBody(panes(itemPane(QStringLiteral("recipeList"), 6), linePane(false), 8));
    rebuildAppBar();
    redraw();
}

RecipeDocumentScreen::~RecipeDocumentScreen() = default;

QList<ItemRecipeRow *> RecipeDocumentScreen::shownItems() const { return shownRows<ItemRecipeRow>(); }

QWidget *RecipeDocumentScreen::itemRow(int index, QWidget *list)
{
    QPointer<RecipeDocumentScreen> self(this);
    const ReceipeStockPojo &item = m_items[size_t(index)];
    auto *r = new ItemRecipeRow(item, [self, item] {
        if (self) self->openItem(item);
    }, list);
    r->setObjectName(QStringLiteral("recipe_") + item.recipeItemId.value_or(QString()));
    return r;
}

bool RecipeDocumentScreen::searchRow(QWidget *row, const QString &q)
{
    return recipedoc::nameMatches(static_cast<ItemRecipeRow *>(row)->item(), q);
}

QWidget *RecipeDocumentScreen::lineRow(int index, std::function<void()> onTap)
{
    return new ListRecipeRow(m_lines[size_t(index)], std::move(onTap));
}

// --- loading -----------------------------------------------------------------------

QCoro::Task<void> RecipeDocumentScreen::getData()
{
    QPointer<RecipeDocumentScreen> self(this);
    Running running(this);
    const Json reply = co_await cuisineDishAPI::get_recipe_item();
    if (!self) co_return;
    m_items.clear();
    if (reply.is_object()) {
        m_listReply = reply;
    } else if (reply.is_array()) {
        try {
            for (const Json &e : reply) m_items.push_back(ReceipeStockPojo::fromJson(rec::requireObject(e, "recipe")));
            m_listReply = Json::object();
        } catch (const RecordTypeError &e) {
            qWarning().noquote() << "recipe list:" << e.what();
            m_items.clear();
            m_listReply = Json{{"success", 102}};
        }
    } else {
        m_listReply = Json::object();
    }
    rebuildItems();
    redraw();
    co_await afterLoad();
    if (!self) co_return;
    finishLoad();
}

// --- lines ---------------------------------------------------------------------------

QCoro::Task<void> RecipeDocumentScreen::openItem(ReceipeStockPojo item)
{
    QPointer<RecipeDocumentScreen> self(this);
    lineDialog::dropKeyboardFocus();
    const QString mode = QString::fromLatin1(m_cfg.dialogMode);
    const ReceipeDialog::Answer a = co_await ReceipeDialog::open(this, std::move(item), false, mode);
    if (!self || a.kind != ReceipeDialog::Answer::Kind::Line) co_return;
    punchLine(a.line);
}

void RecipeDocumentScreen::punchLine(const ReceipeStockPojo &line)
{
    recipedoc::punchLine(m_lines, line);
    redrawLines();
    emit redrawn();
}

QCoro::Task<void> RecipeDocumentScreen::editLine(int index)
{
    QPointer<RecipeDocumentScreen> self(this);
    if (index < 0 || size_t(index) >= m_lines.size()) co_return;
    lineDialog::dropKeyboardFocus();
    const ReceipeStockPojo line = m_lines[size_t(index)];
    const QString mode = QString::fromLatin1(m_cfg.dialogMode);
    const ReceipeDialog::Answer a = co_await ReceipeDialog::open(this, line, true, mode);
    if (!self || a.kind == ReceipeDialog::Answer::Kind::None) co_return;
    if (size_t(index) >= m_lines.size() || !(m_lines[size_t(index)] == line)) co_return;
    if (a.kind == ReceipeDialog::Answer::Kind::Delete) m_lines.erase(m_lines.begin() + index);
    else m_lines[size_t(index)] = a.line;
    redrawLines();
    emit redrawn();
}

// --- sending ---------------------------------------------------------------------------

QCoro::Task<void> RecipeDocumentScreen::confirmSend()
{
    if (nothingToSend()) co_return;
    co_await setSendData(QString());
}

Json RecipeDocumentScreen::body(const QString &)
{
    return recipedoc::documentBody(m_cfg, setting("rest_id"), setting("rest_uniq_id"), m_lines);
}

QCoro::Task<Json> RecipeDocumentScreen::post(Json) { co_return Json::object(); }

bool RecipeDocumentScreen::afterSuccess()
{
    m_lines.clear();
    return m_cfg.reloadAfterSuccess;
}

QCoro::Task<bool> RecipeDocumentScreen::setSendData(QString note)
{
    QPointer<RecipeDocumentScreen> self(this);
    Running running(this);
    Json b = body(note);
    const stockdoc::SuccessTest test = successTest();
    const Json reply = co_await post(std::move(b));
    if (!self) co_return false;
    if (!stockdoc::isSuccess(reply, test)) {
        emit sendFinished(false);
        co_return false;
    }
    if (*m_cfg.successToast) toast(QString::fromLatin1(m_cfg.successToast));
    const bool reload = afterSuccess();
    rebuildAppBar();
    redraw();
    emit sendFinished(true);
    if (reload) co_await getData();
    co_return true;
}

// --- recipe stock in ----------------------------------------------------------------------

AddRecipeScreen::AddRecipeScreen(QWidget *parent)
    : RecipeDocumentScreen(recipedoc::config(recipedoc::Doc::StockIn), parent),
      SupplierParty(this, [this](int d) { countRunning(d); }, [this] { rebuildAppBar(); })
{
    setParty(&m_party);
    rebuildAppBar();
}

QCoro::Task<void> AddRecipeScreen::confirmSend()
{
    QPointer<AddRecipeScreen> self(this);
    if (nothingToSend()) co_return;
    const std::optional<Send> send = co_await confirmStockIn(recipedoc::stockInForm);
    if (!self || !send) co_return;
    m_sentWithSupplier = send->withSupplier;
    co_await setSendData(send->note);
}

Json AddRecipeScreen::body(const QString &note)
{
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
