/*
 * Takes a store through three pages, choosing categories, adding items and a closing summary, with
 * a barcode prompt for scanned items. User actions change member state, and redraw() copies that
 * state into the widgets, so a change stays unseen until it runs. Creating categories, adding from
 * the form and importing a CSV raise m_busy, send one request at a time and lower the flag through
 * a scope guard. After a wait, a QPointer is checked before members are used again. m_server holds
 * the category list last read and supplies the ids new items need; m_added counts items from every
 * way of adding.
 */
#include "screens/home/onboarding_wizard.h"

#include "apis/cuisine_dish_api.h"
#include "apis/request_outcome.h"
#include "apis/master_api.h"
#include "apis/retail_api.h"
#include "database/key_const.h"
#include "helper/color_helper.h"
#include "platform/file_picker.h"
#include "provider/place_order_provider.h"
#include "rules/item_master_rules.h"
#include "rules/store_setup.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/flow_layout.h"
#include "ui/common/item_add_guard.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/unanswered_send.h"
#include "ui/placeorder/quick_add_item_dialog.h"
#include "ui/common/dialog_surface.h"

#include <QClipboard>
#include <QComboBox>
#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>
#include <any>

namespace {

// The position in this list is the step number used by m_step, the header buttons and the page
// stack, so the three must keep the same order.
const QStringList kStepNames{QStringLiteral("Categories"), QStringLiteral("Items"), QStringLiteral("Done")};

// Accepts a numeric "success" equal to one, so both 1 and 1.0 pass. A boolean true, the string
// "1", a missing field or a reply that is not an object all give false.
bool successIsOne(const Json &reply)
{
    if (!reply.is_object()) return false;
    const auto it = reply.find("success");
    return it != reply.end() && it->is_number() && it->get<double>() == 1.0;
}

// Keeps only the characters 0-9 and "." of an edit.
class PriceCharsFormatter : public TextInputFormatter {
public:
    // Rebuilds the text from the kept characters and moves the selection with them: each end
    // advances once per kept character in front of it. Pasting "1a2" with the cursor after the "a"
    // gives "12", and the cursor counts one step, for the "1". It filters characters and not the
    // shape of the number, so "1.2.3" passes unchanged.
    TextEditingValue formatEditUpdate(const TextEditingValue &, const TextEditingValue &next) const override
    {
        TextEditingValue out;
        for (int i = 0; i < next.text.size(); ++i) {
            const QChar c = next.text[i];
            const bool keep = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
            if (keep) out.text += c;
            if (i < next.selectionStart && keep) ++out.selectionStart;
            if (i < next.selectionEnd && keep) ++out.selectionEnd;
        }
        return out;
    }
};

// An outlined button uses `fill` for its border and leaves the background transparent, also when
// disabled. A filled one has no border and turns to faded grey when disabled. The colours are
// written into the string once, so a button keeps the theme it was built with.
QString buttonCss(const QColor &fill, const QColor &text, bool outlined)
{
    // The faded grey is the disabled background of filled buttons; the disabled text and border
    // use the full grey so that they stay readable on it.
    const QColor disabled = trevko::withOpacity(trevko::mediumGrey(), 0.35);
    return QStringLiteral("QPushButton { background: %1; color: %2; border: %3; border-radius: 8px; padding: 0 14px;"
                          " font-size: 14px; font-weight: 600; }"
                          "QPushButton:disabled { background: %4; color: %5; border-color: %5; }")
        .arg(outlined ? QStringLiteral("transparent") : trevko::css(fill), trevko::css(text),
             outlined ? QStringLiteral("1px solid %1").arg(trevko::css(fill)) : QStringLiteral("none"),
             outlined ? QStringLiteral("transparent") : trevko::css(disabled), trevko::css(trevko::mediumGrey()));
}

// Icon and text share one colour: white on a filled button, the base colour on an outlined one. An
// empty `icon` leaves the button with text alone. `name` becomes the object name and is read as
// Latin-1, so it should stay plain ASCII.
QPushButton *button(const QString &text, const QString &icon, const char *name, bool outlined, QWidget *parent)
{
    const QColor base = trevko::baseColor();
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!icon.isEmpty()) b->setIcon(trevko::icon(icon, 18, outlined ? base : QColor(Qt::white)));
    b->setMinimumHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    b->setStyleSheet(buttonCss(base, outlined ? base : QColor(Qt::white), outlined));
    return b;
}

QPushButton *textButton(const QString &text, const QString &icon, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!icon.isEmpty()) b->setIcon(trevko::icon(icon, 16, trevko::baseColor()));
    b->setFlat(true);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 13px; padding: 4px 8px; }")
                         .arg(trevko::css(trevko::baseColor())));
    return b;
}

QLabel *label(const QString &text, double px, bool bold, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setFont(trevko::font(px, bold ? QFont::Bold : QFont::Normal));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(trevko::css(trevko::theme().onSurface)));
    return l;
}

// Wraps a step body so that it scrolls vertically on a short window. The scroll area takes
// ownership of `content`, which is why the steps create their body without a parent.
QWidget *scrolled(QWidget *content, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // The style below selects by object name, so a body without one gets "stepBody". The "#name"
    // selector keeps the transparent background on the body itself instead of passing it on to the
    // cards and fields inside.
    content->setObjectName(content->objectName().isEmpty() ? QStringLiteral("stepBody") : content->objectName());
    content->setStyleSheet(QStringLiteral("#%1 { background: transparent; }").arg(content->objectName()));
    scroll->setWidget(content);
    return scroll;
}

