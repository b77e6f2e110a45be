#pragma once
// Lists units by name; a tap closes the dialog with that unit's map (a
// QVariant holding the Json map), the close button with nothing.

#include "model/record_rules.h"

#include <QFrame>
#include <QVariant>

#include <optional>

class UnitDialog : public QFrame {
    Q_OBJECT
public:
    UnitDialog(const QString &title, Json units, int textSize, QWidget *parent = nullptr);
    void tapRow(int index);
    // The unit a result carries, or nothing.
    static std::optional<Json> unitOf(const std::optional<QVariant> &result);

private:
    Json m_units;
};
