#pragma once
// Catalogue downloads from the outlet server: items, categories and their
// groups, timing groups, units, payment types, line comments, variations,
// offers, the outlet configuration, the paged item delta, item search and
// lookups, item batches and the demo catalogue. Each routine is one request
// (see endpoint.h) that completes with the reply; the callers read it.

#include "apis/endpoint.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace cuisineDishAPI {

extern const api::Endpoint kGetDishes;
extern const api::Endpoint kGetCuisines;
extern const api::Endpoint kGetDishCuisine;
extern const api::Endpoint kGetCuisineGroup;
extern const api::Endpoint kGetTimingGroup;
extern const api::Endpoint kGetUnitList;
extern const api::Endpoint kGetPaymentMode;
extern const api::Endpoint kGetItemComment;
extern const api::Endpoint kGetAllVariations;
extern const api::Endpoint kGetLoyaltyOffers;
extern const api::Endpoint kBillOffer;
extern const api::Endpoint kGetRoundingInfo;
extern const api::Endpoint kGetItemsDelta;
extern const api::Endpoint kSearchItem;
extern const api::Endpoint kGetItemByBarcodeServer;
extern const api::Endpoint kGetItemBatch;
extern const api::Endpoint kAddDemoData;

// Items changed since `cursor`, 400 a page; pages count from 1.
inline constexpr int kItemsDeltaPageSize = 400;

QCoro::Task<Json> getDishes();
QCoro::Task<Json> getCuisines();
QCoro::Task<Json> getDishCuisine(QString cuisineId);
QCoro::Task<Json> getCuisineGroup();
// The outlet is known from the brand header alone: empty body.
QCoro::Task<Json> getTimingGroup();
QCoro::Task<Json> getUnitList();
QCoro::Task<Json> getPaymentMode();
QCoro::Task<Json> getItemComment();
// Toasts for 101/102, no progress dialog.
QCoro::Task<Json> getAllVariations(QWidget *context);
QCoro::Task<Json> getLoyaltyOffers();
QCoro::Task<Json> billOffer();
QCoro::Task<Json> getRoundingInfo();
QCoro::Task<Json> getItemsDelta(int page, QString cursor);
// The same; a large page goes to reader on a worker thread (see
// api::LargeReplyReader) and the reply is null when it took it.
QCoro::Task<Json> getItemsDelta(int page, QString cursor, api::LargeReplyReader reader);
QCoro::Task<Json> searchItem(QString searchText);
QCoro::Task<Json> getItemByBarcodeServer(QString barcode);
// The same; `status` gets the answer's HTTP status.
QCoro::Task<Json> getItemByBarcodeServer(QString barcode, std::shared_ptr<int> status);
QCoro::Task<Json> getItemBatch(QString itemId, QWidget *context);
// A reply that is not a map becomes an empty map.
QCoro::Task<Json> addDemoData(QWidget *context);

} // namespace cuisineDishAPI
