#pragma once
// Looks up a buyer's GST number on the outlet server. Closes with the
// server's reply map (with "gstNo" added), or with nothing.

#include "model/record_rules.h"
#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QLineEdit;

class SearchGSTDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit SearchGSTDialog(QWidget *parent = nullptr);

    // The result travels as the JSON text of the map.
    static QCoro::Task<std::optional<Json>> open(QWidget *context);

    QLineEdit *field() const { return m_field; }
    QCoro::Task<void> search();

private:
    QLineEdit *m_field;
};
