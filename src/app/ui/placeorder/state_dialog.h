#pragma once
// Picks the place of supply from the local state table. Closes with the
// chosen state, or with nothing.

#include "model/customer_records.h"
#include "ui/common/alert_dialog_style.h"

#include <QMetaType>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

Q_DECLARE_METATYPE(CountryPojo)

class StateDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit StateDialog(QWidget *parent = nullptr);
    static QCoro::Task<std::optional<CountryPojo>> open(QWidget *context);
    const std::vector<CountryPojo> &states() const { return m_states; }

private:
    std::vector<CountryPojo> m_states;
};
