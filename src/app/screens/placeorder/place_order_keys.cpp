// The billing screen's key table, its actions and the pay-mode chips.

#include "screens/placeorder/place_order_state.h"
#include "model/bounded_json.h"

#include "helper/app_const.h"
#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "flows/sale_router.h"
#include "rules/sale_customer.h"
#include "ui/common/dialog_helper.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

// Sees every key event of the application before the focused control.
class KeyFilter final : public QObject {
public:
    // Made a child of the state, so Qt deletes the filter along with its parent.
    KeyFilter(PlaceOrderState *s) : QObject(s), s(s) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        return s->handleKeyboardShortcut(static_cast<QKeyEvent *>(e));
    }
    PlaceOrderState *s;
};

} // namespace

void PlaceOrderState::installKeyHandler()
{
    // A second filter would send unhandled keys through the handler twice, so a repeated call does
    // nothing.
    if (m_keyFilter || !qApp) return;
    auto *f = new KeyFilter(this);
    qApp->installEventFilter(f);
    m_keyFilter = f;
}

void PlaceOrderState::removeKeyHandler()
{
    if (!m_keyFilter) return;
    if (qApp) qApp->removeEventFilter(m_keyFilter);
    // m_keyFilter turns null by itself on the delete, so installKeyHandler can install a new
    // filter later.
    delete m_keyFilter.data();
}

// Returns true when the key is consumed and must not reach the focused control. Auto-repeat is
// ignored, otherwise holding F8 would ask for one checkout after another. The fixed shortcuts are
// tested before the stored pay shortcuts, so a stored f or s cannot take over Ctrl+F or Ctrl+S.
bool PlaceOrderState::handleKeyboardShortcut(QKeyEvent *event)
{
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat()) return false;
    // A modal dialog above the screen (payment, success, any other) owns the
    // keyboard: a second checkout of the same cart must not start from here.
    if (QApplication::activeModalWidget()) return false;
    if (DialogHost::topmost(m_screen)) return false;
    // The filter sees keys for the whole application, so a hidden screen has to leave them alone.
    if (m_screen && !m_screen->isVisible()) return false;

    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const int key = event->key();
    const bool plain = !ctrl && !shift;

    if (key == Qt::Key_F && ctrl && !shift) {
        kbSearch();
        return true;
    }
    if (plain) {
        switch (key) {
        case Qt::Key_F3: kbSearch(); return true;
        case Qt::Key_F4: kbOrders(); return true;
        case Qt::Key_F5: kbCustomer(); return true;
        case Qt::Key_F6: kbPaymentMode(); return true;
        case Qt::Key_F7: kbToggleEstimate(); return true;
        case Qt::Key_F8:
        case Qt::Key_F12: checkoutRule(); return true;
        default: break;
        }
    }
    if (key == Qt::Key_E && ctrl && shift) {
        kbEndDay();
        return true;
    }
    if (key == Qt::Key_S && ctrl && !shift) {
        kbSync();
        return true;
    }
    if (ctrl && !shift && quickMode && PlaceOrderFields::orderType == QLatin1String("takeaway") && !payShortcuts.isEmpty()) {
        // The key is compared by its lower-case portable name: Ctrl+A gives a and Ctrl+1 gives 1.
        // Longer names, such as f1, are rejected by the size test.
        const QString label = QKeySequence(key).toString(QKeySequence::PortableText).toLower();
        if (label.size() == 1 && payShortcuts.contains(label)) {
            applyPayShortcut(payShortcuts.value(label));
            return true;
        }
    }
    return false;
}

// Turns the stored object of mode id to key around into key to mode id, the way
// handleKeyboardShortcut looks it up: an entry "3": " C " becomes c to 3. When two modes share a
// key, the later entry wins.
QCoro::Task<void> PlaceOrderState::loadPayShortcuts()
{
    QMap<QString, QString> map;
    const QString stored = KeyConst::retriveString(QStringLiteral("pay_mode_shortcuts"));
    if (!stored.isEmpty()) {
        const Json j = rec::parseBoundedOrDiscarded(stored.toStdString());
        if (!j.is_discarded() && j.is_object()) {
            try {
                for (auto it = j.begin(); it != j.end(); ++it) {
                    // A key stored as a number is dumped to text, so 1 and "1" give the same
                    // shortcut.
                    const QString value = it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                          : QString::fromStdString(it->dump());
                    const QString k = value.trimmed().toLower();
                    if (!k.isEmpty()) map.insert(k, QString::fromStdString(it.key()));
                }
            } catch (const std::exception &) {
                // Keep what was mapped so far.
            }
        }
    }
    // Replaced as a whole, so an empty or unreadable setting also removes shortcuts loaded
    // earlier.
    payShortcuts = map;
    co_return;
}

