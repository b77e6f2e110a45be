#pragma once
// Pieces the item-entry dialogs share: the billing screen's settings they
// show prices with, the redraw of a list of rows, and the scrolled body.

#include <QString>

class QLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace entrydlg {

// The billing screen's currency text; "" without a billing screen.
QString screenCurrency();
// The billing screen's currency text, else the stored setting and a space.
QString currencyText();
// Prices are shown with the weight ("show_pricewt").
bool showPriceWt();

// Names a dialog and draws it on the theme's surface with rounded corners.
void setSurface(QWidget *dialog, const QString &name, int radius);

// Removes a layout's widgets, also those of the layouts inside it; they go
// on the next event-loop turn (a tap handler of one of them may still be
// running) and lose their names now so that look-ups find only the new ones.
void clearLayout(QLayout *layout);

// A frameless, resizable scroll area over owner and the body it will show
// (set it with scroll->setWidget(body) once filled), its column inset 10 on
// three sides.
struct ScrolledBody {
    QScrollArea *scroll;
    QWidget *body;
    QVBoxLayout *col;
};
ScrolledBody scrolledBody(QWidget *owner);

} // namespace entrydlg
