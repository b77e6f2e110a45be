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

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("DeviceSummaryScreen"),
                                   [](const RouteTarget &) { return std::make_unique<DeviceSummaryScreen>(); });
    return true;
}();

const QString kDisplay = QStringLiteral("dd MMMM yyyy HH:mm");

} // namespace

DeviceSummaryScreen::DeviceSummaryScreen(QWidget *parent)
    : QWidget(parent), m_startText(new TextController(QString(), this)), m_endText(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("DeviceSummaryScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(appBar(tk("item_device_summary"), QString(), this));
    const QDate today = clockNow().toLocalTime().date();
    m_start = QDateTime(today, QTime(0, 0, 0));
    m_end = QDateTime(today, QTime(23, 59, 59));
    m_restId = KeyConst::retriveString(QStringLiteral("rest_id"));
    m_restUniqId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
    getData();
}

void DeviceSummaryScreen::getData()
{
    m_payments.clear();
    m_items.clear();
    const auto [from, to] = dayClose::summaryBounds(m_start, m_end);
    m_loadedStart = m_start;
    m_loadedEnd = m_end;
    std::vector<RowMap> rows;
    try {
        rows = DBOrder::deviceSummary(from, to);
    } catch (const std::exception &e) {
        qWarning().noquote() << "outbox not read:" << e.what();
    }
    const auto tr = [](const char *k) { return tk(k); };
    const dayClose::DeviceSummary s = dayClose::deviceSummary(
        rows, m_restId, m_restUniqId, tr, [](const QString &id) { return DBPaymentType::getName(id); },
        [](const QString &id) { return DBDishes::getDisheName(id); });
    m_payments = s.payments;
    m_items = s.items;
    redraw();
}

QCoro::Task<void> DeviceSummaryScreen::selectTime(bool start)
{
    QPointer<DeviceSummaryScreen> self(this);
    const QDate first = start ? QDate(2018, 1, 1) : m_start.date();
    const std::optional<QDateTime> picked = co_await ReprintReportScreen::pickBound(this, start ? m_start : m_end, first);
    if (!self || !picked) co_return;
    (start ? m_start : m_end) = *picked;
    if (m_start > m_end) m_end = m_start;
    redraw();
}

QCoro::Task<void> DeviceSummaryScreen::print()
{
    QPointer<DeviceSummaryScreen> self(this);
    DeviceSummarySlip slip{m_payments, m_items, std::nullopt, m_loadedStart, m_loadedEnd};
    try {
        auto printer = std::make_shared<OtherPrintReceipt>(this, QStringLiteral("p_devicesummary"));
        OtherPrintReceipt::Args args;
        args.data = SlipData(slip);
        co_await printer->createOtherReceiptData(args);
    } catch (const std::exception &e) {
        qWarning().noquote() << "device summary not printed:" << e.what();
    }
}

QCoro::Task<void> DeviceSummaryScreen::openReprintReport()
{
    if (Navigator *nav = Navigator::root()) co_await nav->push(std::make_unique<ReprintReportScreen>(m_start, m_end));
}

void DeviceSummaryScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QSize s = trevko::screenSize(this);
    if ((s.width() <= s.height()) != m_portrait) redraw();
}

void DeviceSummaryScreen::redraw()
{
    if (m_body) {
        m_root->removeWidget(m_body);
        m_body->deleteLater();
    }
    const QSize sz = trevko::screenSize(this);
    m_portrait = sz.width() <= sz.height();
    m_startText->setText(m_start.toString(kDisplay));
    m_endText->setText(m_end.toString(kDisplay));
    QPointer<DeviceSummaryScreen> self(this);
    m_body = new QWidget;
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(10);
    auto *notice = new QFrame(m_body);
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

    auto *filter = card("filterCard", m_body);
    auto *fh = new QHBoxLayout(filter);
    fh->setContentsMargins(12, 10, 12, 10);
    auto *s = new TrevkoIconField(tk("start_datetime"), QStringLiteral("calendar_today"), [self] {
        if (self) self->selectTime(true);
    }, m_startText, filter);
    s->setObjectName(QStringLiteral("startDate"));
    auto *e = new TrevkoIconField(tk("end_datetime"), QStringLiteral("calendar_today"), [self] {
        if (self) self->selectTime(false);
    }, m_endText, filter);
    e->setObjectName(QStringLiteral("endDate"));
    fh->addWidget(s, 1);
    fh->addWidget(e, 1);
    auto *reprint = outlined(QStringLiteral("Reprint report"), QStringLiteral("history"), "reprintButton", trevko::baseColor());
    connect(reprint, &QPushButton::clicked, this, [self] {
        if (self) self->openReprintReport();
    });
    auto *search = filled(tk("txt_search"), QStringLiteral("search"), "searchButton", trevko::baseColor());
    connect(search, &QPushButton::clicked, this, [self] {
        if (self) self->getData();
    });
    if (!m_portrait) {
        fh->addWidget(reprint);
        fh->addWidget(search);
        col->addWidget(filter);
    } else {
        col->addWidget(filter);
        auto *br = new QWidget(m_body);
        auto *bh = new QHBoxLayout(br);
        bh->setContentsMargins(0, 0, 0, 0);
        bh->addWidget(search, 1);
        bh->addWidget(reprint, 1);
        col->addWidget(br);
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
        pl->addWidget(paymentPanel(m_payments, currency, this), 1, m_portrait ? Qt::Alignment() : Qt::AlignTop);
        if (!m_items.empty())
            pl->addWidget(itemPanel(tk("txt_items"), "itemPanel", m_items, currency, this), 1,
                          m_portrait ? Qt::Alignment() : Qt::AlignTop);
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
