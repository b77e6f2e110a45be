/*
 * Loads the stock valuation and shows up to two figures in a shadowed card. The constructor starts
 * the load, request() fetches the reply, and buildBody() reads it from m_reply and makes a tile
 * through rowUI() for each total that is present. Both totals are optional, so the card can hold
 * two tiles, one or none.
 */
#include "screens/reports/total_inventory_report.h"
#include "ui/common/base_text.h"

#include "apis/report_api.h"
#include "rules/report_rules.h"
#include "ui/common/trevko_theme.h"
#include "ui/reports/report_controls.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

namespace {

const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportInvValuation"), QStringLiteral("TotalInventoryReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<TotalInventoryReport>(std::move(h)); });
    return true;
}();

// One figure: the inventory icon in a tinted box, the amount, the label.
QWidget *rowUI(const QString &name, const QString &label, const QString &amount, QWidget *parent)
{
    auto *tile = new QWidget(parent);
    tile->setObjectName(name);
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(10, 14, 10, 14);
    col->setSpacing(6);
    auto *icon = new QLabel(tile);
    // A 22 pixel icon centred in 38 leaves 8 of tint on each side.
    icon->setFixedSize(38, 38);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("inventory"), 22, trevko::baseColor()));
    icon->setStyleSheet(QStringLiteral("background:%1; border-radius:8px;")
                            .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.12))));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto *a = new QLabel(tile);
    // Set before the text, so that an amount is shown literally and not read as rich text.
    a->setTextFormat(Qt::PlainText);
    a->setText(amount);
    a->setObjectName(QStringLiteral("tileAmount"));
    a->setAlignment(Qt::AlignCenter);
    a->setStyleSheet(QStringLiteral("color:%1; font-size:22px; font-weight:700;").arg(trevko::css(trevko::baseText())));
    col->addWidget(a);
    auto *l = new QLabel(label, tile);
    l->setObjectName(QStringLiteral("tileLabel"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:%1; font-weight:600;").arg(trevko::css(trevko::theme().hint)));
    col->addWidget(l);
    return tile;
}

} // namespace

TotalInventoryReport::TotalInventoryReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("TotalInventoryReport"), std::move(host), parent)
{
    // Started from this constructor, where virtual calls already reach this class's request() and
    // buildBody().
    start();
}

QCoro::Task<Json> TotalInventoryReport::request() { co_return co_await adminAPI::getInvValuation(); }

QWidget *TotalInventoryReport::buildBody()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *outer = new QVBoxLayout(w);
    outer->setContentsMargins(10, 10, 10, 10);
    auto *card = new QFrame(w);
    card->setObjectName(QStringLiteral("valuationCard"));
    card->setStyleSheet(ReportTheme::surface(card->objectName()));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    // Alpha 30 of 255 gives black at about 12 percent, a faint shadow.
    shadow->setColor(QColor(0, 0, 0, 30));
    card->setGraphicsEffect(shadow);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // Both branches yield a temporary, a copy of the reply or a null Json, and the const reference
    // keeps it alive to the end of the method.
    const Json &r = m_reply ? *m_reply : Json();
    // The key is checked first because [] on a const Json needs the key to exist. A null or
    // non-object reply skips both tiles and leaves just the spacing in the card.
    if (r.is_object() && r.contains("total_stock_value"))
        col->addWidget(rowUI(QStringLiteral("stockValue"), tx("total_stock_value"), amount(r["total_stock_value"]), card));
    col->addSpacing(10);
    if (r.is_object() && r.contains("total_stock_costing_value"))
        col->addWidget(rowUI(QStringLiteral("costingValue"), tx("total_stock_costing_valuation"),
                             amount(r["total_stock_costing_value"]), card));
    outer->addWidget(card);
    outer->addStretch(1);
    return w;
}
