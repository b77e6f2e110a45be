#include "provider/place_order_link.h"

namespace {
PlaceOrderLink *g_link = nullptr;
}

PlaceOrderLink::~PlaceOrderLink()
{
    if (g_link == this)
        g_link = nullptr;
}

PlaceOrderLink *PlaceOrderLink::placeOrderGlobalKey() { return g_link; }

void PlaceOrderLink::setPlaceOrderGlobalKey(PlaceOrderLink *link) { g_link = link; }

void PlaceOrderGlobals::reset()
{
    saleCustomer.reset();
    deliveryOrderMode = false;
    updatingOrder.reset();
    billQuickDiscount = false;
    removeTaxActive = false;
}
