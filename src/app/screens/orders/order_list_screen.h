#pragma once
// The outlet server's orders of a period (route "OrderList"): one of a few
// named durations (optionally one payment mode), or one calendar date; a
// search by bill number or display token; a row opens the order's detail,
// as a page in portrait and as a pane beside the list in landscape. Closes
// with the map a detail returned (the reorder map), or nothing.

#include "model/master_records.h"
#include "model/order_records.h"

#include <QDate>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QLineEdit;
class QVBoxLayout;

class OrderListScreen : public QWidget {
    Q_OBJECT
public:
    explicit OrderListScreen(QWidget *parent = nullptr);

    QCoro::Task<void> getInfo();
    QCoro::Task<void> getData();
    QCoro::Task<void> openDurationSpinner();
    QCoro::Task<void> _openPaymentDialog();
    QCoro::Task<void> _selectDate();
    QCoro::Task<void> tapRow(OrderListPojo row);
    // The filter menu: date-wise (true) or duration and payment mode.
    void setDateWise(bool on);
    void setSearch(const QString &text);
    // A chosen duration / payment mode, as the pickers hand them over.
    void chooseDuration(const QString &duration);
    void choosePaymentMode(const PaymentMode &mode);

    // --- state, for the screen's own tests ----------------------------------------
    const QStringList &durations() const { return m_durations; }
    QString duration() const { return m_duration; }
    const std::vector<PaymentMode> &paymentModes() const { return m_modes; }
    const std::optional<PaymentMode> &paymentMode() const { return m_mode; }
    const std::vector<OrderListPojo> &orders() const { return m_orders; }
    const std::optional<Json> &reply() const { return m_reply; }
    const std::optional<OrderListPojo> &selected() const { return m_selected; }
    bool dateWise() const { return m_dateWise; }
    QDate chosenDate() const { return m_date; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    QWidget *orderListUI();
    QWidget *landUI();
    QWidget *orderRow(const OrderListPojo &row);
    QWidget *_filterChip(const QString &objectName, const QString &glyph, const QString &text, const QColor &color,
                         std::function<void()> onTap);

    bool m_allowDt = false;
    QString m_businessType;
    bool m_portrait = true;
    bool m_dateWise = false;
    QStringList m_durations;
    QString m_duration;
    QDate m_date;
    std::vector<PaymentMode> m_modes;
    std::optional<PaymentMode> m_mode;
    QString m_search;
    std::vector<OrderListPojo> m_orders;
    std::optional<Json> m_reply;
    std::optional<OrderListPojo> m_selected;
    int m_selection = 0;
    QStringList m_platformTypes;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_pane;
    int m_paneOf = -1;
    QPointer<QLineEdit> m_searchField;
};
