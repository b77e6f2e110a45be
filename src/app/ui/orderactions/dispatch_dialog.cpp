/*
 * Builds two order dialogs and turns their taps into an answer or into server requests.
 * DispatchDialog keeps the choice in m_self and m_driver; an accepted tap sets one of them and
 * rebuilds the body with redraw(), and done() closes with a DispatchAnswer that open() unpacks
 * from the dialog result. RiderDialog keeps the mask flag itself but leaves the temperature in its
 * text field until updateData() sends both, one after the other. Since updateData() waits on the
 * network, it checks after each reply that the dialog still exists.
 */
#include "ui/orderactions/dispatch_dialog.h"

#include "apis/api_response.h"
#include "apis/order_api.h"
#include "apis/screen_feedback.h"
#include "rules/order_dialog_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/tap_frame.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/base_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

// A QVariant carries the answer from done() to open(), which tells it from other results by this
// meta type.
Q_DECLARE_METATYPE(orderdialogs::DispatchAnswer)

DispatchDialog::DispatchDialog(std::vector<Waiter> drivers, Order_DetailPojo order, QWidget *parent)
    : AlertFrame(parent), m_drivers(std::move(drivers)), m_order(std::move(order))
{
    trevko::dialogSurface(this, QStringLiteral("DispatchDialog"));
    // The parameters were moved into the members above, so the rule has to read m_order and
    // m_drivers; the parameters are already moved from here.
    const orderdlg::DispatchStart s = orderdlg::dispatchStart(m_order, m_drivers.empty());
    m_self = s.selfChosen;
    m_choiceShown = s.choiceShown;
    m_selfOffered = s.selfOffered;
    column()->addWidget(AlertDialogStyle::title(this, orderui::tr(QStringLiteral("txt_dispatch")),
                                                QStringLiteral("delivery_dining")));
    auto *body = new QWidget(this);
    m_body = new QVBoxLayout(body);
    m_body->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(body, 1);
    // Stays in the dialog until a driver is chosen: a toast alone is gone
    // before the cashier looks up from the list.
    m_hint = new QLabel(orderui::tr(QStringLiteral("driver_not_select")), this);
    m_hint->setObjectName(QStringLiteral("driverHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(trevko::css(trevko::darkRed())));
    // Hidden until done() finds no driver. It sits outside m_body, so redraw() does not remove it.
    m_hint->hide();
    column()->addWidget(m_hint);
    auto *doneBtn = new TrevkoButton(orderui::tr(QStringLiteral("done")).toUpper(), [this] { done(); });
    doneBtn->setObjectName(QStringLiteral("done"));
    column()->addWidget(doneBtn);
    setMinimumWidth(360);
    redraw();
}

// Throws away the body's widgets and builds them again from the flags, so a change of m_self or
// m_driver shows only after a call to it. With the choice hidden only the driver list can appear,
// and with m_self set as well the body stays empty.
void DispatchDialog::redraw()
{
    orderui::clear(m_body);
    if (m_choiceShown) {
        auto *row = new QHBoxLayout;
        if (m_selfOffered) {
            auto *self = new TrevkoRadio(m_self, orderui::tr(QStringLiteral("txt_self")), 15, [this] { tapSelf(); });
            self->setObjectName(QStringLiteral("self"));
            row->addWidget(self);
        }
        // Drawn as the opposite of m_self, so the two radios are never both on.
        auto *via = new TrevkoRadio(!m_self, orderui::tr(QStringLiteral("via_driver")), 15, [this] { tapViaDriver(); });
        via->setObjectName(QStringLiteral("viaDriver"));
        row->addWidget(via);
        row->addStretch(1);
        m_body->addLayout(row);
    }
    if (!m_self) rowsUI();
}

// Adds one tappable row per driver, in list order. A row carries its index and not the record,
// which holds because m_drivers is not changed after construction.
void DispatchDialog::rowsUI()
{
    auto *caption = new QLabel(orderui::tr(QStringLiteral("select_driver")));
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(trevko::font(15, QFont::DemiBold));
    m_body->addWidget(caption);
    auto *list = new QWidget;
    auto *v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < int(m_drivers.size()); ++i) {
        const Waiter &w = m_drivers[size_t(i)];
        // The mark is decided by sameDriver() and not by the index, so each row that rule matches
        // with the chosen record is marked.
        const bool on = m_driver && orderdlg::sameDriver(*m_driver, w);
        auto *row = new TapFrame([this, i] { tapDriver(i); });
        row->setObjectName(QStringLiteral("driver%1").arg(i));
        row->setProperty("chosen", on);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(6, 6, 6, 6);
        auto *mark = new QLabel(row);
        mark->setPixmap(trevko::iconPixmap(on ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                                           20, trevko::onTheme(on ? trevko::baseColor() : trevko::grayColor())));
        h->addWidget(mark);
        auto *name = new QLabel(w.wnm.value_or(QString()), row);
        name->setFont(trevko::font(15, on ? QFont::Bold : QFont::Normal));
        if (on) name->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::baseText())));
        h->addWidget(name, 1);
        v->addWidget(row);
    }
    v->addStretch(1);
    QWidget *area = orderui::scrolling(list, 320);
    m_body->addWidget(area, 1);
    // Called once the rows are in the list and the area is in the layout, with the same 320 the
    // area was made with.
    orderui::fitScrolling(area, 320);
}

