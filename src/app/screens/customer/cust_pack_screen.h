#pragma once
// The service packages a customer bought and has not used up: per package
// its items with the bought and the remaining quantity and the date it is
// valid until. A package's block puts some of its items into the sale as
// package lines; the screen then closes with an empty list (the billing
// screen prices the cart again). It works with the sale's customer and
// attaches its own one to a sale that has none. Route "CustPackage".

#include "helper/request_ticket.h"
#include "model/customer_records.h"
#include "model/record_rules.h"
#include "ui/customer/customer_form_widgets.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;
class TextController;

class CustPackScreen : public QWidget {
    Q_OBJECT
public:
    explicit CustPackScreen(QWidget *parent = nullptr);

    QCoro::Task<void> searchAction();
    QCoro::Task<void> searchCust();
    QCoro::Task<void> fetchPackCust();
    QCoro::Task<void> tapPackage(int index);

    bool searchVisible() const { return m_searchVisible; }
    const std::optional<CustomerPojo> &customer() const { return m_customer; }
    // None before the first fetch and while one runs.
    const std::optional<Json> &packages() const { return m_packages; }
    TextController *searchText() const { return m_search; }

private:
    void redraw();
    QWidget *packageBlock(int index, const Json &package, QWidget *parent);

    TextController *m_search;
    bool m_searchVisible = true;
    std::optional<CustomerPojo> m_customer;
    std::optional<Json> m_packages;
    // A search that finds nobody drops the customer and the packages shown.
    customerui::LookupFill m_fill;
    bool m_busy = false;
    LatestOnly m_fetches; // only the newest package request's reply is shown
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_body;
};
