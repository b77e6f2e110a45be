/*
 * Builds a small form for an unmatched barcode and turns it into a stored item. The constructor
 * fills the fields from the catalogue record, draws the form and starts _loadCats(), which fills
 * the category list when the reply comes. _save() checks the input, creates the item on the
 * server, reads the server's record back through fetchAndStore() and ends in closeWithStored(). A
 * per-code mark kept by unansweredSend outlives the dialog and decides whether a save creates the
 * item or first reads it back. Work after a co_await checks a QPointer before it touches the
 * dialog.
 */
#include "ui/placeorder/quick_add_item_dialog.h"

#include "apis/request_outcome.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/endpoint.h"
#include "apis/reply_message.h"
#include "apis/cuisine_dish_api.h"
#include "apis/master_api.h"
#include "database/db_dishes.h"
#include "helper/decimal_text.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/item_add_guard.h"
#include "ui/common/unanswered_send.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The types are tested before the value is read, so an error reply of another shape gives false
// instead of an exception. The numbers 1 and 1.0 pass; the text "1" and the boolean true do not.
bool isSuccessOne(const Json &reply)
{
    if (!reply.is_object()) return false;
    const auto it = reply.find("success");
    return it != reply.end() && it->is_number() && it->get<double>() == 1.0;
}

// A member of the catalogue item as text; a missing (or null) member is none.
QString member(const Json &obj, const char *key)
{
    const auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return QString();
    return rec::textForm(*it);
}

// Three outcomes are told apart: stored, absent (the server answered without the item), and
// neither, where reason says why reading or storing failed. _save() may create the item again only
// on absent.
struct Fetched {
    bool stored = false;
    bool absent = false; // the server answered that it has none
    QString reason;
};

// A code whose item the server has (or may have) from an add here, not
// stored in the item table yet: its next save reads the item back.
QString addKey(const QString &code) { return itemAdd::key(code); }

// The server's item for a code, stored in the item table.
QCoro::Task<Fetched> fetchAndStore(QString code)
{
    const itemAdd::ReadBack back = co_await itemAdd::readBack(code);
    Fetched out;
    if (back.held) {
        try {
            Json one = Json::array();
            one.push_back(back.item);
            DBDishes::addDishes(one);
            out.stored = true;
            // Dropped only after addDishes() has returned. If storing throws, the mark stays, and
            // the next save reads the item back instead of creating it again.
            unansweredSend::keep(addKey(code), false);
        } catch (const std::exception &e) {
            out.reason = QString::fromUtf8(e.what());
        }
        co_return out;
    }
    // Nothing was stored on this path, so the mark is left as it was and the caller decides what
    // to do with it.
    out.absent = back.absent;
    out.reason = back.reason;
    co_return out;
}

} // namespace

