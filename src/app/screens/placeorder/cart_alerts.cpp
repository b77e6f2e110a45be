/*
 * Builds the two alerts shown before a cart is cleared or the program is left, along with the
 * parking of a cart that both offer. Each constructor hands its three button handlers to one
 * shared layout function, and each handler ends by closing its dialog. Both "yes" paths first ask
 * whether the sale has an unsettled hand-over and, if so, close with a message and change nothing.
 * ClearCart starts the next sale itself through the current PlaceOrderLink, while ExitAppAlert
 * empties the static cart lists and passes "exit" back to the awaiting caller.
 */
#include "screens/placeorder/cart_alerts.h"

#include "ui/common/dialog_surface.h"
#include "apis/api_response.h"
#include "database/db_queue.h"
#include "flows/sale_router.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "provider/place_order_link.h"
#include "flows/sale_router.h"
#include "rules/order_settlement.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lays out either alert from translation keys: heading, message, then the buttons. The dialog is
// the context object of the plain buttons' connections, so their handlers cannot run after it is
// destroyed. `queue` is connected only when `queueButton` is set.
void build(QFrame *self, const QString &icon, const QString &titleKey, const QString &messageKey, bool queueButton,
           std::function<void()> queue, std::function<void()> no, std::function<void()> yes)
{
    self->setMinimumWidth(360);
    auto *v = new QVBoxLayout(self);
    auto *head = new QHBoxLayout;
    auto *ic = new QLabel(self);
    ic->setPixmap(trevko::iconPixmap(icon, 22, trevko::theme().onSurface));
    head->addWidget(ic);
    auto *title = new QLabel(trevko::tr(titleKey), self);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(trevko::font(17, QFont::Bold));
    head->addWidget(title, 1);
    v->addLayout(head);
    auto *msg = new QLabel(trevko::tr(messageKey), self);
    msg->setObjectName(QStringLiteral("message"));
    msg->setWordWrap(true);
    v->addWidget(msg);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    if (queueButton) {
        auto *q = new QPushButton(trevko::tr(QStringLiteral("add_to_queue")), self);
        q->setObjectName(QStringLiteral("addToQueue"));
        QObject::connect(q, &QPushButton::clicked, self, queue);
        row->addWidget(q);
    }
    auto *n = new QPushButton(trevko::tr(QStringLiteral("txt_no")), self);
    n->setObjectName(QStringLiteral("no"));
    QObject::connect(n, &QPushButton::clicked, self, no);
    row->addWidget(n);
    auto *y = new TrevkoButton(trevko::tr(QStringLiteral("txt_yes")), std::move(yes), self);
    y->setObjectName(QStringLiteral("yes"));
    row->addWidget(y);
    v->addLayout(row);
}

// A sale the master may have stored stays until it is settled (rung up
// again it would be another sale): the dialog closes and says why.
bool keptUnsettled(QFrame *dialog)
{
    // The message goes to the dialog's parent because the dialog itself is closed next. True tells
    // the caller to stop before it touches the cart.
    const QString why = SaleRouter::unsettledHandOver();
    if (why.isEmpty()) return false;
    ApiResponse().showMsg(dialog->parentWidget(), why);
    trevkoNav::closeDialog(dialog);
    return true;
}

void resetOrder()
{
    if (PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey()) link->resetOrder();
}

} // namespace

void holdCurrentCart()
{
    // The sale number is passed only while several sales are open, and the bill total only when
    // there is a link. This must run before resetOrder or any emptying of the lists, while the
    // cart is still there to be parked.
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    DBQueue::holdFromTab(link && link->multipleOrder ? QString::number(link->currentSale) : QString(),
                         SaleRouter::convertingEstimateId, link ? rec::numberText(link->grandTotal) : QString());
}

void resumeParkedSale(const Json &data)
{
    SaleRouter::convertingEstimateId = DBQueue::estimateOf(data);
    PlaceOrderGlobals::currentSale()->resumedFromPark = true;
}

