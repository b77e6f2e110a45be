/*
 * Shows a search field and, once the flow object reports points, the amount with buttons to apply
 * or skip it; without points only skip is offered. A search copies the field's text into the flow,
 * waits for its answer and redraws from its state. Either button closes the dialog, and the value
 * it closes with tells the opener what was chosen.
 */
#include "ui/loyalty/qova_dialog.h"

#include "flows/billing_dialogs.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace loyaltyui;

QovaDialog::QovaDialog(QString billAmount, std::optional<CustomerPojo> cardCust, QWidget *parent)
    : LoyaltyFrame(QStringLiteral("QovaDialog"), tl("qova"), {}, parent), m_flow(std::move(billAmount)),
      m_search(new TextController({}, this))
{
    // The phone is filled in before the first redraw, and only a phone that is not empty starts a
    // search by itself.
    m_search->setText(loyaltyRules::firstPhone(cardCust));
    redraw();
    if (!m_search->text().isEmpty()) searchSoon(this);
}

QCoro::Task<void> QovaDialog::searchCust()
{
    // The dialog may be closed and deleted during the wait, so the guarded pointer is tested
    // before any member is touched again.
    QPointer<QovaDialog> self(this);
    dropFocus();
    m_flow.searchText = m_search->text();
    co_await m_flow.searchCust(this);
    if (!self) co_return;
    redraw();
}

void QovaDialog::apply() { trevkoNav::closeDialog(this, QVariant::fromValue(m_flow.applyResult())); }

// Closes with a plain true, which the opener can tell from the value that apply builds.
void QovaDialog::skip() { trevkoNav::closeDialog(this, QVariant(true)); }

void QovaDialog::redraw()
{
    clearBody();
    SearchOpts opts;
    opts.hintTxt = tl("search_customer");
    opts.searchClick = [this] { searchCust(); };
    auto *search = new TrevkoSearch(m_search, opts);
    search->setObjectName(QStringLiteral("search"));
    body()->addWidget(search);
    if (m_flow.hasPoints()) {
        body()->addWidget(text(tl("txt_discount"), QStringLiteral("discountLabel")));
        const QColor base = trevko::baseColor();
        body()->addWidget(text(m_flow.points(), QStringLiteral("points"), 22, true, &base));
        body()->addLayout(sideBySide(redButton(tl("btn_skip"), QStringLiteral("skip"), [this] { skip(); }),
                                     button(tl("apply"), QStringLiteral("apply"), [this] { apply(); })));
    } else {
        body()->addWidget(redButton(tl("btn_skip"), QStringLiteral("skip"), [this] { skip(); }));
    }
    body()->addStretch(1);
    settle();
}

QCoro::Task<DialogResult> QovaDialog::open(QWidget *context, QString billAmount, std::optional<CustomerPojo> cardCust)
{
    auto *dlg = new QovaDialog(std::move(billAmount), std::move(cardCust));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dlg, true);
    co_return r;
}

namespace {

// The constant exists for its initialiser, which registers the opener while the program's static
// objects are being set up.
const bool kInstalled = [] {
    billingdlg::install(QStringLiteral("QovaDialog"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        std::optional<CustomerPojo> card;
        const QVariant c = args.value(QStringLiteral("cardCust"));
        // A card that is missing or of another type leaves the optional empty, and the dialog then
        // opens without a phone.
        if (c.metaType() == QMetaType::fromType<CustomerPojo>()) card = c.value<CustomerPojo>();
        const DialogResult r = co_await QovaDialog::open(ctx, args.value(QStringLiteral("amount")).toString(), card);
        co_return r;
    });
    return true;
}();

} // namespace
