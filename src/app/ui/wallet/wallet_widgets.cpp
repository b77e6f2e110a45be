/*
 * Builds the labels that show a customer and the amounts, and empties a layout so it can be drawn
 * again. The makers return widgets without a parent, so the caller must add them to a layout or
 * otherwise own them. detailLines only appends, so a redraw has to call clear before it or the
 * lines pile up.
 */
#include "ui/wallet/wallet_widgets.h"

#include "apis/api_service.h"
#include "apis/endpoint.h"
#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "rules/print_format.h"
#include "ui/common/trevko_theme.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace walletui {

QWidget *miniInfoBox(const QString &label, const QString &value, const QString &objectName,
                     std::optional<QColor> valueColor)
{
    auto *box = new QFrame;
    box->setObjectName(objectName);
    box->setAttribute(Qt::WA_StyledBackground);
    // QLabel is itself a QFrame, so the border is bound to the object name; without that selector
    // the two labels inside would get one too.
    box->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 6px; }")
                           .arg(objectName, trevko::css(trevko::dividerColor())));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(10, 6, 10, 6);
    col->setSpacing(2);
    auto *l = new QLabel(label, box);
    l->setObjectName(QStringLiteral("label"));
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::theme().smallText)));
    col->addWidget(l);
    auto *v = new QLabel(value, box);
    v->setObjectName(QStringLiteral("value"));
    v->setWordWrap(true);
    v->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;")
                         .arg(trevko::css(valueColor.value_or(trevko::theme().onSurface))));
    col->addWidget(v);
    return box;
}

QLabel *txtRow(const QString &text, const QString &objectName, std::optional<QColor> color)
{
    auto *l = new QLabel(text);
    // Customer names and tax ids pass through here; QLabel would otherwise guess the format and
    // draw a name holding HTML tags as markup.
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(objectName);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 18px;").arg(trevko::css(color.value_or(trevko::theme().onSurface))));
    return l;
}

QString currency()
{
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->currency;
    // The blank is added because callers put the amount straight after this text: a stored "INR"
    // becomes "INR ".
    return KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
}

QString amount(const QObject *context, const OptText &text)
{
    const QString t = text.value_or(QString()).trimmed();
    // A text of blanks is trimmed to nothing and formatted as 0; " 12.5 " is formatted as 12.5.
    return PrintFormat(const_cast<QObject *>(context)).setFormat(t.isEmpty() ? QStringLiteral("0") : t);
}

// The balance can be absent in two ways: an empty outer optional draws no balance line, while a
// present one without a text inside draws the line with 0.
void detailLines(QLayout *into, const QObject *context, const CustomerPojo &c, const QString &payable,
                 const std::optional<OptText> &balance, bool covers, bool warning)
{
    auto tr = [](const char *key) { return trevko::tr(QString::fromLatin1(key)); };
    QLabel *heading = txtRow(tr("customer_details"), QStringLiteral("heading"));
    // The sheet from txtRow ends with a semicolon, so the weight can simply be appended.
    heading->setStyleSheet(heading->styleSheet() + QStringLiteral(" font-weight: 700;"));
    into->addWidget(heading);
    into->addWidget(txtRow(c.name.value_or(QString()), QStringLiteral("custName")));
    into->addWidget(txtRow(c.phoneNo.value_or(QString()), QStringLiteral("custPhone")));
    const QString tax = c.taxId.value_or(QString());
    if (!tax.isEmpty()) into->addWidget(txtRow(tr("txt_tax") + QStringLiteral(" # ") + tax, QStringLiteral("custTax")));
    const QString cur = currency();
    into->addWidget(txtRow(tr("txt_payable_amount") + QStringLiteral(": ") + cur + amount(context, payable),
                           QStringLiteral("payable")));
    if (balance)
        into->addWidget(txtRow(tr("current_balance") + QStringLiteral(": ") + cur + amount(context, *balance),
                               QStringLiteral("balance"), covers ? std::nullopt : std::optional<QColor>(trevko::redColor())));
    if (warning)
        into->addWidget(txtRow(tr("insufficient_wallet_balance"), QStringLiteral("warning"), trevko::redColor()));
}

void clear(QLayout *layout)
{
    if (!layout) return;
    // Deletion waits for the event loop, because a redraw may be started by a signal of one of
    // these very widgets. Detaching them at once keeps an old line from being found by object name
    // beside its successor.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        // A nested layout is its own layout item, so deleting it frees the item as well, and the
        // continue prevents a second delete.
        if (QLayout *sub = item->layout()) {
            clear(sub);
            delete sub;
            continue;
        }
        delete item;
    }
}

std::optional<QString> searchFailure(const QWidget *context, const Json &reply)
{
    if (!reply.is_object() || !reply.contains("success")) return std::nullopt;
    if (api::successCode(reply) == 101) return api::noNetMsg(context);
    return api::apiCatchErrorMsg(context);
}

} // namespace walletui