QString parkRefusal(const QWidget *context)
{
    // The same cartHeld test is made by deliveryClick before it replaces a cart. The two
    // constructors only check whether the text is empty, so a refusal shows up as a dialog without
    // its queue button.
    return SaleRouter::cartHeld(context);
}

ClearCart::ClearCart(const OutletHelper &outletHelper, QWidget *parent) : QFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("ClearCart"));
    // A terminal payment approved for this bill goes with it: the cart is
    // cleared only once that payment is voided at the terminal.
    const std::shared_ptr<SaleIdentity> sale = PlaceOrderGlobals::currentSale();
    // Fetched as finished text, whereas build takes a translation key, so it is written over the
    // message label after build has created it.
    const QString kept = settlement::keptNotice(settlement::forSale(sale),
                                                QStringLiteral("terminal_payment_kept_clear"), parent);
    build(this, QStringLiteral("remove_shopping_cart"), QStringLiteral("txt_clear_cart"),
          QStringLiteral("txt_remove_all_items"), !outletHelper.checktarvellon() && parkRefusal(parent).isEmpty(),
          [this] { addCartToQueue(); }, [this] { noTap(); }, [this] { yesTap(); });
    if (!kept.isEmpty())
        if (auto *msg = findChild<QLabel *>(QStringLiteral("message"))) msg->setText(kept);
}

void ClearCart::addCartToQueue()
{
    holdCurrentCart();
    trevkoNav::closeDialog(this);
    resetOrder();
}

void ClearCart::noTap() { trevkoNav::closeDialog(this); }

void ClearCart::yesTap()
{
    // Checked before anything else, so an unsettled sale keeps its payment, its queue entry and
    // its lines.
    if (keptUnsettled(this)) return;
    // Cleared knowingly: the payment kept for the bill was voided at the terminal.
    settlement::saleSettled(PlaceOrderGlobals::currentSale());
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    // The number is read before resetOrder, while currentSale still names the sale being cleared.
    if (link && link->multipleOrder) DBQueue::deleteBySale(QString::number(link->currentSale));
    trevkoNav::closeDialog(this);
    resetOrder();
}

QCoro::Task<DialogResult> ClearCart::open(QWidget *context)
{
    OutletHelper outlet;
    DialogResult r = co_await trevkoAlert::openAlertDialog(context, new ClearCart(outlet), true);
    co_return r;
}

ExitAppAlert::ExitAppAlert(const QString &orderType, QWidget *parent) : QFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("ExitAppAlert"));
    // Parking is offered only for a cart with lines that is not a dine-in order and has no
    // refusal; otherwise the cashier can only answer yes or no.
    const bool queue = OfferHelper::cartHoldsLines() && orderType != QLatin1String("dinein") && parkRefusal(parent).isEmpty();
    build(this, QStringLiteral("logout"), QStringLiteral("txt_really_exit"), QStringLiteral("exit_msg"), queue,
          [this] { addCartToQueue(); }, [this] { noTap(); }, [this] { yesTap(); });
}

void ExitAppAlert::addCartToQueue()
{
    // Offer lines go into the same entry as the cart lines.
    holdCurrentCart();
    AppConst::selidlist = {};
    AppConst::dishorederlist = {};
    trevkoNav::closeDialog(this, QString(QStringLiteral("exit")));
}

void ExitAppAlert::noTap() { trevkoNav::closeDialog(this); }

void ExitAppAlert::yesTap()
{
    // With a hand-over unsettled the dialog closes without "exit", so the caller is not told to
    // end the program.
    if (keptUnsettled(this)) return;
    AppConst::selidlist = {};
    AppConst::dishorederlist = {};
    trevkoNav::closeDialog(this, QString(QStringLiteral("exit")));
}

QCoro::Task<DialogResult> ExitAppAlert::open(QWidget *context, QString orderType)
{
    // Only addCartToQueue and a completed yesTap close with "exit"; "no" and the unsettled case
    // leave the result without it.
    DialogResult r = co_await trevkoAlert::openAlertDialog(context, new ExitAppAlert(orderType), true);
    co_return r;
}