// The round mark of a stepper step: its number, or a check once completed.
QPixmap stepMark(int number, bool active, bool completed)
{
    // The pixmap is 52 by 52 device pixels with a ratio of 2, so all painting below is in 26 by 26
    // logical units and stays sharp on dense screens.
    const int d = 26;
    QPixmap pm(d * 2, d * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(active ? trevko::baseColor() : trevko::withOpacity(trevko::mediumGrey(), 0.6));
    p.drawEllipse(QRectF(0, 0, d, d));
    if (completed) {
        // The check is drawn into an 18 by 18 square, 4 units in from each edge of the circle. The
        // empty source rectangle makes Qt take the whole icon pixmap.
        p.drawPixmap(QRectF(4, 4, d - 8, d - 8), trevko::iconPixmap(QStringLiteral("check"), 36, Qt::white),
                     QRectF(0, 0, 0, 0));
    } else {
        p.setPen(Qt::white);
        p.setFont(trevko::font(13, QFont::Bold));
        p.drawText(QRectF(0, 0, d, d), Qt::AlignCenter, QString::number(number));
    }
    return pm;
}

// Runs `fn` when the scope ends (the busy flag is cleared also when a step threw).
template <typename F>
struct OnExit {
    // The callable is run by the destructor, so a copy of the guard would run it a second time.
    // The users below build it in place with braces and never copy it.
    F fn;
    ~OnExit() { fn(); }
};
// Deduction guide: it lets `OnExit done{lambda}` work out F, since a lambda's type cannot be
// written by hand.
template <typename F>
OnExit(F) -> OnExit<F>;

} // namespace

// --- the barcode prompt --------------------------------------------------------------

BarcodePromptDialog::BarcodePromptDialog(QWidget *parent) : QFrame(parent)
{
    // Closes with the typed text on Enter or Next and with no value on Cancel, which is how
    // _promptBarcode() tells an answer from a dismissal. The text may be empty, as neither path
    // checks for it; _scanAdd() drops an empty code.
    trevko::dialogSurface(this, QStringLiteral("BarcodePromptDialog"));
    setMinimumWidth(340);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 12);
    col->setSpacing(12);
    col->addWidget(label(QStringLiteral("Scan / enter barcode"), 18, true, this));
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("barcode"));
    m_field->setPlaceholderText(QStringLiteral("Barcode"));
    // This is a hint for on-screen keyboards. The validator below is what keeps other characters
    // out, and its "*" also accepts an empty field, so returnPressed fires with nothing typed. The
    // code stays text throughout, which preserves leading zeros.
    m_field->setInputMethodHints(Qt::ImhDigitsOnly);
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_field));
    m_field->setMinimumHeight(38);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 6px; padding: 0 8px;"
                                          " font-size: 15px; color: %2; background: %3; }")
                               .arg(trevko::css(trevko::theme().divider), trevko::css(trevko::theme().onSurface),
                                    trevko::css(trevko::theme().surface)));
    col->addWidget(m_field);
    // A scanner ends its code with Enter.
    connect(m_field, &QLineEdit::returnPressed, this,
            [this] { trevkoNav::closeDialog(this, QVariant(m_field->text())); });
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = textButton(QStringLiteral("Cancel"), QString(), "cancel", this);
    connect(cancel, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    auto *next = textButton(QStringLiteral("Next"), QString(), "next", this);
    connect(next, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(m_field->text())); });
    row->addWidget(cancel);
    row->addWidget(next);
    col->addLayout(row);
    // Focus has to be in the field from the start, because a scanner types like a keyboard and its
    // digits go to whichever widget has focus.
    m_field->setFocus();
}

// --- the wizard ------------------------------------------------------------------------

OnboardingWizard::OnboardingWizard(std::function<void()> onDone, QWidget *parent)
    : QWidget(parent), m_onDone(std::move(onDone))
{
    // The order matters here: the text controllers must exist before the pages that hand them to
    // their fields, and all three pages must exist before redraw(), which writes to widgets on
    // each of them. Loading the existing categories comes last because it ends in a redraw of its
    // own.
    setObjectName(QStringLiteral("OnboardingWizard"));
    trevko::pageBackground(this);
    // Walks the addresses of the member pointers so that one loop can fill all five. The wizard is
    // the parent and deletes the controllers.
    for (TextController **c : {&m_customCtrl, &m_nameCtrl, &m_priceCtrl, &m_stockCtrl, &m_barcodeCtrl})
        *c = new TextController(QString(), this);

    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    // App bar: the title and "SKIP".
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("wizardBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#wizardBar { background: %1; }").arg(trevko::css(trevko::baseColor())));
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 0, 8, 0);
    auto *title = new QLabel(QStringLiteral("Store setup"), bar);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 600;"));
    barRow->addWidget(title, 1);
    m_skip = new QPushButton(QStringLiteral("SKIP"), bar);
    m_skip->setObjectName(QStringLiteral("skip"));
    m_skip->setFlat(true);
    m_skip->setCursor(Qt::PointingHandCursor);
    m_skip->setStyleSheet(QStringLiteral("QPushButton { color: white; border: none; font-size: 14px; font-weight: 600;"
                                         " padding: 6px 12px; } QPushButton:disabled { color: rgba(255,255,255,110); }"));
    // The returned task is dropped on purpose: a QCoro task starts when it is called and runs on
    // without an owner. The other button handlers here do the same.
    connect(m_skip, &QPushButton::clicked, this, [this] { (void)_skip(); });
    barRow->addWidget(m_skip);
    col->addWidget(bar);

    // The stepper's headers.
    auto *stepper = new QFrame(this);
    stepper->setObjectName(QStringLiteral("stepper"));
    stepper->setAttribute(Qt::WA_StyledBackground);
    stepper->setStyleSheet(QStringLiteral("#stepper { background: %1; border-bottom: 1px solid %2; }")
                               .arg(trevko::css(trevko::theme().surface), trevko::css(trevko::theme().divider)));
    auto *steps = new QHBoxLayout(stepper);
    steps->setContentsMargins(16, 10, 16, 10);
    // Puts a stretching line in front of every header except the first, which gives three headers
    // and two lines. `i` is captured by value so that each header reports its own step.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            auto *line = new QFrame(stepper);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(trevko::theme().divider)));
            steps->addWidget(line, 1, Qt::AlignVCenter);
        }
        auto *head = new QPushButton(kStepNames[i], stepper);
        head->setObjectName(QStringLiteral("step%1").arg(i));
        head->setFlat(true);
        head->setAutoDefault(false);
        head->setIconSize(QSize(26, 26));
        connect(head, &QPushButton::clicked, this, [this, i] { tapStep(i); });
        m_stepHeads[i] = head;
        steps->addWidget(head);
    }
    col->addWidget(stepper);

    // Pages are added in step order, because redraw() passes m_step straight to setCurrentIndex().
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("steps"));
    m_pages->addWidget(_categoriesStep());
    m_pages->addWidget(_itemsStep());
    m_pages->addWidget(_doneStep());
    col->addWidget(m_pages, 1);

    redraw();
    (void)_loadExisting();
}

