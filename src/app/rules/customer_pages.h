#pragma once
// The customer list's state without widgets: the list type, the pages asked
// for so far, the end mark, and the customers on show, with the rules for a
// page reply, a server search, pull-down, pull-up and a change of list type.
// A search shows every match at once (the server's search has no pages),
// so paging stops there: pull-up asks for nothing until the list is loaded
// afresh by a pull-down, a list type or a reload.
//
// The owner asks for the page (or the search) itself, with the ticket of
// the request; a reply whose request was overtaken (by another list type,
// a search or a reload) is not taken:
//
//   if (auto t = pages.beginLoad()) {
//       Json r = co_await getCustomerList(pages.page, pages.filter);
//       pages.takePage(*t, r);
//   }

#include "model/customer_records.h"
#include "model/record_rules.h"

#include <QString>

#include <optional>
#include <vector>

class CustomerPages {
public:
    QString filter = QStringLiteral("all"); // "all", "wallet_customers", "due_partial_payment"
    // None while the first page is awaited; the failed first page's reply;
    // an empty map once a list has arrived.
    std::optional<Json> replyMap;
    std::optional<std::vector<CustomerPojo>> customers;
    int page = 1;
    bool loading = false;
    bool allLoaded = false;
    bool searchShown = false; // the customers are a search's

    // A page is to be asked for now (not loading, not at the end): sets
    // loading and gives the request's ticket.
    std::optional<int> beginLoad();
    // A search is to be sent now: sets loading and gives its ticket.
    int beginSearchRequest();
    // The reply of the page asked for: page 1 starts the list anew; a map
    // (a failure or anything but a list) ends the paging and, on page 1, is
    // kept as the reply map; an empty list ends the paging. False, and
    // nothing changed, for the reply of a request that was overtaken.
    bool takePage(int ticket, const Json &reply);
    // The search's result replaces the list; false as for takePage.
    bool takeSearch(int ticket, std::vector<CustomerPojo> found);

    // Pull-down: from page 1 again (ignored while loading); true when the
    // owner is to load.
    bool beginRefresh();
    // Pull-up: the next page (ignored while loading or at the end).
    bool beginLoadMore();
    // Another list type: back to the loading marker; false for the one set.
    // A request under way is overtaken.
    bool setFilter(const QString &value);
    // A search starts: the loading marker until it has answered. A request
    // under way is overtaken.
    void beginSearch();
    // After an added customer: the list (or the search) again from the
    // start. A request under way is overtaken.
    void reset();

    // Only the whole list ("all") pages and refreshes.
    bool pagesWithRefresh() const { return filter == QLatin1String("all"); }
    bool pullUpOn() const { return pagesWithRefresh() && !allLoaded; }
    bool searchBoxShown() const { return filter == QLatin1String("all") && customers.has_value(); }

private:
    int issue();
    // Its reply is no longer wanted: the next request may go at once.
    void overtake();

    int m_ticket = 0; // the newest request's
};

namespace customerRows {

// The amount-due chip's amount: only under "due_partial_payment" and only
// for a due amount that is a number above 0.
std::optional<QString> amountDue(const QString &filter, const OptText &dueAmt);
// Points are shown when `amount_point` is a number other than 0 or the
// advance loyalty is on; a text that is no number counts as 0.
bool showPoints(const QString &amountPoint, bool advanceLoyalty);
// The customer download is offered with the canteen, advance loyalty or Reelo.
bool syncOffered(bool canteen, bool advanceLoyalty, bool reelo);
// The row's title: the name, or the translated "customer_details" when missing or empty.
QString title(const CustomerPojo &c, const QString &fallback);

} // namespace customerRows
