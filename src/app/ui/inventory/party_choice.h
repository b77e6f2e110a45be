#pragma once
// The other party of a stock document, as the stock-in and request screens
// choose it: the supplier or location list loaded from the server, the
// picker over it, and the app-bar button that shows the choice. The screen
// keeps the list and the chosen entry; these helpers hold nothing.

#include "model/record_rules.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QToolButton;
class QWidget;

namespace party {

enum class Side { Supplier, Location };

// Loads the list: the suppliers under the progress dialog (with the 101/102
// toasts over `context`), the locations quietly. None unless the reply is a
// list.
QCoro::Task<std::optional<Json>> loadList(Side side, QWidget *context);
// Opens the side's picker over the list; the entry tapped, or none.
QCoro::Task<std::optional<Json>> pick(Side side, QWidget *context, Json list);
// The chosen entry's name, or "select_supplier" / "select_location".
QString buttonText(Side side, const std::optional<Json> &chosen);
// The chosen entry's id ("supplier_id" / "id") as text.
QString chosenId(Side side, const std::optional<Json> &chosen);
// The app-bar button: the text, then the supplier icon.
QToolButton *button(const QString &text, std::function<void()> onTap);

} // namespace party