OnboardingWizard::~OnboardingWizard() = default;

// Pushes the wizard on the root navigator and waits until the page is popped. The answer is true
// after finishing, false after skipping, and nullopt when there is no navigator or the page went
// away without a boolean result.
QCoro::Task<std::optional<bool>> OnboardingWizard::open(std::function<void()> onDone)
{
    Navigator *nav = Navigator::root();
    if (!nav) co_return std::nullopt;
    auto page = std::make_unique<OnboardingWizard>(std::move(onDone));
    const std::any result = co_await nav->push(std::move(page));
    // The pointer form of any_cast gives null instead of throwing when the result holds another
    // type, so an unexpected result falls through to nullopt.
    if (const auto *v = std::any_cast<QVariant>(&result); v && v->typeId() == QMetaType::Bool) co_return v->toBool();
    co_return std::nullopt;
}

// --- building ------------------------------------------------------------------------------

QWidget *OnboardingWizard::_categoriesStep()
{
    // Builds the widgets once and leaves chip selection, custom chips, the existing list and the
    // button state to redraw().
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("categoriesStep"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(14);
    col->addWidget(label(QStringLiteral("Pick the categories your store sells:"), 16, true, body));

    auto *chips = new QWidget(body);
    chips->setObjectName(QStringLiteral("presets"));
    auto *flow = new FlowLayout(8, 8, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    const QStringList &presets = storesetup::presetCategories();
    for (int i = 0; i < presets.size(); ++i) {
        const QString name = presets[i];
        auto *chip = new ItemMasterChip(name, false, [this, name] { togglePreset(name); }, chips);
        chip->setObjectName(QStringLiteral("preset%1").arg(i));
        flow->addWidget(chip);
        // The chips are kept in the order of presetCategories(), because redraw() looks up the
        // name of chip i in that list by position.
        m_presetChips.push_back(chip);
    }
    col->addWidget(chips);

    auto *addRow = new QHBoxLayout;
    addRow->setSpacing(8);
    TextFieldOpts o;
    o.ctrl = m_customCtrl;
    o.hintTxt = QStringLiteral("Add your own category");
    auto *custom = new TrevkoTextField(QStringLiteral("Add your own category"), o, body);
    custom->setObjectName(QStringLiteral("customCategory"));
    // Enter in the field and the plus button both end in _addCustom(), so they treat the text
    // alike. The field may have no line edit to connect to, hence the test.
    if (TrevkoLineEdit *edit = custom->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this, [this] { _addCustom(); });
    addRow->addWidget(custom, 1);
    auto *plus = button(QString(), QStringLiteral("add"), "addCustom", false, body);
    plus->setFixedSize(44, 44);
    connect(plus, &QPushButton::clicked, this, [this] { _addCustom(); });
    addRow->addWidget(plus, 0, Qt::AlignBottom);
    col->addLayout(addRow);

    // This container starts empty. redraw() refills it from m_custom and relies on its layout
    // being a FlowLayout.
    m_customChips = new QWidget(body);
    m_customChips->setObjectName(QStringLiteral("customChips"));
    auto *customFlow = new FlowLayout(8, 8, m_customChips);
    customFlow->setContentsMargins(0, 0, 0, 0);
    col->addWidget(m_customChips);

    m_existing = label(QString(), 12, false, body);
    m_existing->setObjectName(QStringLiteral("existing"));
    m_existing->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::grayColor())));
    col->addWidget(m_existing);

    m_continueCats = button(QStringLiteral("Continue"), QString(), "continueCategories", false, body);
    // A layout inside the button centres the ring over it. While busy, redraw() blanks the caption
    // and shows the ring, so the two never overlap and the button keeps its place.
    auto *ringRow = new QHBoxLayout(m_continueCats);
    ringRow->setContentsMargins(0, 0, 0, 0);
    m_continueRing = new TrevkoBusyIndicator(Qt::white, 18, m_continueCats);
    m_continueRing->setObjectName(QStringLiteral("busyRing"));
    m_continueRing->setFixedSize(18, 18);
    ringRow->addWidget(m_continueRing, 0, Qt::AlignCenter);
    connect(m_continueCats, &QPushButton::clicked, this, [this] { (void)_createCategories(); });
    col->addWidget(m_continueCats);
    col->addStretch(1);
    return scrolled(body, this);
}

