/*
 * Creates a family of retail items from a list of sizes and a list of colours. Changing either
 * list discards the grid; generating crosses the lists into cells, each with its own stock
 * controller. Saving first creates a parent item, unless its id is already known, then gives the
 * cells barcodes and sends them one after another under that parent. Combinations that were
 * created, or may have been, are remembered so a later grid leaves them out, and unfinished cells
 * stay for another save. While a save runs the page is disabled, and each resume first checks that
 * the screen still exists.
 */
#include "screens/itemmaster/variant_matrix_screen.h"

#include "ui/common/decimal_text_input_formatter.h"

#include "ui/common/base_text.h"
#include "apis/request_outcome.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/cuisine_dish_api.h"
#include "apis/master_api.h"
#include "database/db_dishes.h"
#include "helper/color_helper.h"
#include "rules/item_master_rules.h"
#include "rules/variant_matrix.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_add_guard.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/unanswered_send.h"
#include "ui/placeorder/flow_layout.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QLabel *label(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    // Keeps Qt from guessing that a text is rich text, so characters such as "<" show as written.
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; font-size: 14px;").arg(trevko::css(trevko::baseText())));
    l->setContentsMargins(0, 0, 0, 4);
    return l;
}

// A label and an outlined field over a controller, 12 below.
QWidget *field(const QString &name, const QString &text, TextController *ctrl, const QString &hint,
               KeyboardKind keyboard, QWidget *parent)
{
    // The controller is passed in and stays with the caller, so the text can be read or cleared
    // without going through this widget.
    auto *w = new QWidget(parent);
    auto *c = new QVBoxLayout(w);
    c->setContentsMargins(0, 0, 0, 12);
    c->setSpacing(0);
    c->addWidget(label(text, w));
    TextFieldOpts o;
    o.ctrl = ctrl;
    o.hintTxt = hint;
    o.textInputType = keyboard;
    // An amount field takes a plain number only ("1,299" is no price).
    if (keyboard == KeyboardKind::Decimal) o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
    auto *f = new TrevkoTextField(QString(), o, w);
    f->setObjectName(name);
    c->addWidget(f);
    return w;
}

// Empties a layout so it can be refilled. takeAt hands over the item, which must be deleted here,
// while the widget is a separate object still owned by its parent. Hiding it matters because it
// would otherwise stay visible, out of the layout, until the deferred delete runs.
void clearLayout(QLayout *lay)
{
    while (QLayoutItem *it = lay->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            // Its own tap may still be running.
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
}

QString buttonSheet(bool filled)
{
    return filled ? QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                   " font-size: 14px; font-weight: 700; padding: 10px 16px; }"
                                   "QPushButton:disabled { background: %2; }")
                        .arg(trevko::css(trevko::baseColor()), trevko::css(trevko::mediumGrey()))
                  : QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1;"
                                   " border-radius: 8px; font-size: 14px; font-weight: 600; padding: 8px 14px; }")
                        .arg(trevko::css(trevko::baseColor()));
}

} // namespace

