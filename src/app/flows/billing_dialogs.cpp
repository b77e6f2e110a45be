/*
 * Opens billing dialogs by name and supplies the replaceable steps that put items into the cart.
 * Openers are kept in a table by key; a key without one gets a placeholder panel, and payment has
 * a separate slot because its arguments travel as a typed pointer instead of a variant map. The
 * built-in openers register during static initialisation, before any dialog is asked for. The cart
 * steps are callables in one shared object, built on first use, that forward to the punch,
 * barcode, coupon and discount helpers.
 */
#include "flows/billing_dialogs.h"

#include "helper/app_const.h"
#include "rules/complimentary_helper.h"
#include "flows/item_punch_helper.h"
#include "rules/plu_helper.h"
#include "flows/punch_dialogs.h"
#include "flows/quick_discount_helper.h"
#include "ui/common/trevko_theme.h"

#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// The key becomes the object name, so the placeholder can still be told apart by the dialog it
// stands in for.
PendingDialog::PendingDialog(const QString &key, QVariantMap args, PaymentDialogArgsPtr payment, QWidget *parent)
    : QFrame(parent), m_args(std::move(args)), m_payment(std::move(payment))
{
    setObjectName(key);
    auto *lay = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("This is not available in this version."), this);
    text->setWordWrap(true);
    lay->addWidget(text);
}

namespace billingdlg {
namespace {
// The table is a function-local static because install() runs while globals are still being
// initialised, possibly from another source file first; a plain global might not be constructed
// yet.
QHash<QString, Opener> &openers()
{
    static QHash<QString, Opener> table;
    return table;
}
PaymentOpener &paymentOpener()
{
    static PaymentOpener opener;
    return opener;
}
} // namespace

namespace {

// The sale customer's choice: "change" or "guest".
QWidget *customerChoice(const QString &title)
{
    // The object names double as lookup keys: the panel has its dialog key, and each button has
    // the answer it gives.
    auto *w = new QFrame;
    w->setObjectName(QStringLiteral("CustomerChoiceDialog"));
    w->setMinimumWidth(300);
    auto *v = new QVBoxLayout(w);
    auto *t = new QLabel(title, w);
    t->setObjectName(QStringLiteral("title"));
    t->setFont(trevko::font(17, QFont::Bold));
    v->addWidget(t);
    const std::pair<const char *, const char *> entries[] = {{"Change customer", "change"}, {"Switch to Guest", "guest"}};
    for (const auto &[text, value] : entries) {
        auto *b = new QPushButton(QString::fromLatin1(text), w);
        b->setObjectName(QString::fromLatin1(value));
        b->setFlat(true);
        const QString answer = QString::fromLatin1(value);
        // The answer is captured by value since the loop variables are gone by the time of a
        // click; with w as context object the connection ends with the panel.
        QObject::connect(b, &QPushButton::clicked, w, [w, answer] { trevkoNav::closeDialog(w, answer); });
        v->addWidget(b);
    }
    return w;
}

// The dialogs of this program that already exist answer under their names
// (the salesman and quick-discount dialogs install theirs in their own files).
const bool kBuiltIn = [] {
    install(QStringLiteral("CustomerChoiceDialog"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        QWidget *content = customerChoice(args.value(QStringLiteral("title")).toString());
        DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, content, true);
        co_return r;
    });
    // Gives no result whatever the user does, so a caller cannot learn the choice from it. A
    // missing "items" entry converts to an empty list.
    install(QStringLiteral("ChooseItemDialog"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        punchdialogs::ChooseItemArgs a;
        a.items = args.value(QStringLiteral("items")).value<std::vector<DishPojo>>();
        co_await punchdialogs::openChooseItem(ctx, std::move(a));
        co_return std::nullopt;
    });
    // Passes the detail dialog's result through unchanged; without a "coupon" entry the item
    // counts as not coming from a coupon.
    install(QStringLiteral("DishDetail"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        punchdialogs::ItemDetailArgs a;
        a.item = args.value(QStringLiteral("item")).value<DishPojo>();
        a.fromCoupon = args.value(QStringLiteral("coupon")).toBool();
        DialogResult r = co_await punchdialogs::openItemDetail(ctx, std::move(a));
        co_return r;
    });
    return true;
}();
} // namespace

// A later install under the same key replaces the earlier one, and an empty opener removes the
// key, which brings the placeholder back.
void install(const QString &key, Opener opener)
{
    if (opener)
        openers().insert(key, std::move(opener));
    else
        openers().remove(key);
}

QCoro::Task<DialogResult> open(QWidget *context, QString key, QVariantMap args, bool barrierDismissible)
{
    if (auto it = openers().constFind(key); it != openers().constEnd()) {
        // Runs a copy held in the coroutine frame: while the dialog is open the table may change,
        // which would invalidate the iterator and destroy a callable whose coroutine still reads
        // its captures.
        Opener opener = it.value();
        DialogResult r = co_await opener(context, std::move(args));
        co_return r;
    }
    auto *content = new PendingDialog(key, std::move(args));
    DialogResult r = co_await trevkoAlert::openAlertDialog(context, content, barrierDismissible);
    co_return r;
}

