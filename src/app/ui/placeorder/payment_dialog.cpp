/*
 * Builds and runs the payment window: it lays out the bill's totals, choices, charges, cash entry
 * and footer, and passes taps and typing on to the PaymentModel and PaymentController it owns.
 * State lives in the model: a handler changes it, redraw then runs through the model's onRedraw or
 * a direct call, and the sections are emptied and filled again from the model. The constructor
 * needs its order of model, controller, build and first redraw; the first show event then starts
 * the controller's getInfo. open waits for the dialog to close and returns its closing text.
 * Pickers and keypads are awaited as coroutines, so code that goes on after such a wait checks a
 * QPointer before it touches the dialog.
 */
#include "ui/placeorder/payment_dialog.h"

#include "apis/api_response.h"
#include "rules/amount_words.h"
#include "database/db_dishes.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "rules/weight_helper.h"
#include "provider/place_order_provider.h"
#include "provider/outlet_decimals.h"
#include "ui/dialog/image_dialog.h"
#include "flows/billing_dialogs.h"
#include "provider/place_order_link.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/placeorder/payment_dialog_widgets.h"
#include "ui/placeorder/state_dialog.h"

#include <QCheckBox>
#include <QDebug>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <cmath>

namespace {

// The billing screen opens this dialog through its payment opener.
const bool kRegistered = [] {
    // Runs during static initialisation, so the opener is in place before any code can ask for the
    // dialog. The lambda captures nothing and therefore depends on no object's lifetime.
    billingdlg::installPayment([](QWidget *ctx, PaymentDialogArgsPtr map) -> QCoro::Task<DialogResult> {
        // A scripted answer keeps going to the stand-in that carries the map.
        if (DialogScript::hasPending(QStringLiteral("PaymentDialog"))) {
            DialogResult scripted = co_await trevkoAlert::openAlertDialog(
                ctx, new PendingDialog(QStringLiteral("PaymentDialog"), QVariantMap{}, map), false);
            co_return scripted;
        }
        // No text stays an empty result, so the caller can tell a dismissed dialog from one that
        // closed with an answer.
        const std::optional<QString> r = co_await PaymentDialog::open(ctx, PaymentArgs::fromMap(map));
        if (!r) co_return std::nullopt;
        co_return QVariant(*r);
    });
    // The value itself carries nothing; it only gives the constant an initialiser, whose side
    // effect is the registration.
    return true;
}();

// A row that wraps its chips onto several lines.
class ChipFlow : public QWidget {
public:
    // perLine must be at least 1, because add divides by it. The grid is installed on this widget
    // by its constructor, so the widget owns it.
    explicit ChipFlow(QWidget *parent, int perLine = 5) : QWidget(parent), m_grid(new QGridLayout(this)), m_per(perLine)
    {
        m_grid->setContentsMargins(0, 0, 0, 0);
        m_grid->setHorizontalSpacing(6);
    }
    void add(QWidget *w)
    {
        // The running count gives the cell: with 4 per line the sixth widget has m_n = 5 and lands
        // in row 5 / 4 = 1, column 5 % 4 = 1. Cells are not reused, so a changed list needs a new
        // ChipFlow.
        m_grid->addWidget(w, m_n / m_per, m_n % m_per);
        ++m_n;
    }

private:
    QGridLayout *m_grid;
    int m_per;
    int m_n = 0;
};

// The keypad sheet of the payment dialog's discount and cash entries: a
// display over the shared keypad; every key hands the new text over.
class PaymentKeypad : public QWidget {
public:
    // onText is called with the new text on every change and returns the text to keep, so the
    // owner can correct an entry while it is typed. A null onText keeps the text as entered, apart
    // from the limit of 100 for percentages.
    PaymentKeypad(QString title, QString text, bool percent, std::function<QString(QString)> onText, QWidget *parent = nullptr)
        : QWidget(parent), m_text(std::move(text)), m_percent(percent), m_onText(std::move(onText))
    {
        setObjectName(QStringLiteral("PaymentKeypad"));
        setMinimumWidth(340);
        setAutoFillBackground(true);
        auto *col = new QVBoxLayout(this);
        auto *head = new QHBoxLayout;
        head->addWidget(new QLabel(title.toUpper(), this), 1);
        auto *close = new QPushButton(QStringLiteral("\u2715"), this);
        close->setObjectName(QStringLiteral("keypadClose"));
        // Closes without a value, which lets the caller tell this from a submit. What onText
        // already stored is not taken back here.
        connect(close, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
        head->addWidget(close);
        col->addLayout(head);
        m_display = new QLabel(this);
        m_display->setObjectName(QStringLiteral("display"));
        m_display->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_display->setFont(trevko::font(28, QFont::Bold));
        col->addWidget(m_display);
        // The pad starts from the text passed in, so reopening the keypad goes on from the earlier
        // entry.
        m_pad = new TrevkoKeyPadPro(m_text, [this](const QString &next) { changed(next); }, this);
        col->addWidget(m_pad);
        auto *submit = new QPushButton(trevko::tr(QStringLiteral("btn_submit")), this);
        submit->setObjectName(QStringLiteral("submit"));
        // The result is the text after changed has corrected it, not the raw key input. An empty
        // entry still counts as a submit, because a QVariant is handed over either way.
        connect(submit, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(m_text)); });
        col->addWidget(submit);
        // The amount is typed on the keypad: the keyboard types there too.
        QPointer<PaymentKeypad> self(this);
        // Both callbacks hold a QPointer instead of this, so a key that arrives after the sheet
        // has gone finds no pad and closes nothing. The second callback closes with the same value
        // as the submit button.
        attachKeyboard(this, [self]() -> TrevkoKeyPadBase * { return self ? self->m_pad : nullptr; },
                       [self] {
                           if (self) trevkoNav::closeDialog(self.data(), QVariant(self->m_text));
                       });
        // Shows the starting text at once; without this call the display would stay blank until
        // the first key.
        refresh();
    }
    TrevkoKeyPadPro *pad() const { return m_pad; }

private:
    // Takes a new text from the pad through three steps: limit it, let the owner correct it, then
    // write the outcome back to the pad and the display. The pad must get the corrected text, or
    // its next key would build on the rejected one.
    void changed(QString next)
    {
        // An empty text and a lone point are entries still being typed, so they are not parsed.
        // Otherwise a percentage above 100 becomes 100: typing 2, 5, 0 gives "2", "25", then
        // "100".
        if (m_percent && !next.isEmpty() && next != QLatin1String(".") && Money::parse(next) > 100)
            next = QStringLiteral("100");
        m_text = m_onText ? m_onText(next) : next;
        m_pad->setText(m_text);
        refresh();
    }
    void refresh()
    {
        // The zero for an empty entry is display only; m_text stays empty. In percent mode an
        // empty text reads "0%" in grey and "12" reads "12%" in the normal colour.
        m_display->setText((m_text.isEmpty() ? QStringLiteral("0") : m_text) + (m_percent ? QStringLiteral("%") : QString()));
        m_display->setStyleSheet(m_text.isEmpty() ? QStringLiteral("color:#9e9e9e;") : QString());
    }
    QString m_text;
    bool m_percent;
    std::function<QString(QString)> m_onText;
    QLabel *m_display;
    TrevkoKeyPadPro *m_pad;
};