// Leaves m_driver as it is: going back to the driver list shows the earlier pick still marked,
// while done() ignores it as long as m_self is set.
void DispatchDialog::tapSelf()
{
    m_self = true;
    m_hint->hide();
    redraw();
}

// With no drivers the switch is refused with a toast and m_self stays as it was, so a tap here
// cannot lead to an empty list.
void DispatchDialog::tapViaDriver()
{
    if (m_drivers.empty()) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("empty_driver_list")));
        return;
    }
    m_self = false;
    redraw();
}

// Ignores an index outside the list: with three drivers, 0 to 2 are taken, while 3 or -1 changes
// nothing. The record is copied into m_driver, not pointed to.
void DispatchDialog::tapDriver(int index)
{
    if (index < 0 || index >= int(m_drivers.size())) return;
    m_driver = m_drivers[size_t(index)];
    m_hint->hide();
    redraw();
}

// Self wins over a picked driver, and its answer carries no driver. With neither, the dialog stays
// open and shows the lasting hint as well as a toast.
void DispatchDialog::done()
{
    orderdialogs::DispatchAnswer a;
    if (m_self) {
        a.self = true;
    } else if (!m_driver) {
        m_hint->show();
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("driver_not_select")));
        return;
    } else {
        a.driver = *m_driver;
    }
    trevkoNav::closeDialog(this, QVariant::fromValue(a));
}

// Answers nullopt when the dialog ends without a result and also when the result has an unexpected
// type, so a caller can treat both as nothing chosen.
QCoro::Task<std::optional<orderdialogs::DispatchAnswer>> DispatchDialog::open(QWidget *ctx, std::vector<Waiter> drivers,
                                                                              Order_DetailPojo order)
{
    auto *d = new DispatchDialog(std::move(drivers), std::move(order));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, d);
    if (!r) co_return std::nullopt;
    if (r->metaType() == QMetaType::fromType<orderdialogs::DispatchAnswer>())
        co_return r->value<orderdialogs::DispatchAnswer>();
    // A scripted answer may be the text "self" or a driver record.
    if (r->metaType() == QMetaType::fromType<QString>() && r->toString() == QLatin1String("self"))
        co_return orderdialogs::DispatchAnswer{true, {}};
    if (r->metaType() == QMetaType::fromType<Waiter>()) co_return orderdialogs::DispatchAnswer{false, r->value<Waiter>()};
    co_return std::nullopt;
}

// --- RiderDialog --------------------------------------------------------------------

