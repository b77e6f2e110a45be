#pragma once
// The signed-in brand's outlets (route "OutletList"). A tap asks for that
// outlet's password; going back signs the brand out on this device.

#include "model/login_records.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class QVBoxLayout;

class OutletList : public QWidget {
    Q_OBJECT
public:
    explicit OutletList(QWidget *parent = nullptr);

    static void registerRoute();

    const std::vector<RestaurantPojo> &outlets() const { return m_outlets; }
    QCoro::Task<void> fetch();
    // Opens the password dialog of the outlet at `row` (as a tap does).
    void openOutlet(int row);
    // The back request: forgets the brand, then goes back.
    void back();

signals:
    void listChanged();

private:
    void redraw();

    std::vector<RestaurantPojo> m_outlets;
    QVBoxLayout *m_rows = nullptr;
};
