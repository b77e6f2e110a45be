/*
 * Builds a return of goods to a supplier, sends it and offers the debit note for printing.
 * m_supplier and m_lines are the state: the handlers change them, and redraw() rebuilds the rows
 * from them, while a typed cost refreshes only the amounts. submit() checks the state, asks
 * whether an earlier unanswered send allows another, posts the form and closes the page with true.
 * m_busy is set while it waits for those two answers and stops the line edits, so the note printed
 * afterwards has the lines that were sent. A second dialog searches the local dishes and hands the
 * chosen one back through its dialog result.
 */
#include "screens/inventory/purchase_return_screen.h"

#include "ui/common/unanswered_send.h"
#include "apis/request_outcome.h"
#include "apis/api_service.h"
#include "apis/api_response.h"
#include "apis/cuisine_dish_api_stock.h"
#include "apis/retail_api.h"
#include "apis/screen_feedback.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "print/retail_note_print.h"
#include "provider/outlet_decimals.h"
#include "provider/place_order_provider.h"
#include "rules/stock_document.h"
#include "screens/inventory/document_frame.h"
#include "screens/inventory/inv_mgm_screen.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_layout.h"
#include "ui/inventory/inventory_screen_theme.h"
#include "ui/inventory/supplier_dialog.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

int outletDecimals() { return outletAmountDecimals(); }

QToolButton *iconButton(const char *name, const char *icon, QColor color, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(trevko::icon(QString::fromLatin1(icon), 22, color));
    b->setIconSize(QSize(22, 22));
    return b;
}

// Runs during static initialisation and hands the inventory menu screen a function that opens this
// page. The opener drops the bool that open() returns.
const bool g_installed = [] {
    InvMgmScreen::setPurchaseReturnOpener([](QWidget *context) -> QCoro::Task<void> {
        co_await PurchaseReturnScreen::open(context);
    });
    return true;
}();

} // namespace

// m_decimals is read once here and then used for the check, the shown amounts, the form fields and
// the note, so all of them work with the same number of decimals while the page is open.
PurchaseReturnScreen::PurchaseReturnScreen(QWidget *parent) : QWidget(parent), m_decimals(outletDecimals())
{
    QVBoxLayout *root = inventoryTheme::screenRoot(this, "PurchaseReturnScreen");
    const auto &t = trevko::theme();
    root->addWidget(trevkoAppBar::trevkoAP2(QStringLiteral("Purchase Return"), this));

    auto *body = new QWidget;
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(10);

    auto *supplierRow = new QPushButton;
    supplierRow->setObjectName(QStringLiteral("supplierRow"));
    supplierRow->setFlat(true);
    supplierRow->setCursor(Qt::PointingHandCursor);
    supplierRow->setMinimumHeight(48);
    auto *sr = new QHBoxLayout(supplierRow);
    sr->setContentsMargins(8, 4, 8, 4);
    auto *truck = new QLabel;
    truck->setPixmap(trevko::icon(QStringLiteral("local_shipping"), 24, trevko::baseColor()).pixmap(24, 24));
    m_supplierText = new QLabel;
    m_supplierText->setObjectName(QStringLiteral("supplierText"));
    m_supplierText->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    auto *chevron = new QLabel;
    chevron->setPixmap(trevko::icon(QStringLiteral("chevron_right"), 24, t.onSurface).pixmap(24, 24));
    sr->addWidget(truck);
    sr->addWidget(m_supplierText, 1);
    sr->addWidget(chevron);
    // The coroutine is started and not awaited; it reports through toasts and redraw(), as
    // addItem() and submit() do below.
    connect(supplierRow, &QPushButton::clicked, this, [this] { pickSupplier(); });
    col->addWidget(supplierRow);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    col->addWidget(divider);

    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("lineList"));
    // Holds the rows and nothing else, because redraw() empties it completely.
    m_lineList = new QVBoxLayout(list);
    m_lineList->setContentsMargins(0, 0, 0, 0);
    m_lineList->setSpacing(0);
    col->addWidget(documentFrame::scroller(list, nullptr, Qt::ScrollBarAsNeeded), 1);

    auto *add = new QPushButton(QStringLiteral("Add item"));
    add->setObjectName(QStringLiteral("addItem"));
    add->setIcon(trevko::icon(QStringLiteral("add"), 20, trevko::baseColor()));
    add->setCursor(Qt::PointingHandCursor);
    add->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 8px; padding: 8px 14px;"
                                      " color: %1; background: transparent; font-weight: 600; }")
                           .arg(trevko::css(trevko::baseColor())));
    connect(add, &QPushButton::clicked, this, [this] { addItem(); });
    col->addWidget(add, 0, Qt::AlignLeft);
    m_reason = new QLineEdit;
    m_reason->setObjectName(QStringLiteral("reason"));
    m_reason->setPlaceholderText(QStringLiteral("Reason (optional)"));
    m_reason->setMinimumHeight(40);
    col->addWidget(m_reason);

    m_submit = new QPushButton;
    m_submit->setObjectName(QStringLiteral("submit"));
    m_submit->setFixedHeight(48);
    m_submit->setCursor(Qt::PointingHandCursor);
    m_submit->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                                           " border-radius: 8px; font-size: 15px; font-weight: 700; }")
                                .arg(trevko::css(trevko::baseColor())));
    connect(m_submit, &QPushButton::clicked, this, [this] { submit(); });
    col->addWidget(m_submit);
    root->addWidget(body, 1);
    // Has to come last: it writes to the supplier label, the line list and the submit button,
    // which must all exist by now.
    redraw();
}

