/*
 * Keeps one registered online order list and one delivery list as plain pointers, without owning
 * them, so that reloadShown can refresh whichever exist. Setting a link replaces the one before.
 */
#include "provider/order_list_links.h"

namespace {
OnlineOrderListLink *g_online = nullptr;
DeliveryListLink *g_delivery = nullptr;
} // namespace

OnlineOrderListLink::~OnlineOrderListLink()
{
    // Cleared just when this list is the registered one, so an old list destroyed after its
    // successor has registered does not remove the successor.
    if (g_online == this) g_online = nullptr;
}

OnlineOrderListLink *OnlineOrderListLink::onlineOrderGlobalKey() { return g_online; }
void OnlineOrderListLink::setOnlineOrderGlobalKey(OnlineOrderListLink *link) { g_online = link; }

DeliveryListLink::~DeliveryListLink()
{
    if (g_delivery == this) g_delivery = nullptr;
}

DeliveryListLink *DeliveryListLink::deliveryOrderGlobalKey() { return g_delivery; }
void DeliveryListLink::setDeliveryOrderGlobalKey(DeliveryListLink *link) { g_delivery = link; }

namespace orderlists {
void reloadShown()
{
    if (DeliveryListLink *d = DeliveryListLink::deliveryOrderGlobalKey()) d->onRefresh();
    if (OnlineOrderListLink *o = OnlineOrderListLink::onlineOrderGlobalKey()) o->onRefresh();
}
} // namespace orderlists