// Builds the whole page once; later changes refill only the chips and the grid rows. The
// controllers are children of the screen, so they outlive the fields that show them.
VariantMatrixScreen::VariantMatrixScreen(QWidget *parent)
    : QFrame(parent), m_name(new TextController(QString(), this)), m_brand(new TextController(QString(), this)),
      m_price(new TextController(QString(), this)), m_hsn(new TextController(QString(), this)),
      m_size(new TextController(QString(), this)), m_color(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("VariantMatrixScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#VariantMatrixScreen { background: %1; }").arg(trevko::css(trevko::theme().pageBg)));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_bar = trevkoAppBar::trevkoAP(QStringLiteral("Add Variant Item (Size \u00d7 Color)"), this);
    m_bar->setParent(this);
    col->addWidget(m_bar);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("pageScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    m_page = new QWidget;
    m_page->setObjectName(QStringLiteral("page"));
    auto *page = new QVBoxLayout(m_page);
    page->setContentsMargins(16, 16, 16, 16);
    page->setSpacing(0);

    page->addWidget(field(QStringLiteral("itemName"), QStringLiteral("Item name"), m_name,
                          QStringLiteral("e.g. Cotton Shirt"), KeyboardKind::Text, m_page));
    auto *three = new QHBoxLayout;
    three->setSpacing(12);
    three->addWidget(field(QStringLiteral("brand"), QStringLiteral("Brand"), m_brand, QStringLiteral("e.g. VelnaWear"),
                           KeyboardKind::Text, m_page),
                     1);
    three->addWidget(
        field(QStringLiteral("price"), QStringLiteral("Price"), m_price, QStringLiteral("0"), KeyboardKind::Decimal, m_page),
        1);
    three->addWidget(
        field(QStringLiteral("hsn"), QStringLiteral("HSN (optional)"), m_hsn, QString(), KeyboardKind::Text, m_page), 1);
    page->addLayout(three);

    page->addWidget(label(QStringLiteral("Category"), m_page));
    m_category = new QComboBox(m_page);
    m_category->setObjectName(QStringLiteral("category"));
    m_category->setPlaceholderText(QStringLiteral("Select category"));
    m_category->setMinimumHeight(38);
    // activated fires for a choice made by the user, not for setCurrentIndex, so filling the box
    // in loadCats does not come back through chooseCategory.
    connect(m_category, &QComboBox::activated, this, [this](int i) { chooseCategory(i); });
    page->addWidget(m_category);
    page->addSpacing(12);

    // Adds one input with its add button and chip holder. The last parameter is a reference to the
    // member pointer, which is how m_sizeChips and m_colorChips get set; redraw needs both. Enter
    // and the button lead to the same addChip call.
    auto chipEditor = [this, page](const QString &title, TextController *ctrl, const QString &hint, List list,
                                   QWidget *&chips) {
        page->addWidget(label(title, m_page));
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        TextFieldOpts o;
        o.ctrl = ctrl;
        o.hintTxt = hint;
        auto *input = new TrevkoTextField(QString(), o, m_page);
        input->setObjectName(list == List::Sizes ? QStringLiteral("sizeInput") : QStringLiteral("colorInput"));
        connect(input->lineEdit(), &QLineEdit::returnPressed, this, [this, list] { addChip(list); });
        row->addWidget(input, 1);
        auto *add = new QToolButton(m_page);
        add->setObjectName(list == List::Sizes ? QStringLiteral("addSize") : QStringLiteral("addColor"));
        add->setIcon(trevko::icon(QStringLiteral("add_circle"), 30, trevko::baseColor()));
        add->setIconSize(QSize(30, 30));
        add->setAutoRaise(true);
        add->setCursor(Qt::PointingHandCursor);
        connect(add, &QToolButton::clicked, this, [this, list] { addChip(list); });
        row->addWidget(add);
        page->addLayout(row);
        chips = new QWidget(m_page);
        chips->setObjectName(list == List::Sizes ? QStringLiteral("sizeChips") : QStringLiteral("colorChips"));
        // Constructing the layout with the holder as parent installs it there; rebuildChips later
        // reaches it through holder->layout().
        new FlowLayout(6, 6, chips);
        page->addWidget(chips);
        page->addSpacing(12);
    };
    chipEditor(QStringLiteral("Sizes"), m_size, QStringLiteral("e.g. S, M, L, XL"), List::Sizes, m_sizeChips);
    chipEditor(QStringLiteral("Colors"), m_color, QStringLiteral("e.g. Red, Blue"), List::Colors, m_colorChips);

    m_generate = new QPushButton(trevko::icon(QStringLiteral("grid_on"), 18, trevko::baseColor()), QString(), m_page);
    m_generate->setObjectName(QStringLiteral("generate"));
    // In a dialog, Enter can press an auto-default button. Here Enter in the size or colour input
    // has to add a chip, not generate the grid.
    m_generate->setAutoDefault(false);
    m_generate->setCursor(Qt::PointingHandCursor);
    m_generate->setStyleSheet(buttonSheet(false));
    connect(m_generate, &QPushButton::clicked, this, [this] { generate(); });
    page->addWidget(m_generate, 0, Qt::AlignLeft);
    page->addSpacing(12);

    m_grid = new QWidget(m_page);
    m_grid->setObjectName(QStringLiteral("grid"));
    auto *grid = new QVBoxLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    m_gridTitle = new QLabel(m_grid);
    m_gridTitle->setObjectName(QStringLiteral("gridTitle"));
    m_gridTitle->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;")
                                   .arg(trevko::css(trevko::theme().onSurface)));
    grid->addWidget(m_gridTitle);
    // The rows get a widget of their own, so clearLayout can empty m_rows without removing the
    // title or the save button.
    auto *rows = new QWidget(m_grid);
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    grid->addWidget(rows);
    m_save = new QPushButton(m_grid);
    m_save->setObjectName(QStringLiteral("saveAll"));
    m_save->setAutoDefault(false);
    m_save->setCursor(Qt::PointingHandCursor);
    m_save->setStyleSheet(buttonSheet(true));
    m_save->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_save, &QPushButton::clicked, this, [this] { saveAll(); });
    grid->addWidget(m_save);
    page->addWidget(m_grid);
    page->addStretch(1);

    // The page was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(m_page);
    col->addWidget(scroll, 1);
    redraw();
    // Queued, so loading starts from the event loop after the constructor has returned. The caller
    // can then connect to categoriesLoaded in time, and the call is dropped if the screen is
    // destroyed before it runs.
    QMetaObject::invokeMethod(this, [this] { loadCats(); }, Qt::QueuedConnection);
}

