#pragma once
// Picks one of a customer's stored addresses (a bottom sheet): done closes
// with the chosen address's one-line text, or with nothing while none is
// chosen; the close strip closes with nothing.

#include "model/customer_records.h"

#include <QFrame>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;

class AddressListDialog : public QFrame {
    Q_OBJECT
public:
    explicit AddressListDialog(std::vector<AddressPojo> addressList, QWidget *parent = nullptr);

    int selected() const { return m_selected; }
    // Chooses an address (as a tap on it) / presses done.
    void choose(int index);
    void done();

    static QCoro::Task<std::optional<QString>> open(QWidget *context, std::vector<AddressPojo> addressList);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void redraw();

    std::vector<AddressPojo> m_addresses;
    int m_selected = -1;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
};
