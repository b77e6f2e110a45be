#pragma once
// The outlet's offers and discounts (tbldiscount): bill-amount offers,
// loyalty-points offers and the offers that stand for outside loyalty
// programmes. Replaced whole by the master-data download.

#include "model/master_records.h"

#include <QString>

#include <cstdint>
#include <vector>

class QWidget;

class DBDiscount {
public:
    static void deleteAll();
    static int64_t addDiscount(const DiscountPojo &discount);
    // Delete and inserts in one transaction; a failure keeps the old rows and is thrown.
    static void replaceAll(const std::vector<DiscountPojo> &discounts);

    // Every offer of that offer_type, in table order; no timing test.
    static std::vector<DiscountPojo> getDiscountByType(const QString &offerType);
    static std::vector<DiscountPojo> getBingage();
    static std::vector<DiscountPojo> getQova();
    static bool isBingageExist();
    // Loyalty-points offers whose min_loyalty_bal the points reach.
    static std::vector<DiscountPojo> getLoyaltyOffers(double points);
    // The rows the loyalty-offer download brings: points offers and the
    // outside programmes' rows.
    static std::vector<DiscountPojo> loyaltyDownloadRows();
    // Bill-amount offers that the amount reaches and whose timing group is open now.
    static std::vector<DiscountPojo> discountList(const QWidget *context, double amount);
    // As discountList, without the free-item offers ("complementary", "free_items").
    static std::vector<DiscountPojo> discountListDinIn(const QWidget *context, double amount);
};
