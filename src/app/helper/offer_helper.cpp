#include "helper/offer_helper.h"

#include "helper/app_const.h"

void OfferHelper::clearOffers()
{
    offerItemList.clear();
    offerIds.clear();
}

void OfferHelper::appendCartLine(DishOrderPojo line, int64_t itemId)
{
    AppConst::dishorederlist.push_back(std::move(line));
    AppConst::selidlist.push_back(itemId);
}

void OfferHelper::removeCartLine(size_t index)
{
    if (index < AppConst::dishorederlist.size())
        AppConst::dishorederlist.erase(AppConst::dishorederlist.begin() + std::ptrdiff_t(index));
    if (index < AppConst::selidlist.size()) AppConst::selidlist.erase(AppConst::selidlist.begin() + std::ptrdiff_t(index));
}

bool OfferHelper::replaceCart(std::vector<DishOrderPojo> lines, std::vector<int64_t> ids)
{
    if (lines.size() != ids.size()) return false;
    AppConst::dishorederlist = std::move(lines);
    AppConst::selidlist = std::move(ids);
    return true;
}

void OfferHelper::appendOfferLine(DishOrderPojo line, QString key)
{
    offerItemList.push_back(std::move(line));
    offerIds.push_back(std::move(key));
}

void OfferHelper::removeOfferLine(size_t index)
{
    if (index < offerItemList.size()) offerItemList.erase(offerItemList.begin() + std::ptrdiff_t(index));
    if (index < offerIds.size()) offerIds.erase(offerIds.begin() + std::ptrdiff_t(index));
}