// Chooses the form by the width of the surrounding window and returns the dialog's result
// unchanged. An empty result means the keypad closed without a value.
QCoro::Task<DialogResult> openKeypad(QWidget *ctx, QWidget *content)
{
    const QWidget *win = ctx ? ctx->window() : nullptr;
    // The limit is exclusive: a window 600 wide gets the bottom sheet, one 601 wide the centred
    // dialog. Without a context there is no width to measure, so the bottom sheet is used too.
    if (win && win->width() > 600) {
        DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, content, true);
        co_return r;
    }
    DialogResult r = co_await trevkoAlert::openBottomSheetDialog(ctx, content);
    co_return r;
}

} // namespace

// Both the number of decimals and the currency are read at the time of the call, so a changed
// outlet setting takes effect with the next call.
QString PaymentDialog::amountInWords(double amount)
{
    return AmountWords::invoiceWords(amount, outletAmountDecimals(), KeyConst::retriveString(QStringLiteral("currency")));
}

// Sets up the model fully before any widget exists, then builds the widgets and draws them once.
// The loading in getInfo is not started here but from the first show event.
PaymentDialog::PaymentDialog(std::shared_ptr<PaymentArgs> args, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PaymentDialog"));
    (void)kRegistered;
    m_model = std::make_unique<PaymentModel>(std::move(args));
    // The controller keeps a reference to the model, so the model must be created first and must
    // not be replaced while the controller lives.
    m_controller = std::make_unique<PaymentController>(*m_model, this);
    PaymentModel &m = *m_model;
    m.tr = [](const QString &k) { return trevko::tr(k); };
    QPointer<PaymentDialog> self(this);
    // The formatter needs a live widget as its context, hence the QPointer. Once the dialog has
    // gone the text comes back unformatted.
    m.format = [self](const QString &text) {
        if (!self) return text;
        return PrintFormat(self.data()).setFormat(text);
    };
    if (const PlaceOrderProvider *p = PlaceOrderProvider::current()) m.quickMode = p->quickMode;
    // The callbacks for texts and formatting are set before the arguments are copied, while
    // onRedraw follows after it, so copying the arguments cannot reach redraw before the widgets
    // exist.
    m.copyArgs();
    m.onRedraw = [this] { redraw(); };
    // The second display and the cash chips both depend on the total, so they follow a
    // recalculation. The work runs as a detached coroutine, because this callback cannot wait.
    m.onRecalculated = [this] {
        QPointer<PaymentDialog> me(this);
        // The pointer is passed as a parameter, not captured: a coroutine copies its parameters
        // into its own frame, while the captures of this temporary lambda would be gone after the
        // first suspension.
        [](QPointer<PaymentDialog> d) -> QCoro::Task<void> {
            if (!d) co_return;
            co_await d->controller().updateSecondScreenOnDiscount();
            if (!d) co_return;
            co_await d->controller().setAmountChip();
        }(me);
    };
    // redraw uses the widgets without null checks, so build has to come before it.
    build();
    redraw();
}

// Loading starts from here and not from the constructor, so the dialog is already hosted and on
// its way to the screen when the controller may open further dialogs over it.
void PaymentDialog::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A widget gets a show event each time it is shown again, for example after being hidden; the
    // flag lets only the first one schedule the start.
    if (m_scheduled) return;
    m_scheduled = true;
    [](QPointer<PaymentDialog> d) -> QCoro::Task<void> {
        // The short pause gives control back to the event loop before the loading begins. The
        // dialog can be closed in that time, so the pointer is checked afterwards.
        co_await Clock::current().delay(std::chrono::milliseconds(10));
        if (d) co_await d->start();
    }(QPointer<PaymentDialog>(this));
}

// Both callbacks capture this as a plain pointer. Clearing them before the members are destroyed
// keeps a late model change from calling into a dialog that is being taken down.
PaymentDialog::~PaymentDialog()
{
    m_model->onRedraw = nullptr;
    m_model->onRecalculated = nullptr;
}

// Runs the controller's loading once per dialog. m_started is set before the wait, so a second
// call during the loading returns at once, and m_ready turns true only when the loading has
// finished.
QCoro::Task<void> PaymentDialog::start()
{
    if (m_started) co_return;
    m_started = true;
    QPointer<PaymentDialog> self(this);
    co_await m_controller->getInfo();
    if (!self) co_return;
    m_ready = true;
    // Shows the state that getInfo left in the model, whether or not the loading asked for a
    // redraw itself.
    redraw();
}

QString PaymentDialog::t(const QString &key) const { return trevko::tr(key); }

QString PaymentDialog::money(double v) const { return m_model->currency + m_model->fmt(v); }

// Creates the dialog, hands it to a host and suspends until it closes. The caller gets the closing
// text, or nothing when the dialog was dismissed.
QCoro::Task<std::optional<QString>> PaymentDialog::open(QWidget *ctx, std::shared_ptr<PaymentArgs> args)
{
    auto *d = new PaymentDialog(std::move(args));
    QPointer<PaymentDialog> dp(d);
    // The controller ends the dialog through this function. It holds a QPointer, so a settlement
    // step that finishes after the dialog has gone has no effect here.
    d->controller().close = [dp](std::optional<QString> r) {
        if (!dp) return;
        if (r)
            trevkoNav::closeDialog(dp.data(), QVariant(*r));
        else
            trevkoNav::closeDialog(dp.data());
    };
    const DialogResult r = co_await trevkoAlert::openHosted(ctx, d, DialogHost::Kind::Alert, false, [](DialogHost *host) { host->fillWindow(); });
    // Closing without a value and closing with an empty text both reach the caller as nullopt, so
    // a returned text is never empty.
    if (!r || r->toString().isEmpty()) co_return std::nullopt;
    co_return r->toString();
}

// --- layout ------------------------------------------------------------------------

QWidget *PaymentDialog::section(const QString &name)
{
    // Sections are appended to m_body, so the order of the calls in build is the order on screen.
    // m_body must exist before the first call.
    auto *w = new QWidget(this);
    w->setObjectName(name);
    // The layout installs itself on the widget given to its constructor, which also owns it; code
    // that fills the section reaches it through layout().
    new QVBoxLayout(w);
    w->layout()->setContentsMargins(12, 6, 12, 6);
    m_body->addWidget(w);
    return w;
}

// Empties a section so that it can be filled again. It removes widgets that sit directly in the
// box's layout; the contents of a nested layout would be left behind, which is why the fill
// methods wrap their rows in a QWidget.
void PaymentDialog::clearBox(QWidget *box)
{
    QLayout *lay = box->layout();
    while (QLayoutItem *item = lay->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            // The two service charge edits are created once and reused, so they are only hidden
            // and taken out of the layout. Deleting them would leave the members pointing at freed
            // widgets.
            if (w != m_scPer && w != m_scAmt) {
                // Out of the tree at once, so nothing finds the old controls.
                w->setParent(nullptr);
                // Deletion waits for the event loop, because a redraw often starts in the click
                // handler of one of these controls, and that control must outlive its own signal.
                w->deleteLater();
            }
        }
        // takeAt hands the item over to the caller. Deleting it removes the layout entry only, not
        // the widget it referred to.
        delete item;
    }
}