QWidget *OnboardingWizard::_itemsStep()
{
    // Offers three ways to add items, by scan, by CSV file and by the form, which all raise the
    // same m_added count shown in the summary line at the top.
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("itemsStep"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(12);

    auto *summary = new QFrame(body);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setStyleSheet(QStringLiteral("#summary { background: %1; border-radius: 10px; }")
                               .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *sumRow = new QHBoxLayout(summary);
    sumRow->setContentsMargins(14, 12, 14, 12);
    auto *box = new QLabel(summary);
    box->setPixmap(trevko::iconPixmap(QStringLiteral("inventory_2"), 24, trevko::baseColor()));
    sumRow->addWidget(box);
    m_countLine = label(QString(), 15, true, summary);
    m_countLine->setObjectName(QStringLiteral("addedCount"));
    sumRow->addWidget(m_countLine, 1);
    col->addWidget(summary);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_scanBtn = button(QStringLiteral("Scan"), QStringLiteral("qr_code_scanner"), "scan", true, body);
    connect(m_scanBtn, &QPushButton::clicked, this, [this] { (void)_scanAdd(); });
    m_importBtn = button(QStringLiteral("Import CSV"), QStringLiteral("upload_file"), "importCsv", true, body);
    connect(m_importBtn, &QPushButton::clicked, this, [this] { (void)_importCsv(); });
    actions->addWidget(m_scanBtn, 1);
    actions->addWidget(m_importBtn, 1);
    col->addLayout(actions);

    auto *csvRow = new QHBoxLayout;
    auto *columns = label(QStringLiteral("CSV columns: ") + storesetup::csvColumns().join(QStringLiteral(", ")), 12,
                          false, body);
    columns->setObjectName(QStringLiteral("csvColumns"));
    csvRow->addWidget(columns, 1);
    m_copyBtn = textButton(QStringLiteral("Copy template"), QStringLiteral("content_copy"), "copyTemplate", body);
    connect(m_copyBtn, &QPushButton::clicked, this, [this] { _copyCsvTemplate(); });
    csvRow->addWidget(m_copyBtn);
    col->addLayout(csvRow);

    auto *divider = new QFrame(body);
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(trevko::theme().divider)));
    col->addWidget(divider);
    col->addWidget(label(QStringLiteral("Add manually"), 15, true, body));

    // Builds one labelled form field. Only the Decimal kind gets the character filter; for the
    // Number kind used by stock and barcode, just the keyboard kind is passed on. The lambda
    // captures by reference and is therefore to be called within this method only.
    auto field = [&](const char *name, const QString &text, TextController *ctrl, KeyboardKind kind) {
        TextFieldOpts o;
        o.ctrl = ctrl;
        o.hintTxt = text;
        o.textInputType = kind;
        if (kind == KeyboardKind::Decimal) o.inputFormatters = {std::make_shared<PriceCharsFormatter>()};
        auto *f = new TrevkoTextField(text, o, body);
        f->setObjectName(QString::fromLatin1(name));
        return f;
    };
    col->addWidget(field("itemName", QStringLiteral("Item name"), m_nameCtrl, KeyboardKind::Text));

    m_categoryBox = new QComboBox(body);
    m_categoryBox->setObjectName(QStringLiteral("category"));
    m_categoryBox->setPlaceholderText(QStringLiteral("Category"));
    m_categoryBox->setMinimumHeight(44);
    m_categoryBox->setStyleSheet(QStringLiteral("QComboBox { background: %1; color: %2; border: 1px solid %3;"
                                                " border-radius: 6px; padding: 0 12px; font-size: 15px; }")
                                     .arg(trevko::css(trevko::theme().surface), trevko::css(trevko::theme().onSurface),
                                          trevko::css(trevko::theme().divider)));
    // `activated` fires on a choice by the user and not when code sets the index, so the rebuild
    // in redraw() cannot overwrite m_selectedCat. Row i of the box stands for m_server[i], and the
    // range test guards that lookup.
    connect(m_categoryBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < int(m_server.size())) m_selectedCat = m_server[size_t(index)].cuisineId.value_or(QString());
    });
    col->addWidget(m_categoryBox);

    const PlaceOrderProvider *provider = PlaceOrderProvider::current();
    // Without a current order provider the saved currency is used, with a space appended. The trim
    // below removes outer spaces from either source, so "Rs " is shown as "Price (Rs)".
    const QString currency = provider ? provider->currency
                                      : KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
    auto *pair = new QHBoxLayout;
    pair->setSpacing(10);
    pair->addWidget(field("price", QStringLiteral("Price (") + currency.trimmed() + QLatin1Char(')'), m_priceCtrl,
                          KeyboardKind::Decimal),
                    1);
    pair->addWidget(field("stock", QStringLiteral("Stock"), m_stockCtrl, KeyboardKind::Number), 1);
    col->addLayout(pair);
    col->addWidget(field("barcode", QStringLiteral("Barcode (optional)"), m_barcodeCtrl, KeyboardKind::Number));

    m_addBtn = button(QStringLiteral("Add item"), QStringLiteral("add"), "addItem", false, body);
    connect(m_addBtn, &QPushButton::clicked, this, [this] { (void)_addManual(); });
    col->addWidget(m_addBtn);

    auto *nav = new QHBoxLayout;
    nav->setSpacing(10);
    m_backBtn = button(QStringLiteral("Back"), QString(), "back", true, body);
    // Going back changes just the visible page. The categories, the typed text and the count are
    // all kept.
    connect(m_backBtn, &QPushButton::clicked, this, [this] { setStep(0); });
    m_continueItems = button(QStringLiteral("Continue"), QString(), "continueItems", false, body);
    // Moves on without asking for an item, so a store can be set up with categories alone.
    connect(m_continueItems, &QPushButton::clicked, this, [this] { setStep(2); });
    nav->addWidget(m_backBtn, 1);
    nav->addWidget(m_continueItems, 1);
    col->addSpacing(6);
    col->addLayout(nav);
    col->addStretch(1);
    return scrolled(body, this);
}

