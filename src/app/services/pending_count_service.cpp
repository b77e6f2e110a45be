/*
 * Polls the server for waiting online orders and alerts the cashier. timerLoop() starts
 * getonlinecount() once per period; a positive count with a billing screen shown updates the
 * provider, starts playSound(), and then leads to a toast or the dialog. The screens are reached
 * through what they installed in PendingOrderScreens, so they can come and go between polls. Since
 * polls may overlap and objects may vanish during a wait, pointers are checked again after each
 * wait that uses them.
 */
#include "services/pending_count_service.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/order_api.h"
#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "platform/desktop_notifications.h"
#include "platform/sound_player.h"
#include "provider/place_order_provider.h"

#include <QWidget>

namespace {
PendingOrderScreens *g_screens = nullptr;
}

PendingOrderScreens *PendingOrderScreens::current() { return g_screens; }
void PendingOrderScreens::install(PendingOrderScreens *screens) { g_screens = screens; }

namespace {
PendingOrderScreens::AlertOpener &alertOpener()
{
    // Built on first use, so an opener can be installed during static initialisation of another
    // file, whatever the order.
    static PendingOrderScreens::AlertOpener opener;
    return opener;
}
} // namespace

void PendingOrderScreens::installAlert(AlertOpener opener) { alertOpener() = std::move(opener); }

QCoro::Task<bool> PendingOrderScreens::openAlert(QWidget *billing, int count)
{
    // The copy keeps the callable alive until its task ends, even if another opener is installed
    // meanwhile; a coroutine lambda reads its captures from that object.
    const AlertOpener opener = alertOpener();
    if (!opener) co_return false;
    const bool open = co_await opener(billing, count);
    co_return open;
}

PendingCountService::PendingCountService(QObject *parent) : QObject(parent)
{
    // Dropped at once: the loop runs on by itself and checks the pointer.
    timerLoop(QPointer<PendingCountService>(this));
}

PendingCountService::~PendingCountService() { stopService(); }

bool PendingCountService::wanted()
{
    return KeyConst::retriveVal(QStringLiteral("cust_app")) || KeyConst::retriveVal(QStringLiteral("online_order"));
}

QCoro::Task<void> PendingCountService::timerLoop(QPointer<PendingCountService> self)
{
    for (;;) {
        co_await Clock::current().delay(kPeriod);
        // Stopping or deleting the service does not cut the delay short: the loop notices at its
        // next wake-up, up to one period later. The pointer test must come first.
        if (!self || !self->m_active) co_return;
        // Each tick polls without waiting for the one before.
        self->getonlinecount();
    }
}

void PendingCountService::stopService() { m_active = false; }

QCoro::Task<void> PendingCountService::getonlinecount()
{
    const QPointer<PendingCountService> self(this);
    const Json reply = co_await orderAPI::getOnlineCnt();
    if (!self) co_return;

    int64_t count = 0;
    try {
        if (reply.is_object()) count = rec::wholeNumber(reply, "pending_order_count").value_or(0);
    } catch (const RecordTypeError &) {
        co_return; // not a whole number: no alert
    }
    if (count <= 0) co_return;

    PendingOrderScreens *screens = PendingOrderScreens::current();
    QPointer<QWidget> billing = screens ? screens->billingScreen() : nullptr;
    if (!billing) co_return;

    if (PlaceOrderProvider *provider = PlaceOrderProvider::current()) provider->setOnlineCnt(int(count));
    playSound(); // not waited for

    if (OfferHelper::cartHoldsLines()) {
        ApiResponse().showMsg(billing, QStringLiteral("New Online Order"));
        co_return;
    }
    // While the dialog waits for its answer, later ticks still raise the alarm above but end here,
    // so a second dialog never stacks on it.
    if (m_dialogOpen || !screens->billingOnTop()) co_return;
    m_dialogOpen = true;
    api::consoleLine(QStringLiteral("get count...."));
    const bool open = co_await PendingOrderScreens::openAlert(billing, int(count));
    if (!self) co_return;
    // Cleared before the checks below, because their early return would otherwise block later
    // dialogs.
    m_dialogOpen = false;
    // screens is a raw pointer taken before the wait. It is used again only if it is still the
    // installed one and the billing widget still exists.
    if (!billing || PendingOrderScreens::current() != screens) co_return;
    if (open) screens->openPendingOrders();
}

QCoro::Task<void> PendingCountService::playSound()
{
    // Nobody waits for this task, so failures are caught here. It reads no member of the service
    // object, so it needs no pointer check after the wait.
    try {
        const QString id =
            co_await DesktopNotifications::current().show(QStringLiteral("VelnaPOS New Order"),
                                                          QStringLiteral("New Order Received"));
        api::consoleLine(QStringLiteral("onShow ") + id);
        if (KeyConst::retriveVal(QStringLiteral("play_alarm"))) {
            QString sound = KeyConst::retriveString(QStringLiteral("online_order_sound"));
            if (sound.isEmpty()) sound = QString::fromLatin1(kDefaultSound);
            SoundPlayer::current().play(sound);
        }
        if (PendingOrderScreens *screens = PendingOrderScreens::current()) screens->reloadOrderLists();
    } catch (const std::exception &e) {
        api::consoleLine(QStringLiteral("play sound error ") + QString::fromUtf8(e.what()));
    }
}
