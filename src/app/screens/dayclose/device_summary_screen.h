#pragma once
// The sales this terminal stored itself in its order outbox for a range of
// date and time: the number of this outlet's orders (cancelled ones apart),
// the takings per payment mode and in all, and the items sold; printed as a
// slip, and the bill reprint report for the same range. Route "DeviceSummary".

#include "screens/dayclose/range_summary_screen.h"

class DeviceSummaryScreen : public RangeSummaryScreen {
    Q_OBJECT
public:
    explicit DeviceSummaryScreen(QWidget *parent = nullptr);

    QCoro::Task<void> openReprintReport();

protected:
    void load(const QString &from, const QString &to) override;
    void addFilter(QVBoxLayout *col, QWidget *body) override;
};
