/*
 * Asks the cashier which of a reward's items to add to the cart, and in what quantity. m_choice
 * holds the state: a row tap, plus or minus changes it, and redraw() then rebuilds the body from
 * it. askMissing() is the way in for a loyalty dialog; it checks the cart first and opens the
 * question only when the check finds the items absent. The answer travels as a QVariant through
 * the dialog's close, and open() turns it back into a typed optional.
 */
#include "ui/loyalty/reward_alert_dialog.h"

#include "helper/app_const.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QVBoxLayout>

using namespace loyaltyui;

RewardAlertDialog::RewardAlertDialog(std::vector<DishPojo> items, std::vector<loyaltyRules::RewardQty> maps,
                                     QWidget *parent)
    : LoyaltyFrame(QStringLiteral("RewardAlertDialog"), QStringLiteral("Reward Alert"), {}, parent),
      m_choice(std::move(items), std::move(maps))
{
    redraw();
}

void RewardAlertDialog::tapRow(int i)
{
    m_choice.tapRow(i);
    redraw();
}

void RewardAlertDialog::plus(int i)
{
    m_choice.plus(i);
    redraw();
}

void RewardAlertDialog::minus(int i)
{
    m_choice.minus(i);
    redraw();
}

void RewardAlertDialog::addIt()
{
    // The button has no callback while canAdd() is false, but addIt() is public, so the rule is
    // kept here as well.
    if (!m_choice.canAdd()) return;
    trevkoNav::closeDialog(this, QVariant::fromValue(m_choice.answer()));
}

void RewardAlertDialog::redraw()
{
    clearBody();
    QLabel *question =
        text(QStringLiteral("Sorry,item is not avaliable in cart.\nDo you want to add something?"), QStringLiteral("question"), 16);
    question->setStyleSheet(question->styleSheet().replace(QStringLiteral("font-weight: 400"), QStringLiteral("font-weight: 600")));
    body()->addWidget(question);
    for (int i = 0; i < int(m_choice.items().size()); ++i) {
        auto *row = new TapFrame([this, i] { tapRow(i); });
        row->setObjectName(QStringLiteral("row%1").arg(i));
        const bool chosen = m_choice.isChosen(i);
        row->setProperty("chosen", chosen);
        row->setAttribute(Qt::WA_StyledBackground);
        // The #row selector keeps the background on the row itself; a rule without a selector
        // would also reach the child label and quantity control.
        row->setStyleSheet(QStringLiteral("#row%1 { background: %2; border-radius: 6px; }")
                               .arg(i)
                               .arg(trevko::css(chosen ? trevko::withOpacity(trevko::baseColor(), 0.15)
                                                       : trevko::withOpacity(trevko::lightGray(), 0.35))));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 8, 8, 8);
        line->addWidget(text(m_choice.rowText(i), QStringLiteral("rowText")), 1);
        // maps is read by the item's row number, so it must hold at least as many entries as
        // items.
        auto *qty = new TrevkoQty(QString::number(m_choice.maps()[size_t(i)].selQty), [this, i] { plus(i); },
                                  [this, i] { minus(i); }, row);
        qty->setObjectName(QStringLiteral("qty"));
        line->addWidget(qty);
        body()->addWidget(row);
    }
    body()->addStretch(1);
    auto *no = redButton(QStringLiteral("No, Thanks"), QStringLiteral("noThanks"), [this] { trevkoNav::closeDialog(this); });
    TrevkoFilledButton *yes = button(QStringLiteral("Yes, Add it"), QStringLiteral("addIt"),
                                     m_choice.canAdd() ? TapFn([this] { addIt(); }) : TapFn());
    body()->addLayout(sideBySide(no, yes));
    settle();
}

QCoro::Task<std::optional<loyaltyRules::RewardChoice::Answer>> RewardAlertDialog::open(
    QWidget *context, std::vector<DishPojo> items, std::vector<loyaltyRules::RewardQty> maps)
{
    auto *dlg = new RewardAlertDialog(std::move(items), std::move(maps));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dlg, true);
    // A close without a value, or with a value of another type, counts as "No, Thanks".
    if (!r || r->metaType() != QMetaType::fromType<loyaltyRules::RewardChoice::Answer>()) co_return std::nullopt;
    co_return r->value<loyaltyRules::RewardChoice::Answer>();
}

QCoro::Task<std::optional<loyaltyRules::RewardChoice::Answer>>
RewardAlertDialog::askMissing(QWidget *dialog, std::optional<std::vector<loyaltyRules::RewardEntry>> entries,
                              loyaltyRules::CartQty qty, std::function<void()> declined)
{
    if (!entries) co_return std::nullopt;
    // The asking dialog can be destroyed while the question is open.
    QPointer<QWidget> self(dialog);
    loyaltyRules::ItemCheck check = loyaltyRules::checkItems(*entries, AppConst::dishorederlist, qty);
    if (check.present) co_return std::nullopt;
    std::optional<loyaltyRules::RewardChoice::Answer> answer = co_await open(dialog, check.items, check.maps);
    // This test has to come before declined(), because that callback may use the dialog that
    // asked.
    if (!self) co_return std::nullopt;
    if (!answer) declined();
    co_return answer;
}