// Gives true only when the page was closed with a bool that is true, which submit() does after a
// stored return. Closing without a result, or with a value of another type, counts as false.
QCoro::Task<bool> PurchaseReturnScreen::open(QWidget *context)
{
    const std::function<void(DialogHost *)> fill = [](DialogHost *host) { host->fillWindow(); };
    const DialogResult r = co_await trevkoAlert::openHosted(context, new PurchaseReturnScreen(),
                                                            DialogHost::Kind::Alert, false, fill);
    co_return r && r->typeId() == QMetaType::Bool && r->toBool();
}

QString PurchaseReturnScreen::reason() const { return m_reason->text(); }

// The prefix put before amounts. The provider's text is used as it stands; the stored setting gets
// a space added to part it from the number. The cost field trims it for its placeholder.
QString PurchaseReturnScreen::currency() const
{
    if (const PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->currency;
    return KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
}

void PurchaseReturnScreen::toast(const QString &text) { ApiResponse().showMsg(this, text); }

void PurchaseReturnScreen::redraw()
{
    if (!m_supplier) m_supplierText->setText(QStringLiteral("Select supplier"));
    else {
        const QString name = stockdoc::memberText(*m_supplier, "supplier_name");
        // Tells a missing or null name from one that is there. A supplier without a name shows as
        // "Supplier", so the user still sees that one is chosen.
        const bool has = m_supplier->is_object() && m_supplier->contains("supplier_name") &&
                         !(*m_supplier)["supplier_name"].is_null();
        m_supplierText->setText(has ? name : QStringLiteral("Supplier"));
    }
    inventoryLayout::clearLayout(m_lineList);
    const QString cur = currency();
    if (m_lines.empty()) {
        auto *none = new QLabel(QStringLiteral("No items added"));
        none->setObjectName(QStringLiteral("noItems"));
        none->setAlignment(Qt::AlignCenter);
        none->setMinimumHeight(80);
        m_lineList->addWidget(none);
    }
    QPointer<PurchaseReturnScreen> self(this);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const int index = int(i);
        const preturn::Line &l = m_lines[i];
        if (i > 0) {
            auto *d = new QFrame;
            d->setFrameShape(QFrame::HLine);
            d->setFixedHeight(1);
            m_lineList->addWidget(d);
        }
        auto *row = new QWidget;
        // redrawAmounts() finds the row by this name and the label in it by "amount"; the names
        // must stay the same in both places.
        row->setObjectName(QStringLiteral("line%1").arg(index));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 6, 0, 6);
        h->setSpacing(6);
        auto *name = new QLabel(l.name, row);
        name->setObjectName(QStringLiteral("name"));
        name->setWordWrap(true);
        name->setStyleSheet(QStringLiteral("font-weight: 600;"));
        h->addWidget(name, 3);
        QToolButton *minus = iconButton("minus", "remove_circle_outline", trevko::baseColor(), row);
        // Matches the lower limit in changeQty(): a line has at least one piece, and only the
        // remove button takes it away.
        minus->setEnabled(l.qty > 1);
        connect(minus, &QToolButton::clicked, this, [this, index] { changeQty(index, -1); });
        h->addWidget(minus);
        auto *qty = new QLabel(QString::number(l.qty), row);
        qty->setObjectName(QStringLiteral("qty"));
        qty->setMinimumWidth(24);
        qty->setAlignment(Qt::AlignCenter);
        h->addWidget(qty);
        QToolButton *plus = iconButton("plus", "add_circle_outline", trevko::baseColor(), row);
        connect(plus, &QToolButton::clicked, this, [this, index] { changeQty(index, 1); });
        h->addWidget(plus);
        auto *costBox = new QWidget(row);
        auto *cb = new QVBoxLayout(costBox);
        cb->setContentsMargins(0, 0, 0, 0);
        cb->setSpacing(0);
        auto *costLabel = new QLabel(QStringLiteral("Cost"), costBox);
        costLabel->setStyleSheet(QStringLiteral("font-size: 11px;"));
        auto *cost = new QLineEdit(costBox);
        cost->setObjectName(QStringLiteral("cost"));
        // Only digits and dots can be typed, so a cost cannot be given a minus sign.
        cost->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), cost));
        cost->setText(preturn::costFieldText(l.cost));
        cost->setCursorPosition(cost->text().size());
        cost->setPlaceholderText(cur.trimmed());
        // textEdited fires for typing only and not for setText(), so filling the field from the
        // line does not write the cost back.
        connect(cost, &QLineEdit::textEdited, this, [this, index](const QString &t) { setCost(index, t); });
        cb->addWidget(costLabel);
        cb->addWidget(cost);
        costBox->setFixedWidth(74);
        h->addWidget(costBox);
        auto *amount = new QLabel(row);
        amount->setObjectName(QStringLiteral("amount"));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setMinimumWidth(60);
        amount->setStyleSheet(QStringLiteral("font-weight: 700;"));
        h->addWidget(amount);
        QToolButton *remove = iconButton("remove", "close", ColorHelper::REDCLR(), row);
        connect(remove, &QToolButton::clicked, this, [this, index] { removeLine(index); });
        h->addWidget(remove);
        m_lineList->addWidget(row);
    }
    m_lineList->addStretch(1);
    // The amount labels were created empty; this fills them and the total on the button, and emits
    // redrawn.
    redrawAmounts();
}

