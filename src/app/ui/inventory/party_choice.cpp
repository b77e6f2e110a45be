/*
 * Loads the suppliers or locations, lets the user pick one and keeps the choice for a screen. A
 * button tap goes to Choice::tap, which opens the picker on a loaded list or loads one first; a
 * pick is stored and then announced through m_changed. These steps are coroutines that may resume
 * after the owner is gone, so each tests a local QPointer to it before touching members again.
 */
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
    // A reply that is not an array becomes none, which differs from an empty array: an empty list
    // counts as loaded.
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

namespace {
// listOf and chosenOf return references, so the answer for the other side needs an object that
// outlives the call.
const std::optional<Json> kNone;
}

Choice::Choice(QWidget *owner, Side side, std::function<void(int)> busy, std::function<void()> changed)
    : m_owner(owner), m_side(side), m_busy(std::move(busy)), m_changed(std::move(changed))
{
}

const std::optional<Json> &Choice::listOf(Side side) const { return side == m_side ? m_list : kNone; }
const std::optional<Json> &Choice::chosenOf(Side side) const { return side == m_side ? m_chosen : kNone; }

QCoro::Task<void> Choice::load(bool show)
{
    // The choice goes with its owner; after each wait only the owner's
    // pointer is safe to look at first.
    const QPointer<QWidget> owner = m_owner;
    if (!owner) co_return;
    // Busy until the picker it opens is closed too.
    struct Count {
        QPointer<QWidget> owner;
        // This refers to a member of the Choice, so the destructor tests owner first and reads the
        // callback only while the owner exists.
        const std::function<void(int)> &busy;
        ~Count()
        {
            if (owner && busy) busy(-1);
        }
    } count{owner, m_busy};
    // The guard already exists at this point, so each way out of the coroutine, including an
    // exception, is matched by its -1 while the owner lives.
    if (m_busy) m_busy(+1);
    // The old list goes before the wait, so a failed load leaves none and the next tap loads
    // again. The chosen entry stays.
    m_list.reset();
    std::optional<Json> list = co_await loadList(m_side, owner);
    if (!owner) co_return;
    // The reply waits in a local until the owner is known to exist; only then is the member
    // written.
    m_list = std::move(list);
    if (m_list && show) co_await pick();
}

QCoro::Task<void> Choice::pick()
{
    const QPointer<QWidget> owner = m_owner;
    if (!owner) co_return;
    // The picker gets a copy of the list, so a reset while it is open does not disturb it. The
    // party:: prefix is needed because the member pick hides the free function.
    std::optional<Json> picked = co_await party::pick(m_side, owner, m_list.value_or(Json::array()));
    // Closing the picker without a pick keeps the earlier choice, and m_changed is not called.
    if (!owner || !picked) co_return;
    m_chosen = std::move(picked);
    if (m_changed) m_changed();
}

QCoro::Task<void> Choice::tap()
{
    if (m_list) co_await pick();
    else co_await load(true);
}

QToolButton *Choice::button()
{
    // The text is fixed when the button is made, so a new choice shows only on a button built
    // afterwards. The task may be dropped because QCoro coroutines start at once and run on
    // without it.
    return party::button(buttonText(m_side, m_chosen), [this, owner = m_owner] {
        if (owner) (void)tap();
    });
}

void Choice::reset()
{
    m_list.reset();
    m_chosen.reset();
}

} // namespace party