QWidget *OnboardingWizard::_doneStep()
{
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("doneStep"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(20, 36, 20, 18);
    col->setSpacing(14);
    auto *check = new QLabel(body);
    check->setObjectName(QStringLiteral("doneCheck"));
    check->setAlignment(Qt::AlignCenter);
    check->setPixmap(trevko::iconPixmap(QStringLiteral("check_circle"), 88, trevko::greenColor()));
    col->addWidget(check);
    // Left blank here because the sentence depends on the category and item counts; redraw() fills
    // it in.
    m_doneText = label(QString(), 18, true, body);
    m_doneText->setObjectName(QStringLiteral("doneText"));
    m_doneText->setAlignment(Qt::AlignCenter);
    col->addWidget(m_doneText);
    auto *more = label(QStringLiteral("You can always add more from Item Master or by scanning at the counter."), 13,
                       false, body);
    more->setAlignment(Qt::AlignCenter);
    more->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::grayColor())));
    col->addWidget(more);
    col->addSpacing(10);
    m_startBtn = button(QStringLiteral("Start billing"), QStringLiteral("point_of_sale"), "startBilling", false, body);
    connect(m_startBtn, &QPushButton::clicked, this, [this] { (void)_finish(); });
    col->addWidget(m_startBtn);
    col->addStretch(1);
    return scrolled(body, this);
}

void OnboardingWizard::redraw()
{
    // Writes the whole state into the widgets each time, whatever has changed, so callers need not
    // know which parts depend on what they touched. It needs all three pages to have been built.
    m_skip->setEnabled(!m_busy);
    for (int i = 0; i < 3; ++i) {
        // A step is active once it has been reached and completed once the wizard is past it. With
        // m_step at 1, step 0 is active and completed, step 1 is active only, and step 2 is
        // neither. With m_step at 2, all are active and the first two show a check.
        const bool active = i == 0 || (i == 1 && m_step > 0) || (i == 2 && m_step == 2);
        const bool completed = (i == 0 && m_step >= 1) || (i == 1 && m_step == 2);
        m_stepHeads[i]->setIcon(QIcon(stepMark(i + 1, active, completed)));
        m_stepHeads[i]->setProperty("active", active);
        m_stepHeads[i]->setProperty("completed", completed);
        m_stepHeads[i]->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-size: 14px; %2 }")
                                          .arg(trevko::css(active ? trevko::theme().onSurface : trevko::grayColor()),
                                               i == m_step ? QStringLiteral("font-weight: 700;") : QString()));
    }
    m_pages->setCurrentIndex(m_step);

    // Categories.
    for (size_t i = 0; i < m_presetChips.size(); ++i)
        m_presetChips[i]->setSelectedChip(m_presets.contains(storesetup::presetCategories()[qsizetype(i)]));
    // The custom chips are thrown away and rebuilt from m_custom, which spares matching old chips
    // to names. The cast holds because _categoriesStep() gave this container a FlowLayout.
    auto *flow = static_cast<FlowLayout *>(m_customChips->layout());
    while (QLayoutItem *item = flow->takeAt(0)) {
        // The tapped chip may be the one going: it goes once its click is done.
        if (QWidget *w = item->widget()) {
            // The old chip lives on until control returns to the event loop. Clearing its name
            // means a lookup of "custom:" plus a name finds the new chip and not the one on its
            // way out.
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget it wraps, so it
        // has to be deleted here.
        delete item;
    }
    for (const QString &name : m_custom) {
        auto *chip = new QPushButton(name, m_customChips);
        chip->setObjectName(QStringLiteral("custom:") + name);
        chip->setIcon(trevko::icon(QStringLiteral("cancel"), 16, trevko::baseColor()));
        // Right-to-left layout is used to put the cancel icon after the name instead of before it.
        chip->setLayoutDirection(Qt::RightToLeft);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setAutoDefault(false);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %2;"
                                           " border-radius: 15px; padding: 5px 10px; font-size: 13px; }")
                                .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.10)),
                                     trevko::css(trevko::baseColor())));
        // The name is captured by value, since the loop variable refers into m_custom, the list
        // that removeCustom() changes.
        connect(chip, &QPushButton::clicked, this, [this, name] { removeCustom(name); });
        flow->addWidget(chip);
    }
    m_customChips->setVisible(!m_custom.isEmpty());
    QStringList names;
    for (const CuisinePojo &c : m_server) names << c.cuisineName.value_or(QString());
    m_existing->setText(QStringLiteral("Already set up: ") + names.join(QStringLiteral(", ")));
    // With no categories the line above would be a prefix with nothing after it, so it is hidden.
    m_existing->setVisible(!m_server.empty());
    m_continueCats->setEnabled(!m_busy);
    m_continueCats->setText(m_busy ? QString() : QStringLiteral("Continue"));
    m_continueRing->setVisible(m_busy);

    // Items.
    m_countLine->setText(storesetup::addedCountText(m_added));
    for (QPushButton *b : {m_scanBtn, m_importBtn, m_addBtn, m_backBtn, m_continueItems}) b->setEnabled(!m_busy);
    // Copying the template touches neither the server nor the wizard's state, so it stays
    // available while a request is running.
    m_copyBtn->setEnabled(true);
    // The box is rebuilt from m_server, and the selection is found again by category id, since its
    // position may have changed with a fresh list. With ids 7, 9, 9 and 9 selected, `at` stops at
    // 1, the first match. If the id is gone or nothing is selected, it stays at -1.
    m_categoryBox->clear();
    int at = -1;
    for (size_t i = 0; i < m_server.size(); ++i) {
        const CuisinePojo &c = m_server[i];
        m_categoryBox->addItem(c.cuisineName.value_or(QString()), c.cuisineId.value_or(QString()));
        if (m_selectedCat && c.cuisineId.value_or(QString()) == *m_selectedCat && at < 0) at = int(i);
    }
    // Set after the rows are in, because adding rows can move the current index by itself. An
    // index of -1 shows the "Category" placeholder.
    m_categoryBox->setCurrentIndex(at);

    // Done.
    m_doneText->setText(storesetup::doneText(int(m_server.size()), m_added));
    m_startBtn->setEnabled(!m_busy);
    // Emitted last, so that a listener finds every widget up to date.
    emit redrawn();
}

