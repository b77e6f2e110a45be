/*
 * Builds the small widgets and answers the small questions the delivery screens share, keeping no
 * state beyond the routine held by a TapCard. Bill amounts go from a SummaryRow through
 * amountText() into the rows of summaryUI(). Each builder returns a new widget owned by the given
 * parent, or left to the caller when that is null.
 */
#include "screens/orders/delivery_widgets.h"

#include "ui/common/base_text.h"
#include "database/key_const.h"
#include "helper/color_helper.h"
#include "provider/place_order_provider.h"
#include "rules/print_format.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace deliveryui {

TapCard::TapCard(std::function<void()> onTap, QWidget *parent) : QFrame(parent), m_onTap(std::move(onTap))
{
    setCursor(Qt::PointingHandCursor);
}

void TapCard::mouseReleaseEvent(QMouseEvent *e)
{
    QFrame::mouseReleaseEvent(e);
    // A press dragged off the card and released outside it does nothing.
    if (rect().contains(e->position().toPoint()) && m_onTap) {
        const auto run = m_onTap; // the routine may rebuild this card
        run();
    }
}

QWidget *placeholderRows(int count, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("placeholderRows"));
    auto *v = new QVBoxLayout(w);
    QColor grey = trevko::theme().divider;
    for (int i = 0; i < count; ++i) {
        auto *r = new QFrame(w);
        r->setFixedHeight(72);
        r->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(trevko::css(trevko::withOpacity(grey, 0.5))));
        v->addWidget(r);
    }
    // The stretch takes the spare height, so the fixed 72 px rows stay together at the top.
    v->addStretch(1);
    return w;
}

QLabel *centredText(const QString &text, const QString &objectName, int px, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(objectName);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setFont(trevko::font(px));
    return l;
}

QLabel *chip(const QString &text, const QColor &color, const QString &objectName, QWidget *parent)
{
    auto *l = new QLabel(text.toUpper(), parent);
    l->setTextFormat(Qt::PlainText);
    if (!objectName.isEmpty()) l->setObjectName(objectName);
    l->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:4px;padding:2px 6px;font-weight:bold;font-size:11px;")
                         .arg(trevko::css(trevko::onTheme(color)), trevko::css(trevko::withOpacity(color, 0.14))));
    // Maximum stops a layout from widening the chip beyond its text.
    l->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return l;
}

QString amountText(const QString &currency, const PrintFormat &format, const QString &amount)
{
    // No blank is added here, so the currency must bring its own: "Rs " and a formatted "120.00"
    // give "Rs 120.00".
    return currency + format.setFormat(amount);
}

QWidget *summaryUI(const std::vector<deliveryorder::SummaryRow> &rows, const QString &currency,
                   const PrintFormat &format, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    for (const deliveryorder::SummaryRow &r : rows) {
        // A plain value, unlike an amount of money, gets neither currency nor number format.
        const QString value = r.plainValue ? r.amount : amountText(currency, format, r.amount);
        v->addWidget(r.pointRow ? trevkoOrder::calPointRow(r.label, value, r.note) : trevkoOrder::calRow(r.label, value));
    }
    return w;
}

QPixmap platformLogo(const QString &file, int px)
{
    if (file.isEmpty()) return {};
    QPixmap p(QStringLiteral(":/images/") + file);
    if (p.isNull()) return {};
    // The square is a limit, not the result: a 200 x 100 logo with px 40 becomes 40 x 20.
    return p.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void retire(QWidget *w)
{
    if (!w) return;
    w->hide();
    // Detached at once, so the old parent no longer finds or deletes it while the deletion is
    // pending.
    w->setParent(nullptr);
    w->deleteLater();
}

bool isPortrait(const QWidget *w)
{
    const QWidget *win = w ? w->window() : nullptr;
    if (!win) return true;
    // A square window counts as portrait, as does a null widget above.
    return win->width() <= win->height();
}

QString currencyText()
{
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->currency;
    return KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
}

WaiterService *lanOf(const RouteTarget &target)
{
    if (target.values.empty()) return nullptr;
    // The pointer form of any_cast gives null instead of throwing when the first value has another
    // type.
    if (auto *p = std::any_cast<WaiterService *>(&target.values[0])) return *p;
    return nullptr;
}

} // namespace deliveryui