RiderDialog::RiderDialog(QString orderRef, QString phone, QWidget *parent)
    : AlertFrame(parent), m_orderRef(std::move(orderRef)), m_phone(std::move(phone))
{
    trevko::dialogSurface(this, QStringLiteral("RiderDialog"));
    column()->addWidget(AlertDialogStyle::title(this, orderui::tr(QStringLiteral("update_rider_info")),
                                                QStringLiteral("two_wheeler")));
    auto *sw = new QWidget(this);
    m_switchRow = new QVBoxLayout(sw);
    m_switchRow->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(sw);
    TextFieldOpts opts;
    opts.textInputType = KeyboardKind::Decimal;
    opts.inputFormatters.push_back(std::make_shared<DecimalTextInputFormatter>());
    m_temp = new TrevkoTextField(orderui::tr(QStringLiteral("rider_body_temperature")), opts, this);
    m_temp->setObjectName(QStringLiteral("temperature"));
    column()->addWidget(m_temp);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *close = new TrevkoGRAYButton(orderui::tr(QStringLiteral("txt_close")).toUpper(),
                                       [this] { trevkoNav::closeDialog(this); });
    close->setObjectName(QStringLiteral("close"));
    QPointer<RiderDialog> self(this);
    auto *submit = new TrevkoButton(orderui::tr(QStringLiteral("btn_submit")).toUpper(), [self] {
        if (self) self->updateData();
    });
    submit->setObjectName(QStringLiteral("submit"));
    buttons->addWidget(close, 1);
    buttons->addWidget(submit, 1);
    column()->addLayout(buttons);
    setMinimumWidth(360);
    redraw();
}

// Rebuilds just the switch row. The temperature field lies outside m_switchRow, so typed text
// survives a toggle of the mask.
void RiderDialog::redraw()
{
    orderui::clear(m_switchRow);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("health_and_safety"), 22, trevko::baseColor()));
    row->addWidget(icon);
    row->addWidget(new QLabel(orderui::tr(QStringLiteral("wear_mask"))), 1);
    auto *toggle = trevkoCustom::trevkoSwitch(m_mask, [this](bool on) { setMask(on); });
    toggle->setObjectName(QStringLiteral("mask"));
    row->addWidget(toggle);
    m_switchRow->addLayout(row);
}

void RiderDialog::setMask(bool on)
{
    m_mask = on;
    redraw();
}

namespace {
// The value is compared as text with "1"; a reply that is no object or lacks the key counts as not
// successful.
bool successOne(const Json &r) { return r.is_object() && r.contains("success") && rec::textForm(r["success"]) == QLatin1String("1"); }
// An absent or null message becomes an empty string, which updateData() takes as nothing to show.
QString messageOf(const Json &r)
{
    if (!r.is_object() || !r.contains("message") || r["message"].is_null()) return QString();
    return rec::textForm(r["message"]);
}
} // namespace

// Sends the mask first and the temperature after its reply, under one progress display. If the
// temperature is not accepted the dialog stays open, and another Submit sends both requests again.
QCoro::Task<void> RiderDialog::updateData()
{
    QPointer<RiderDialog> self(this);
    ScreenFeedback::current().showProgress(this);
    const Json mask = co_await orderAPI::riderWearMask(m_orderRef, m_mask, this);
    // When the dialog went away during the first request its members are gone too, so the second
    // request is not sent, but the progress still has to be taken down.
    if (!self) {
        ScreenFeedback::current().hideProgress();
        co_return;
    }
    if (mask.is_object()) {
        // Two toasts may follow one reply: the fixed success text and then the server's own
        // message.
        if (successOne(mask)) ApiResponse().showMsg(this, orderui::tr(QStringLiteral("rider_mask_success")));
        if (const QString m = messageOf(mask); !m.isEmpty()) ApiResponse().showMsg(this, m);
    }
    // Sent whatever the first reply was.
    const Json temp = co_await orderAPI::riderBodyTemp(m_orderRef, m_temp->text(), m_phone, this);
    // Comes before the check on self, since the progress has to end even if the dialog is gone.
    ScreenFeedback::current().hideProgress();
    if (!self || !temp.is_object()) co_return;
    const QString message = messageOf(temp);
    if (successOne(temp)) {
        // The dialog closes: its messages go to the window under it.
        DialogHost *host = DialogHost::of(this);
        // Looked up before the close, while the dialog still has its host, and guarded because the
        // window below could itself be destroyed.
        QPointer<QWidget> under(host ? host->parentWidget() : nullptr);
        trevkoNav::closeDialog(this);
        ApiResponse().showMsg(under, orderui::tr(QStringLiteral("rider_body_temp_success")));
        if (!message.isEmpty()) ApiResponse().showMsg(under, message);
        co_return;
    }
    if (!message.isEmpty()) ApiResponse().showMsg(this, message);
}

// Finishes when the dialog has closed and drops the result, so the caller cannot tell a submit
// from a plain close.
QCoro::Task<void> RiderDialog::open(QWidget *ctx, QString orderRef, QString phone)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new RiderDialog(std::move(orderRef), std::move(phone)));
    (void)r;
}