// Creates an edit field bound to one model field in the direction from screen to model; syncEdit
// covers the way back.
QLineEdit *PaymentDialog::modelEdit(QWidget *parent, const QString &name, PaymentModel::Field f, const QString &hint)
{
    QLineEdit *e = paymentui::decimalEdit(parent, hint);
    e->setObjectName(name);
    // textEdited reports typing by the user but not calls of setText, so writing the model's value
    // into the field does not come back as an entry.
    connect(e, &QLineEdit::textEdited, this, [this, f](const QString &text) { m_model->setText(f, text); });
    return e;
}

// Copies the model's value into a field that survives redraws, after the model has changed it on
// its own or corrected what was typed.
void PaymentDialog::syncEdit(QLineEdit *edit, PaymentModel::Field f)
{
    const QString v = m_model->text(f);
    // The text is set only when it differs, because setText moves the cursor to the end. Without
    // the check, a redraw after each typed character would make editing in the middle impossible.
    if (edit->text() != v) {
        const QSignalBlocker block(edit);
        edit->setText(v);
    }
}

// Creates the parts that live as long as the dialog: the two alternative views, the title bar,
// empty sections and the four edit fields. The changing content is added by redraw, so this must
// run once and before it.
void PaymentDialog::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The spinner view and the normal frame share the outer layout, and redraw shows exactly one
    // of them, depending on quick settlement.
    m_quick = new QWidget(this);
    m_quick->setObjectName(QStringLiteral("quickProgress"));
    auto *ql = new QVBoxLayout(m_quick);
    auto *spinner = new QLabel(QStringLiteral("\u231B"), m_quick);
    spinner->setAlignment(Qt::AlignCenter);
    spinner->setFont(trevko::font(40));
    ql->addWidget(spinner);
    outer->addWidget(m_quick, 1);
    m_frame = new QWidget(this);
    auto *col = new QVBoxLayout(m_frame);
    col->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame, 1);
    // Title bar.
    auto *bar = new QWidget(m_frame);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background:%1;").arg(QString::fromLatin1(paymentui::kAccent)));
    auto *bl = new QHBoxLayout(bar);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setStyleSheet(QStringLiteral("color:white;font-weight:bold;font-size:18px;"));
    m_title->setAlignment(Qt::AlignCenter);
    bl->addWidget(m_title, 1);
    m_speaker = new QPushButton(QStringLiteral("\U0001F50A"), bar);
    m_speaker->setObjectName(QStringLiteral("speaker"));
    // The button and its connection are made once; redraw only switches its visibility by the
    // voice setting.
    connect(m_speaker, &QPushButton::clicked, this, [this] { playPayableAmountSound(); });
    bl->addWidget(m_speaker);
    auto *close = new QPushButton(QStringLiteral("\u2715"), bar);
    close->setObjectName(QStringLiteral("close"));
    // The bar's blue is the same in either theme, so is its key's dark mark (the dark theme's white did not read on it).
    close->setStyleSheet(QStringLiteral("color: %1;").arg(ColorHelper::PRIMARYTEXT().name()));
    // Closing without a value makes open return nullopt, as for a sale that was not completed.
    connect(close, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    bl->addWidget(close);
    col->addWidget(bar);
    m_totals = new QWidget(m_frame);
    m_totals->setObjectName(QStringLiteral("totalsCard"));
    new QVBoxLayout(m_totals);
    col->addWidget(m_totals);
    m_scroll = new QScrollArea(m_frame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(m_scroll);
    m_body = new QVBoxLayout(inner);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_scroll->setWidget(inner);
    col->addWidget(m_scroll, 1);
    // Body sections, top to bottom (rebuilt on redraw, edits kept).
    auto *keep = m_scroll->widget();
    (void)keep;
    m_photo = section(QStringLiteral("photoSection"));
    m_orderTypes = section(QStringLiteral("orderTypeSection"));
    m_taxes = section(QStringLiteral("taxSection"));
    m_charges = section(QStringLiteral("chargeSection"));
    {
        auto *row = new QHBoxLayout;
        // The charge row is built here and not in redraw, so both fields keep their focus and
        // cursor while the rest is rebuilt. For the same reason clearBox must not be used on this
        // section.
        m_packagingBox = new QWidget(m_charges);
        auto *pl = new QVBoxLayout(m_packagingBox);
        pl->addWidget(new QLabel(t(QStringLiteral("txt_packaging_charge")), m_packagingBox));
        m_packaging = modelEdit(m_packagingBox, QStringLiteral("packaging"), PaymentModel::Field::packaging, QString());
        pl->addWidget(m_packaging);
        m_deliveryChargeBox = new QWidget(m_charges);
        auto *dl = new QVBoxLayout(m_deliveryChargeBox);
        dl->addWidget(new QLabel(t(QStringLiteral("delivery_charges")), m_deliveryChargeBox));
        m_deliveryCharge = modelEdit(m_deliveryChargeBox, QStringLiteral("deliveryCharge"), PaymentModel::Field::deliveryCharge, QString());
        dl->addWidget(m_deliveryCharge);
        row->addWidget(m_packagingBox);
        row->addWidget(m_deliveryChargeBox);
        // The cast holds because section gives each of its widgets a QVBoxLayout; addLayout is not
        // available through the QLayout pointer.
        static_cast<QVBoxLayout *>(m_charges->layout())->addLayout(row);
    }
    m_payModes = section(QStringLiteral("payModeSection"));
    m_service = section(QStringLiteral("serviceSection"));
    // The two service charge fields start as hidden children of the dialog, because their place
    // depends on the charge type. fillService moves the one that is needed into its section.
    m_scPer = modelEdit(this, QStringLiteral("scPer"), PaymentModel::Field::scPer, t(QStringLiteral("enter_service_charge")));
    m_scAmt = modelEdit(this, QStringLiteral("scAmt"), PaymentModel::Field::scAmt, t(QStringLiteral("enter_amount_value")));
    m_scPer->hide();
    m_scAmt->hide();
    m_offers = section(QStringLiteral("offerSection"));
    m_discount = section(QStringLiteral("discountSection"));
    m_delivery = section(QStringLiteral("deliverySection"));
    m_cash = section(QStringLiteral("cashSection"));
    // Takes up the spare height below the last section, so the sections stay together at the top
    // when few of them are visible.
    m_body->addStretch(1);
    m_footer = new QWidget(m_frame);
    m_footer->setObjectName(QStringLiteral("footer"));
    new QHBoxLayout(m_footer);
    col->addWidget(m_footer);
}

// Brings the whole window in line with the model. It can be called after any change, since each
// part is either emptied and refilled or only has its visibility and values updated.
void PaymentDialog::redraw()
{
    // A model callback during the rebuild would otherwise start a second rebuild inside the first
    // and remove widgets that are still being filled. Such nested calls are dropped, not queued.
    if (m_inRedraw) return;
    m_inRedraw = true;
    PaymentModel &m = *m_model;
    // Quick mode and currency belong to the current order screen and may change while the dialog
    // is open. Without a provider the model keeps the last values.
    if (const PlaceOrderProvider *p = PlaceOrderProvider::current()) {
        m.quickMode = p->quickMode;
        m.currency = p->currency;
    }
    const bool quick = m.quickSettlement();
    m_quick->setVisible(quick);
    m_frame->setVisible(!quick);
    m_title->setText(t(QStringLiteral("txt_grand_total")).toUpper() + QStringLiteral(": ") + money(m.grandTotal));
    m_speaker->setVisible(m.settings.voiceBillAmount);
    fillTotals();
    // Order photo.
    clearBox(m_photo);
    m_photo->setVisible(m.settings.uploadOrderPhoto);
    if (m.settings.uploadOrderPhoto) {
        auto *row = new QWidget(m_photo);
        auto *rl = new QHBoxLayout(row);
        if (!m.photo.isEmpty()) {
            auto *view = new QPushButton(QStringLiteral("View Image"), row);
            view->setObjectName(QStringLiteral("viewImage"));
            connect(view, &QPushButton::clicked, this, [this] {
                // The returned task is not awaited, because nothing here depends on how the image
                // view is closed.
                trevkoAlert::openAlertDialog(this, new ImageDialog(m_model->photo, std::nullopt));
            });
            rl->addWidget(view);
        }
        auto *sel = new QPushButton(QStringLiteral("Select Image"), row);
        sel->setObjectName(QStringLiteral("selectImage"));
        connect(sel, &QPushButton::clicked, this, [this] { selectImg(); });
        rl->addWidget(sel);
        m_photo->layout()->addWidget(row);
    }
    fillOrderTypes();
    fillTaxes();
    // Charges.
    m_charges->setVisible(m.chargeRowShown());
    // The two charge fields are switched separately inside the row, so the row can show one
    // without the other.
    m_packagingBox->setVisible(m.packagingFieldShown());
    m_deliveryChargeBox->setVisible(m.deliveryChargeApplies());
    m_packaging->setReadOnly(m.isMirvo());
    m_deliveryCharge->setReadOnly(m.isMirvo());
    // Comes after the model state has settled and writes only differing texts, so the field being
    // typed in keeps its cursor.
    syncEdit(m_packaging, PaymentModel::Field::packaging);
    syncEdit(m_deliveryCharge, PaymentModel::Field::deliveryCharge);
    fillPayModes();
    fillService();
    fillOffers();
    fillDiscount();
    fillDelivery();
    fillCash();
    fillFooter();
    // Reached on every path through the method, as there is no return after the flag is set. An
    // early return added above would leave the flag on and stop all later redraws.
    m_inRedraw = false;
}

// Rebuilds the row of figures. Subtotal, change due and grand total are always present, while the
// other boxes depend on their settings and amounts.
void PaymentDialog::fillTotals()
{
    PaymentModel &m = *m_model;
    clearBox(m_totals);
    auto *row = new QWidget(m_totals);
    auto *rl = new QHBoxLayout(row);
    // Puts label and value into a single QLabel on two lines, so the object name leads to both.
    // The extra style text lands inside the QLabel rule and can override the default border.
    auto box = [&](const QString &name, const QString &label, const QString &value, const QString &style) {
        auto *b = new QLabel(label.toUpper() + QStringLiteral("\n") + value, row);
        b->setObjectName(name);
        b->setAlignment(Qt::AlignCenter);
        b->setStyleSheet(QStringLiteral("QLabel{border:1px solid #ccc;border-radius:8px;padding:6px;%1}").arg(style));
        return b;
    };
    rl->addWidget(box(QStringLiteral("subTotal"), t(QStringLiteral("txt_subtotal")), money(m.subTotal), QString()));
    // A discount of zero gets no box, so the row stays short for bills without one.
    if (m.discountShown() > 0)
        rl->addWidget(box(QStringLiteral("discountChip"), t(QStringLiteral("txt_discount")), money(m.discountShown()),
                          QStringLiteral("color:#8B0000;")));
    if (m.isMirvo() && m.deliveryOrder)
        rl->addWidget(box(QStringLiteral("deliveryChip"), t(QStringLiteral("delivery_charges")),
                          money(Money::parse(m.deliveryOrder->deliveryCharge)), QString()));
    if (m.args->tip && m.tipAmount > 0)
        rl->addWidget(box(QStringLiteral("tipChip"), t(QStringLiteral("txt_tip")), money(m.tipAmount), QString()));
    if (m.settings.paymentWiseCharges == QLatin1String("enable") && m.ptCharge > 0)
        rl->addWidget(box(QStringLiteral("extraChargeChip"), t(QStringLiteral("extra_charge")), money(m.ptCharge), QString()));
    // Only an amount below zero counts as missing money and gets the red warning look; exactly
    // zero is shown in grey like ordinary change.
    const bool negative = m.changeAmt < 0;
    rl->addWidget(box(QStringLiteral("changeDue"), (negative ? QStringLiteral("\u26A0 ") : QStringLiteral("\u21C4 ")) + t(QStringLiteral("txt_change_due")),
                      money(m.changeAmt), negative ? QStringLiteral("color:#d32f2f;border-color:#d32f2f;") : QStringLiteral("color:#757575;")));
    rl->addStretch(1);
    rl->addWidget(box(QStringLiteral("grandTotalBadge"), t(QStringLiteral("grand_total")), money(m.grandTotal),
                      QStringLiteral("color:white;background:%1;").arg(QString::fromLatin1(paymentui::kAccent))));
    m_totals->layout()->addWidget(row);
}

// Rebuilds the order type chips. An empty list hides the section and ends here, so no lone heading
// appears.
void PaymentDialog::fillOrderTypes()
{
    PaymentModel &m = *m_model;
    clearBox(m_orderTypes);
    m_orderTypes->setVisible(!m.orderTypes.isEmpty());
    if (m.orderTypes.isEmpty()) return;
    m_orderTypes->layout()->addWidget(paymentui::heading(m_orderTypes, t(QStringLiteral("txt_dinein_option"))));
    auto *flow = new ChipFlow(m_orderTypes);
    for (int i = 0; i < m.orderTypes.size(); ++i) {
        const QString ot = m.orderTypes[i];
        QPushButton *c = paymentui::chip(flow, ot, ot == m.orderType, QStringLiteral("orderType_%1").arg(i), PaymentModel::otIcon(ot));
        // The text is captured by value, because the list may have been replaced by the time the
        // chip is tapped.
        connect(c, &QPushButton::clicked, this, [this, ot] { m_model->tapOrderType(ot); });
        flow->add(c);
    }
    m_orderTypes->layout()->addWidget(flow);
}

// Both switches apply to takeaway only. The section appears when at least one of the two settings
// is on, and each switch then follows its own setting.
void PaymentDialog::fillTaxes()
{
    PaymentModel &m = *m_model;
    clearBox(m_taxes);
    const bool shown = (m.settings.manualIgst || m.settings.b2bInvoice) && m.action == QLatin1String("takeaway");
    m_taxes->setVisible(shown);
    if (!shown) return;
    if (m.settings.manualIgst) {
        auto *row = new QWidget(m_taxes);
        auto *rl = new QHBoxLayout(row);
        auto *sw = new QCheckBox(QStringLiteral("IGST Sale"), row);
        sw->setObjectName(QStringLiteral("igstSwitch"));
        // The state is set before the signal is connected, so filling the box does not look like a
        // tap by the cashier.
        sw->setChecked(m.igstChosen);
        connect(sw, &QCheckBox::toggled, this, [this](bool on) {
            m_model->igstChosen = on;
            // Redraws at once, because the supply state button next to the switch depends on this
            // choice.
            redraw();
        });
        rl->addWidget(sw);
        // Needs both the chosen IGST sale and a known state; the button opens chooseState to
        // replace the state.
        if (m.igstChosen && m.supplyState) {
            auto *st = new QPushButton(m.supplyState->name.value_or(QString()), row);
            st->setObjectName(QStringLiteral("supplyState"));
            connect(st, &QPushButton::clicked, this, [this] { chooseState(); });
            rl->addWidget(st);
        }
        rl->addStretch(1);
        m_taxes->layout()->addWidget(row);
    }
    if (m.settings.b2bInvoice) {
        auto *sw = new QCheckBox(QStringLiteral("B2B E-Invoice"), m_taxes);
        sw->setObjectName(QStringLiteral("b2bSwitch"));
        sw->setChecked(m.b2bChosen);
        connect(sw, &QCheckBox::toggled, this, [this](bool on) {
            m_model->b2bChosen = on;
            redraw();
        });
        m_taxes->layout()->addWidget(sw);
    }
}

// Lets the cashier pick the supply state and stores it in the model. The dialog may be destroyed
// while the picker is open, so the pointer is checked before the model is used.
QCoro::Task<void> PaymentDialog::chooseState()
{
    QPointer<PaymentDialog> self(this);
    const std::optional<CountryPojo> st = co_await StateDialog::open(this);
    // Closing the picker without a choice leaves the earlier state in place.
    if (!self || !st) co_return;
    m_model->supplyState = st;
    redraw();
}

// Rebuilds the payment method chips from the model's list, four to a line; an empty list hides the
// section.
void PaymentDialog::fillPayModes()
{
    PaymentModel &m = *m_model;
    clearBox(m_payModes);
    m_payModes->setVisible(!m.payModes.empty());
    if (m.payModes.empty()) return;
    m_payModes->layout()->addWidget(paymentui::heading(m_payModes, t(QStringLiteral("txt_payment_method"))));
    auto *flow = new ChipFlow(m_payModes, 4);
    for (size_t i = 0; i < m.payModes.size(); ++i) {
        const PaymentMode &pm = m.payModes[i];
        // The selection is matched by id, not by name, so two modes of the same type remain
        // distinct. An absent id is compared as an empty text.
        const bool sel = m.selMode && m.selMode->id.value_or(QString()) == pm.id.value_or(QString());
        const QString name = pm.type.value_or(QString());
        QPushButton *c = paymentui::chip(flow, name, sel, QStringLiteral("payMode_%1").arg(i),
                                         sel ? QStringLiteral("check_circle") : PaymentModel::pmIcon(name));
        // The handler passes the position in payModes, so a change to that list needs a redraw
        // before the next tap, or the chip would point at another mode.
        connect(c, &QPushButton::clicked, this, [this, i] { m_model->tapPayMode(i); });
        flow->add(c);
    }
    m_payModes->layout()->addWidget(flow);
}

// Rebuilds the service charge section: a heading with the amount, a switch between percent and
// fixed amount, and the input that fits the chosen type. With neither type chosen only the heading
// row appears.
void PaymentDialog::fillService()
{
    PaymentModel &m = *m_model;
    clearBox(m_service);
    m_service->setVisible(m.settings.serviceChargeOn);
    if (!m.settings.serviceChargeOn) return;
    auto *head = new QWidget(m_service);
    auto *hl = new QHBoxLayout(head);
    auto *label = new QLabel(m.settings.serviceChargeLabel + QStringLiteral("  ") + money(m.serviceChargeAmt), head);
    label->setObjectName(QStringLiteral("scHeading"));
    hl->addWidget(label, 1);
    auto *per = paymentui::chip(head, QStringLiteral(" ") + t(QStringLiteral("txt_per")), m.serviceChargeType == QLatin1String("per"),
                                QStringLiteral("scPerSeg"), QStringLiteral("percent"));
    auto *amt = paymentui::chip(head, t(QStringLiteral("txt_amount")), m.serviceChargeType == QLatin1String("amount"),
                                QStringLiteral("scAmtSeg"), QStringLiteral("dialpad"));
    connect(per, &QPushButton::clicked, this, [this] { m_model->tapServiceSegment(QStringLiteral("per")); });
    connect(amt, &QPushButton::clicked, this, [this] { m_model->tapServiceSegment(QStringLiteral("amount")); });
    hl->addWidget(per);
    hl->addWidget(amt);
    m_service->layout()->addWidget(head);
    if (m.serviceChargeType == QLatin1String("per")) {
        auto *flow = new ChipFlow(m_service, 5);
        for (const QString &chip : m.serviceChargeChips) {
            // The custom chip sits in the same list as the percentages and is told apart by its
            // text. It is shown in capitals with an edit icon, where a plain entry such as "5"
            // becomes "5%".
            const bool custom = chip == m.customChip();
            QPushButton *c = paymentui::chip(flow, custom ? chip.toUpper() : chip + QStringLiteral("%"), chip == m.serviceChargeChip,
                                             QStringLiteral("sc_") + (custom ? QStringLiteral("custom") : chip),
                                             custom ? QStringLiteral("edit") : QString());
            connect(c, &QPushButton::clicked, this, [this, chip] { m_model->tapServiceChip(chip); });
            flow->add(c);
        }
        m_service->layout()->addWidget(flow);
        if (m.customServiceCharge) {
            syncEdit(m_scPer, PaymentModel::Field::scPer);
            // setParent hides a widget in Qt, and clearBox has hidden this one as well, so the
            // show call after it is needed each time.
            m_scPer->setParent(m_service);
            m_service->layout()->addWidget(m_scPer);
            m_scPer->show();
        }
    } else if (m.serviceChargeType == QLatin1String("amount")) {
        // Uses the second long-lived field in the same way: take over the model's value first,
        // then move the field into the section and show it.
        syncEdit(m_scAmt, PaymentModel::Field::scAmt);
        m_scAmt->setParent(m_service);
        m_service->layout()->addWidget(m_scAmt);
        m_scAmt->show();
    }
}

// Rebuilds the offer chips and, for a selected offer with a free item, a row to see, change or
// remove that item.
void PaymentDialog::fillOffers()
{
    PaymentModel &m = *m_model;
    clearBox(m_offers);
    m_offers->setVisible(!m.discounts.empty());
    if (m.discounts.empty()) return;
    m_offers->layout()->addWidget(paymentui::heading(m_offers, t(QStringLiteral("txt_offer"))));
    auto *flow = new ChipFlow(m_offers, 4);
    for (size_t i = 0; i < m.discounts.size(); ++i) {
        const DiscountPojo &d = m.discounts[i];
        // Matches by id, because the selected offer carries its own state, such as the free item
        // picked for it.
        const bool sel = m.selDiscount && m.selDiscount->id == d.id;
        const QString type = d.discountType.value_or(QString());
        const QString icon = type == QLatin1String("percentage") ? QStringLiteral("percent")
                             : type == QLatin1String("amount")   ? QStringLiteral("sell")
                             : type == QLatin1String("free_items") ? QStringLiteral("redeem")
                                                                   : QStringLiteral("discount");
        QPushButton *c = paymentui::chip(flow, d.name.value_or(QString()) + QStringLiteral("  ") + PaymentModel::offerBadge(d), sel,
                                         QStringLiteral("offer_%1").arg(i), icon);
        if (sel) c->setStyleSheet(QStringLiteral("QPushButton{background:#063970;color:white;border:2px solid #063970;border-radius:14px;padding:6px 12px;}"));
        c->setMaximumWidth(230);
        connect(c, &QPushButton::clicked, this, [this, i] { tapOffer(i); });
        flow->add(c);
    }
    m_offers->layout()->addWidget(flow);
    if (m.selDiscount && m.selDiscount->discountType == QStringLiteral("free_items")) {
        auto *row = new QWidget(m_offers);
        auto *rl = new QHBoxLayout(row);
        // Without a picked item the row shows a grey prompt and leaves out the edit button, while
        // the remove button stays available.
        const bool chosen = m.selDiscount->freeItem.has_value();
        auto *name = new QLabel(chosen ? m.selDiscount->freeItem->dishname.value_or(QString()) : QStringLiteral("Select free item"), row);
        name->setObjectName(QStringLiteral("freeItemName"));
        if (!chosen) name->setStyleSheet(QStringLiteral("color:#9e9e9e;"));
        rl->addWidget(name, 1);
        if (chosen) {
            auto *edit = new QPushButton(QStringLiteral("\u270E"), row);
            edit->setObjectName(QStringLiteral("freeItemEdit"));
            // pickFreeItem works with a position in discounts, so the selected offer is looked up
            // by its id: with offers a, b, c and b selected, index becomes 1.
            size_t index = 0;
            for (size_t i = 0; i < m.discounts.size(); ++i)
                if (m.discounts[i].id == m.selDiscount->id) index = i;
            connect(edit, &QPushButton::clicked, this, [this, index] { pickFreeItem(index); });
            rl->addWidget(edit);
        }
        auto *remove = new QPushButton(QStringLiteral("\u2715"), row);
        remove->setObjectName(QStringLiteral("freeItemRemove"));
        connect(remove, &QPushButton::clicked, this, [this] { m_model->removeFreeItem(); });
        rl->addWidget(remove);
        m_offers->layout()->addWidget(row);
    }
}

// The model decides what a tap means. Only when it answers pickFreeItem is a dialog needed; in the
// other cases the tap is already dealt with.
QCoro::Task<void> PaymentDialog::tapOffer(size_t index)
{
    if (m_model->tapOffer(index) == PaymentModel::OfferTap::pickFreeItem) co_await pickFreeItem(index);
}

// Asks for the free item of one offer and reports the answer to the model. It serves both the
// first choice after tapOffer and the later change through the edit button.
QCoro::Task<void> PaymentDialog::pickFreeItem(size_t index)
{
    QPointer<PaymentDialog> self(this);
    PaymentModel &m = *m_model;
    // Guards the accesses to discounts below against a position that is no longer in the list.
    if (index >= m.discounts.size()) co_return;
    auto opener = paymentdialogs::openers().freeItem;
    std::optional<DishPojo> item;
    // When no opener is installed the cashier gets a notice, and item stays empty for the report
    // to the model.
    if (!opener) {
        paymentdialogs::notAvailable(this);
    } else {
        // The candidates come from the offer's own item id and the current action. The item picked
        // earlier goes along to the opener as well.
        const std::vector<DishPojo> items = DBDishes::getItemList(this, m.discounts[index].itemId.value_or(QString()), m.action);
        item = co_await opener(this, items, m.discounts[index].freeItem);
        // m refers to the model owned by the dialog, so neither may be used once the dialog has
        // gone.
        if (!self) co_return;
    }
    // Called for an empty answer too, so the model learns that no item was picked and can settle
    // the state of the offer.
    m_model->freeItemPicked(index, item);
}

// Rebuilds the bill discount section, with percentage chips or a single amount box depending on
// the discount type.
void PaymentDialog::fillDiscount()
{
    PaymentModel &m = *m_model;
    clearBox(m_discount);
    m_discount->setVisible(m.showDiscount);
    if (!m.showDiscount) return;
    auto *head = new QWidget(m_discount);
    auto *hl = new QHBoxLayout(head);
    hl->addWidget(paymentui::heading(head, t(QStringLiteral("txt_discount"))), 1);
    auto *per = paymentui::chip(head, t(QStringLiteral("txt_per")), m.discountType == QLatin1String("per"), QStringLiteral("disPerSeg"), QStringLiteral("percent"));
    auto *amt = paymentui::chip(head, t(QStringLiteral("txt_amount")), m.discountType == QLatin1String("amount"), QStringLiteral("disAmtSeg"), QStringLiteral("dialpad"));
    connect(per, &QPushButton::clicked, this, [this] { m_model->tapDiscountSegment(QStringLiteral("per")); });
    connect(amt, &QPushButton::clicked, this, [this] { m_model->tapDiscountSegment(QStringLiteral("amount")); });
    hl->addWidget(per);
    hl->addWidget(amt);
    m_discount->layout()->addWidget(head);
    if (m.discountType == QLatin1String("per")) {
        auto *flow = new ChipFlow(m_discount, 5);
        for (const QString &chip : m.discountChips) {
            const bool custom = chip == m.customChip();
            QPushButton *c = paymentui::chip(flow, custom ? chip.toUpper() : chip + QStringLiteral("%"), m.discountChipChosen(chip),
                                             QStringLiteral("dis_") + (custom ? QStringLiteral("custom") : chip),
                                             custom ? QStringLiteral("edit") : QString());
            // chip and custom are captured by value, since the loop variables are gone when the
            // tap comes. The model handles the tap first, and its answer says whether the notice
            // about excluded dishes is due.
            connect(c, &QPushButton::clicked, this, [this, chip, custom] {
                QPointer<PaymentDialog> self(this);
                const bool alert = m_model->tapDiscountChip(chip);
                if (alert) {
                    QStringList names;
                    // Lists the dishes the discount does not cover, separated by commas, so the
                    // cashier sees why the reduction may be smaller than expected.
                    for (const DishOrderPojo &l : m_model->nonDiscLines) names << l.dishname.value_or(QString());
                    TrevkoAlert::customAlert(t(QStringLiteral("don't_apply_discount")),
                                             t(QStringLiteral("discount_cant_apply_items")) + QStringLiteral("\n") + names.join(QLatin1Char(',')),
                                             this);
                }
                // The keypad opens only if the model really took the custom chip, which
                // discountPer shows. The pointer is checked first, as the tap and the notice may
                // have run other code.
                if (self && custom && m_model->discountPer == chip) showDiscountNumpad(true);
            });
            flow->add(c);
        }
        m_discount->layout()->addWidget(flow);
        const QString perText = m.text(PaymentModel::Field::disPer);
        // Custom entry has its own box only once a percentage exists; it shows the value and
        // reopens the keypad for a correction.
        if (m.customDiscount && !perText.isEmpty()) {
            auto *box = new QPushButton(perText + QStringLiteral("%  \u270E"), m_discount);
            box->setObjectName(QStringLiteral("disCustomBox"));
            connect(box, &QPushButton::clicked, this, [this] { showDiscountNumpad(true); });
            m_discount->layout()->addWidget(box);
        }
    } else if (m.discountType == QLatin1String("amount")) {
        const QString amtText = m.text(PaymentModel::Field::disAmt);
        // An empty amount shows the prompt in small type, an entered one the figure with a pencil
        // in large type. Either way a tap opens the amount keypad.
        auto *box = new QPushButton(amtText.isEmpty() ? t(QStringLiteral("enter_amount_value")) : amtText + QStringLiteral("  \u270E"), m_discount);
        box->setObjectName(QStringLiteral("disAmtBox"));
        box->setFont(trevko::font(amtText.isEmpty() ? 14 : 22));
        connect(box, &QPushButton::clicked, this, [this] { showDiscountNumpad(false); });
        m_discount->layout()->addWidget(box);
    }
}

// Opens the keypad for the percentage or the amount. Entries reach the model with every key, so
// the bill follows the typing and closing the keypad does not undo them.
QCoro::Task<void> PaymentDialog::showDiscountNumpad(bool percentage)
{
    QPointer<PaymentDialog> self(this);
    const PaymentModel::Field f = percentage ? PaymentModel::Field::disPer : PaymentModel::Field::disAmt;
    // The text is stored and then read back, so the keypad shows what the model accepted, not what
    // was typed. If the dialog has gone, the typed text is returned unchanged.
    auto *pad = new PaymentKeypad(t(percentage ? QStringLiteral("txt_per") : QStringLiteral("txt_amount")), m_model->text(f), percentage,
                                  [self, f](QString next) {
                                      if (!self) return next;
                                      self->m_model->setText(f, next);
                                      return self->m_model->text(f);
                                  });
    co_await openKeypad(this, pad);
    // Redraws however the keypad was closed, because the model may have changed before that.
    if (self) redraw();
}

// Rebuilds the delivery section: when, by which type and, for a scheduled order, at what time. It
// is shown for the delivery action only.
void PaymentDialog::fillDelivery()
{
    PaymentModel &m = *m_model;
    clearBox(m_delivery);
    const bool shown = m.action == QLatin1String("delivery");
    m_delivery->setVisible(shown);
    if (!shown) return;
    // The setting is a text, so it is compared with "true"; any other value leaves out the choice
    // of when.
    if (m.settings.advanceOrder == QLatin1String("true")) {
        m_delivery->layout()->addWidget(paymentui::heading(m_delivery, t(QStringLiteral("order_type"))));
        auto *flow = new ChipFlow(m_delivery);
        for (int i = 0; i < m.deliveryWhenOptions.size(); ++i) {
            const QString v = m.deliveryWhenOptions[i];
            QPushButton *c = paymentui::chip(flow, v, v == m.deliveryWhen, QStringLiteral("when_%1").arg(i), PaymentModel::otIcon(v));
            connect(c, &QPushButton::clicked, this, [this, v] { m_model->tapDeliveryWhen(v); });
            flow->add(c);
        }
        m_delivery->layout()->addWidget(flow);
    }
    m_delivery->layout()->addWidget(paymentui::heading(m_delivery, t(QStringLiteral("delivery_type"))));
    auto *flow = new ChipFlow(m_delivery);
    for (int i = 0; i < m.deliveryTypeOptions.size(); ++i) {
        const QString v = m.deliveryTypeOptions[i];
        QPushButton *c = paymentui::chip(flow, v, v == m.deliveryType, QStringLiteral("dtype_%1").arg(i), PaymentModel::dtIcon(v));
        connect(c, &QPushButton::clicked, this, [this, v] { m_model->tapDeliveryType(v); });
        flow->add(c);
    }
    m_delivery->layout()->addWidget(flow);
    // The second option stands for a scheduled order, so the order of deliveryWhenOptions matters
    // here. value(1) gives an empty text instead of failing when the list has a single entry.
    if (!m.deliveryWhenOptions.isEmpty() && m.deliveryWhen == m.deliveryWhenOptions.value(1)) {
        m_delivery->layout()->addWidget(new QLabel(t(QStringLiteral("pickup_delivery_datetime")), m_delivery));
        auto *field = new QPushButton(m.advanceTimeText, m_delivery);
        field->setObjectName(QStringLiteral("pickupTime"));
        connect(field, &QPushButton::clicked, this, [this] { selectDate(); });
        m_delivery->layout()->addWidget(field);
    }
}

// Picks the scheduled time in two steps, day and then time. The model is updated after the day
// already, so leaving the time picker keeps the new day.
QCoro::Task<void> PaymentDialog::selectDate()
{
    QPointer<PaymentDialog> self(this);
    PaymentModel &m = *m_model;
    // Read once and used for the day range and for the final check, so both measure against the
    // moment the field was tapped.
    const QDateTime now = Clock::current().now();
    // The default range ends on 1 January of next year. A stored max_date counts days from today
    // instead: "7" on 10 May allows days up to 17 May.
    QDate last(now.date().year() + 1, 1, 1);
    const QString maxDate = KeyConst::retriveString(QStringLiteral("max_date"));
    if (!maxDate.isEmpty()) last = now.date().addDays(maxDate.toInt());
    const std::optional<QDate> day = co_await trevkoCustom::chooseDate(this, m.advanceTime.date(), now.date(), last);
    if (!self || !day) co_return;
    // Changes the day and keeps the time of day chosen before.
    m.advanceTime = QDateTime(*day, m.advanceTime.time());
    m.advanceTimeText = m.advanceTime.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    // Midnight of the chosen day lies before now when that day is today, so the time picker then
    // starts 15 minutes ahead: at 14:20 it opens at 14:35. A later day keeps the earlier time of
    // day.
    if (QDateTime(*day, QTime(0, 0)) < now) m.advanceTime = QDateTime(*day, QTime(now.time().hour(), now.time().minute())).addSecs(15 * 60);
    redraw();
    const std::optional<QTime> time = co_await trevkoCustom::chooseTime(this, m.advanceTime);
    if (!self || !time) co_return;
    const QDateTime chosen(*day, QTime(time->hour(), time->minute()));
    // The time must be strictly later than now, and seconds count: at 14:20:30 a choice of 14:20
    // is refused and 14:21 accepted. After a refusal the model keeps the time set before.
    if (chosen > now) {
        m.advanceTime = chosen;
        m.advanceTimeText = chosen.toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    } else {
        ApiResponse().showMsg(this, t(QStringLiteral("invalid_time")));
    }
    redraw();
}

// Rebuilds the cash chips and the box for a custom amount; the model decides whether cash entry
// applies at all.
void PaymentDialog::fillCash()
{
    PaymentModel &m = *m_model;
    clearBox(m_cash);
    const bool shown = m.cashAreaShown();
    m_cash->setVisible(shown);
    if (!shown) return;
    m_cash->layout()->addWidget(paymentui::heading(m_cash, t(QStringLiteral("txt_amount"))));
    auto *flow = new ChipFlow(m_cash, 6);
    for (int i = 0; i < m.amountChips.size(); ++i) {
        const QString chip = m.amountChips[i];
        // The custom chip must be the last one and carry the capitalised label, so an amount
        // elsewhere in the list is not taken for it.
        const bool custom = i == m.amountChips.size() - 1 && chip == m.customChip().toUpper();
        QPushButton *c = paymentui::chip(flow, chip, chip == m.amountChip, QStringLiteral("cash_%1").arg(i), custom ? QStringLiteral("edit") : QString());
        connect(c, &QPushButton::clicked, this, [this, chip] {
            QPointer<PaymentDialog> self(this);
            // The model says whether the tap needs the keypad. For a fixed amount the second
            // display is updated at once; for a custom one that waits until the keypad is
            // submitted.
            const bool keypad = m_model->tapAmountChip(chip);
            if (!self) return;
            if (keypad) {
                showCustomAmountKeypad();
            } else {
                m_controller->updateSecondScreenOnDiscount();
            }
        });
        flow->add(c);
    }
    m_cash->layout()->addWidget(flow);
    const QString cash = m.text(PaymentModel::Field::cash);
    // Shows the custom amount once there is one and lets the cashier open the keypad again to
    // change it.
    if (m.customAmount && !cash.isEmpty()) {
        auto *box = new QPushButton(QStringLiteral("\u2714 ") + cash + QStringLiteral("  \u270E"), m_cash);
        box->setObjectName(QStringLiteral("cashCustomBox"));
        connect(box, &QPushButton::clicked, this, [this] { showCustomAmountKeypad(); });
        m_cash->layout()->addWidget(box);
    }
}

// Works like the discount keypad, with each key stored in the model and read back, and adds an
// update of the second display at the end.
QCoro::Task<void> PaymentDialog::showCustomAmountKeypad()
{
    QPointer<PaymentDialog> self(this);
    auto *pad = new PaymentKeypad(t(QStringLiteral("txt_amount")), m_model->text(PaymentModel::Field::cash), false,
                                  [self](QString next) {
                                      if (!self) return next;
                                      self->m_model->setText(PaymentModel::Field::cash, next);
                                      return self->m_model->text(PaymentModel::Field::cash);
                                  });
    const DialogResult r = co_await openKeypad(this, pad);
    if (!self) co_return;
    // A result exists only when the amount was submitted. After closing without a value the
    // customer's display is not updated from here, though keys already typed remain in the model.
    if (r) co_await m_controller->updateSecondScreenOnDiscount();
    if (self) redraw();
}

// Rebuilds the footer, because its buttons depend on the action: a delivery has pay later as its
// main button and pay now beside it, other actions a single continue button.
void PaymentDialog::fillFooter()
{
    PaymentModel &m = *m_model;
    clearBox(m_footer);
    if (m.partialButtonShown()) {
        auto *b = new QPushButton(t(QStringLiteral("txt_partial_amount")), m_footer);
        b->setObjectName(QStringLiteral("partial"));
        b->setStyleSheet(QStringLiteral("QPushButton{background:#FB8C00;color:white;padding:10px;border-radius:6px;}"));
        // The task is started and not awaited; the controller itself ignores a tap while an
        // earlier try is still running.
        connect(b, &QPushButton::clicked, this, [this] { m_controller->btnPartialClick(); });
        m_footer->layout()->addWidget(b);
    }
    const bool delivery = m.action == QLatin1String("delivery");
    auto *main = new QPushButton(t(delivery ? QStringLiteral("btn_pay_later") : QStringLiteral("btn_continue")), m_footer);
    main->setObjectName(QStringLiteral("mainButton"));
    main->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;padding:10px;border-radius:6px;}").arg(QString::fromLatin1(paymentui::kAccent)));
    connect(main, &QPushButton::clicked, this, [this] { m_controller->mainButton(); });
    m_footer->layout()->addWidget(main);
    if (delivery) {
        auto *pay = new QPushButton(t(QStringLiteral("pay_now")), m_footer);
        pay->setObjectName(QStringLiteral("payNow"));
        connect(pay, &QPushButton::clicked, this, [this] { m_controller->payNowButton(); });
        m_footer->layout()->addWidget(pay);
    }
}