// Updates the amounts and the total in place, without touching the rows. That lets setCost() call
// it at every keystroke while the cost field keeps its focus and cursor.
void PurchaseReturnScreen::redrawAmounts()
{
    const QString cur = currency();
    for (size_t i = 0; i < m_lines.size(); ++i) {
        auto *row = m_lineList->parentWidget()->findChild<QWidget *>(QStringLiteral("line%1").arg(int(i)));
        if (!row) continue;
        if (auto *a = row->findChild<QLabel *>(QStringLiteral("amount")))
            a->setText(cur + preturn::amountText(preturn::lineAmount(m_lines[i], m_decimals), m_decimals));
    }
    m_submit->setText(QStringLiteral("Return  \u00b7  ") + cur + preturn::amountText(total(), m_decimals) +
                      QStringLiteral("  (Debit note)"));
    emit redrawn();
}

void PurchaseReturnScreen::changeQty(int index, int delta)
{
    // The return on its way is the lines as they were; the screen closes on success.
    if (m_busy) return;
    if (index < 0 || size_t(index) >= m_lines.size()) return;
    preturn::Line &l = m_lines[size_t(index)];
    // A quantity never falls below 1: with 1 piece, a delta of -1 would give 0 and is ignored.
    if (l.qty + delta < 1) return;
    l.qty += delta;
    // Queued, because the clicked button belongs to a row that redraw() clears away. The rebuild
    // waits until the button's click handling has returned.
    QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
}

void PurchaseReturnScreen::setCost(int index, const QString &text)
{
    // The return on its way is the lines as they were; the screen closes on success.
    if (m_busy) return;
    if (index < 0 || size_t(index) >= m_lines.size()) return;
    // The text is turned into a number here, at each edit, so m_lines is up to date when submit()
    // reads it.
    m_lines[size_t(index)].cost = preturn::costOf(text);
    // The field keeps the text as typed; only the amounts change.
    redrawAmounts();
}

void PurchaseReturnScreen::removeLine(int index)
{
    // The return on its way is the lines as they were; the screen closes on success.
    if (m_busy) return;
    if (index < 0 || size_t(index) >= m_lines.size()) return;
    // The lines after it move down by one and the indexes held by the old rows no longer fit,
    // hence the redraw. It is queued for the same reason as in changeQty().
    m_lines.erase(m_lines.begin() + index);
    QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
}

