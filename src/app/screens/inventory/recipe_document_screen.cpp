#include "screens/inventory/recipe_document_screen.h"

#include "screens/inventory/document_frame.h"
#include "apis/api_response.h"
#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/add_inv_confirmation_dialog.h"
#include "ui/inventory/item_recipe_row.h"
#include "ui/inventory/party_choice.h"
#include "ui/inventory/receipe_dialog.h"

#include <QApplication>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString tr_(const QString &key) { return trevko::tr(key); }
QString setting(const char *key) { return KeyConst::retriveString(QString::fromLatin1(key)); }

void dropKeyboardFocus()
{
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
}

stockdoc::Answer answerOf(const AddInvDialog::Answer &a)
{
    if (a.btn == QLatin1String("yes")) return stockdoc::Answer::Yes;
    if (a.btn == QLatin1String("no")) return stockdoc::Answer::No;
    return stockdoc::Answer::Closed;
}

} // namespace

RecipeDocumentScreen::RecipeDocumentScreen(const recipedoc::DocConfig &config, QWidget *parent)
    : QWidget(parent), m_cfg(config), m_search(new TextController({}, this))
{
    setObjectName(QString::fromLatin1(m_cfg.screenName));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorHelper::bgClr(this));
    setPalette(pal);
    build();
    connect(m_search, &TextController::textChanged, this, [this] { applySearch(); });
    QPointer<RecipeDocumentScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) self->getData();
        },
        Qt::QueuedConnection);
}

RecipeDocumentScreen::~RecipeDocumentScreen() = default;

QList<ItemRecipeRow *> RecipeDocumentScreen::shownItems() const
{
    QList<ItemRecipeRow *> out;
    for (ItemRecipeRow *r : m_rows)
        if (!r->isHidden()) out.append(r);
    return out;
}

void RecipeDocumentScreen::toast(const QString &key) { ApiResponse().showMsg(this, tr_(key)); }

void RecipeDocumentScreen::build()
{
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_panels = new QWidget;
    m_panels->setObjectName(QStringLiteral("panels"));
    auto *row = new QHBoxLayout(m_panels);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(0);
    // The item pane: the search over the flat recipe list.
    row->addWidget(documentFrame::itemPane(m_search, nullptr, QStringLiteral("recipeList"), 6, &m_itemScroll), 6);
    auto *divider = new QFrame(m_panels);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(trevko::theme().divider)));
    row->addWidget(divider);
    // The line pane.
    QVBoxLayout *lc = nullptr;
    QWidget *panel = documentFrame::linePane(&lc, &m_lineList);
    auto *doneBtn = new TrevkoButton(tr_(QStringLiteral("done")).toUpper(), [this] { done(); });
    doneBtn->setObjectName(QStringLiteral("doneBtn"));
    lc->addWidget(doneBtn);
    row->addWidget(panel, 4);

    m_body = new DocumentBody(m_panels, [this] {
        m_listReply.reset();
        redraw();
        getData();
    }, this);
    rebuildAppBar();
    m_root->addWidget(m_body, 1);
    redraw();
}

void RecipeDocumentScreen::rebuildAppBar()
{
    QWidget *bar = trevkoAppBar::trevkoAP2(tr_(QString::fromLatin1(m_cfg.titleKey)), this, appBarActions());
    documentFrame::replaceBar(m_root, m_appBar, bar);
}

void RecipeDocumentScreen::redraw()
{
    m_body->showFor(m_listReply, m_items.empty());
    redrawLines();
    emit redrawn();
}

void RecipeDocumentScreen::rebuildItems()
{
    auto *list = m_itemScroll->widget();
    auto *rows = static_cast<QVBoxLayout *>(list->layout());
    for (ItemRecipeRow *r : m_rows) {
        rows->removeWidget(r);
        r->hide();
        r->setParent(nullptr);
        r->deleteLater();
    }
    m_rows.clear();
    QPointer<RecipeDocumentScreen> self(this);
    int at = 0;
    for (const ReceipeStockPojo &item : m_items) {
        auto *r = new ItemRecipeRow(item, [self, item] {
            if (self) self->openItem(item);
        }, list);
        r->setObjectName(QStringLiteral("recipe_") + item.recipeItemId.value_or(QString()));
        rows->insertWidget(at++, r);
        m_rows.append(r);
    }
    applySearch();
}

void RecipeDocumentScreen::applySearch()
{
    const QString q = m_search->text();
    for (ItemRecipeRow *r : m_rows) r->setVisible(recipedoc::nameMatches(r->item(), q));
    emit redrawn();
}

void RecipeDocumentScreen::redrawLines()
{
    while (m_lineList->count() > 1) {
        QLayoutItem *it = m_lineList->takeAt(0);
        if (QWidget *w = it->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete it;
    }
    QPointer<RecipeDocumentScreen> self(this);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const int index = int(i);
        auto *row = new ListRecipeRow(m_lines[i], [self, index] {
            if (self) self->editLine(index);
        });
        row->setObjectName(QStringLiteral("line%1").arg(index));
        m_lineList->insertWidget(index, row);
    }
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
    ++m_loadsFinished;
    emit loadFinished();
}