VariantMatrixScreen::~VariantMatrixScreen() = default;

// Shows the screen and waits for it to close. A finished save pops with the category id as a
// string, which is passed on; a close with no result or one of another type gives nullopt.
QCoro::Task<std::optional<QString>> VariantMatrixScreen::open(QWidget *context)
{
    const std::function<void(DialogHost *)> fill = [](DialogHost *host) { host->fillWindow(); };
    const DialogResult r = co_await trevkoAlert::openHosted(context, new VariantMatrixScreen(), DialogHost::Kind::Alert,
                                                            false, fill);
    if (r && r->typeId() == QMetaType::QString) co_return r->toString();
    co_return std::nullopt;
}

// Returns nullptr for a name it does not know, so callers have to test the result.
TextController *VariantMatrixScreen::controller(const QString &name) const
{
    if (name == QLatin1String("name")) return m_name;
    if (name == QLatin1String("brand")) return m_brand;
    if (name == QLatin1String("price")) return m_price;
    if (name == QLatin1String("hsn")) return m_hsn;
    if (name == QLatin1String("size")) return m_size;
    if (name == QLatin1String("color")) return m_color;
    return nullptr;
}

// Fills the category box and preselects the first entry. A failed request or an unreadable reply
// is logged and leads to an empty box; categoriesLoaded is emitted then too, so whoever waits for
// it is not left hanging.
QCoro::Task<void> VariantMatrixScreen::loadCats()
{
    QPointer<VariantMatrixScreen> self(this);
    Json reply;
    try {
        reply = co_await cuisineDishAPI::getCuisines();
    } catch (const std::exception &e) {
        qWarning().noquote() << "variant items: categories not loaded:" << e.what();
    }
    // Tested outside the try block, so it covers both a normal reply and a failed request before
    // any member is used.
    if (!self) co_return;
    try {
        m_categories = itemmaster::categoriesOf(reply);
    } catch (const std::exception &e) {
        qWarning().noquote() << "variant items: categories not read:" << e.what();
        m_categories.clear();
    }
    if (!m_categories.empty()) m_categoryId = m_categories.front().cuisineId.value_or(QString());
    m_category->clear();
    for (const CuisinePojo &c : m_categories)
        m_category->addItem(c.cuisineName.value_or(QString()), c.cuisineId.value_or(QString()));
    // With no categories, index -1 makes the box show its placeholder text.
    m_category->setCurrentIndex(m_categories.empty() ? -1 : 0);
    redraw();
    emit categoriesLoaded();
}