// Fetches the suppliers anew at each tap and lets the user pick one. A cancelled dialog keeps the
// supplier chosen before.
QCoro::Task<void> PurchaseReturnScreen::pickSupplier()
{
    QPointer<PurchaseReturnScreen> self(this);
    // Under the progress dialog, with the no-network and error toasts.
    Json reply = co_await cuisineDishAPI::getSuppliers(this);
    if (!self) co_return;
    // An error object instead of a list is treated as an empty list and ends in the "No suppliers
    // found" toast.
    if (!reply.is_array()) reply = Json::array();
    if (reply.empty()) {
        toast(QStringLiteral("No suppliers found"));
        co_return;
    }
    std::optional<Json> picked = co_await SupplierDialog::open(this, reply);
    if (!self || !picked) co_return;
    m_supplier = std::move(picked);
    redraw();
}

QCoro::Task<void> PurchaseReturnScreen::addItem()
{
    QPointer<PurchaseReturnScreen> self(this);
    const std::optional<DishPojo> item = co_await ReturnItemSearchDialog::open(this);
    if (!self || !item) co_return;
    // Tested after the dialog and not before it, because what counts is whether a send is running
    // at the moment the line would be added.
    if (m_busy) {
        toast(QStringLiteral("The return is being sent: add this after it is done"));
        co_return;
    }
    // A direct redraw() is fine here: the call comes from the closed dialog and not from a button
    // inside a row.
    preturn::addItem(m_lines, *item);
    redraw();
}

// Sends the return in steps: check the input, ask about an earlier send, post, read the note
// number, print, close. From the question about an earlier send onwards, each way out while the
// page exists emits submitFinished, with true only for a stored return.
QCoro::Task<void> PurchaseReturnScreen::submit()
{
    QPointer<PurchaseReturnScreen> self(this);
    if (m_busy) co_return;
    if (const std::optional<QString> e = preturn::submitError(m_supplier.has_value(), m_lines, m_decimals)) {
        toast(*e);
        co_return;
    }
    // The key joins the kind of request with the supplier's id, so an unanswered return to one
    // supplier is kept apart from returns to others. submitError() has run before, so m_supplier
    // is set.
    const QString key = unansweredSend::keyFor(QStringLiteral("create_purchase_return"),
                                                 stockdoc::memberText(*m_supplier, "supplier_id"));
    // Set during the question too, so that a second tap on the button cannot start another send
    // while it is open.
    m_busy = true;
    const bool go = co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the purchase returns before sending it again."));
    if (!self) co_return;
    // Released between the two waits. The code from here to the next co_await does not suspend, so
    // no edit can come between building the fields and setting the flag again.
    m_busy = false;
    if (!go) {
        emit submitFinished(false);
        co_return;
    }
    const Json fields = preturn::formFields(*m_supplier, m_lines, reason(),
                                            KeyConst::signedInUserId(), m_decimals);
    m_busy = true;
    ScreenFeedback::current().showProgress(this);
    Json reply;
    try {
        reply = co_await retailAPI::createPurchaseReturn(fields);
        // Passes the answer on under the same key that mayGo() was asked about; both calls must
        // use the same key.
        unansweredSend::note(key, reply);
    } catch (const std::exception &e) {
        // The progress is hidden before the test for the page, here and on the normal path, so
        // that it also goes away when the page was closed in the meantime.
        ScreenFeedback::current().hideProgress();
        if (!self) co_return;
        m_busy = false;
        toast(QStringLiteral("Failed: ") + QString::fromUtf8(e.what()));
        emit submitFinished(false);
        co_return;
    }
    ScreenFeedback::current().hideProgress();
    if (!self) co_return;
    m_busy = false;
    // No value means the reply does not confirm a stored return. An empty text means stored but
    // without a note number, which still counts as success below.
    const std::optional<QString> noteNo = preturn::storedNoteNo(reply);
    if (!noteNo) {
        // When the outcome is unknown the return may have been stored, so the user gets a text of
        // its own instead of being told to retry.
        toast(api::outcomeUnknown(reply) ? api::unknownOutcomeText(QStringLiteral("The purchase return"))
                                         : QStringLiteral("Failed, please retry"));
        emit submitFinished(false);
        co_return;
    }
    // The page is closing: the message shows on the screen beneath.
    DialogHost *host = DialogHost::of(this);
    // Falls back to this page when it has no host, or the host has no parent.
    QWidget *beneath = host && host->parentWidget() ? host->parentWidget() : this;
    ApiResponse().showMsg(beneath, QStringLiteral("Purchase return saved\nDebit note: ") + *noteNo);
    // Without a number there is no note to print, and the page closes straight away.
    if (!noteNo->isEmpty()) {
        // The note is built in full before the wait and moved into the print call, so it does not
        // depend on the page while the prompt is open.
        Json note = preturn::debitNote(*noteNo, *m_supplier, clockNow().date(), reason(), m_lines, m_decimals);
        co_await RetailNotePrint::promptPrint(this, std::move(note), QStringLiteral("debit"));
        if (!self) co_return;
    }
    emit submitFinished(true);
    // This true is what open() looks for in the dialog result. It comes after the signal, so
    // listeners are told while the page is still open.
    trevkoNav::closeDialog(this, QVariant(true));
}

