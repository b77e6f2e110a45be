#pragma once
// Pieces the device's order screens share: their app bar, the bill summary
// drawn from its rows, a small coloured label, and the landscape rule.

#include "rules/local_orders.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QVBoxLayout;

namespace orderWidgets {

// The screen's app bar: a back arrow that closes the route, the title, then
// the actions (their objectNames are kept).
QWidget *appBar(QWidget *owner, const QString &title, const QList<QWidget *> &actions = {});
// An icon button for an app bar.
QWidget *barAction(const QString &objectName, const QString &glyph, QWidget *parent = nullptr);

// The bill summary: one row per entry, the points row with its note.
QWidget *summaryUI(const std::vector<localOrders::SummaryRow> &rows, QWidget *parent = nullptr);

// A label in the theme's font at this pixel size and weight, in its colour when given.
QLabel *label(const QString &text, int px, int weight = QFont::Normal, const QColor &color = QColor());
// A rounded surface card; its objectName scopes its style.
QFrame *card(const QString &objectName);
// A thin horizontal divider.
QFrame *rule();

// Bold upper-case text on a pale fill of its colour.
QLabel *statusChip(const QString &text, const QColor &color, QWidget *parent = nullptr);

// Portrait unless the widget is wider than tall.
bool isPortrait(const QWidget *w);

// Puts the list panel into the row; in landscape a divider and an empty
// detail pane follow it. Returns the pane, or null in portrait.
QWidget *listWithPane(QWidget *body, QHBoxLayout *row, QWidget *panel, bool portrait);

// Empties a layout now; its widgets go at once from view and later from memory.
void clearLayout(QLayout *layout);

// The date filter of the order lists: an app-bar button whose menu of two
// 48-pixel entries ("date_wise_filter", "default_text") calls `pick` with
// true or false.
QWidget *dateFilterButton(const QString &objectName, std::function<void(bool)> pick);

// An order's detail body ("detailUI"): the header card, the cards in a
// scrolling column ("detailScroll"), then the bars below it.
QWidget *detailColumn(QWidget *header, const QList<QWidget *> &cards, const QList<QWidget *> &bars);

// The body for a reply the server did not answer: the no-network panel with
// its retry for "success" 101, the error text for 102; null for any other.
QWidget *failedReplyBody(const QString &code, std::function<void()> retry, const QWidget *context, int px = 16);

// The body that stands for an empty list: an icon over a text.
QWidget *emptyState(const QString &glyph, const QString &text, QWidget *parent = nullptr);

// The start of a redraw: the pane that outlives it set aside (hidden, still
// owner's), the last content retired, and a new content widget of owner
// (stored in `content`) whose column, without margins, is returned.
QVBoxLayout *newContent(QWidget *owner, QPointer<QWidget> &content, QWidget *keptPane = nullptr);

// A column for a list: objectName, margins 8 (none below), spacing 6.
QWidget *listColumn(const QString &objectName);

// A page that closed with a map (a reorder) closes owner's route too,
// handing the map on; true when it did.
bool closeWithMap(QWidget *owner, const std::optional<QVariant> &result);

// A tapped order shown afresh beside a list: show(false) empties the pane,
// and after a pause for the old pane to go show(true) fills it, while owner
// lives. (Callers name `show` first: a capturing lambda inside the awaited
// call is destroyed twice.)
QCoro::Task<void> reselect(QWidget *owner, std::function<void(bool)> show,
                           std::chrono::milliseconds pause = std::chrono::milliseconds(5));

// The yes/no question over `over`: true when the cashier said yes.
QCoro::Task<bool> askYesNo(QString title, QString message, QWidget *over);

} // namespace orderWidgets