// Redraws at once, which is what disables the buttons. The coroutines also test m_busy themselves,
// so a second call that does not come from a button is turned away too.
void OnboardingWizard::setBusy(bool on)
{
    m_busy = on;
    redraw();
}

void OnboardingWizard::_msg(const QString &text)
{
    // A hidden wizard drops the message altogether: m_lastMessage keeps its old value and
    // messageShown is not emitted.
    if (!isVisible()) return;
    m_lastMessage = text;
    trevko::showMessageBar(this, new TrevkoToast(text, kSnackBarTime));
    emit messageShown(text);
}

// --- steps ---------------------------------------------------------------------------------

void OnboardingWizard::tapStep(int index)
{
    // The headers only lead backwards. From step 2 a tap on 0 or 1 goes there, while a tap on the
    // current or a later step does nothing, so moving forward takes the Continue buttons and their
    // checks.
    if (m_busy) return;
    if (index < m_step) setStep(index);
}

void OnboardingWizard::setStep(int index)
{
    // Values outside the range are pulled to the nearest step, so 5 becomes 2 and the page index
    // stays valid.
    m_step = std::clamp(index, 0, 2);
    redraw();
}

QCoro::Task<std::vector<CuisinePojo>> OnboardingWizard::_fetchCats()
{
    // Returns an empty list both when the store has no categories and when the reply cannot be
    // read; callers cannot tell the two apart. The try block covers the reading of the reply and
    // not the request itself.
    const Json reply = co_await cuisineDishAPI::getCuisines();
    try {
        co_return itemmaster::categoriesOf(reply);
    } catch (const std::exception &e) {
        qWarning().noquote() << "store setup: categories unreadable:" << e.what();
    }
    co_return std::vector<CuisinePojo>{};
}

QCoro::Task<void> OnboardingWizard::_loadExisting()
{
    // The coroutine can outlast the widget if the page is closed while the request is out. `self`
    // turns null in that case, and it has to be checked after a wait before any member is used.
    QPointer<OnboardingWizard> self(this);
    std::vector<CuisinePojo> cats = co_await _fetchCats();
    // An empty result leaves m_server as it was, since it may just mean that the reply was
    // unreadable.
    if (!self || cats.empty()) co_return;
    m_server = std::move(cats);
    // Takes the first category only if none is selected yet, so a choice made while the list was
    // loading survives.
    if (!m_selectedCat) m_selectedCat = m_server.front().cuisineId.value_or(QString());
    redraw();
}

void OnboardingWizard::togglePreset(const QString &name)
{
    if (m_presets.contains(name)) m_presets.removeAll(name);
    else m_presets.append(name);
    redraw();
}

void OnboardingWizard::_addCustom()
{
    // The helper decides what the typed text does to m_custom. The field is cleared in either
    // case, ready for the next name.
    storesetup::addCustomName(m_custom, m_customCtrl->text());
    m_customCtrl->clear();
    redraw();
}

void OnboardingWizard::removeCustom(const QString &name)
{
    m_custom.removeAll(name);
    redraw();
}

// `name` is taken by value because the coroutine keeps using it after it has suspended, when a
// reference from the caller might be gone. The outcome is not returned; callers read the list
// again to see which categories exist.
QCoro::Task<void> OnboardingWizard::_addCategory(QString name)
{
    // An earlier add whose answer was lost may have created it, though the
    // list read after it did not show it.
    QCoro::Task<recordAdd::Sent> adding = recordAdd::add(
        this, recordAdd::key(QStringLiteral("add_category"), name),
        recordAdd::inListOf(cuisineDishAPI::kGetCuisines, "cuisine_name", name),
        QStringLiteral("category"), [name, this] { return dataAPI::addCategory(name, QString(""), QString(""), this); });
    (void)co_await std::move(adding);
}

QCoro::Task<void> OnboardingWizard::_createCategories()
{
    // Creates the chosen categories that are not yet on the server, reads the list back for their
    // ids and moves on to the items step. The list is read even when nothing had to be created.
    if (m_busy) co_return;
    const QStringList names = storesetup::categoriesToCreate(m_presets, m_custom, m_server);
    // Having no new names is fine when the store already has categories. The message appears only
    // if there are neither new nor existing ones.
    if (names.isEmpty() && m_server.empty()) {
        _msg(QStringLiteral("Pick at least one category to continue"));
        co_return;
    }
    QPointer<OnboardingWizard> self(this);
    setBusy(true);
    // Runs on every way out, including the early returns below and an exception. It goes through
    // `self`, since the wizard may have been destroyed during a wait.
    OnExit done{[self] {
        if (self) self->setBusy(false);
    }};
    // The categories are added one after the other. If the wizard closes in between, the loop ends
    // and the remaining names are not sent.
    for (const QString &name : names) {
        QCoro::Task<void> add = _addCategory(name);
        co_await std::move(add);
        if (!self) co_return;
    }
    std::vector<CuisinePojo> fresh = co_await _fetchCats();
    if (!self) co_return;
    m_server = std::move(fresh);
    // The earlier selection is replaced by the first category of the new list, or by none if that
    // list is empty.
    m_selectedCat = m_server.empty() ? std::nullopt : std::optional<QString>(m_server.front().cuisineId.value_or(QString()));
    // No redraw is needed here: the guard calls setBusy(false) as the coroutine ends, and that
    // redraw shows the items page.
    m_step = 1;
}

