#pragma once
// The other party of a stock document, as the stock-in and request screens
// choose it: the supplier or location list loaded from the server, the
// picker over it, and the app-bar button that shows the choice; `Choice`
// keeps the list and the chosen entry for its screen.

#include "model/record_rules.h"

#include <QPointer>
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

// One screen's choice of its side: the list as loaded (none until loaded or
// when the reply was not a list) and the entry chosen. The owner is the
// dialogs' context and must outlive the choice (it is the owner's member);
// `busy` gets +1 / -1 around each load, `changed` follows each new choice.
class Choice {
public:
    Choice(QWidget *owner, Side side, std::function<void(int)> busy, std::function<void()> changed);

    Side side() const { return m_side; }
    const std::optional<Json> &list() const { return m_list; }
    const std::optional<Json> &chosen() const { return m_chosen; }
    // The list or the entry when the choice is of that side, else none.
    const std::optional<Json> &listOf(Side side) const;
    const std::optional<Json> &chosenOf(Side side) const;
    QString chosenId() const { return party::chosenId(m_side, m_chosen); }

    // Loads the list again; with `show`, opens the picker once it is there.
    QCoro::Task<void> load(bool show);
    // The picker over the loaded list (an empty one before the load).
    QCoro::Task<void> pick();
    // The app-bar button's tap: the picker, after loading the list first.
    QCoro::Task<void> tap();
    QToolButton *button();
    // Forgets the entry; with reset() the list too.
    void clearChosen() { m_chosen.reset(); }
    void reset();

private:
    QPointer<QWidget> m_owner;
    Side m_side;
    std::function<void(int)> m_busy;
    std::function<void()> m_changed;
    std::optional<Json> m_list, m_chosen;
};

} // namespace party
