#pragma once
// The billing screen's customer chooser: it starts with the customers kept
// on this device, searches the outlet server by the typed text, and offers
// to add a new customer when the search finds nobody. Closes with the
// tapped or added customer, or with nothing. The billing screen (F5) and the
// scan bar's customer chip open it by its name "SearchCustDialog", which
// this file installs.

#include "model/customer_records.h"
#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class CustomerRows;
class TextController;
class TrevkoSearch;

class SearchCustDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit SearchCustDialog(QWidget *parent = nullptr);

    static QCoro::Task<std::optional<CustomerPojo>> open(QWidget *context);

    void getData();
    QCoro::Task<void> searchCust();

    TrevkoSearch *searchBox() const { return m_box; }
    CustomerRows *rows() const { return m_rows; }

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void showRows(std::vector<CustomerPojo> list);

    TextController *m_search;
    TrevkoSearch *m_box;
    CustomerRows *m_rows;
    int m_maxRowsHeight = 400;
    bool m_busy = false;
};