void VariantMatrixScreen::chooseCategory(int index)
{
    if (index < 0 || index >= int(m_categories.size())) return;
    m_categoryId = m_categories[size_t(index)].cuisineId.value_or(QString());
    // Brings the box in line when the choice comes from code. The comparison makes this a no-op
    // for a user's choice, where the box has already moved.
    if (m_category->currentIndex() != index) m_category->setCurrentIndex(index);
}

void VariantMatrixScreen::addChip(List list)
{
    QStringList &values = list == List::Sizes ? m_sizes : m_colors;
    TextController *ctrl = list == List::Sizes ? m_size : m_color;
    // Only a value that was really added changes the list and so costs the grid. Empty input does
    // nothing, and a duplicate just clears the field, leaving cells and typed stock as they were.
    switch (variantmatrix::addChip(values, ctrl->text())) {
    case variantmatrix::ChipResult::Empty: return;
    case variantmatrix::ChipResult::Duplicate: ctrl->clear(); return;
    case variantmatrix::ChipResult::Added:
        ctrl->clear();
        clearCells();
        redraw();
        return;
    }
}

void VariantMatrixScreen::removeChip(List list, int index)
{
    QStringList &values = list == List::Sizes ? m_sizes : m_colors;
    // The index comes from the chip's handler. It matches the list because redraw rebuilds the
    // chips after each change.
    if (index < 0 || index >= values.size()) return;
    values.removeAt(index);
    clearCells();
    redraw();
}

// Drops the cells and their rows. Removing a Cell does not free its stock controller, which is a
// child of the screen, so each one is scheduled for deletion here; otherwise they would pile up
// until the screen closes.
void VariantMatrixScreen::clearCells()
{
    for (Cell &c : m_cells)
        if (c.stock) c.stock->deleteLater();
    m_cells.clear();
    m_gridSize = 0;
    // The lists changed: what is generated next is a new family, unless the
    // server has rows of this one already; they keep their parent and a new
    // grid only adds to it.
    if (m_created.isEmpty()) m_parentId.clear();
    rebuildGrid();
}

void VariantMatrixScreen::generate()
{
    if (m_sizes.isEmpty() || m_colors.isEmpty()) {
        msg(QStringLiteral("Add at least one size and one color"));
        return;
    }
    // Generating again starts from nothing: stock typed into the old grid is lost, and cells that
    // had failed come back without their barcode.
    clearCells();
    int position = 0;
    for (const variantmatrix::Combination &c : variantmatrix::grid(m_sizes, m_colors)) {
        // Positions count skipped combinations too, because barcodes are looked up by position in
        // the full grid. If the first of 4 combinations exists already, the remaining cells get
        // positions 1, 2 and 3 while m_gridSize becomes 4.
        const int at = position++;
        // The line break keeps the two parts of the key apart: without it, size "S" with colour
        // "MRed" and size "SM" with colour "Red" would give the same key. saveAll builds the key
        // in the same way, and the two must stay alike.
        if (m_created.contains(c.size + QLatin1Char('\n') + c.color)) continue;
        m_cells.push_back(Cell{c.size, c.color, at, std::nullopt, new TextController(QStringLiteral("0"), this)});
    }
    m_gridSize = position;
    if (m_cells.empty()) msg(QStringLiteral("Every combination is created already"));
    rebuildGrid();
    redraw();
}