// --- the item search --------------------------------------------------------------

ReturnItemSearchDialog::ReturnItemSearchDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ReturnItemSearchDialog"));
    setFixedWidth(420);
    setAutoFillBackground(true);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 14, 16, 10);
    auto *title = new QLabel(QStringLiteral("Add item"));
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700;"));
    col->addWidget(title);
    auto *field = new QLineEdit;
    field->setObjectName(QStringLiteral("search"));
    field->setPlaceholderText(QStringLiteral("Search item\u2026"));
    field->addAction(trevko::icon(QStringLiteral("search"), 20, trevko::theme().onSurface), QLineEdit::LeadingPosition);
    // Searches at every change of the text, without a delay.
    connect(field, &QLineEdit::textChanged, this, [this](const QString &t) { search(t); });
    col->addWidget(field);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("results"));
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(list);
    scroll->setFixedHeight(260);
    col->addWidget(scroll);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    col->addWidget(cancel, 0, Qt::AlignRight);
    // Shows the hint at the start, as there are no results yet.
    redraw();
    // Queued so that the focus is set after the constructor, once the event loop runs. With the
    // field as context, the call is dropped if the field is destroyed before that.
    QMetaObject::invokeMethod(field, [field] { field->setFocus(); }, Qt::QueuedConnection);
}

// Gives the picked dish, or nothing when the dialog was closed without one. The type of the result
// is compared first, because value() would otherwise make a default dish out of a foreign or empty
// result.
QCoro::Task<std::optional<DishPojo>> ReturnItemSearchDialog::open(QWidget *context)
{
    auto *dialog = new ReturnItemSearchDialog;
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    if (!r || r->metaType() != QMetaType::fromType<DishPojo>()) co_return std::nullopt;
    co_return r->value<DishPojo>();
}

// Replaces m_results with the matches from the local database and redraws. Text for which
// searchText() gives no value clears the results, and so does a failed query, which is logged and
// not shown to the user.
void ReturnItemSearchDialog::search(const QString &text)
{
    const std::optional<QString> q = preturn::searchText(text);
    if (!q) m_results.clear();
    else {
        try {
            m_results = DBDishes::filterItems1(this, *q);
        } catch (const std::exception &e) {
            qWarning().noquote() << "return item search:" << e.what();
            m_results.clear();
        }
    }
    redraw();
}

// Closes the dialog with a copy of the dish, so the result stays valid after m_results is gone
// with the dialog. open() unpacks it.
void ReturnItemSearchDialog::pick(int index)
{
    if (index < 0 || size_t(index) >= m_results.size()) return;
    trevkoNav::closeDialog(this, QVariant::fromValue(m_results[size_t(index)]));
}

// Rebuilds the result rows at once, since the search field that triggers it lies outside this
// list. The hint stands for an empty result list of any cause, before typing as well as after a
// search without matches.
void ReturnItemSearchDialog::redraw()
{
    inventoryLayout::clearLayout(m_list);
    if (m_results.empty()) {
        auto *hint = new QLabel(QStringLiteral("Type to search"));
        hint->setObjectName(QStringLiteral("typeToSearch"));
        hint->setAlignment(Qt::AlignCenter);
        hint->setMinimumHeight(200);
        m_list->addWidget(hint);
        return;
    }
    for (size_t i = 0; i < m_results.size(); ++i) {
        const int index = int(i);
        auto *row = new QPushButton(m_results[i].dishname.value_or(QString()));
        row->setObjectName(QStringLiteral("result%1").arg(index));
        row->setFlat(true);
        row->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 4px;"));
        // The index points into m_results as it is now; every change of the results is followed by
        // a redraw, which keeps the two in step.
        connect(row, &QPushButton::clicked, this, [this, index] { pick(index); });
        m_list->addWidget(row);
    }
    // Takes up the spare height, so that a few results stay at the top of the list.
    m_list->addStretch(1);
}