// Every widget that redraw() touches has to exist before the call at the end of this constructor.
// The categories come later, so the dialog first appears with an empty list and its placeholder.
QuickAddItemDialog::QuickAddItemDialog(QString barcode, std::optional<Json> catalogItem, QWidget *parent)
    : AlertFrame(parent), m_barcode(std::move(barcode)), m_catalog(std::move(catalogItem))
{
    trevko::dialogSurface(this, QStringLiteral("QuickAddItemDialog"));
    setFixedWidth(380);

    QString name;
    QString price;
    if (m_catalog) {
        name = member(*m_catalog, "name");
        m_hsn = member(*m_catalog, "hsn");
        const QString mrp = member(*m_catalog, "mrp");
        // A price of exactly "0" or "null" counts as no price. The field then stays empty and
        // _save() asks for one, instead of billing the item at nothing.
        if (!mrp.isEmpty() && mrp != QLatin1String("0") && mrp != QLatin1String("null")) price = mrp;
    }

    column()->addWidget(AlertDialogStyle::title(this, QStringLiteral("Quick add item"),
                                                fromCatalog() ? QStringLiteral("playlist_add_check")
                                                              : QStringLiteral("add"),
                                                {.showClose = false}));
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("quickAddScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    auto *form = new QVBoxLayout(body);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);

    m_note = new QLabel(fromCatalog() ? QStringLiteral("Found in catalog \u2014 review & add to your items.\nBarcode: ") + m_barcode
                                      : QStringLiteral("New item \u2014 barcode: ") + m_barcode,
                        body);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setWordWrap(true);
    m_note->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 8px;")
                              .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    form->addWidget(m_note);

    m_name = new QLineEdit(name, body);
    m_name->setObjectName(QStringLiteral("itemName"));
    form->addWidget(_field(QStringLiteral("Item name"), m_name, false, false));

    auto *pair = new QHBoxLayout;
    pair->setSpacing(10);
    m_price = new QLineEdit(price, body);
    m_price->setObjectName(QStringLiteral("price"));
    m_stock = new QLineEdit(QStringLiteral("1"), body);
    m_stock->setObjectName(QStringLiteral("openingStock"));
    pair->addWidget(_field(QStringLiteral("Price"), m_price, true, false), 1);
    pair->addWidget(_field(QStringLiteral("Opening stock"), m_stock, true, true), 1);
    form->addLayout(pair);

    m_category = new QComboBox(body);
    m_category->setObjectName(QStringLiteral("category"));
    m_category->setPlaceholderText(QStringLiteral("Select category"));
    // activated fires for a choice made by the user, not for the setCurrentIndex() in redraw(), so
    // redrawing from here cannot call itself in a loop.
    connect(m_category, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(m_categories.size())) m_selected = m_categories[size_t(index)].cuisineId;
        redraw();
    });
    auto *catBox = new QWidget(body);
    auto *catCol = new QVBoxLayout(catBox);
    catCol->setContentsMargins(0, 0, 0, 0);
    catCol->setSpacing(4);
    auto *catLabel = new QLabel(QStringLiteral("Category"), catBox);
    QFont small = catLabel->font();
    small.setBold(true);
    // One point smaller than the default, but not below 7: 9 becomes 8. A font sized in pixels
    // reports -1, which would give -2, and the floor turns that into 7.
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    catLabel->setFont(small);
    catCol->addWidget(catLabel);
    catCol->addWidget(m_category);
    form->addWidget(catBox);
    form->addStretch(1);
    scroll->setWidget(body);
    column()->addWidget(scroll, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancelBtn->setObjectName(QStringLiteral("cancel"));
    m_cancelBtn->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::grayColor()));
    connect(m_cancelBtn, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    m_saveBtn = new QPushButton(this);
    m_saveBtn->setObjectName(QStringLiteral("save"));
    m_saveBtn->setDefault(true);
    // The returned task is dropped on purpose: the coroutine runs on by itself and reports through
    // saveEnded() or by closing the dialog. The m_saving test keeps a second save from starting
    // beside it.
    connect(m_saveBtn, &QPushButton::clicked, this, [this] {
        if (!m_saving) _save();
    });
    actions->addWidget(m_cancelBtn);
    actions->addWidget(m_saveBtn);
    column()->addLayout(actions);

    redraw();
    _loadCats();
}

// Wraps an input in a box with a small bold label above it and returns the box for the caller to
// lay out. The input moves into the box, so it is shown and destroyed with it.
QWidget *QuickAddItemDialog::_field(const QString &label, QLineEdit *input, bool numeric, bool digitsOnly)
{
    auto *box = new QWidget(input->parentWidget());
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *title = new QLabel(label, box);
    QFont small = title->font();
    small.setBold(true);
    small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
    title->setFont(small);
    col->addWidget(title);
    input->setParent(box);
    input->setFixedHeight(32); // dense
    if (numeric) input->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    if (digitsOnly) {
        // Replaces the hint set for numeric, so the order of the two tests matters: the stock
        // field passes true for both and ends up with digits only.
        input->setInputMethodHints(Qt::ImhDigitsOnly);
        // The pattern accepts an empty text, which _save() later reads as a stock of 0. Typing
        // "1.5" stops at the point.
        input->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), input));
    }
    col->addWidget(input);
    return box;
}