QCoro::Task<void> VariantMatrixScreen::saveAll()
{
    QPointer<VariantMatrixScreen> self(this);
    // Together with the flag set below, with no await in between, this keeps a second save from
    // starting while one is running.
    if (m_saving) co_return;
    if (const auto problem = variantmatrix::saveCheck(m_name->text(), m_categoryId, m_price->text(),
                                                      qsizetype(m_cells.size()))) {
        msg(*problem);
        co_return;
    }
    // From here on each early return has to reset the flag and redraw, or the page would stay
    // disabled. The exceptions are the returns taken because the screen is gone.
    m_saving = true;
    m_savedCount = 0;
    redraw();
    // The texts are copied before the first await, so parent and variants are sent with the same
    // trimmed values.
    const QString name = m_name->text().trimmed();
    const QString price = m_price->text().trimmed();
    const QString hsn = m_hsn->text().trimmed();
    const QString brand = m_brand->text().trimmed();
    // Relies on saveCheck above to stop a save without a category, as an empty optional must not
    // be dereferenced.
    const QString categoryId = *m_categoryId;

    // The id is kept between saves, so trying failed variants again does not create a second
    // parent.
    if (m_parentId.isEmpty()) {
        dataAPI::RetailVariantOptions parent;
        parent.hsnNo = hsn;
        parent.brand = brand;
        // A parent whose answer was lost may be on the server: a second one
        // goes only when the cashier says so.
        const itemAdd::Before before = co_await itemAdd::beforeAdd(this, QString(), name);
        if (!self) co_return;
        if (before.go != itemAdd::Go::Add) {
            m_saving = false;
            redraw();
            co_return;
        }
        Json reply;
        try {
            reply = co_await dataAPI::insertRetailVariantItem(categoryId, name, price, QStringLiteral("false"), parent);
        } catch (const std::exception &e) {
            qWarning().noquote() << "variant items: parent not created:" << e.what();
            // An empty object stands in for the failed call, so the code below can treat it like
            // any other reply without success.
            reply = Json::object();
        }
        // Comes before the check that the screen is alive, since the outcome should be recorded
        // even if the page was closed meanwhile. The key has to match the arguments given to
        // beforeAdd, or the next attempt would not find the note.
        unansweredSend::note(itemAdd::key(QString(), name), reply);
        if (!self) co_return;
        // Without an id the variants could not name their parent.
        const QString id = api::successCode(reply) == 1 ? itemmaster::textOf(reply, "id") : QString();
        // Both failures end the save before any variant is sent, but the message tells a reply
        // that leaves the outcome open from a plain failure.
        if (id.isEmpty()) {
            msg(api::outcomeUnknown(reply) ? api::unknownOutcomeText(QStringLiteral("Creating the parent item"))
                                           : QStringLiteral("Could not create the parent item"));
            m_saving = false;
            redraw();
            co_return;
        }
        m_parentId = id;
    }
    // Codes for the rows that have none yet: a new family, or a check that
    // could not run last time.
    if (std::any_of(m_cells.begin(), m_cells.end(), [](const Cell &c) { return !c.barcode; })) {
        std::vector<std::optional<QString>> codes;
        try {
            // Codes this screen has already used are refused along with those DBDishes reports, so
            // a later grid under the same parent cannot hand them out again.
            const QSet<QString> given = m_createdCodes;
            // Codes are requested for the full grid, not just for the cells still open, so that a
            // cell's position is a valid index into the result.
            codes = variantmatrix::variantBarcodes(m_parentId, m_gridSize, [given](const QString &code) {
                return given.contains(code) || DBDishes::hasBarcode(code);
            });
        } catch (const std::exception &e) {
            // Without a checked code a variant is not sent; it stays as a failed row.
            qWarning().noquote() << "variant items: barcodes not checked:" << e.what();
        }
        // Fills gaps only. A cell that already has a code must keep it, because a variant sent
        // without an answer is looked up under that code. The size test also covers the empty list
        // left by an exception.
        for (Cell &c : m_cells)
            if (!c.barcode && c.position >= 0 && size_t(c.position) < codes.size())
                c.barcode = codes[size_t(c.position)];
    }

    const int total = int(m_cells.size());
    std::vector<Cell> failed;
    std::vector<Cell> done;
    int unknown = 0;
    // The loop walks a copy, so no iterator into m_cells has to stay valid across an await. The
    // copies share the stock controllers, which must therefore live until the loop is done.
    const std::vector<Cell> cells = m_cells;
    for (const Cell &cell : cells) {
        bool ok = false;
        bool lost = false;
        // A cell without a barcode skips both the lookup and the insert, ends with ok and lost
        // false, and so lands among the failed rows.
        bool send = cell.barcode.has_value();
        if (send && cell.unknown) {
            // Its last send got no answer: what the server holds under its
            // code decides, and only the server's own "none" sends it again.
            Json back;
            try {
                back = co_await cuisineDishAPI::getItemByBarcodeServer(*cell.barcode);
            } catch (const std::exception &e) {
                qWarning().noquote() << "variant items: variant not read back:" << e.what();
            }
            if (!self) co_return;
            // A found item counts as created without another send. Where the lookup gives no clear
            // answer, the cell stays lost; an exception leaves back as null, which is not an
            // object and so falls in that group.
            if (api::successCode(back) == 1 && back.contains("item") && back["item"].is_object()) {
                ok = true;
                send = false;
            } else if (api::isClientCode(back) || !back.is_object() || !back.contains("success")) {
                lost = true;
                send = false;
            }
        }
        if (send) {
            // Stock is read when its variant is sent, from the controller rather than the field. A
            // blank entry is sent as "0".
            const QString stockText = cell.stock ? cell.stock->text().trimmed() : QString();
            dataAPI::RetailVariantOptions v;
            v.inStock = stockText.isEmpty() ? QStringLiteral("0") : stockText;
            v.barcode = *cell.barcode;
            v.hsnNo = hsn;
            v.brand = brand;
            v.attrSize = cell.size;
            v.attrColor = cell.color;
            v.parentId = m_parentId;
            const variantmatrix::Combination combination{cell.size, cell.color};
            const QString variant = variantmatrix::variantName(name, combination);
            try {
                const Json reply =
                    co_await dataAPI::insertRetailVariantItem(categoryId, variant, price, QStringLiteral("true"), v);
                ok = api::successCode(reply) == 1;
                lost = api::outcomeUnknown(reply);
            } catch (const std::exception &e) {
                qWarning().noquote() << "variant items: variant not created:" << e.what();
            }
            if (!self) co_return;
        }
        // Lost rows are recorded as well. Once m_created has an entry, clearCells keeps
        // m_parentId, so a later grid joins this family instead of starting another.
        if (ok || lost) {
            // Created, or perhaps: a new grid never offers it again.
            m_created.insert(cell.size + QLatin1Char('\n') + cell.color);
            if (cell.barcode) m_createdCodes.insert(*cell.barcode);
        }
        if (ok) {
            ++m_savedCount;
            done.push_back(cell);
            // Refreshes the progress text. m_cells is unchanged during the loop, so the total
            // shown stays the same, for example "Saving 2 / 6".
            redraw();
        } else if (lost) {
            // Kept with its code: the next save reads it back first.
            ++unknown;
            Cell kept = cell;
            kept.unknown = true;
            failed.push_back(kept);
        } else {
            failed.push_back(cell);
        }
    }

    // Counts this run only. With 4 cells and one refused the report says 3 of 4; the next save
    // starts from the one left over and reports 1 of 1.
    QString report = QStringLiteral("Created %1 of %2 SKUs").arg(m_savedCount).arg(total);
    if (unknown > 0)
        report += QStringLiteral("\n%1 got no answer: the server may have created them. Saving again checks them first.")
                      .arg(unknown);
    m_saving = false;
    if (failed.empty()) {
        // The page goes now: the message is shown on the screen beneath.
        QWidget *beneath = window() && window()->parentWidget() ? window()->parentWidget()->window() : nullptr;
        msg(report, beneath);
        // The category id becomes the result that open() hands to its caller.
        trevkoNav::pop(this, QVariant(categoryId));
        co_return;
    }
    msg(report);
    // Controllers of finished cells are released only now, since their rows stayed on screen
    // during the loop.
    for (Cell &c : done)
        if (c.stock) c.stock->deleteLater();
    // The remaining cells keep barcode, position and stock controller, so pressing save again
    // continues with just these. m_gridSize is left alone, as their positions still refer to the
    // full grid.
    m_cells = failed;
    rebuildGrid();
    redraw();
}

