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

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("Estimatesummaryscreen"),
                                   [](const RouteTarget &) { return std::make_unique<Estimatesummaryscreen>(); });
    return true;
}();

const QString kDisplay = QStringLiteral("dd MMMM yyyy HH:mm");

} // namespace

Estimatesummaryscreen::Estimatesummaryscreen(QWidget *parent)
    : QWidget(parent), m_startText(new TextController(QString(), this)), m_endText(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("Estimatesummaryscreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(appBar(QStringLiteral("Estimate Summary"), QString(), this));
    const QDate today = clockNow().toLocalTime().date();
    m_start = QDateTime(today, QTime(0, 0, 0));
    m_end = QDateTime(today, QTime(23, 59, 59));
    m_restId = KeyConst::retriveString(QStringLiteral("rest_id"));
    m_restUniqId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
    getData();
}

void Estimatesummaryscreen::getData()
{
    m_payments.clear();
    m_items.clear();
    m_categories.clear();
    const auto [from, to] = dayClose::summaryBounds(m_start, m_end);
    m_loadedStart = m_start;
    m_loadedEnd = m_end;
    try {
        const std::vector<RowMap> rows = DbEstimateOrder::detailSummary(from, to, m_restId, m_restUniqId);
        const auto tr = [](const char *k) { return tk(k); };
        const dayClose::EstimateSummary s =
            dayClose::estimateSummary(rows, tr, [](const QString &id) { return DBPaymentType::getName(id); });
        if (!s.ids.isEmpty()) {
            for (const RowMap &r : DbEstimateOrderDetail::summaryItems(s.ids))
                m_items.push_back(dayClose::summedLine(r, "dish_id", "dish_name"));
            for (const RowMap &r : DbEstimateOrderDetail::summaryCategory(s.ids))
                m_categories.push_back(dayClose::summedLine(r, "cuisine_id", "cuisine_name"));
        }
        m_payments = s.payments;
    } catch (const std::exception &e) {
        qWarning().noquote() << "estimates not read:" << e.what();
    }
    redraw();
}

QCoro::Task<void> Estimatesummaryscreen::selectTime(bool start)
{
    QPointer<Estimatesummaryscreen> self(this);
    const QDate first = start ? QDate(2018, 1, 1) : m_start.date();
    const std::optional<QDateTime> picked = co_await ReprintReportScreen::pickBound(this, start ? m_start : m_end, first);
    if (!self || !picked) co_return;
    (start ? m_start : m_end) = *picked;
    if (m_start > m_end) m_end = m_start;
    redraw();
}

QCoro::Task<void> Estimatesummaryscreen::print()
{
    DeviceSummarySlip slip{m_payments, m_items, m_categories, m_loadedStart, m_loadedEnd};
    try {
        auto printer = std::make_shared<OtherPrintReceipt>(this, QStringLiteral("p_devicesummary"));
        OtherPrintReceipt::Args args;
        args.data = SlipData(slip);
        co_await printer->createOtherReceiptData(args);
    } catch (const std::exception &e) {
        qWarning().noquote() << "estimate summary not printed:" << e.what();
    }
}

void Estimatesummaryscreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QSize s = trevko::screenSize(this);
    if ((s.width() <= s.height()) != m_portrait) redraw();
}

void Estimatesummaryscreen::redraw()
{
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->deleteLater();
    }
    const QSize sz = trevko::screenSize(this);
    m_portrait = sz.width() <= sz.height();
    m_startText->setText(m_start.toString(kDisplay));
    m_endText->setText(m_end.toString(kDisplay));
    QPointer<Estimatesummaryscreen> self(this);
    m_body = new QWidget;
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(10);
    auto *band = new QFrame(m_body);
    band->setObjectName(QStringLiteral("filterBand"));
    band->setStyleSheet(QStringLiteral("#filterBand { background:%1; border-radius:8px; }").arg(trevko::css(trevko::baseColor())));
    auto *fh = new QHBoxLayout(band);
    fh->setContentsMargins(12, 10, 12, 10);
    auto *s = new TrevkoIconField(tk("start_datetime"), QStringLiteral("calendar_today"), [self] {
        if (self) self->selectTime(true);
    }, m_startText, band);
    s->setObjectName(QStringLiteral("startDate"));
    auto *e = new TrevkoIconField(tk("end_datetime"), QStringLiteral("calendar_today"), [self] {
        if (self) self->selectTime(false);
    }, m_endText, band);
    e->setObjectName(QStringLiteral("endDate"));
    fh->addWidget(s, 1);
    fh->addWidget(e, 1);
    if (!m_portrait) {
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
    if (m_portrait) {
        auto *search = filled(tk("txt_search"), QString(), "searchButton", trevko::baseColor(), m_body);
        connect(search, &QPushButton::clicked, this, [self] {
            if (self) self->getData();
        });
        col->addWidget(search);
    }
    if (!m_payments.empty()) {
        const QString currency = currencyText();
        auto *scroll = new QScrollArea(m_body);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *page = new QWidget;
        QBoxLayout *pl = m_portrait ? static_cast<QBoxLayout *>(new QVBoxLayout(page)) : new QHBoxLayout(page);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(10);
        const Qt::Alignment a = m_portrait ? Qt::Alignment() : Qt::AlignTop;
        pl->addWidget(paymentPanel(m_payments, currency, this), 1, a);
        if (!m_items.empty()) pl->addWidget(itemPanel(tk("txt_items"), "itemPanel", m_items, currency, this), 1, a);
        if (!m_categories.empty())
            pl->addWidget(itemPanel(tk("categories"), "categoryPanel", m_categories, currency, this), 1, a);
        scroll->setWidget(page);
        col->addWidget(scroll, 1);
        auto *printBtn = filled(tk("btn_print"), QStringLiteral("print"), "printButton", ColorHelper::REDCLR(), m_body);
        connect(printBtn, &QPushButton::clicked, this, [self] {
            if (self) self->print();
        });
        col->addWidget(printBtn);
    } else {
        col->addStretch(1);
    }
    m_root->addWidget(m_body, 1);
}
