#pragma once
// The bar across the top of the billing screen: one field for typed searches
// and scanned codes, the list of matching items that drops down under it,
// the sale-customer chip and the estimate chip.
//
// Typing 2 or more characters lists up to 50 matching items; arrow keys and
// Enter (or a tap) pick one. Enter on a text punches it: a scale-label or "#"
// code goes to the scanned-code entry, a stored barcode or product number
// punches its item, a single match punches it, several stay listed, and no
// match opens the quick-add dialog (when allow_pos_add_item is on) or says
// so. Every punch of a chosen item goes through the item punch service.
// An Enter while an earlier code is still handled (its punch, the catalogue
// look-up of an unknown code, the quick-add dialog) is never dropped: its
// code waits its turn, and the field is emptied for the next scan as soon as
// a code is taken from it.
//
// Searches are numbered: a reply is shown only while no newer search was
// started, so a slow reply to an older keystroke never replaces newer results.

#include "model/dish_pojo.h"
#include "ui/common/dialog_helper.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;
class QLabel;
class ElidedLabel;
class QLineEdit;
class QAction;
class QPropertyAnimation;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class ScanBarResults;
struct PriceSizeCache;

// How the bar puts items into the cart: the item punch service.
struct ScanBarPunch {
    // Punches a chosen item; searchCtrl runs once its line is in the cart.
    std::function<QCoro::Task<void>(DishPojo item, QWidget *context, std::function<void()> searchCtrl)> dishClick;
    // A scale-label or "#" weight code.
    std::function<QCoro::Task<void>(QString code, QWidget *context)> capturbarcode;

    // The item punch service: one ItemPunchHelper kept for the bar's chosen
    // items, and the scanned-code entry (a punch object per code).
    static ScanBarPunch service();
};

class RetailScanBar : public QFrame {
    Q_OBJECT
public:
    using Callback = std::function<void()>;
    // The item search behind typing and Enter: the item table by default.
    using Search = std::function<QCoro::Task<std::vector<DishPojo>>(QWidget *context, QString text, QString action)>;

    static constexpr int kRowHeight = 52;
    static constexpr int kListMaxHeight = 336;

    RetailScanBar(QString action, Callback onItemAdded, Callback onEmptySubmit = {}, QWidget *parent = nullptr);
    ~RetailScanBar() override;

    // What the host hands over at each of its redraws.
    void setAction(const QString &action) { m_action = action; }
    void setCallbacks(Callback onItemAdded, Callback onEmptySubmit);
    QString action() const { return m_action; }

    void setPunch(ScanBarPunch punch) { m_punch = std::move(punch); }
    // A code read outside the field (the keyboard-wedge listener's): handled
    // as Enter on that text, after any code still being handled.
    void scan(const QString &code);
    // What a code no item carries is told.
    static QString notFoundText(const QString &code);
    void setSearch(Search search) { m_search = std::move(search); }
    static Search localSearch();

    // The customer search (closes with a CustomerPojo, or nothing): the
    // billing dialog "SearchCustDialog" unless an opener is set here.
    using CustomerSearch = std::function<QCoro::Task<DialogResult>(QWidget *context)>;
    static void setCustomerSearch(CustomerSearch open);

    // State, for the host and tests.
    QLineEdit *field() const { return m_field; }
    const std::vector<DishPojo> &results() const { return m_results; }
    int selectedIndex() const { return m_selected; }
    bool isBusy() const { return m_busy; }
    bool listShown() const;
    QWidget *resultsList() const;
    QString currencyPrefix() const { return m_currencyPrefix; }
    // Where the last scroll to the selected row goes (-1 before any).
    int scrollTarget() const { return m_scrollTarget; }

signals:
    // After every redraw (for tests and screenshots).
    void redrawn();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;

private:
    QCoro::Task<void> _onChanged(QString text);
    QCoro::Task<void> _onSubmit(QString text, bool fromField);
    QCoro::Task<void> _handleCode(QString text);
    QCoro::Task<bool> _handleNotFound(QString text); // true when an item was made and punched
    QCoro::Task<void> _punchDish(DishPojo item);
    bool _handleKey(QKeyEvent *event);
    void _scrollToSel();
    void _clear();
    void _syncPortal();
    void _resultsList();
    QCoro::Task<void> customerTap();
    QCoro::Task<void> pickCustomer();
    void estimateTap();

    // A new search number; replies of older numbers are dropped.
    uint64_t nextQuery() { return ++m_query; }
    void setResults(uint64_t query, std::vector<DishPojo> items);
    void redraw();
    void placeList();

    QString m_action;
    Callback m_onItemAdded;
    Callback m_onEmptySubmit;
    ScanBarPunch m_punch;
    Search m_search;

    std::vector<DishPojo> m_results;
    int m_selected = -1;
    bool m_busy = false;
    std::deque<QString> m_waiting; // codes that came while one was handled, oldest first
    QString m_currencyPrefix;
    uint64_t m_query = 0;
    uint64_t m_resultsVersion = 0; // moves with every new list of results
    int m_scrollTarget = -1;
    bool m_focusedOnce = false;
    std::optional<bool> m_styled; // the estimate mode the style sheet is for

    QLabel *m_lead = nullptr;
    QLineEdit *m_field = nullptr;
    QAction *m_clearAction = nullptr;
    QToolButton *m_customerChip = nullptr;
    QToolButton *m_estimateChip = nullptr;
    QPointer<ScanBarResults> m_list;
    QPointer<QWidget> m_listHost;
    QPointer<QPropertyAnimation> m_scrollAnim;
};

// The drop-down list (its own class so tests and the layer can find it).
class ScanBarResults : public QFrame {
    Q_OBJECT
public:
    explicit ScanBarResults(QWidget *parent);
    QScrollArea *scroll() const { return m_scroll; }
    // One row per item; the selected row is marked. The rows are built
    // again only for a new list (another version) or currency.
    void fill(const std::vector<DishPojo> &items, uint64_t version, int selected, const QString &currencyPrefix,
              const std::function<void(int)> &onTap);
    int rowCount() const { return m_rows; }

private:
    void build(const std::vector<DishPojo> &items, const QString &currencyPrefix, const std::function<void(int)> &onTap);
    void mark(int selected);
    void unmark(int row);
    // Removes the rows from `keep` on.
    void dropRows(int keep);

    QScrollArea *m_scroll;
    QWidget *m_body;
    QVBoxLayout *m_column;
    int m_rows = 0;
    std::optional<uint64_t> m_version;
    QString m_prefix;
    int m_marked = -2;
    struct Row {
        QFrame *divider = nullptr; // above the row; none for the first
        QFrame *row = nullptr;
        ElidedLabel *name = nullptr;
        QLabel *price = nullptr;
    };
    std::vector<Row> m_rowWidgets;
    QString m_rowPrefix;
    std::function<void(int)> m_onTap;
    // The price labels' measured sizes by text, shared by the rows.
    std::shared_ptr<PriceSizeCache> m_priceSizes;
};
