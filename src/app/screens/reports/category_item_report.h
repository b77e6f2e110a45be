#pragma once
// How much of each item, add-on and category was sold in a range of days,
// for all users or one ("dish_statistics", "add_ons_statistics",
// "category_statistics"), in three sections. Route "ReportCatItem"; prints
// one list or all three as "p_catitem", e-mails "cat_item".

#include "model/login_records.h"
#include "screens/reports/report_screen.h"

#include <vector>

class CategoryItemReport : public ReportScreen {
    Q_OBJECT
public:
    explicit CategoryItemReport(Host host = {}, QWidget *parent = nullptr);

    const Json &itemRows() const { return m_items; }
    const Json &addOnRows() const { return m_addOns; }
    const Json &categoryRows() const { return m_rows; }
    const std::vector<Waiter> &users() const { return m_users; }
    const std::optional<Waiter> &chosenUser() const { return m_user; }
    // The chosen user's id, or "all".
    QString userId() const;
    QString userText() const;
    // The user table filled from the server when it is empty, then read.
    QCoro::Task<void> fetchWaiter();
    QCoro::Task<void> pickUser();

protected:
    QString title() const override { return tx("report_category_item"); }
    QCoro::Task<Json> request() override;
    void beforeLoad() override;
    QWidget *buildBody() override;
    bool bodyInList() const override { return isPortrait(); }
    QWidget *buildFilter() override;
    void lateStart() override;
    bool hasEmail() const override { return true; }
    bool hasPrint() const override { return true; }
    ReportEmailArgs emailArgs() const override;

public:
    // Asks which list to print, then prints it.
    QCoro::Task<void> printAction() override;

private:
    QWidget *section(int which, QWidget *parent);

    Json m_items = Json::array();
    Json m_addOns = Json::array();
    std::vector<Waiter> m_users;
    std::optional<Waiter> m_user;
    TextController *m_userText;
};
