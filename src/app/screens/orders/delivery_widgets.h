#pragma once
// Pieces the delivery, online, free-of-charge, cancelled-ticket and
// customer-history screens share beside those of order_widgets.h: a
// tappable card, the placeholder body, small coloured chips, a bill summary
// drawn from its rows, the platform logo and the orientation of the window.

#include "rules/delivery_order_rules.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class PrintFormat;
class QLabel;
class WaiterService;
struct RouteTarget;

namespace deliveryui {

// A frame that runs its routine on a click inside it.
class TapCard : public QFrame {
    Q_OBJECT
public:
    explicit TapCard(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    std::function<void()> m_onTap;
};

// Grey rows that stand for the list while its first page loads.
QWidget *placeholderRows(int count, QWidget *parent = nullptr);
// A centred text.
QLabel *centredText(const QString &text, const QString &objectName, int px = 16, QWidget *parent = nullptr);

// Bold upper-case text on a pale fill of its colour.
QLabel *chip(const QString &text, const QColor &color, const QString &objectName = QString(), QWidget *parent = nullptr);

// "Rs " + the amount in the outlet's form.
QString amountText(const QString &currency, const PrintFormat &format, const QString &amount);
// The rows of a bill summary.
QWidget *summaryUI(const std::vector<deliveryorder::SummaryRow> &rows, const QString &currency,
                   const PrintFormat &format, QWidget *parent = nullptr);

// The platform's logo under assets/images, when the program ships it.
QPixmap platformLogo(const QString &file, int px);

// Takes a widget of the last redraw off the screen at once (it may be the one
// whose tap is running, so it goes on the next turn of the event loop).
void retire(QWidget *w);

// Portrait unless the window is wider than tall.
bool isPortrait(const QWidget *w);
// The billing settings' currency text and its blank.
QString currencyText();

// The LAN waiter service a delivery route was opened with (its first
// value), or null.
WaiterService *lanOf(const RouteTarget &target);

} // namespace deliveryui