QCoro::Task<void> RecipeDocumentScreen::afterLoad() { co_return; }

// --- lines ---------------------------------------------------------------------------

QCoro::Task<void> RecipeDocumentScreen::openItem(ReceipeStockPojo item)
{
    QPointer<RecipeDocumentScreen> self(this);
    dropKeyboardFocus();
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
    dropKeyboardFocus();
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

QCoro::Task<void> RecipeDocumentScreen::done()
{
    QPointer<RecipeDocumentScreen> self(this);
    Running running(this);
    co_await confirmSend();
}

QCoro::Task<void> RecipeDocumentScreen::confirmSend()
{
    if (m_lines.empty()) {
        toast(QStringLiteral("txt_fill_data"));
        co_return;
    }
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
      m_party(this, party::Side::Supplier, [this](int d) { countRunning(d); }, [this] { rebuildAppBar(); })
{
    rebuildAppBar();
}

QList<QWidget *> AddRecipeScreen::appBarActions() { return {m_party.button()}; }

QCoro::Task<void> AddRecipeScreen::afterLoad() { co_await m_party.load(false); }

QCoro::Task<void> AddRecipeScreen::confirmSend()
{
    QPointer<AddRecipeScreen> self(this);
    if (lines().empty()) {
        toast(QStringLiteral("txt_fill_data"));
        co_return;
    }
    const stockdoc::StockInCase c = stockdoc::stockInCase(m_party.list(), m_party.chosen().has_value());
    const stockdoc::ConfirmForm form = recipedoc::stockInForm(c);
    const AddInvDialog::Answer a =
        co_await AddInvDialog::open(this, trevko::tr(form.messageKey), trevko::tr(form.noLabelKey), form.showNote);
    if (!self) co_return;
    switch (stockdoc::stockInAnswer(c, answerOf(a), m_party.chosen().has_value())) {
    case stockdoc::StockInStep::SendPlain:
        // "no_complete": a plain purchase, whatever supplier might be chosen later.
        m_sentWithSupplier = false;
        co_await setSendData(QString());
        break;
    case stockdoc::StockInStep::SendWithSupplier:
        m_sentWithSupplier = true;
        co_await setSendData(a.note);
        break;
    case stockdoc::StockInStep::LoadAndPick: co_await m_party.load(true); break;
    case stockdoc::StockInStep::Nothing: break;
    }
}

Json AddRecipeScreen::body(const QString &note)
{
    std::optional<stockdoc::SupplierPart> supplier;
    if (m_sentWithSupplier && m_party.chosen())
        supplier = stockdoc::SupplierPart{note, setting("restaurant_address"), m_party.chosenId(), clockNow().date()};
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
    : RecipeDocumentScreen(recipedoc::config(recipedoc::Doc::Request), parent), m_sendTo(std::move(sendTo)),
      m_party(this, toSupplier() ? party::Side::Supplier : party::Side::Location, [this](int d) { countRunning(d); },
              [this] { rebuildAppBar(); })
{
    rebuildAppBar();
}

QList<QWidget *> RequestRawMaterialScreen::appBarActions() { return {m_party.button()}; }

QCoro::Task<void> RequestRawMaterialScreen::afterLoad() { co_await m_party.load(false); }

QCoro::Task<void> RequestRawMaterialScreen::confirmSend()
{
    QPointer<RequestRawMaterialScreen> self(this);
    switch (stockdoc::requestDone(!lines().empty(), toSupplier(), m_party.list(), m_party.chosen().has_value())) {
    case stockdoc::RequestStep::FillData: toast(QStringLiteral("txt_fill_data")); co_return;
    case stockdoc::RequestStep::EmptySupplier: toast(QStringLiteral("empty_supplier")); co_return;
    case stockdoc::RequestStep::EmptyLocation: toast(QStringLiteral("empty_location")); co_return;
    case stockdoc::RequestStep::LoadSuppliers:
    case stockdoc::RequestStep::LoadLocations: co_await m_party.load(true); co_return;
    case stockdoc::RequestStep::OpenPicker: co_await m_party.pick(); co_return;
    case stockdoc::RequestStep::Confirm: break;
    }
    const QString message = trevko::tr(QStringLiteral("req_raw_material_alert_msg"));
    const AddInvDialog::Answer a = co_await AddInvDialog::open(this, message, QStringLiteral("Close"), true);
    if (!self || a.btn != QLatin1String("yes")) co_return;
    co_await setSendData(a.note);
}

Json RequestRawMaterialScreen::body(const QString &note)
{
    stockdoc::RequestPart part;
    part.note = note;
    part.shippingAddress = setting("restaurant_address");
    part.sendTo = m_sendTo;
    part.partyId = m_party.chosenId();
    part.today = clockNow().date();
    return recipedoc::requestBody(setting("rest_id"), setting("rest_uniq_id"), lines(), part);
}

QCoro::Task<Json> RequestRawMaterialScreen::post(Json b)
{
    return cuisineDishAPI::purchase_recipe_supplier(std::move(b), this);
}

bool RequestRawMaterialScreen::afterSuccess()
{
    mutableLines().clear();
    // A location stays chosen for the next request; a supplier does not.
    if (toSupplier()) m_party.clearChosen();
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