void QuickAddItemDialog::fitToWindow(const QWidget *window)
{
    // Leaves 40 pixels of the window free but never goes below 200: a window 700 high allows 660,
    // one 220 high still allows 200. The form scrolls when it needs more.
    if (window) setMaximumHeight(std::max(200, window->height() - 40));
}

// Brings the buttons and the category box in line with m_saving, m_categories and m_selected. Call
// it after changing any of these.
void QuickAddItemDialog::redraw()
{
    // "&&": a single & on a button would mark a shortcut letter.
    m_saveBtn->setText(m_saving ? QStringLiteral("Saving\u2026") : QStringLiteral("Add && bill"));
    m_saveBtn->setEnabled(!m_saving);
    m_cancelBtn->setEnabled(!m_saving);
    // The list follows the loaded categories; the pick follows the selection.
    if (m_category->count() != int(m_categories.size())) {
        m_category->clear();
        for (const CuisinePojo &c : m_categories)
            m_category->addItem(c.cuisineName.value_or(QString()), c.cuisineId.value_or(QString()));
    }
    // Stays -1 when nothing is selected or the id is not in the list, which makes the box show its
    // placeholder.
    int at = -1;
    for (int i = 0; i < int(m_categories.size()); ++i)
        if (m_selected && m_categories[size_t(i)].cuisineId == m_selected) {
            at = i;
            break;
        }
    m_category->setCurrentIndex(at);
}

// Started by the constructor and not awaited there. Whether the reply is good, empty or
// unreadable, it ends with a redraw and categoriesLoaded(), unless the dialog is gone by then.
QCoro::Task<void> QuickAddItemDialog::_loadCats()
{
    QPointer<QuickAddItemDialog> self(this);
    const Json reply = co_await cuisineDishAPI::getCuisines();
    if (!self) co_return;
    std::vector<CuisinePojo> cats;
    if (reply.is_array()) {
        try {
            for (const Json &entry : reply) {
                const auto type = entry.is_object() ? entry.find("type") : entry.end();
                // Entries of type "combo" are left out of the choice. An entry that is not an
                // object passes this test and is rejected by requireObject() below.
                if (entry.is_object() && type != entry.end() && type->is_string() && type->get<std::string>() == "combo")
                    continue;
                cats.push_back(CuisinePojo::fromJson(rec::requireObject(entry, "category")));
            }
        } catch (const std::exception &e) {
            qWarning().noquote() << "quick add: categories unreadable:" << e.what();
            // One unreadable entry empties the whole list rather than offering part of it. With no
            // category to pick, _save() then stops at its category check.
            cats.clear();
        }
    }
    m_categories = std::move(cats);
    // The first category is preselected, so an item can be saved without opening the list.
    m_selected = m_categories.empty() ? std::nullopt : m_categories.front().cuisineId;
    redraw();
    emit categoriesLoaded();
}

void QuickAddItemDialog::closeWithStored(const QString &code)
{
    // The host may have been closed while the save was still waiting; a dialog that already has
    // its result is not closed a second time.
    if (const DialogHost *host = DialogHost::of(this); host && host->isClosed()) return;
    // The result is read from the item table, not built from the form, so the caller bills the
    // record as it was stored.
    const std::optional<DishPojo> stored = DBDishes::getItemByBarcode(this, code);
    trevkoNav::closeDialog(this, stored ? DialogResult(QVariant::fromValue(*stored)) : DialogResult());
}

