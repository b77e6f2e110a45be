#pragma once
// What the wallet dialogs share: the small boxed label-over-value, the
// detail line, the currency text, the amount format, and the toast of a
// failed customer search.

#include "model/customer_records.h"
#include "model/record_rules.h"

#include <QColor>
#include <QString>

#include <optional>

class QLabel;
class QLayout;
class QObject;
class QWidget;

namespace walletui {

// A label over a value in a small box; the value in `valueColor`, else the theme's text colour.
QWidget *miniInfoBox(const QString &label, const QString &value, const QString &objectName,
                     std::optional<QColor> valueColor = std::nullopt);
// One line of detail text (size 18).
QLabel *txtRow(const QString &text, const QString &objectName, std::optional<QColor> color = std::nullopt);
// The billing screen's currency text ("INR ").
QString currency();
// An amount text in the outlet's format (a missing or empty one as 0).
QString amount(const QObject *context, const OptText &text);
// The detail lines of the canteen and food-court dialogs: the heading, name,
// phone, tax id (when there is one), the amount to pay and, when given, the
// balance (red unless it covers the amount), then the warning.
void detailLines(QLayout *into, const QObject *context, const CustomerPojo &c, const QString &payable,
                 const std::optional<OptText> &balance, bool covers, bool warning);
// Removes every item of a layout, widgets included.
void clear(QLayout *layout);
// A search reply holding "success": "api_no_net_msg" for 101, else
// "api_catch_error_msg", translated; none for any other reply.
std::optional<QString> searchFailure(const QWidget *context, const Json &reply);

} // namespace walletui
