/*
 * Offers two buttons that each close the dialog at once with a fixed text, so there is no separate
 * submit step. open() shows the dialog and waits, and read() reduces the result to that text or
 * none.
 */
#include "ui/inventory/choose_po_send.h"

#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_dialog_theme.h"

#include <QVBoxLayout>

ChoosePOSend::ChoosePOSend(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ChoosePOSend"));
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(15);
    auto *supplier = new TrevkoButton(trevko::tr(QStringLiteral("supplier")),
                                      [this] { trevkoNav::closeDialog(this, QVariant(QStringLiteral("supplier"))); });
    supplier->setObjectName(QStringLiteral("toSupplier"));
    // The answer is a fixed word, independent of the translated label, so callers can compare it
    // in any language.
    auto *location = new TrevkoButton(trevko::tr(QStringLiteral("location")),
                                      [this] { trevkoNav::closeDialog(this, QVariant(QStringLiteral("outlet"))); });
    location->setObjectName(QStringLiteral("toLocation"));
    col->addWidget(supplier);
    col->addWidget(location);
    InventoryDialogFrame::Params p;
    p.title = trevko::tr(QStringLiteral("send_to"));
    p.icon = QStringLiteral("send");
    p.child = content;
    p.width = 400;
    InventoryDialogFrame::fill(this, std::move(p));
}

std::optional<QString> ChoosePOSend::read(const DialogResult &r)
{
    // Checks the type but not the wording: any string passes through, while a missing result or
    // another type becomes none.
    if (!r || r->typeId() != QMetaType::QString) return std::nullopt;
    return r->toString();
}

QCoro::Task<std::optional<QString>> ChoosePOSend::open(QWidget *context)
{
    // No reference to the dialog is kept; only its result matters after the wait.
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new ChoosePOSend, true);
    co_return read(r);
}
