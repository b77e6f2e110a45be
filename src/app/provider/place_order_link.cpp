/*
 * Holds the process-wide side of the billing screen: a non-owning pointer to the screen in force
 * and the identity of the current sale. The identity is made at the first request, filled from the
 * unsettled-sale store, and shared until startNewSale or reset drops it; the next request then
 * makes another.
 */
#include "provider/place_order_link.h"

#include "database/db_unsettled_sale.h"
#include "database/key_const.h"

#include <QDebug>

#include <exception>

namespace {
PlaceOrderLink *g_link = nullptr;
std::shared_ptr<SaleIdentity> g_sale;
// A sign-out empties the bill's own state with the cart.
const bool g_resetWithTheCart = (KeyConst::setCartStateReset(&PlaceOrderGlobals::reset), true);
}

bool PlaceOrderFields::knownPriceTag(const QString &tag)
{
    return tag == QLatin1String("price") || tag == QLatin1String("other_price") || tag == QLatin1String("mrp");
}

bool PlaceOrderFields::priceTierOn(const QString &tag, bool multiplePrice, bool mrpPrice)
{
    if (tag == QLatin1String("price")) return true;
    if (tag == QLatin1String("mrp")) return mrpPrice || multiplePrice;
    if (tag == QLatin1String("other_price")) return multiplePrice;
    return false;
}

PlaceOrderLink::~PlaceOrderLink()
{
    // A replaced screen may be destroyed after its successor registered, so it must not clear the
    // successor's pointer.
    if (g_link == this)
        g_link = nullptr;
}

PlaceOrderLink *PlaceOrderLink::placeOrderGlobalKey() { return g_link; }

void PlaceOrderLink::setPlaceOrderGlobalKey(PlaceOrderLink *link) { g_link = link; }

std::shared_ptr<SaleIdentity> PlaceOrderGlobals::currentSale()
{
    if (g_sale) return g_sale;
    g_sale = std::make_shared<SaleIdentity>();
    // The till restarted while a try of the sale was unanswered.
    try {
        DBUnsettledSale::load(*g_sale);
    } catch (const std::exception &e) {
        // A failed read does not stop billing: the sale goes on with the identity made above.
        qWarning().noquote() << "unsettled sale not read:" << e.what();
    }
    return g_sale;
}

// Code that still holds the old identity keeps it alive; only the shared pointer here lets go.
void PlaceOrderGlobals::startNewSale() { g_sale.reset(); }

void PlaceOrderGlobals::reset()
{
    startNewSale();
    saleCustomer.reset();
    deliveryOrderMode = false;
    updatingOrder.reset();
    billQuickDiscount = false;
    removeTaxActive = false;
}
