#include "helper/offer_helper.h"

void OfferHelper::clearOffers()
{
    offerItemList.clear();
    offerIds.clear();
}
