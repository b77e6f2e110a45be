// Installs the staff PIN, PIN gate and opening-balance dialogs behind the
// openers through which the billing screen, payment, item entry and the
// side drawer reach them.

#include "database/key_const.h"
#include "flows/punch_dialogs.h"
#include "ui/common/routegenerator.h"
#include "screens/login/signin_flow.h"
#include "flows/billing_dialogs.h"
#include "ui/staff/opening_balance_dialog.h"
#include "ui/staff/pin_login_dialog.h"
#include "ui/staff/waiter_login_dialog.h"
#include "ui/common/dialog_helper.h"
#include "ui/home_drawer.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QPointer>

namespace {

// A dialog closed without a result counts as a refusal, and so does a result of another type. The
// type check must come before toBool(), because QVariant turns a text such as "1234" into true, so
// a typed PIN handed back would otherwise pass as approval.
bool isTrue(const DialogResult &r) { return r && r->typeId() == QMetaType::Bool && r->toBool(); }

// The guarded actions at which a manager's card may stand in for the PIN.
bool cardAllowedFor(const QString &pinKey)
{
    // Whole keys are compared, so a new guarded action refuses the card until its key is added
    // here.
    return pinKey == QLatin1String("pin_cancel_order") || pinKey == QLatin1String("pin_duplicate_print")
        || pinKey == QLatin1String("pin_manual_discount");
}

// The key is taken by value because the coroutine keeps its own copy while the dialog is open; a
// reference could outlive the caller's string.
QCoro::Task<bool> askWaiterPin(QWidget *context, QString pinKey, bool allowCard, bool dismissible)
{
    WaiterLoginDialog::Params p;
    // Read at each opening, so a PIN changed in the settings counts from the next dialog on.
    p.pin = KeyConst::retriveString(pinKey);
    p.allowCard = allowCard;
    auto *dialog = WaiterLoginDialog::closingOnSuccess(std::move(p));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, dismissible);
    co_return isTrue(r);
}

