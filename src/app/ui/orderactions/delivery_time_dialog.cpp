/*
 * Two dialogs that ask for a time in minutes through the same rows: four presets and a custom
 * entry marked by 0. In both, a tap stores the row in m_chosen and redraw rebuilds the rows and
 * shows the custom field only for 0. DeliveryTimeDialog keeps a full date and time in m_held, and
 * its submit either hands that back as text or sends it to the server. PreparationTimeDialog
 * answers with a text worked out from the chosen row and the typed minutes.
 */
#include "ui/orderactions/delivery_time_dialog.h"

#include "apis/order_api.h"
#include "helper/clock.h"
#include "model/record_rules.h"
#include "rules/order_dialog_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/dialog_surface.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace timerows {
// Each pair is a label and its minutes, with 0 kept for the custom row. The values must stay
// distinct, because they also pick the marked row and form the object names. The labels are
// translated anew on each call.
std::vector<std::pair<QString, int>> rows()
{
    const QString minutes = orderui::tr(QStringLiteral("txt_minutes"));
    return {{QStringLiteral("15 ") + minutes, 15},
            {QStringLiteral("30 ") + minutes, 30},
            {QStringLiteral("45 ") + minutes, 45},
            {QStringLiteral("1 ") + orderui::tr(QStringLiteral("txt_hour")), 60},
            {orderui::tr(QStringLiteral("custom")), 0}};
}
} // namespace timerows

namespace {

QWidget *buttonRow(QWidget *owner, std::function<void()> close, std::function<void()> submit)
{
    auto *w = new QWidget(owner);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    auto *c = new TrevkoGRAYButton(orderui::tr(QStringLiteral("txt_close")).toUpper(), std::move(close));
    c->setObjectName(QStringLiteral("close"));
    auto *s = new TrevkoButton(orderui::tr(QStringLiteral("btn_submit")).toUpper(), std::move(submit));
    s->setObjectName(QStringLiteral("submit"));
    h->addWidget(c, 1);
    h->addWidget(s, 1);
    return w;
}

// The value serves three ends: it names the frame and the radio, and it marks the row when it
// equals chosen. With value 30 and chosen 30, row30 is switched on, and tinted if tint is set.
QWidget *tmRow(const QString &label, int value, int chosen, bool tint, std::function<void()> onTap)
{
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("row%1").arg(value));
    const bool on = value == chosen;
    if (tint && on)
        frame->setStyleSheet(QStringLiteral("#row%1 { background: %2; border-radius: 6px; }")
                                 .arg(value)
                                 .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *h = new QHBoxLayout(frame);
    h->setContentsMargins(6, 2, 6, 2);
    auto *radio = new TrevkoRadio(on, label, 15, std::move(onTap), frame);
    radio->setObjectName(QStringLiteral("radio%1").arg(value));
    h->addWidget(radio, 1);
    return frame;
}

// The column of the time rows, added to the dialog's.
QVBoxLayout *addRowsColumn(AlertFrame *dialog)
{
    auto *rows = new QWidget(dialog);
    auto *col = new QVBoxLayout(rows);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    dialog->column()->addWidget(rows);
    return col;
}

// The preset rows and "custom", the chosen one marked (tinted with tint); a
// tap chooses the row's minutes.
void fillRows(QVBoxLayout *rows, int chosen, bool tint, const std::function<void(int)> &choose)
{
    orderui::clear(rows);
    for (const auto &[label, value] : timerows::rows()) {
        // The minutes are copied into the tap handler, as the list being looped over is a
        // temporary that ends with the loop.
        const int v = value;
        rows->addWidget(tmRow(label, v, chosen, tint, [choose, v] { choose(v); }));
    }
}

} // namespace

// --- DeliveryTimeDialog ---------------------------------------------------------------

DeliveryTimeDialog::DeliveryTimeDialog(std::optional<QString> orderId, std::optional<QString> title, QWidget *parent)
    : AlertFrame(parent), m_orderId(std::move(orderId)), m_held(clockNow()), m_customText(new TextController(QString(), this))
{
    trevko::dialogSurface(this, QStringLiteral("DeliveryTimeDialog"));
    column()->addWidget(AlertDialogStyle::title(this, title.value_or(orderui::tr(QStringLiteral("delivery_time"))),
                                                QStringLiteral("schedule")));
    m_expected = new QLabel(this);
    m_expected->setObjectName(QStringLiteral("expected"));
    m_expected->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px; padding: 8px;")
                                  .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    column()->addWidget(m_expected);
    column()->addWidget(orderui::heading(orderui::tr(QStringLiteral("delivery_in"))));
    m_rows = addRowsColumn(this);

    TextFieldOpts opts;
    opts.ctrl = m_customText;
    // Nothing can be typed here; a click opens the time chooser and pickTime writes the text. An
    // empty field therefore means that no time has been picked yet, which is what the validator
    // tests.
    opts.isReadOnly = true;
    QPointer<DeliveryTimeDialog> self(this);
    opts.onClick = [self] {
        if (self) self->pickTime();
    };
    opts.validatorFun = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return orderui::tr(QStringLiteral("empty_time"));
        return std::nullopt;
    };
    m_customField = new TrevkoTextField(orderui::tr(QStringLiteral("select_time")), opts, this);
    m_customField->setObjectName(QStringLiteral("customTime"));
    column()->addWidget(m_customField);
    column()->addWidget(buttonRow(
        this, [this] { trevkoNav::closeDialog(this); }, [self] {
            if (self) self->submit();
        }));
    setMinimumWidth(380);
    // Runs last because it uses the rows, the custom field and the expected label created above.
    redraw();
}

