#pragma once
// Category pickers: a tap on a row closes at once with that row's record
// (QVariant of CuisinePojo / OnlineItemsPojo); a tap beside gives nothing.

#include "model/master_records.h"
#include "model/stock_records.h"
#include "ui/common/alert_dialog_style.h"

#include <vector>

class QVBoxLayout;
class QScrollArea;

class CuisineDialog : public AlertFrame {
    Q_OBJECT
public:
    CuisineDialog(std::vector<CuisinePojo> categories, double fontSize, QWidget *parent = nullptr);
    void tapRow(int index);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    std::vector<CuisinePojo> m_categories;
};

class OnlineCuisineDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit OnlineCuisineDialog(std::vector<OnlineItemsPojo> categories, QWidget *parent = nullptr);
    void tapRow(int index);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    std::vector<OnlineItemsPojo> m_categories;
};
