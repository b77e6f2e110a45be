/*
 * Shows one card's number and expiry date in a form and sends the changed pair to the outlet
 * server. The controller and the member fields hold the entered values, while redraw() throws away
 * the form and builds a new one from them, so whatever changes the expiry date or the tick calls
 * redraw() afterwards. Scanning writes straight into the controller and needs no rebuild.
 * Submitting checks the form, then the date, and closes the screen only when the server reports
 * success.
 */
#include "screens/customer/edit_card_screen.h"

#include "apis/api_response.h"
#include "apis/authentication_api.h"
#include "helper/clock.h"
#include "rules/customer_form.h"
#include "rules/wallet_rules.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/common/clear_layout.h"

#include <QApplication>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("EditCardScreen"), [](const RouteTarget &t) {
        // The route's first value must hold exactly a CardPojo: std::any_cast throws on any other
        // type, and at(0) throws on an empty list.
        return std::make_unique<EditCardScreen>(std::any_cast<CardPojo>(t.values.at(0)));
    });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// Typed characters pass only when they are ASCII letters or digits.
class CardNumberFormatter : public TextInputFormatter {
public:
    // Rebuilds the text without the refused characters and moves the selection with it: each end
    // counts only the kept characters before it. For "12-34" with the cursor at 3, the text
    // becomes "1234" and the cursor lands at 2, still between "2" and "3".
    TextEditingValue formatEditUpdate(const TextEditingValue &, const TextEditingValue &v) const override
    {
        QString out;
        int start = 0, end = 0;
        for (int i = 0; i < v.text.size(); ++i) {
            const QChar c = v.text.at(i);
            const bool keep = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
            if (keep) out.append(c);
            if (i < v.selectionStart && keep) ++start;
            if (i < v.selectionEnd && keep) ++end;
        }
        return {out, start, end};
    }
};

void discard(QWidget *w) { trevko::discardWidget(w); }

} // namespace

// The number controller is a child of the screen, not of the form, so typed text outlives each
// redraw().
EditCardScreen::EditCardScreen(CardPojo card, QWidget *parent)
    : QWidget(parent), m_card(std::move(card)), m_number(new TextController(m_card.cardNumber.value_or(QString()), this))
{
    setObjectName(QStringLiteral("EditCardScreen"));
    setAutoFillBackground(true);
    const QString stored = m_card.cardExpiryDate.value_or(QString());
    if (!stored.isEmpty()) {
        const QDate d = QDate::fromString(stored, QStringLiteral("yyyy-MM-dd"));
        // A stored date that doesn't parse as yyyy-MM-dd leaves the expiry empty, and submit()
        // then asks for one.
        if (d.isValid()) m_expiry = d;
    }
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(orderWidgets::appBar(this, QStringLiteral("Edit Card")));
    redraw();
}

