/*
 * Loads a recipe list, collects lines through a quantity dialog and sends them as one document. A
 * tapped item goes through openItem to punchLine, which changes m_lines. Sending runs from
 * confirmSend to setSendData, which calls the virtual body, successTest, post and, on success,
 * afterSuccess; subclasses shape their document by overriding these. Coroutines that use the
 * screen after a wait hold a QPointer to it, because it may be deleted meanwhile.
 */
#include "screens/inventory/recipe_document_screen.h"

#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/item_recipe_row.h"
#include "ui/inventory/line_dialog.h"
#include "ui/inventory/receipe_dialog.h"

#include <QDebug>

namespace {

QString setting(const char *key) { return KeyConst::retriveString(QString::fromLatin1(key)); }

} // namespace

// m_cfg is a reference, so the config passed in must outlive the screen.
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
    // The row's callback holds its own copy of the item, because getData clears m_items on a
    // reload and a reference into it would dangle.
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
    // An object in place of a list is kept for listReply() and leaves the list empty. A reply that
    // is neither object nor array also leaves no items.
    m_items.clear();
    if (reply.is_object()) {
        m_listReply = reply;
    } else if (reply.is_array()) {
        // One bad record rejects the list: if the third of five throws, the two already read are
        // dropped too.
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
    // A successful send clears m_lines, so a line added while it runs would be lost without being
    // sent.
    if (refuseWhileSending()) return;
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
    if (refuseWhileSending()) co_return;
    // The lines may have changed while the dialog was open. With index 2 and two lines left the
    // size check stops; with a different line now at 2 the comparison stops, so the answer is
    // dropped.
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

// Sends nothing and answers an empty object; a document that is to reach the server overrides
// this.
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
    // Body, test and key are taken before the wait, so they belong to what is being sent and not
    // to a later state of the screen.
    Json b = body(note);
    const stockdoc::SuccessTest test = successTest();
    const QString key = sendKey();
    const Json reply = co_await post(std::move(b));
    noteSendOutcome(key, reply);
    if (!self) co_return false;
    if (!stockdoc::isSuccess(reply, test)) {
        emit sendFinished(false);
        co_return false;
    }
    if (*m_cfg.successToast) toast(QString::fromLatin1(m_cfg.successToast));
    // Runs before the redraw so that the emptied lines are what is shown. sendFinished does not
    // wait for the reload.
    const bool reload = afterSuccess();
    rebuildAppBar();
    redraw();
    emit sendFinished(true);
    if (reload) co_await getData();
    co_return true;
}