// An empty opener clears the slot, so openPayment() shows the placeholder again.
void installPayment(PaymentOpener opener) { paymentOpener() = std::move(opener); }

QCoro::Task<DialogResult> openPayment(QWidget *context, PaymentDialogArgsPtr args)
{
    if (paymentOpener()) {
        PaymentOpener opener = paymentOpener();
        DialogResult r = co_await opener(context, std::move(args));
        co_return r;
    }
    // The placeholder is opened with barrierDismissible false, whereas open() leaves that choice
    // to its caller.
    auto *content = new PendingDialog(QStringLiteral("PaymentDialog"), {}, std::move(args));
    DialogResult r = co_await trevkoAlert::openAlertDialog(context, content, false);
    co_return r;
}

} // namespace billingdlg

BillingPunch &BillingPunch::current()
{
    // Built once, on the first call. The reference is to the shared object, so replacing a member
    // changes that step for every later caller.
    static BillingPunch punch = [] {
        BillingPunch p;
        p.dishClick = [](DishPojo item, QWidget *context, std::optional<QString> prefill) -> QCoro::Task<void> {
            // Each punch runs on an object of its own inside the helper.
            static ItemPunchHelper helper;
            ItemPunchHelper::PunchOptions options;
            // Without a prefill the option keeps its default; an empty but present string is still
            // assigned.
            if (prefill) options.prefillVal = *prefill;
            co_await helper.dishClick(std::move(item), context, std::move(options));
        };
        p.dishClickWithPre = [](DishPojo item, QWidget *context, std::optional<QString> prefill,
                                std::optional<QString> preId) -> QCoro::Task<void> {
            static ItemPunchHelper helper;
            ItemPunchHelper::PunchOptions options;
            if (prefill) options.prefillVal = *prefill;
            if (preId) options.preFillVar = *preId;
            co_await helper.dishClick(std::move(item), context, std::move(options));
        };
        p.capturbarcode = [](QString code, QWidget *context) -> QCoro::Task<void> {
            // The scan suspends this coroutine and the widget may be deleted meanwhile; the
            // QPointer then reads as null instead of dangling.
            QPointer<QWidget> ctx(context);
            const QString type = ItemPunchHelper::currentOrderType();
            // An empty order type is passed on as no order type at all.
            const std::optional<QString> orderType = type.isEmpty() ? std::nullopt : std::optional<QString>(type);
            ScanAction action = co_await PluHelper::capturbarcode(code, context, orderType);
            // Without an item there is nothing to add, and kinds other than Punch and OpenWeight
            // also end here without effect.
            if (!action.item) co_return;
            if (action.kind == ScanAction::Kind::Punch) {
                static ItemPunchHelper helper;
                co_await helper.dishClick(*action.item, ctx, {});
            } else if (action.kind == ScanAction::Kind::OpenWeight) {
                punchdialogs::WeightEntryArgs args;
                args.item = *action.item;
                args.weight = action.weight;
                args.qty = action.qty;
                DialogResult r = co_await punchdialogs::openWeightEntry(ctx, args);
                // The weighed line is in the cart: offers, tax rule and bill follow.
                if (r && r->toString() == QLatin1String("added") && !AppConst::dishorederlist.empty()) {
                    static ItemPunchHelper weighed;
                    // The weighed line is taken to be the last one: with three lines in the cart,
                    // last is 2. The emptiness check above keeps it from becoming -1.
                    const int last = int(AppConst::dishorederlist.size()) - 1;
                    QCoro::Task<void> refresh = weighed.refreshCart(last, QStringLiteral("added"));
                    co_await std::move(refresh);
                    // Starts only after refreshCart() has finished, so it works on the refreshed
                    // cart.
                    QCoro::Task<void> modify = weighed.modifyItem(last);
                    co_await std::move(modify);
                }
            }
        };
        p.updateCartItem = [](DishOrderPojo line, int index, QWidget *context, bool offer) -> QCoro::Task<void> {
            static ItemPunchHelper helper;
            co_await helper.updateCartItem(std::move(line), index, context, offer);
        };
        p.addCouponOffer = [](DishPojo item, QWidget *context) -> QCoro::Task<std::optional<DishOrderPojo>> {
            try {
                DishOrderPojo line = co_await ComplimentaryHelper::addCouponOffer(std::move(item), context);
                co_return line;
            } catch (const std::exception &e) {
                // A std::exception is logged and turned into an empty result, so callers must
                // check for a line before using it.
                AppConst::printLog(QStringLiteral("coupon line failed: ") + QString::fromUtf8(e.what()));
            }
            co_return std::nullopt;
        };
        // Nothing is caught here, so a failure reaches the awaiting caller, unlike in the coupon
        // step.
        p.applyToBill = [](QWidget *context, QVariantMap discount) -> QCoro::Task<void> {
            co_await QuickDiscountHelper::applyToBill(context, std::move(discount));
        };
        return p;
    }();
    return punch;
}