// Lets the cashier choose one image file for the order and stores its path, not its contents, in
// the model.
QCoro::Task<void> PaymentDialog::selectImg()
{
    QPointer<PaymentDialog> self(this);
    auto *picker = new QFileDialog(this, QString(), QString(), QStringLiteral("Images (*.png *.jpg *.jpeg)"));
    picker->setFileMode(QFileDialog::ExistingFile);
    // The picker deletes itself on closing, which is why it is held through a QPointer and its
    // file list is read only while it still exists.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QFileDialog> pp(picker);
    picker->open();
    // open returns at once and the picker reports back through the event loop, so waiting for
    // finished after it does not miss the answer and does not block the window.
    const int code = co_await qCoro(picker, &QFileDialog::finished);
    if (!self) co_return;
    const QStringList files = pp ? pp->selectedFiles() : QStringList();
    // A cancelled picker leaves the earlier photo in place. The list is checked as well, so that
    // front is not called on an empty one.
    if (code != QDialog::Accepted || files.isEmpty()) {
        qDebug().noquote() << "image picker: nothing picked";
        co_return;
    }
    m_model->photo = files.front();
    redraw();
}

void PaymentDialog::playPayableAmountSound()
{
    const QString code = KeyConst::retriveString(QStringLiteral("countrycode"));
    // Without a stored country code the cashier gets a message and nothing further happens.
    if (code.isEmpty()) {
        ApiResponse().showMsg(this, t(QStringLiteral("select_india")));
        return;
    }
    if (code == QLatin1String("+91")) qDebug().noquote() << amountInWords(m_model->grandTotal);
}
