/*
 * Sums up the orders held in this terminal's own database for a range of date and time, and offers
 * the reprint report for that range. The range, its input fields and the result lists belong to
 * the base class; two overrides fill in the rest. load() turns stored rows into payment and item
 * lines, and addFilter() builds the notice, the range card and the buttons. Search runs getData()
 * again, while reprint opens another screen with the current range.
 */
#include "screens/dayclose/device_summary_screen.h"

#include "database/db_dishes.h"
#include "database/db_order.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "print/other_print_receipt.h"
#include "rules/day_close_rules.h"
#include "screens/dayclose/dayclose_widgets.h"
#include "screens/reports/reprint_report_screen.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace dayCloseUi;

namespace {

// Runs during static initialisation, so the route can be opened by name without a caller knowing
// the class.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("DeviceSummaryScreen"),
                                   [](const RouteTarget &) { return std::make_unique<DeviceSummaryScreen>(); });
    return true;
}();

} // namespace

DeviceSummaryScreen::DeviceSummaryScreen(QWidget *parent)
    : RangeSummaryScreen(tk("item_device_summary"), QStringLiteral("DeviceSummaryScreen"), QStringLiteral("device summary"),
                         parent)
{
    // Called here because virtual calls reach this class's overrides only after the base
    // constructor has finished.
    getData();
}

void DeviceSummaryScreen::load(const QString &from, const QString &to)
{
    std::vector<RowMap> rows;
    // A failed read is logged and rows stays empty, so the lists below are rebuilt from no orders
    // and an earlier range's figures do not remain.
    try {
        rows = DBOrder::deviceSummary(from, to);
    } catch (const std::exception &e) {
        qWarning().noquote() << "outbox not read:" << e.what();
    }
    const auto tr = [](const char *k) { return tk(k); };
    // The rule function gets its translations and its payment and dish names through callbacks, so
    // it needs no database access of its own for them.
    const dayClose::DeviceSummary s = dayClose::deviceSummary(
        rows, m_restId, m_restUniqId, tr, [](const QString &id) { return DBPaymentType::getName(id); },
        [](const QString &id) { return DBDishes::getDisheName(id); }, std::make_pair(from, to));
    m_payments = s.payments;
    m_items = s.items;
}

QCoro::Task<void> DeviceSummaryScreen::openReprintReport()
{
    if (Navigator *nav = Navigator::root()) co_await nav->push(std::make_unique<ReprintReportScreen>(startDt(), endDt()));
}

void DeviceSummaryScreen::addFilter(QVBoxLayout *col, QWidget *body)
{
    QPointer<DeviceSummaryScreen> self(this);
    auto *notice = new QFrame(body);
    notice->setObjectName(QStringLiteral("deviceNotice"));
    notice->setStyleSheet(QStringLiteral("#deviceNotice { background:%1; border-radius:8px; }")
                              .arg(trevko::css(trevko::withOpacity(ColorHelper::REDCLR(), 0.1))));
    auto *nh = new QHBoxLayout(notice);
    auto *ni = new QLabel(notice);
    ni->setPixmap(trevko::iconPixmap(QStringLiteral("info"), 20, ColorHelper::REDCLR()));
    nh->addWidget(ni);
    nh->addWidget(label(tk("device_summary_info"), "deviceInfo",
                        QStringLiteral("font-weight:700; color:%1;").arg(trevko::css(ColorHelper::REDCLR())), notice), 1);
    col->addWidget(notice);

    auto *filter = card("filterCard", body);
    auto *fh = new QHBoxLayout(filter);
    fh->setContentsMargins(12, 10, 12, 10);
    addRangeFields(fh, filter);
    auto *reprint = outlined(QStringLiteral("Reprint report"), QStringLiteral("history"), "reprintButton", trevko::baseColor());
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(reprint, &QPushButton::clicked, this, [self] {
        if (self) self->openReprintReport();
    });
    auto *search = filled(tk("txt_search"), QStringLiteral("search"), "searchButton", trevko::baseColor());
    connect(search, &QPushButton::clicked, this, [self] {
        if (self) self->getData();
    });
    // In landscape the buttons share the row of the range fields; in portrait they move to a
    // second row and split its width equally, search first.
    if (!portrait()) {
        fh->addWidget(reprint);
        fh->addWidget(search);
        col->addWidget(filter);
    } else {
        col->addWidget(filter);
        auto *br = new QWidget(body);
        auto *bh = new QHBoxLayout(br);
        bh->setContentsMargins(0, 0, 0, 0);
        bh->addWidget(search, 1);
        bh->addWidget(reprint, 1);
        col->addWidget(br);
    }
}
