#include "ui/inventory/party_choice.h"

#include "apis/cuisine_dish_api_stock.h"
#include "rules/stock_document.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/supplier_dialog.h"

#include <QToolButton>

namespace party {

QCoro::Task<std::optional<Json>> loadList(Side side, QWidget *context)
{
    Json reply;
    if (side == Side::Supplier) reply = co_await cuisineDishAPI::getSuppliers(context);
    else reply = co_await cuisineDishAPI::getLocations();
    if (!reply.is_array()) co_return std::nullopt;
    co_return reply;
}

QCoro::Task<std::optional<Json>> pick(Side side, QWidget *context, Json list)
{
    std::optional<Json> picked;
    if (side == Side::Supplier) picked = co_await SupplierDialog::open(context, std::move(list));
    else picked = co_await LocationDialog::open(context, std::move(list));
    // Only an entry (an object) is a choice.
    if (!picked || !picked->is_object()) co_return std::nullopt;
    co_return picked;
}

QString buttonText(Side side, const std::optional<Json> &chosen)
{
    if (side == Side::Supplier)
        return chosen ? stockdoc::memberText(*chosen, "supplier_name") : trevko::tr(QStringLiteral("select_supplier"));
    return chosen ? stockdoc::memberText(*chosen, "name") : trevko::tr(QStringLiteral("select_location"));
}

QString chosenId(Side side, const std::optional<Json> &chosen)
{
    if (!chosen) return QString();
    return stockdoc::memberText(*chosen, side == Side::Supplier ? "supplier_id" : "id");
}

QToolButton *button(const QString &text, std::function<void()> onTap)
{
    auto *b = new QToolButton;
    b->setObjectName(QStringLiteral("partyBtn"));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setLayoutDirection(trevko::isRtl() ? Qt::LeftToRight : Qt::RightToLeft); // the icon after the text
    b->setText(text);
    b->setIcon(trevko::icon(QStringLiteral("local_shipping"), 20, Qt::white));
    b->setIconSize(QSize(20, 20));
    b->setStyleSheet(QStringLiteral("QToolButton { color: white; font-size: 14px; font-weight: 600;"
                                    " padding: 4px 10px 4px 6px; border: none; }"));
    QObject::connect(b, &QToolButton::clicked, b, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return b;
}

} // namespace party