void VariantMatrixScreen::msg(const QString &text, QWidget *messenger)
{
    ApiResponse().showMsg(this, text, messenger);
}

// Recreates the chips of one list from its values. An empty holder is hidden so it takes no room
// on the page.
void VariantMatrixScreen::rebuildChips(List list)
{
    QWidget *holder = list == List::Sizes ? m_sizeChips : m_colorChips;
    const QStringList &values = list == List::Sizes ? m_sizes : m_colors;
    clearLayout(holder->layout());
    for (int i = 0; i < values.size(); ++i) {
        auto *chip = new QFrame(holder);
        chip->setObjectName(QStringLiteral("chip"));
        chip->setProperty("value", values[i]);
        chip->setAttribute(Qt::WA_StyledBackground);
        chip->setStyleSheet(QStringLiteral("#chip { background: %1; border-radius: 14px; }")
                                .arg(trevko::css(ColorHelper::SELECTEDCLR())));
        auto *row = new QHBoxLayout(chip);
        row->setContentsMargins(12, 4, 4, 4);
        row->setSpacing(4);
        auto *text = new QLabel(values[i], chip);
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(trevko::css(trevko::theme().onSurface)));
        row->addWidget(text);
        auto *remove = new QToolButton(chip);
        remove->setObjectName(QStringLiteral("removeChip"));
        remove->setIcon(trevko::icon(QStringLiteral("cancel"), 18, trevko::grayColor()));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        // The index is captured by value and holds as long as the list is unchanged; each change
        // ends in a redraw that replaces these chips and their handlers.
        connect(remove, &QToolButton::clicked, this, [this, list, i] { removeChip(list, i); });
        row->addWidget(remove);
        holder->layout()->addWidget(chip);
    }
    holder->setVisible(!values.isEmpty());
}

