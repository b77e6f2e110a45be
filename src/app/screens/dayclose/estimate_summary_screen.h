#pragma once
// The estimates (quotations) this terminal stored for a range of date and
// time: their number, the amounts per payment mode and in all, and the
// quantities and amounts per item and per category; printed as a slip.
// Route "EstimateSummary".

#include "screens/dayclose/range_summary_screen.h"

class Estimatesummaryscreen : public RangeSummaryScreen {
    Q_OBJECT
public:
    explicit Estimatesummaryscreen(QWidget *parent = nullptr);

protected:
    void load(const QString &from, const QString &to) override;
    void addFilter(QVBoxLayout *col, QWidget *body) override;
};