void PlaceOrderState::kbSearch()
{
    // The lambda captures nothing and gets self as a parameter, which lives in the coroutine
    // frame. Captures would belong to run, and that is gone once kbSearch returns, while the
    // dialog may still be open.
    auto run = [](QPointer<PlaceOrderState> self) -> QCoro::Task<void> {
        if (!self) co_return;
        const bool landscape = self->m_screen && self->m_screen->width() > self->m_screen->height();
        if (landscape) {
            QVariantMap a;
            a.insert(QStringLiteral("orderType"), self->PlaceOrderFields::orderType);
            DialogResult r = co_await billingdlg::open(self->m_screen, QStringLiteral("SearchDishDialog"), a, true);
            (void)r;
        } else {
            QVariantMap a;
            a.insert(QStringLiteral("screen"), QStringLiteral("searchscreen"));
            a.insert(QStringLiteral("action"), self->PlaceOrderFields::orderType);
            DialogResult r = co_await trevkoNav::openRoute(self->m_screen, QStringLiteral("SearchItem"), a);
            (void)r;
        }
        if (self) self->redraw();
    };
    run(QPointer<PlaceOrderState>(this));
}

// Opens the order list and, on a reorder answer, replaces the cart with the lines and ids it
// brings. Any other answer leaves the cart alone.
QCoro::Task<void> PlaceOrderState::kbOrders()
{
    QPointer<PlaceOrderState> self(this);
    DialogResult r = co_await trevkoNav::openRoute(m_screen, QStringLiteral("OrderList"));
    if (!self || !r) co_return;
    const QVariantMap m = r->toMap();
    if (m.value(QStringLiteral("action")).toString() != QLatin1String("reorder")) co_return;
    // The cart it would replace keeps a payment or a sale the master may have stored.
    if (const QString why = SaleRouter::cartHeld(m_screen); !why.isEmpty()) {
        toast(why);
        co_return;
    }
    const QVariant items = m.value(QStringLiteral("items"));
    const QVariant ids = m.value(QStringLiteral("ids"));
    // Awaited before the new lines are pushed, so that the clearing cannot run into them. items
    // and ids were already copied out of the result.
    co_await clearData();
    if (!self) co_return;
    // The lines may come as a typed vector or as a plain list; in a plain list, entries that
    // cannot convert to DishOrderPojo are passed over.
    if (items.metaType() == QMetaType::fromType<std::vector<DishOrderPojo>>())
        for (const auto &l : items.value<std::vector<DishOrderPojo>>()) AppConst::dishorederlist.push_back(l);
    else
        for (const QVariant &l : items.toList())
            if (l.canConvert<DishOrderPojo>()) AppConst::dishorederlist.push_back(l.value<DishOrderPojo>());
    if (ids.metaType() == QMetaType::fromType<std::vector<int64_t>>())
        for (int64_t id : ids.value<std::vector<int64_t>>()) AppConst::selidlist.push_back(id);
    else
        for (const QVariant &v : ids.toList()) AppConst::selidlist.push_back(v.toLongLong());
    co_await cal(CalArgs{});
}

// Without a sale customer this goes straight to the search; with one, a dialog first offers a
// change or a switch to guest. Both roads end in nameCustomer, so package lines are handled the
// same way.
QCoro::Task<void> PlaceOrderState::kbCustomer()
{
    QPointer<PlaceOrderState> self(this);
    // The previous customer's package lines leave the cart with them.
    auto nameCustomer = [this, self](std::optional<CustomerPojo> cust) -> QCoro::Task<void> {
        const int removed = salecustomer::nameSaleCustomer(std::move(cust));
        if (removed == 0) co_return;
        toast(salecustomer::packageLinesRemovedMsg(removed));
        const CalArgs reprice;
        co_await cal(reprice);
    };
    auto search = [this, self, nameCustomer]() -> QCoro::Task<void> {
        DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("SearchCustDialog"));
        if (!self) co_return;
        // A search closed without a pick keeps the present customer.
        if (!r || r->metaType() != QMetaType::fromType<CustomerPojo>()) co_return;
        const std::optional<CustomerPojo> cust = r->value<CustomerPojo>();
        co_await nameCustomer(cust);
    };
    if (!PlaceOrderGlobals::saleCustomer) {
        co_await search();
        if (self) redraw();
        co_return;
    }
    QVariantMap a;
    const QString name = PlaceOrderGlobals::saleCustomer->name.value_or(QString());
    a.insert(QStringLiteral("title"), name.isEmpty() ? QStringLiteral("Customer") : name);
    a.insert(QStringLiteral("choices"), QStringList{QStringLiteral("Change customer"), QStringLiteral("Switch to Guest")});
    DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("CustomerChoiceDialog"), a);
    if (!self || !r) co_return;
    const QString choice = r->toString();
    if (choice == QLatin1String("change")) {
        co_await search();
    } else if (choice == QLatin1String("guest")) {
        // An empty optional takes the guest through the same call as a picked customer.
        const std::optional<CustomerPojo> guest;
        co_await nameCustomer(guest);
    } else {
        co_return;
    }
    if (self) redraw();
}