// Recreates the rows from m_cells. It has to be called whenever m_cells is replaced, because
// redraw updates the title and buttons but not the rows.
void VariantMatrixScreen::rebuildGrid()
{
    clearLayout(m_rows);
    for (const Cell &c : m_cells) {
        auto *row = new QFrame;
        row->setObjectName(QStringLiteral("cellRow"));
        row->setProperty("cell", variantmatrix::cellTitle({c.size, c.color}));
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#cellRow { background: %1; border-radius: 8px; }")
                               .arg(trevko::css(ColorHelper::SELECTEDCLR())));
        auto *lay = new QHBoxLayout(row);
        lay->setContentsMargins(12, 6, 12, 6);
        auto *title = new QLabel(variantmatrix::cellTitle({c.size, c.color}), row);
        title->setObjectName(QStringLiteral("cellTitle"));
        title->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;")
                                 .arg(trevko::css(trevko::theme().onSurface)));
        lay->addWidget(title, 1);
        TextFieldOpts o;
        // The field shows the cell's own controller, so typed stock survives a rebuild of the rows
        // for as long as the cell itself is kept.
        o.ctrl = c.stock;
        o.textInputType = KeyboardKind::Number;
        auto *stock = new TrevkoTextField(QStringLiteral("Stock"), o, row);
        stock->setObjectName(QStringLiteral("stock"));
        stock->setFixedWidth(110);
        lay->addWidget(stock);
        m_rows->addWidget(row);
    }
}

// Brings chips, labels and enabled states in line with the lists, the cells and the saving flag.
// It runs after each created variant too, so it has to stay free of side effects on that data.
void VariantMatrixScreen::redraw()
{
    rebuildChips(List::Sizes);
    rebuildChips(List::Colors);
    m_generate->setText(variantmatrix::generateLabel(m_sizes.size(), m_colors.size()));
    const int n = int(m_cells.size());
    // The save button sits inside m_grid, so without cells it is hidden along with the title.
    m_grid->setVisible(n > 0);
    m_gridTitle->setText(QString::number(n) + QStringLiteral(" SKUs \u2014 set stock per variant:"));
    m_save->setText(m_saving ? QStringLiteral("Saving %1 / %2\u2026").arg(m_savedCount).arg(n)
                             : QStringLiteral("Save all %1 SKUs").arg(n));
    m_save->setEnabled(!m_saving);
    // While a save runs the page takes no input.
    m_page->setEnabled(!m_saving);
    // The bar lies outside m_page and has to be disabled separately.
    m_bar->setEnabled(!m_saving);
}
