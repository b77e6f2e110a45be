#include "ui/alertDialog/order_alert_dialog.h"

#include "helper/clock.h"
#include "services/pending_count_service.h"
#include "ui/common/dialog_surface.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

OrderAlertDialog::OrderAlertDialog(int count, QWidget *parent)
    : AlertFrame(parent), m_count(count), m_openedAt(Clock::current().now())
{
    trevko::dialogSurface(this, QStringLiteral("OrderAlertDialog"));
    const QString text = trevko::tr(QStringLiteral("pending_online_orders"));
    column()->addWidget(AlertDialogStyle::title(this, text, QStringLiteral("receipt_long")));
    // The count decides what is offered; it is not shown.
    if (count > 0) addMessage(text, Qt::AlignCenter)->setMinimumWidth(320);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    const QLocale loc;
    if (count > 0) {
        auto *check = new TrevkoButtonRed(loc.toUpper(trevko::tr(QStringLiteral("check_orders"))),
                                          [this] {
                                              if (takesTaps()) trevkoNav::closeDialog(this, QVariant(QStringLiteral("yes")));
                                          });
        check->setObjectName(QStringLiteral("checkOrders"));
        row->addWidget(check, 1);
    }
    auto *later = new TrevkoButton(loc.toUpper(trevko::tr(QStringLiteral("later"))),
                                   [this] {
                                       if (takesTaps()) trevkoNav::closeDialog(this, QVariant(QStringLiteral("no")));
                                   },
                                   TrevkoButton::Opts{.curved = true});
    later->setObjectName(QStringLiteral("later"));
    row->addWidget(later, 1);
    if (count <= 0) setMinimumWidth(360);
    column()->addLayout(row);
}

bool OrderAlertDialog::takesTaps() const
{
    return Clock::current().now() >= m_openedAt.addMSecs(kSettle.count());
}

namespace {

// The online-order poll and the cloud socket open this dialog through the
// opener they declare.
const bool registered = [] {
    PendingOrderScreens::installAlert([](QWidget *billing, int count) -> QCoro::Task<bool> {
        // It opens by itself, often under a tap already on its way to the
        // screen: a tap beside it must not close it unseen.
        const DialogResult answer = co_await trevkoAlert::openAlertDialog(billing, new OrderAlertDialog(count), false);
        co_return answer && answer->toString() == QStringLiteral("yes");
    });
    return true;
}();

} // namespace
