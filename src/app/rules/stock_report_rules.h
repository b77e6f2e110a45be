#pragma once
// The stock reports' rules without widgets: the cells of the item stock
// history and its page-by-page loading, the expiry report's window choice
// and cells, and the lines of a purchase entry. The report screens in
// screens/reports/ show what these give.

#include "model/record_rules.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace stockReports {

// --- the item stock history --------------------------------------------------------

// The kinds of stock movement: the key sent as "stock_type", the label's
// translation key.
struct StockType {
    QString key;
    QString labelKey;
};
const std::vector<StockType> &stockTypes();
// The position of a key in stockTypes(), 0 ("all") when it is none.
int stockTypeIndex(const QString &key);

// The cells of one movement: Item ("item_name", and "product_no" on a
// second line when its text is not empty), Category, Stock ("stock" "unit"),
// Stock type, Date ("date" "time").
QStringList historyCells(const Json &movement);
// The comment line under a movement: label ": " comment, or nothing when
// the movement has no comment (or an empty one).
std::optional<QString> historyComment(const Json &movement, const QString &label);

// The pages of the history. One page request runs at a time; a refresh
// starts from page 1 again; a page that comes back empty, or an object on
// page 1, ends the list. A later page that does not come (an object, a
// failed request) keeps the rows, is kept as the failure the list shows, and
// is asked again by the next pull-up. A search cancels the page request that
// runs (its answer is dropped when it arrives) and starts again from page 1.
class StockHistoryPager {
public:
    struct Ticket {
        int page = 1;
        int seq = 0;
    };

    bool loading() const { return m_loading; }
    bool ended() const { return m_ended; }
    int page() const { return m_page; }
    // None while the first page has not answered (or after a search).
    const std::optional<Json> &reply() const { return m_reply; }
    const Json &rows() const { return m_rows; }
    // The answer of the last page that did not come: page 1's object, or a
    // later page's; none once a page came.
    const std::optional<Json> &failure() const { return m_failure; }

    // A request for the current page, or none while one runs or the list ended.
    std::optional<Ticket> begin();
    // Takes a page's answer in; false (and nothing changes) for the answer
    // of a request that was cancelled.
    bool finish(const Ticket &t, const Json &answer);
    // Pull-up at the end: the next page's request, or none.
    std::optional<Ticket> loadMore();
    // Pull-down: page 1 again with the rows emptied; none while a request runs.
    std::optional<Ticket> refresh();
    // Search: drops the request that runs and the reply, then page 1.
    std::optional<Ticket> search();

private:
    bool m_loading = false;
    bool m_ended = false;
    int m_page = 1;
    int m_seq = 0;
    std::optional<Json> m_reply;
    std::optional<Json> m_failure;
    Json m_rows = Json::array();
};

// --- the expiry date stock report ---------------------------------------------------------

// The six window labels: "30 ", "60 ", "90 ", "120 ", "180 " followed by the
// days word, then the "all" word.
QStringList expiryWindows(const QString &daysWord, const QString &allWord);
// The "expired_in" value of a window label: "all" for the "all" word
// (compared in lower case), else the label's number ("" for none).
QString expiryValue(const QString &window, const QString &allWord);
// The two lines of each cell of a batch, by column (Item, Stock, Date).
struct ExpiryLabels {
    QString expiringIn, days, added, remaining, mfg, exp; // translated
};
std::vector<std::pair<QString, QString>> expiryCells(const Json &batch, const ExpiryLabels &labels);

// --- the purchase reports -------------------------------------------------------------------

// The left lines of a purchase entry: "prodct_no", "purchase_order_no",
// "created_at", each only when its text is not empty.
QStringList purchaseLeftLines(const Json &line);
// "purchase_stock" " " "purchase_stock_unit"
QString purchaseQuantity(const Json &line);
// "per_unit_price" "/" "purchase_stock_unit"
QString purchaseUnitPrice(const Json &line);

} // namespace stockReports