QCoro::Task<std::optional<QString>> OnboardingWizard::_promptBarcode()
{
    // Gives nullopt when the dialog was dismissed or closed with something other than a string. An
    // empty string is still an answer and is passed on.
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new BarcodePromptDialog, true);
    if (!r || r->typeId() != QMetaType::QString) co_return std::nullopt;
    co_return r->toString();
}

QCoro::Task<void> OnboardingWizard::_scanAdd()
{
    // Asks for a code, looks it up for known details and opens the quick-add dialog with what was
    // found. Each dialog can be dismissed, which ends the method without counting an item.
    QPointer<OnboardingWizard> self(this);
    const std::optional<QString> typed = co_await _promptBarcode();
    if (!self || !typed) co_return;
    const QString code = typed->trimmed();
    if (code.isEmpty()) co_return;
    std::optional<Json> prefill;
    // Despite its name the pattern accepts six digits or more. "12345" skips the lookup and goes
    // straight to the dialog, while "123456" is looked up first.
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6,}$"));
    if (sixDigits.match(code).hasMatch()) {
        const Json reply = co_await retailAPI::lookupMasterItem(code);
        // The details are used only if the lookup reports success and "item" is an object.
        // Otherwise `prefill` stays empty and the dialog opens with the code alone, so a failed
        // lookup does not stop the user.
        if (reply.is_object() && successIsOne(reply) && reply.contains("item") && reply["item"].is_object())
            prefill = reply["item"];
    }
    // Covers the wait for the lookup above. Until this point only local variables have been used,
    // so one check serves both branches.
    if (!self) co_return;
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new QuickAddItemDialog(code, prefill), true);
    if (!self || !r) co_return;
    // Any value returned by the dialog counts as one added item; its content is not looked at.
    ++m_added;
    redraw();
}

QCoro::Task<void> OnboardingWizard::_addManual()
{
    // Adds one item from the form. The inputs are copied into locals before the first wait, so
    // edits made while the request is running do not alter what is sent. When it stops early, the
    // form stays filled in for another try.
    if (m_busy) co_return;
    const QString name = m_nameCtrl->text().trimmed();
    const QString price = m_priceCtrl->text().trimmed();
    // Checked before the busy flag is raised, so a form problem shows its message without any
    // request or guard.
    if (const QString problem = storesetup::manualAddProblem(name, price, m_selectedCat); !problem.isEmpty()) {
        _msg(problem);
        co_return;
    }
    QPointer<OnboardingWizard> self(this);
    setBusy(true);
    OnExit done{[self] {
        if (self) self->setBusy(false);
    }};
    const QString stock = m_stockCtrl->text().trimmed();
    dataAPI::RetailVariantOptions options;
    // A blank stock field is sent as "0".
    options.inStock = stock.isEmpty() ? QStringLiteral("0") : stock;
    options.barcode = m_barcodeCtrl->text().trimmed();
    // The dereference needs a selected category. m_selectedCat was handed to manualAddProblem()
    // above, and that check has to turn an empty one away before this line is reached.
    const QString categoryId = *m_selectedCat;
    const QString trackStock = QStringLiteral("true");
    // An earlier add of this item whose answer was lost may have created it.
    const itemAdd::Before before = co_await itemAdd::beforeAdd(this, options.barcode, name);
    if (!self) co_return;
    // Stop ends here, with a message if there is one. Add sends the request below. The remaining
    // answer skips the request and goes on to count the item, as the import does for Held.
    if (before.go == itemAdd::Go::Stop) {
        if (!before.say.isEmpty()) _msg(before.say);
        co_return;
    }
    if (before.go == itemAdd::Go::Add) {
        QCoro::Task<Json> add = dataAPI::insertRetailVariantItem(categoryId, name, price, trackStock, options);
        const Json reply = co_await std::move(add);
        // Called before the `self` check because it uses no member: the reply is noted even if the
        // wizard was closed meanwhile. The key takes the same barcode and name that were passed to
        // beforeAdd().
        unansweredSend::note(itemAdd::key(options.barcode, name), reply);
        if (!self) co_return;
        if (!successIsOne(reply)) {
            // For a reply that is not an object, `m` is set to end() and hasMessage is false, so
            // it is never dereferenced. The texts are tried in order: an unknown outcome first,
            // then the server's own message, then the fixed sentence.
            const auto m = reply.is_object() ? reply.find("message") : reply.end();
            const bool hasMessage = reply.is_object() && m != reply.end() && !m->is_null();
            _msg(api::outcomeUnknown(reply) ? api::unknownOutcomeText(QStringLiteral("Adding the item"))
                 : hasMessage               ? rec::textForm(*m)
                                            : QStringLiteral("Could not add item"));
            co_return;
        }
    }
    ++m_added;
    // Only the text fields are emptied. The category stays selected, which helps when several
    // items of one category are entered in a row.
    for (TextController *c : {m_nameCtrl, m_priceCtrl, m_stockCtrl, m_barcodeCtrl}) c->clear();
    _msg(storesetup::manualAddedText(name, m_added));
}

