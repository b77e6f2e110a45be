/*
 * Looks a membership card up on the server and shows either its holder or the reason for a
 * refusal. A typed number goes straight to checkCardNumber(), and scan() puts the scanned code in
 * the same box before calling it. The outcome is kept in m_holder and m_reply, and redraw()
 * derives the panel, the banner and the Continue button from these two alone, so they must be set
 * before it runs. Skip closes with a plain string and Continue with the holder record, which lets
 * the opener tell them apart by type.
 */
#include "ui/customer/card_membership_dialog.h"

#include "apis/authentication_api.h"
#include "flows/billing_dialogs.h"
#include "helper/dimen_helper.h"
#include "rules/customer_form.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/common/clear_layout.h"
#include "ui/common/dialog_surface.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Missing, empty and the literal text "null" all show as a long dash, so a box in the panel is not
// left blank.
QString shown(const OptText &t)
{
    const QString v = t.value_or(QString());
    return v.isEmpty() || v == QLatin1String("null") ? QStringLiteral("\u2014") : v;
}

// A label over its value in a small box; the value takes at most two lines.
QWidget *valueBox(const QString &labelKey, const QString &value, const QColor &valueColour, const QString &name)
{
    auto *box = new QFrame;
    box->setObjectName(name);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 6px; }")
                           .arg(name, trevko::css(trevko::dividerColor())));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(10, 6, 10, 6);
    col->setSpacing(2);
    auto *label = new QLabel(trevko::tr(labelKey), box);
    label->setObjectName(QStringLiteral("label"));
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::theme().smallText)));
    col->addWidget(label);
    auto *v = new QLabel(box);
    v->setObjectName(QStringLiteral("value"));
    v->setWordWrap(true);
    v->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(trevko::css(valueColour)));
    // Two lines at most; a longer value ends with an ellipsis.
    const QFontMetrics fm(trevko::font(15, QFont::DemiBold));
    // The limit is the width of two lines of 220 pixels: a text 500 wide is cut to fit 440, and
    // one of exactly 440 stays whole.
    QString text = value;
    if (fm.horizontalAdvance(text) > 2 * 220) text = fm.elidedText(text, Qt::ElideRight, 2 * 220);
    v->setText(text);
    // With a line spacing of 20 the value may grow to 44 pixels, which keeps neighbouring boxes in
    // the grid close in height.
    v->setMaximumHeight(2 * fm.lineSpacing() + 4);
    col->addWidget(v);
    return box;
}

} // namespace

CardMembershipDialog::CardMembershipDialog(QWidget *parent) : AlertFrame(parent), m_cardNo(new TextController({}, this))
{
    trevko::dialogSurface(this, QStringLiteral("CardMembershipDialog"));
    QWidget *title =
        AlertDialogStyle::title(this, trevko::tr(QStringLiteral("membership_card")), QStringLiteral("card_membership"));
    // The scan button needs a horizontal title row to sit in; with another kind of layout the
    // dialog works without it.
    if (auto *row = qobject_cast<QHBoxLayout *>(title->layout())) {
        auto *scanBtn = new QToolButton(title);
        scanBtn->setObjectName(QStringLiteral("scan"));
        scanBtn->setIcon(trevko::icon(QStringLiteral("qr_code_scanner"), 22, trevko::baseColor()));
        scanBtn->setIconSize(QSize(22, 22));
        scanBtn->setAutoRaise(true);
        scanBtn->setCursor(Qt::PointingHandCursor);
        connect(scanBtn, &QToolButton::clicked, this, [this] { scan(); });
        // Inserting at count - 1 puts the button just before the last item of the row: with three
        // items it goes in at index 2.
        row->insertWidget(row->count() - 1, scanBtn, 0, Qt::AlignTop);
    }
    column()->addWidget(title);

    m_box = new TrevkoSearch(m_cardNo, {.searchClick = [this] { checkCardNumber(); }}, this);
    m_box->setObjectName(QStringLiteral("cardNumber"));
    column()->addWidget(m_box);

    m_panelHost = new QWidget(this);
    m_panelHost->setObjectName(QStringLiteral("holderHost"));
    m_panelLayout = new QVBoxLayout(m_panelHost);
    m_panelLayout->setContentsMargins(0, 0, 0, 0);
    column()->addWidget(m_panelHost);

    m_banner = new QLabel(this);
    m_banner->setObjectName(QStringLiteral("refusal"));
    m_banner->setWordWrap(true);
    m_banner->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 10px;"
                                           " font-size: 14px; }")
                                .arg(trevko::css(trevko::withOpacity(trevko::redColor(), 0.1)),
                                     trevko::css(trevko::darkRed())));
    column()->addWidget(m_banner);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    auto *skip = new QPushButton(trevko::tr(QStringLiteral("btn_skip")).toUpper(), this);
    skip->setObjectName(QStringLiteral("skip"));
    // Inside a dialog Qt lets Enter press an auto-default button. With that off, Enter in the
    // number box cannot skip the card by accident.
    skip->setAutoDefault(false);
    skip->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::redColor()));
    connect(skip, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(QStringLiteral("skip"))); });
    actions->addWidget(skip);
    m_continue = new QPushButton(trevko::tr(QStringLiteral("btn_continue")).toUpper(), this);
    m_continue->setObjectName(QStringLiteral("continue"));
    m_continue->setAutoDefault(false);
    m_continue->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    connect(m_continue, &QPushButton::clicked, this, [this] {
        // The holder is copied into the result, so it outlives the dialog. The button is hidden
        // while there is no holder, and this test keeps the dereference valid in every case.
        if (m_holder) trevkoNav::closeDialog(this, QVariant::fromValue(*m_holder));
    });
    actions->addWidget(m_continue);
    column()->addLayout(actions);
    // The first pass runs with no holder and no reply, which hides the panel, the banner and
    // Continue until a card has been checked.
    redraw();
}

