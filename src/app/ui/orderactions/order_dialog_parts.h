#pragma once
// Pieces the order-action dialogs share: chip rows, headings, summary rows,
// the currency prefix and the amount form, and clearing a section before it
// is drawn again.

#include "flows/server_order_recheck.h"
#include "model/master_records.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QLayout;
class QObject;
class QVBoxLayout;
class QWidget;

namespace orderui {

// The translated text of a key.
QString tr(const QString &key);
// The billing settings' currency text with its blank ("Rs "), or the
// setting's while no billing screen exists.
QString currency();
// The amount in the outlet's display form.
QString fmt(const QObject *context, double amount);

// Takes every widget and sub-layout out of `layout`; widgets go later, so a
// chip may clear the row it sits in from its own tap.
void clear(QLayout *layout);

// A wrapping row of selectable chips named prefix0, prefix1, ...; a tap
// reports the chip's index and the state it asks for (false when a selected
// chip is tapped).
QWidget *chipRow(const QStringList &labels, const std::function<bool(int)> &selected, const QString &prefix,
                 std::function<void(int, bool)> onTap, int fontSize = 18);
// A section of a payment dialog named `objectName` (unnamed when empty):
// `heading` over whatever is added to `into`.
QWidget *section(const QString &objectName, QWidget *heading, QVBoxLayout **into = nullptr);
// The chips of the payment modes ("mode0", ...), the one with the selected
// mode's id marked; a tap gives the mode's index.
QWidget *payModeChips(const std::vector<PaymentMode> &modes, const std::optional<PaymentMode> &selected,
                      std::function<void(size_t)> onTap);
// The chips of the bill offers ("offer0", ...), likewise.
QWidget *offerChips(const std::vector<DiscountPojo> &offers, const std::optional<DiscountPojo> &selected,
                    std::function<void(size_t)> onTap);
// A bold heading.
QLabel *heading(const QString &text, const QString &objectName = QString());
// "LABEL : Rs value" in one bold text.
QLabel *valRow(const QString &label, const QString &value, const QString &objectName, int px = 15,
               const QColor &valueColor = QColor());
// A toast for a dialog that is closing: shown in the window under it.
void toastUnder(QWidget *dialog, const QString &text);
// A reply's "success" is 1 (the number or its text).
bool successOne(const nlohmann::ordered_json &reply);
// The order read again right before a payment dialog's terminal or send;
// false when another till changed it meanwhile: the dialog is closed with
// "changed" (or was gone), and its opener shows the order as it is now.
QCoro::Task<bool> stillAsSeen(QWidget *dialog, orderrecheck::Reread reread);
// The switch cashierPin's staff check: the PIN of the setting `pinKey` (or
// a manager's card); true on a match, false when the check was left.
QCoro::Task<bool> staffPin(QWidget *ctx, std::optional<QString> title, QString pinKey, bool dismissible);

// Opens dialog as an alert over ctx; its answer when that is a text.
QCoro::Task<std::optional<QString>> openForText(QWidget *ctx, QWidget *dialog);

// A column that scrolls when it is higher than the space it gets.
QWidget *scrolling(QWidget *content, int maxHeight = 0);
// Lets a column made by scrolling() show its content without scrolling, up
// to maxHeight; run after its content changed.
void fitScrolling(QWidget *area, int maxHeight);

} // namespace orderui
