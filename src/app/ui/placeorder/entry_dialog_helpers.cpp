/*
 * Gives the entry dialogs settings read afresh on each call, taken from the current
 * PlaceOrderProvider when there is one, and layout helpers that keep no state of their own.
 */
#include "ui/placeorder/entry_dialog_helpers.h"

#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "ui/common/trevko_theme.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace entrydlg {

QString screenCurrency()
{
    PlaceOrderProvider *p = PlaceOrderProvider::current();
    return p ? p->currency : QString();
}

QString currencyText()
{
    if (const PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->currency;
    return KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
}

bool showPriceWt()
{
    if (const PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->showPriceWt == QLatin1String("true");
    return KeyConst::retriveString(QStringLiteral("show_pricewt")) == QLatin1String("true");
}

void setSurface(QWidget *dialog, const QString &name, int radius)
{
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_StyledBackground, true);
    // The #name selector limits the background and corners to the dialog itself; a bare rule would
    // also apply to its child widgets.
    dialog->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: %3px; }")
                              .arg(name, trevko::css(trevko::theme().surface))
                              .arg(radius));
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *it = layout->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            w->hide();
            w->setObjectName(QString());
            for (QObject *c : w->findChildren<QObject *>()) c->setObjectName(QString());
            w->deleteLater();
        } else if (QLayout *l = it->layout()) {
            clearLayout(l);
        }
        // Deleting the item frees a nested layout but not a widget, because a layout does not own
        // its widgets. That is why widgets get deleteLater() above and nested layouts are emptied
        // first.
        delete it;
    }
}

ScrolledBody scrolledBody(QWidget *owner)
{
    auto *scroll = new QScrollArea(owner);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(10, 10, 10, 0);
    return {scroll, body, col};
}

} // namespace entrydlg