void CardMembershipDialog::fitToWindow(const QWidget *window)
{
    setMinimumWidth(int(DimenHelper::contextBoxWidth(window)));
    setMaximumWidth(int(DimenHelper::contextBoxWidth(window, QStringLiteral("max"))));
}

// The returned panel has no parent yet; redraw() hands it to the panel layout, which gives it one.
// It is built anew for each holder and never updated in place.
QWidget *CardMembershipDialog::holderPanel(const CustomerPojo &c)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("holder"));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    auto *heading = new QWidget(panel);
    auto *hr = new QHBoxLayout(heading);
    hr->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(heading);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("person"), 20, trevko::baseColor()));
    hr->addWidget(icon);
    auto *ht = new QLabel(trevko::tr(QStringLiteral("customer_details")), heading);
    ht->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(trevko::css(trevko::theme().onSurface)));
    hr->addWidget(ht, 1);
    grid->addWidget(heading, 0, 0, 1, 2);
    grid->addWidget(valueBox(QStringLiteral("txt_name"), shown(c.name), trevko::baseColor(), QStringLiteral("holderName")), 1, 0);
    grid->addWidget(valueBox(QStringLiteral("txt_phone_number"), shown(c.phoneNo), trevko::baseColor(),
                             QStringLiteral("holderPhone")), 1, 1);
    grid->addWidget(valueBox(QStringLiteral("issue_date"), shown(c.cardIssueDate), trevko::redColor(),
                             QStringLiteral("issueDate")), 2, 0);
    grid->addWidget(valueBox(QStringLiteral("expiry_date"), shown(c.cardExpiryDate), trevko::redColor(),
                             QStringLiteral("expiryDate")), 2, 1);
    const QString tax = c.taxId.value_or(QString());
    // The tax box takes a full row of its own and is left out without a tax number, where the
    // other boxes would show a dash.
    if (!tax.isEmpty())
        grid->addWidget(valueBox(QStringLiteral("txt_tax"), QStringLiteral("# ") + tax, trevko::baseColor(),
                                 QStringLiteral("holderTax")), 3, 0, 1, 2);
    return panel;
}

void CardMembershipDialog::redraw()
{
    // The old panel goes first, or a second lookup would stack its holder under the previous one.
    trevko::clearLayout(m_panelLayout);
    if (m_holder) m_panelLayout->addWidget(holderPanel(*m_holder));
    m_panelHost->setVisible(m_holder.has_value());
    // The banner needs a reply whose success is 0 and no holder. Before the first lookup, or after
    // a reply that was not an object, neither banner nor panel shows.
    const bool refused = !m_holder && m_reply && customerForm::successIs(*m_reply, 0);
    m_banner->setText(refused ? rec::textFormOrWhenNull(*m_reply, "message", QString()) : QString());
    m_banner->setVisible(refused);
    m_continue->setVisible(m_holder.has_value());
    // The panel and banner come and go, so the dialog is resized to what is visible now.
    adjustSize();
}

QCoro::Task<void> CardMembershipDialog::checkCardNumber()
{
    const QString number = m_cardNo->text();
    // One lookup runs at a time: a second click during the wait returns here, so two replies
    // cannot race to set the holder.
    if (number.isEmpty() || m_busy) co_return;
    // The dialog can be closed and deleted while the reply is awaited. The guarded pointer turns
    // null then, and no member may be touched after the wait before it is tested.
    QPointer<CardMembershipDialog> self(this);
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    m_busy = true;
    const Json reply = co_await authenticationAPI::checkCard(this, number);
    if (!self) co_return;
    m_busy = false;
    // Both results of the previous card are dropped before the new reply is read, so a failed
    // lookup cannot leave the earlier holder ready for Continue.
    m_holder.reset();
    m_reply.reset();
    if (reply.is_object()) m_reply = reply;
    const customerForm::CardReply r = customerForm::readCardReply(reply, number);
    // The number is passed along with the reply because readCardReply() decides on the holder from
    // both.
    m_holder = r.holder;
    if (r.invalidCard) customerui::toast(this, trevko::tr(QStringLiteral("invalid_card_no")));
    redraw();
}

QCoro::Task<void> CardMembershipDialog::scan()
{
    QPointer<CardMembershipDialog> self(this);
    const DialogResult r = co_await trevkoNav::openRoute(this, QStringLiteral("ScanBarcode"));
    // A cancelled scan, a result that is not a string or an empty code leaves the typed number as
    // it was and starts no lookup.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    const QString code = r->toString();
    if (code.isEmpty()) co_return;
    m_cardNo->setText(code);
    co_await checkCardNumber();
}

namespace {

// The initializer of this constant runs at program start and registers the opener under its name,
// so callers need no reference to the class. The constant itself is not read.
const bool kInstalled = [] {
    billingdlg::install(QStringLiteral("CardMembershipDialog"), [](QWidget *ctx, QVariantMap) -> QCoro::Task<DialogResult> {
        const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new CardMembershipDialog, true);
        co_return r;
    });
    return true;
}();

} // namespace