// The lambda runs once, while this file's static objects are initialised, and the constant exists
// to trigger it. The language does not fix the order between files, so code added here must not
// lean on a plain global of another file being ready.
const bool installed = [] {
    // Map form of the billing screen: {"pinKey"} checks that stored PIN;
    // without it the typed PIN is the answer. "title", "allowCard" optional.
    billingdlg::install(QStringLiteral("WaiterLoginDialog"),
                        [](QWidget *context, QVariantMap args) -> QCoro::Task<DialogResult> {
                            // The pin field is left at its default when the map has no "pinKey";
                            // contains() tells a missing key from an empty one.
                            WaiterLoginDialog::Params p;
                            if (args.contains(QStringLiteral("title")))
                                p.title = args.value(QStringLiteral("title")).toString();
                            if (args.contains(QStringLiteral("pinKey")))
                                p.pin = KeyConst::retriveString(args.value(QStringLiteral("pinKey")).toString());
                            // A missing entry gives an invalid QVariant, which reads as false, so
                            // the card is off unless asked for.
                            p.allowCard = args.value(QStringLiteral("allowCard")).toBool();
                            auto *dialog = WaiterLoginDialog::closingOnSuccess(std::move(p));
                            const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, false);
                            // The result goes back unreduced, since it may be the typed PIN and
                            // not a yes or no; isTrue() here would lose that text.
                            co_return r;
                        });
    billingdlg::install(QStringLiteral("PinLoginDialog"),
                        [](QWidget *context, QVariantMap args) -> QCoro::Task<DialogResult> {
                            // A missing entry becomes an empty string, so title and prompt can be
                            // left out of the map.
                            const QString key = args.value(QStringLiteral("pinKey")).toString();
                            auto *dialog = PinLoginDialog::forPinKey(key, args.value(QStringLiteral("title")).toString(),
                                                                     args.value(QStringLiteral("prompt")).toString(),
                                                                     args.value(QStringLiteral("allowCard")).toBool());
                            const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog);
                            co_return r;
                        });
    billingdlg::install(QStringLiteral("OpeningBalanceDialog"),
                        [](QWidget *context, QVariantMap args) -> QCoro::Task<DialogResult> {
                            // Without "isChange" the dialog opens in its false mode, the same one
                            // the side drawer uses below.
                            auto *dialog = new OpeningBalanceDialog(args.value(QStringLiteral("isChange")).toBool());
                            const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog);
                            co_return r;
                        });

    paymentdialogs::install([](paymentdialogs::Openers &o) {
        // The card is always accepted here, whatever the key, and the dialog is not dismissible;
        // cardAllowedFor() is not asked.
        o.discountPin = [](QWidget *context, QString pinKey) -> QCoro::Task<bool> {
            const bool ok = co_await askWaiterPin(context, pinKey, true, false);
            co_return ok;
        };
        o.pinLogin = [](QWidget *context, QString title, QString pinKey) -> QCoro::Task<bool> {
            // Here the key decides about the card: "pin_manual_discount" allows it, a key outside
            // the list does not.
            auto *dialog = PinLoginDialog::forPinKey(pinKey, title, QString(), cardAllowedFor(pinKey));
            const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog);
            co_return isTrue(r);
        };
    });

    punchdialogs::install([](punchdialogs::Openers &o) {
        o.openingBalance = [](QWidget *context, punchdialogs::OpeningBalanceArgs a) -> QCoro::Task<DialogResult> {
            const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new OpeningBalanceDialog(a.changeMode));
            co_return r;
        };
    });

    // The sign-in screens open these by class name with route-style arguments.
    signIn::setDialogBuilder(QStringLiteral("OpeningBalanceDialog"), [](const std::any &arg) -> QWidget * {
        // The pointer form of any_cast gives null for an empty argument or another type and does
        // not throw, so both open the dialog with false.
        const bool *isChange = std::any_cast<bool>(&arg);
        return new OpeningBalanceDialog(isChange && *isChange);
    });
    signIn::setDialogBuilder(QStringLiteral("WaiterLoginDialog"), [](const std::any &arg) -> QWidget * {
        // {"waiter", "cardReader"}: the typed PIN is handed to the caller.
        WaiterLoginDialog::Params p;
        // Each lookup is optional: a missing entry or one of an unexpected type leaves the default
        // in place.
        if (const auto *m = std::any_cast<RouteMap>(&arg)) {
            if (auto it = m->find(QStringLiteral("waiter")); it != m->end())
                if (const auto *w = std::any_cast<Waiter>(&it->second)) p.waiter = *w;
            if (auto it = m->find(QStringLiteral("cardReader")); it != m->end())
                if (const auto *b = std::any_cast<bool>(&it->second)) p.allowCard = *b;
        }
        return WaiterLoginDialog::closingOnSuccess(std::move(p));
    });
    signIn::setDialogBuilder(QStringLiteral("PinLoginDialog"), [](const std::any &arg) -> QWidget * {
        // {"title", "pinKey", "cardReader"}: closes with true on the right PIN.
        QString title, pinKey;
        bool card = false;
        if (const auto *m = std::any_cast<RouteMap>(&arg)) {
            // The stored type must be exactly QString. A plain literal put into the std::any is a
            // const char pointer, so it comes back as an empty text, just as a missing key does.
            auto text = [m](const char *k) {
                auto it = m->find(QString::fromLatin1(k));
                const QString *v = it == m->end() ? nullptr : std::any_cast<QString>(&it->second);
                return v ? *v : QString();
            };
            title = text("title");
            pinKey = text("pinKey");
            if (auto it = m->find(QStringLiteral("cardReader")); it != m->end())
                if (const auto *b = std::any_cast<bool>(&it->second)) card = *b;
        }
        // The route's title goes into the third argument, which the map form above fills with
        // "prompt"; the second stays empty.
        return PinLoginDialog::forPinKey(pinKey, QString(), title, card);
    });

    // Must stay a reference: assigning to a copy would leave the drawer's own functions unset.
    auto &drawer = HomeDrawer::services();
    drawer.pinLoginDialog = [](QString title, QString prompt, QString expectedPin) -> QWidget * {
        // The drawer passes the expected PIN itself, not the key it is stored under, hence the
        // other factory function.
        return PinLoginDialog::forStoredPin(expectedPin, title, prompt, false);
    };
    drawer.openingBalanceDialog = []() -> QWidget * { return new OpeningBalanceDialog(false); };
    return true;
}();

} // namespace