void OnboardingWizard::_copyCsvTemplate()
{
    // The message below is shown whether or not the platform offers a clipboard.
    if (QClipboard *cb = QGuiApplication::clipboard()) cb->setText(storesetup::csvTemplate());
    _msg(QStringLiteral("CSV template copied \u2014 paste into Excel/Sheets, fill, save as .csv"));
}

QCoro::Task<void> OnboardingWizard::_importCsv()
{
    // Reads the file, creates the categories it names that are missing, then adds the rows one by
    // one. Closing the wizard stops it at the next check, and rows not yet sent are left out.
    if (m_busy) co_return;
    QPointer<OnboardingWizard> self(this);
    const QStringList extensions{QStringLiteral("csv"), QStringLiteral("txt")};
    const std::optional<PickedFile> picked = co_await FilePicker::current().pickFile(this, extensions);
    // A cancelled picker ends quietly. A file that was picked but has no contents gets a message
    // below.
    if (!self || !picked) co_return;
    if (!picked->contents) {
        _msg(QStringLiteral("Could not read the file"));
        co_return;
    }
    // Malformed bytes become the replacement character; a leading byte-order
    // mark (spreadsheet programs write one) is dropped.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(*picked->contents);
    const std::vector<storesetup::CsvRow> rows = storesetup::parseCsv(text);
    if (rows.empty()) {
        _msg(QStringLiteral("No rows found in CSV"));
        co_return;
    }
    // Raised only once there are rows to send, so the returns above have no flag to clear.
    setBusy(true);
    OnExit done{[self] {
        if (self) self->setBusy(false);
    }};
    storesetup::CategoryIndex index = storesetup::categoryIndex(m_server);
    const QStringList newNames = storesetup::newCategoryNames(rows, index);
    for (const QString &name : newNames) {
        QCoro::Task<void> add = _addCategory(name);
        co_await std::move(add);
        if (!self) co_return;
    }
    // New categories get their ids from the server, so the list is read again and the index
    // rebuilt before any row is matched. Without new names, the index built above still holds.
    if (!newNames.isEmpty()) {
        std::vector<CuisinePojo> fresh = co_await _fetchCats();
        if (!self) co_return;
        m_server = std::move(fresh);
        index = storesetup::categoryIndex(m_server);
    }
    // The first category's id is handed to itemOf() as the default. It is empty when the store has
    // no categories.
    const QString defaultId = m_server.empty() ? QString() : m_server.front().cuisineId.value_or(QString());
    // Each row ends in exactly one of the four tallies. Five rows with one refused price, one
    // already held, one added, one stopped and one with an unknown outcome give imported 2,
    // unknown 2, skipped 0 and one refused price.
    int imported = 0;
    int skipped = 0;
    int unknown = 0; // no answer, or not read back: may be on the server
    QStringList refusedPrices;
    for (const storesetup::CsvRow &row : rows) {
        const std::optional<storesetup::CsvItem> item = storesetup::itemOf(row, index, defaultId);
        if (!item) {
            // A row that yields no item is listed with its price if the price was the reason, so
            // the message can name it; otherwise it is merely counted as skipped.
            if (const std::optional<QString> refused = storesetup::refusedPrice(row)) refusedPrices << *refused;
            else ++skipped;
            continue;
        }
        dataAPI::RetailVariantOptions options;
        options.inStock = item->stock;
        options.barcode = item->barcode;
        options.brand = item->brand;
        options.hsnNo = item->hsn;
        const QString trackStock = QStringLiteral("true");
        // A row whose earlier add got no answer is read back (or asked)
        // before it is created again.
        const itemAdd::Before before = co_await itemAdd::beforeAdd(this, item->barcode, item->name);
        if (!self) co_return;
        // An item already held counts as imported and is not sent again, so importing the same
        // file after an interruption need not create it twice.
        if (before.go == itemAdd::Go::Held) {
            ++imported;
            continue;
        }
        if (before.go == itemAdd::Go::Stop) {
            ++unknown;
            continue;
        }
        QCoro::Task<Json> add = dataAPI::insertRetailVariantItem(item->categoryId, item->name, item->price, trackStock,
                                                                 options);
        const Json reply = co_await std::move(add);
        // Noted before the `self` check, as in _addManual(), so that the reply is recorded even if
        // the wizard has gone.
        unansweredSend::note(itemAdd::key(item->barcode, item->name), reply);
        if (!self) co_return;
        if (successIsOne(reply)) ++imported;
        else if (api::outcomeUnknown(reply)) ++unknown;
        else ++skipped;
    }
    // The count is raised once, after the last row, so the summary line does not move during the
    // import. The guard's redraw then shows the new total.
    m_added += imported;
    _msg(storesetup::importMessage(imported, skipped, unknown, refusedPrices));
}

void OnboardingWizard::close(bool result)
{
    // The boolean travels in a QVariant because open() looks for exactly that type when it unpacks
    // the result.
    trevkoNav::pop(this, QVariant(result));
}

QCoro::Task<void> OnboardingWizard::_finish()
{
    if (m_busy) co_return;
    // m_onDone is the caller's code and may destroy the wizard, so the pointer is checked before
    // closing. The flag is saved first and is therefore already set when the callback runs.
    QPointer<OnboardingWizard> self(this);
    KeyConst::saveVal(QStringLiteral("retail_onboarding_done"), true);
    if (m_onDone) m_onDone();
    if (self) close(true);
}

QCoro::Task<void> OnboardingWizard::_skip()
{
    // Saves the same flag as _finish(), so skipping also counts as having done the setup. It does
    // not call m_onDone, and the page closes with false.
    if (m_busy) co_return;
    KeyConst::saveVal(QStringLiteral("retail_onboarding_done"), true);
    close(false);
}
