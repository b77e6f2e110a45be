/*
 * Sums the estimates stored on the till for a range of date and time and leaves drawing and
 * printing to the base class. The constructor runs getData(), which empties the old results, has
 * load() fill them and then redraws; the redraw calls addFilter() for the range fields and the
 * search button. That button starts the same round again with the range chosen by then.
 */
#include "screens/dayclose/estimate_summary_screen.h"

#include "database/db_estimate_order.h"
#include "database/db_estimate_order_detail.h"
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

// Runs during static initialisation, so the route name is known without a call from elsewhere. The
// factory builds a new screen for each request.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("Estimatesummaryscreen"),
                                   [](const RouteTarget &) { return std::make_unique<Estimatesummaryscreen>(); });
    return true;
}();

} // namespace

Estimatesummaryscreen::Estimatesummaryscreen(QWidget *parent)
    : RangeSummaryScreen(QStringLiteral("Estimate Summary"), QStringLiteral("Estimatesummaryscreen"),
                         QStringLiteral("estimate summary"), parent)
{
    m_withCategories = true;
    // This ends up in load(), a virtual that the base class leaves pure, so the call has to be
    // made here and not in the base constructor.
    getData();
}

void Estimatesummaryscreen::load(const QString &from, const QString &to)
{
    try {
        const std::vector<RowMap> rows = DbEstimateOrder::detailSummary(from, to, m_restId, m_restUniqId);
        const auto tr = [](const char *k) { return tk(k); };
        const dayClose::EstimateSummary s =
            dayClose::estimateSummary(rows, tr, [](const QString &id) { return DBPaymentType::getName(id); });
        // Without matching estimates neither query is run, and both lists stay empty as getData()
        // left them.
        if (!s.ids.isEmpty()) {
            for (const RowMap &r : DbEstimateOrderDetail::summaryItems(s.ids))
                m_items.push_back(dayClose::summedLine(r, "dish_id", "dish_name"));
            for (const RowMap &r : DbEstimateOrderDetail::summaryCategory(s.ids))
                m_categories.push_back(dayClose::summedLine(r, "cuisine_id", "cuisine_name"));
        }
        // Set last on purpose of order: redraw() shows panels and the print button only when
        // payments exist, so a read that throws halfway leaves an empty page instead of partial
        // sums.
        m_payments = s.payments;
    } catch (const std::exception &e) {
        qWarning().noquote() << "estimates not read:" << e.what();
    }
}

void Estimatesummaryscreen::addFilter(QVBoxLayout *col, QWidget *body)
{
    QPointer<Estimatesummaryscreen> self(this);
    auto *band = new QFrame(body);
    band->setObjectName(QStringLiteral("filterBand"));
    band->setStyleSheet(QStringLiteral("#filterBand { background:%1; border-radius:8px; }").arg(trevko::css(trevko::baseColor())));
    auto *fh = new QHBoxLayout(band);
    fh->setContentsMargins(12, 10, 12, 10);
    addRangeFields(fh, band);
    // In landscape the button shares the band with the range fields; in portrait it goes below the
    // band. redraw() updates the orientation before it calls this method.
    if (!portrait()) {
        auto *search = new QPushButton(tk("txt_search"), band);
        search->setObjectName(QStringLiteral("searchButton"));
        search->setFlat(true);
        search->setCursor(Qt::PointingHandCursor);
        search->setStyleSheet(QStringLiteral("QPushButton { color:white; font-weight:700; font-size:18px; border:none; padding:0 12px; }"));
        connect(search, &QPushButton::clicked, this, [self] {
            if (self) self->getData();
        });
        fh->addWidget(search);
    }
    col->addWidget(band);
    if (portrait()) {
        auto *search = filled(tk("txt_search"), QString(), "searchButton", trevko::baseColor(), body);
        connect(search, &QPushButton::clicked, this, [self] {
            if (self) self->getData();
        });
        col->addWidget(search);
    }
}
