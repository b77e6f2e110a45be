#pragma once
// The customer rows of the pick list and of the billing screen's customer
// search: per customer the name in bold (or the translated
// "customer_details"), the phone and the e-mail when there are any, a
// person icon at the start and a chevron at the end. A tap on a row picks it.
// Drawn by a list view, so a device with many stored customers still opens
// the search at once.

#include "model/customer_records.h"

#include <QListView>
#include <QString>

#include <optional>
#include <vector>

class CustomerRows : public QListView {
    Q_OBJECT
public:
    explicit CustomerRows(QWidget *parent = nullptr);

    void setCustomers(std::vector<CustomerPojo> customers);
    const std::vector<CustomerPojo> &customers() const;

    // What a row shows.
    struct Lines {
        QString title;
        std::optional<QString> phone; // not empty
        std::optional<QString> email; // not empty and not "null"
    };
    static Lines linesOf(const CustomerPojo &c);
    Lines linesAt(int row) const;

    // The height that shows every row, at most maxHeight (then it scrolls).
    int heightFor(int maxHeight) const;

    // Taps row `row` (as the cashier would).
    void tapRow(int row);

signals:
    void picked(const CustomerPojo &customer);

private:
    class Model;
    class Delegate;
    Model *m_model;
};