void EditCardScreen::redraw()
{
    discard(m_body);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("editCardBody"));
    auto *outer = new QVBoxLayout(body);
    m_body = body;
    m_root->addWidget(body, 1);

    auto *form = new QFrame;
    form->setObjectName(QStringLiteral("editCardForm"));
    form->setStyleSheet(ItemMasterTheme::softPanel(this).styleSheet(QStringLiteral("editCardForm")));
    m_form = form;
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    // The callbacks below hold a guarded pointer, which turns null when the screen is destroyed,
    // so a late click does nothing.
    QPointer<EditCardScreen> self(this);

    auto *scanBtn = new QToolButton;
    scanBtn->setObjectName(QStringLiteral("scanCard"));
    scanBtn->setIcon(trevko::icon(QStringLiteral("qr_code_scanner"), 22, trevko::baseColor()));
    scanBtn->setAutoRaise(true);
    connect(scanBtn, &QToolButton::clicked, this, [self] {
        if (self) self->scan();
    });
    TextFieldOpts numberOpts;
    numberOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_card_number"));
    numberOpts.inputFormatters = {std::make_shared<CardNumberFormatter>()};
    numberOpts.suffixWidget = scanBtn;
    col->addWidget(customerui::field(QStringLiteral("card_number"), QStringLiteral("cardNumber"), m_number, numberOpts));

    TextFieldOpts expiryOpts;
    // The date can't be typed: a click opens the picker, and the shown text is a snapshot of
    // m_expiry taken at this build.
    expiryOpts.isReadOnly = true;
    expiryOpts.val = customerui::birthText(m_expiry);
    expiryOpts.suffix = QStringLiteral("calendar_today");
    expiryOpts.onClick = [self] {
        if (self) self->selectDate();
    };
    col->addWidget(customerui::field(QStringLiteral("expiry_date"), QStringLiteral("expiryDate"), nullptr, expiryOpts));

    auto *years = new TrevkoCheckBox(m_years25, QStringLiteral("For 25 years membership"), 15, 500, [self] {
        if (self) self->toggle25Years();
    }, false, form);
    years->setObjectName(QStringLiteral("years25"));
    col->addWidget(years);
    auto *submitBtn = new TrevkoButton(tx("btn_submit"), [self] {
        if (self) self->submit();
    }, TrevkoButton::Opts{.curved = true}, form);
    submitBtn->setObjectName(QStringLiteral("submit"));
    col->addWidget(submitBtn);

    auto *holder = new ItemMasterDialogBody(form, body);
    holder->fitTo(this);
    outer->addStretch(1);
    outer->addWidget(holder, 0, Qt::AlignHCenter);
    outer->addStretch(2);
}

// Suspends while the date dialog is open, so the screen may be gone on return; closing without a
// choice keeps the old date.
QCoro::Task<void> EditCardScreen::selectDate()
{
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    QPointer<EditCardScreen> self(this);
    const walletRules::ExpiryPicker p = walletRules::expiryPicker(clockNow().date(), m_expiry);
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, p.initial, p.first, p.last);
    if (!self || !picked) co_return;
    m_expiry = picked;
    redraw();
}

QCoro::Task<void> EditCardScreen::scan()
{
    QPointer<EditCardScreen> self(this);
    const std::optional<QString> code = co_await customerui::scanCardNumber(this);
    if (!self || !code) co_return;
    // A scanned code is taken whole.
    m_number->setText(*code);
}

// Ticking replaces the expiry with the one walletRules derives from today's date; unticking leaves
// the date as it stands.
void EditCardScreen::toggle25Years()
{
    m_years25 = !m_years25;
    if (m_years25) m_expiry = walletRules::twentyFiveYears(clockNow().date());
    redraw();
}

QCoro::Task<void> EditCardScreen::submit()
{
    // A save already under way ends the call here, so a second click can't send the same change
    // twice.
    if (m_busy || !m_form || !trevkoForm::validate(m_form)) co_return;
    if (!m_expiry) {
        ApiResponse().showMsg(this, tx("empty_expiry_date"));
        co_return;
    }
    QPointer<EditCardScreen> self(this);
    // Set only after the checks have passed; an early return above would otherwise leave the form
    // locked.
    m_busy = true;
    const QString id = m_card.id.value_or(QString());
    const QString number = m_number->text();
    const QString date = m_expiry->toString(QStringLiteral("yyyy-MM-dd"));
    const Json reply = co_await authenticationAPI::updateCard(id, number, date, this);
    // The reply may arrive after the screen has closed, and no member may be touched then.
    if (!self) co_return;
    m_busy = false;
    if (customerForm::successIs(reply, 1)) {
        trevkoNav::pop(this, QVariant(QStringLiteral("updated")));
        co_return;
    }
    // On a refusal the screen stays open with its values, so the cashier can correct them and
    // submit again; the server's own message is shown if it has text.
    if (reply.is_object() && reply.contains("message")) {
        const QString message = rec::textFormOrWhenNull(reply, "message", QString());
        if (!message.isEmpty()) ApiResponse().showMsg(this, message);
    }
}