QCoro::Task<void> PlaceOrderState::kbPaymentMode()
{
    QPointer<PlaceOrderState> self(this);
    if ((!cartHasLines() && !extraLine) || payModes.empty()) co_return;
    QVariantMap a;
    a.insert(QStringLiteral("modes"), QVariant::fromValue(payModes));
    if (selectedPayMode) a.insert(QStringLiteral("selected"), QVariant::fromValue(*selectedPayMode));
    DialogResult r = co_await billingdlg::open(m_screen, QStringLiteral("PaymentModeDialog"), a);
    if (!self || !r || r->metaType() != QMetaType::fromType<PaymentMode>()) co_return;
    // Set before checkOutClick, since a quick takeaway checkout stops with a toast when no mode is
    // selected.
    selectedPayMode = r->value<PaymentMode>();
    redraw();
    co_await checkOutClick(false);
}

void PlaceOrderState::kbToggleEstimate()
{
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) p->setEstimateOrder(!p->estimateOrder);
    redraw();
}

void PlaceOrderState::kbEndDay()
{
    const bool drawer = KeyConst::retriveString(QStringLiteral("cash_drawer")) == QLatin1String("on");
    // Takes the screen as a guarded pointer and captures nothing, for the reason given in
    // kbSearch.
    auto run = [](QPointer<QWidget> ctx, bool drawer) -> QCoro::Task<void> {
        DialogResult r = drawer ? co_await trevkoNav::openRoute(ctx, QStringLiteral("EndDay"))
                                : co_await trevkoNav::openRoute(ctx, QStringLiteral("ReportSalesSummary"),
                                                                QStringLiteral("endday"));
        (void)r;
    };
    run(QPointer<QWidget>(m_screen), drawer);
}

void PlaceOrderState::kbSync()
{
    if (callbacks.onSync) callbacks.onSync(false);
}

// Selects the mode and starts a checkout in one step. With an empty cart the selection stays but
// no checkout begins; an id not found in payModes changes nothing.
void PlaceOrderState::applyPayShortcut(const QString &modeId)
{
    for (const PaymentMode &m : payModes) {
        if (m.id.value_or(QString()) == modeId) {
            selectedPayMode = m;
            redraw();
            checkoutRule();
            return;
        }
    }
}

// Gives at most five modes in their own order, with the mode of id 0 taken out and put last. Eight
// modes including that one give six chips: five others and then id 0.
std::vector<PaymentMode> PlaceOrderState::chipModes() const
{
    std::vector<PaymentMode> out;
    std::optional<PaymentMode> split;
    for (const PaymentMode &m : payModes) {
        if (m.id.value_or(QString()) == QLatin1String("0")) {
            split = m;
            continue;
        }
        if (out.size() < 5) out.push_back(m);
    }
    if (split) out.push_back(*split);
    return out;
}

void PlaceOrderState::tapPayChip(const PaymentMode &mode)
{
    const bool selected = selectedPayMode && selectedPayMode->id.value_or(QString()) == mode.id.value_or(QString());
    // Tapping the selected chip falls back to the first mode, so a selection remains as long as
    // payModes has entries. If the first mode is the selected one, it stays selected. Unlike
    // applyPayShortcut, a tap does not start a checkout.
    if (selected) {
        if (payModes.empty())
            selectedPayMode.reset();
        else
            selectedPayMode = payModes.front();
    } else {
        selectedPayMode = mode;
    }
    redraw();
}