// Validates, then reads back or creates, then fetches and closes. An input error returns before
// m_saving is set; every later stop has to reset it, or the buttons stay disabled.
QCoro::Task<void> QuickAddItemDialog::_save()
{
    const ApiResponse messages;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        messages.showMsg(this, QStringLiteral("Enter an item name"));
        emit saveEnded();
        co_return;
    }
    if (!m_selected) {
        messages.showMsg(this, QStringLiteral("Pick a category"));
        emit saveEnded();
        co_return;
    }
    const QString price = m_price->text().trimmed();
    if (price.isEmpty()) {
        messages.showMsg(this, QStringLiteral("Enter a price"));
        emit saveEnded();
        co_return;
    }
    // The item is billed at this price as soon as it is created.
    if (!decimaltext::isNumber(price)) {
        messages.showMsg(this, QStringLiteral("Enter the price as a number"));
        emit saveEnded();
        co_return;
    }
    QPointer<QuickAddItemDialog> self(this);
    // A copy in the coroutine frame: the steps after the create call still need the code when the
    // dialog, and m_barcode with it, is gone.
    const QString code = m_barcode;
    m_saving = true;
    redraw();
    // Uses this without a check, so each caller tests self after its last co_await before calling
    // it.
    const auto stopWith = [this, &messages](const QString &text) {
        messages.showMsg(this, text);
        m_saving = false;
        redraw();
        emit saveEnded();
    };
    try {
        // The server may hold this code's item already (created here before,
        // its record not fetched, or an answer that never came): it is read
        // back, never created a second time.
        if (unansweredSend::pending(addKey(code))) {
            const Fetched back = co_await fetchAndStore(code);
            if (!self) co_return;
            if (back.stored) {
                closeWithStored(code);
                co_return;
            }
            // Neither stored nor known to be absent: creating now could make a second item, so the
            // save stops and the mark stays for the next press.
            if (!back.absent) {
                stopWith(QStringLiteral("The item may already be on the server, but it could not be read: ")
                         + back.reason + QStringLiteral(". Try again."));
                co_return;
            }
            // The server does not have it: it is created now.
            unansweredSend::keep(addKey(code), false);
        }
        const QString stock = m_stock->text().trimmed();
        dataAPI::RetailVariantOptions options;
        options.inStock = stock.isEmpty() ? QStringLiteral("0") : stock;
        options.barcode = code;
        options.hsnNo = m_hsn.trimmed();
        // Copied before the create call, while the dialog is known to exist.
        const QString categoryId = *m_selected;
        const QString trackStock = QStringLiteral("true");
        QCoro::Task<Json> create = dataAPI::insertRetailVariantItem(categoryId, name, price, trackStock, options);
        const Json created = co_await std::move(create);
        // Set before self is tested, so the mark is kept even if the dialog was dismissed during
        // the wait. A later dialog for the same code then starts by reading back.
        if (api::outcomeUnknown(created)) unansweredSend::keep(addKey(code), true);
        if (!isSuccessOne(created)) {
            if (!self) co_return;
            stopWith(api::outcomeUnknown(created) ? api::unknownOutcomeText(QStringLiteral("Adding the item"))
                                                  : QStringLiteral("Could not add the item"));
            co_return;
        }
        // The item exists on the server now: keep its record even when the
        // dialog went away meanwhile.
        unansweredSend::keep(addKey(code), true);
        const Fetched fetched = co_await fetchAndStore(code);
        if (!self) co_return;
        if (!fetched.stored) {
            stopWith(QStringLiteral("The item was added on the server, but its record could not be fetched: ")
                     + fetched.reason + QStringLiteral(". Press again to fetch it."));
            co_return;
        }
        closeWithStored(code);
    } catch (const std::exception &e) {
        // Not shown to the cashier; the form stays as typed.
        qWarning().noquote() << "quick add: save failed:" << e.what();
        if (self) {
            // Without this reset the dialog would stay on "Saving…" with both buttons disabled.
            m_saving = false;
            redraw();
            emit saveEnded();
        }
    }
}