// m_held starts as the clock time at opening, which is nobody's choice. The time is therefore
// added only once a preset is chosen or a custom time has been picked; before that the label
// stands alone.
QString DeliveryTimeDialog::expectedText() const
{
    QString text = orderui::tr(QStringLiteral("expected_time")) + QStringLiteral(": ");
    if (m_chosen > 0 || !m_customText->text().isEmpty()) text += m_held.toString(QStringLiteral("dd-MM-yyyy HH:mm"));
    return text;
}

// Rebuilds the rows so that the mark follows m_chosen, then updates the custom field and the
// expected time to match.
void DeliveryTimeDialog::redraw()
{
    fillRows(m_rows, m_chosen, true, [this](int v) { chooseRow(v); });
    m_customField->setVisible(m_chosen == 0);
    m_expected->setText(expectedText());
}

void DeliveryTimeDialog::chooseRow(int minutes)
{
    // Presets count from the moment of the tap, not from when the dialog was opened, so tapping
    // the same row again later gives a later time. The custom row has no minutes to add.
    if (minutes > 0) m_held = orderdlg::presetTime(clockNow(), minutes);
    m_chosen = minutes;
    redraw();
}

// Opens the time chooser with m_held and waits. Cancelling changes nothing.
QCoro::Task<void> DeliveryTimeDialog::pickTime()
{
    QPointer<DeliveryTimeDialog> self(this);
    const std::optional<QTime> t = co_await trevkoCustom::chooseTime(this, m_held);
    if (!self || !t) co_return;
    // The chooser gives only hours and minutes; pickedTime makes a full date and time from them
    // with m_held and the clock. It may also give nothing, and then m_held and the shown text both
    // stay as they were.
    if (const std::optional<QDateTime> picked = orderdlg::pickedTime(m_held, t->hour(), t->minute(), clockNow())) {
        m_held = *picked;
        m_customText->setText(m_held.toString(QStringLiteral("HH:mm")));
    }
    redraw();
}

// Has two ways to finish. Without an order id the dialog closes with the time as text and the
// caller uses it; with one, the server is asked to store the time, and the dialog closes only when
// it reports success.
QCoro::Task<void> DeliveryTimeDialog::submit()
{
    QPointer<DeliveryTimeDialog> self(this);
    // validate gives a true value when there is an error, so an empty custom time stops here.
    // Presets skip the check, because their field is hidden and may well be empty.
    if (m_chosen == 0 && m_customField->validate()) co_return;
    if (!m_orderId) {
        trevkoNav::closeDialog(this, QVariant(m_held.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        co_return;
    }
    const Json reply = co_await orderAPI::updateDeliveryTm(*m_orderId, m_held, this);
    // The dialog can be closed while the request is under way; closeDialog must not be called on
    // it then.
    if (!self) co_return;
    // The reply must be an object that has the key before the key is read. Success is compared as
    // text, and any other reply leaves the dialog open with its choice.
    if (reply.is_object() && reply.contains("success") && rec::textForm(reply["success"]) == QLatin1String("1"))
        trevkoNav::closeDialog(this, QVariant(QStringLiteral("updated")));
}

// The answer depends on the order id: the chosen time as text without one, or the word "updated"
// with one. The caller has to know which form it asked for.
QCoro::Task<std::optional<QString>> DeliveryTimeDialog::open(QWidget *ctx, std::optional<QString> orderId,
                                                             std::optional<QString> title)
{
    auto *d = new DeliveryTimeDialog(std::move(orderId), std::move(title));
    return orderui::openForText(ctx, d);
}

// --- PreparationTimeDialog -------------------------------------------------------------

PreparationTimeDialog::PreparationTimeDialog(QWidget *parent) : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("PreparationTimeDialog"));
    column()->addWidget(AlertDialogStyle::title(this, orderui::tr(QStringLiteral("choose_preparation_time")),
                                                QStringLiteral("timer")));
    m_rows = addRowsColumn(this);
    TextFieldOpts opts;
    opts.textInputType = KeyboardKind::Number; // digits only: anything else typed is dropped
    opts.validatorFun = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return orderui::tr(QStringLiteral("empty_value"));
        return std::nullopt;
    };
    m_field = new TrevkoTextField(orderui::tr(QStringLiteral("enter_time_in_min")), opts, this);
    m_field->setObjectName(QStringLiteral("minutes"));
    column()->addWidget(m_field);
    column()->addWidget(buttonRow(this, [this] { trevkoNav::closeDialog(this); }, [this] { submit(); }));
    setMinimumWidth(360);
    redraw();
}

// Same rebuild as in the delivery dialog, but with no tint, so only the radio shows which row is
// chosen.
void PreparationTimeDialog::redraw()
{
    fillRows(m_rows, m_chosen, false, [this](int v) { chooseRow(v); });
    m_field->setVisible(m_chosen == 0);
}

void PreparationTimeDialog::chooseRow(int minutes)
{
    m_chosen = minutes;
    redraw();
}

void PreparationTimeDialog::submit()
{
    // The typed minutes are checked only on the custom row, where the field is visible; an empty
    // field keeps the dialog open.
    if (m_chosen == 0 && m_field->validate()) return;
    // Both the row and the typed text are handed over, and preparationAnswer decides between them.
    // It can also give nothing, which the branch below handles.
    const std::optional<QString> answer = orderdlg::preparationAnswer(m_chosen, m_field->text());
    if (answer)
        trevkoNav::closeDialog(this, QVariant(*answer));
    else
        trevkoNav::closeDialog(this); // nothing chosen: the acceptance goes on without a time
}

// An empty answer has two sources that the caller cannot tell apart: the close button, and a
// submit that yielded no time.
QCoro::Task<std::optional<QString>> PreparationTimeDialog::open(QWidget *ctx)
{
    return orderui::openForText(ctx, new PreparationTimeDialog);
}
