/*
 * Holds the chosen range, the rows read for it and the page that shows them, for subclasses that
 * supply load() and addFilter(). getData() clears the rows, has load() fill them and redraws,
 * while picking a new bound just redraws. The rows on screen can therefore belong to an earlier
 * range than the fields show, which is why the loaded range is kept apart for the slip. The
 * constructor neither reads nor draws; a subclass calls getData() once it is built itself.
 */
#include "screens/dayclose/range_summary_screen.h"

#include "database/key_const.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "print/other_print_receipt.h"
#include "rules/day_close_rules.h"
#include "screens/dayclose/dayclose_widgets.h"
#include "screens/reports/reprint_report_screen.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace dayCloseUi;

namespace {
// Seconds are left out, so the default end of 23:59:59 reads as 23:59 in the field.
const QString kDisplay = QStringLiteral("dd MMMM yyyy HH:mm");
}

RangeSummaryScreen::RangeSummaryScreen(const QString &title, const QString &objectName, QString what, QWidget *parent)
    : QWidget(parent), m_what(std::move(what)), m_startText(new TextController(QString(), this)),
      m_endText(new TextController(QString(), this))
{
    setObjectName(objectName);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(appBar(title, QString(), this));
    // The first range is the whole local day, from 00:00:00 to 23:59:59, by the app's clock.
    const QDate today = clockNow().toLocalTime().date();
    m_start = QDateTime(today, QTime(0, 0, 0));
    m_end = QDateTime(today, QTime(23, 59, 59));
    m_restId = KeyConst::retriveString(QStringLiteral("rest_id"));
    m_restUniqId = KeyConst::retriveString(QStringLiteral("rest_uniq_id"));
}

void RangeSummaryScreen::getData()
{
    // Emptied first because load() appends to the lists, and because a load() that fails then
    // leaves no rows of the previous range behind.
    m_payments.clear();
    m_items.clear();
    m_categories.clear();
    const auto [from, to] = dayClose::summaryBounds(m_start, m_end);
    // Remembers which range the rows belong to; print() uses this one, so a bound picked later
    // without a new search does not end up on the slip.
    m_loadedStart = m_start;
    m_loadedEnd = m_end;
    load(from, to);
    redraw();
}

QCoro::Task<void> RangeSummaryScreen::selectTime(bool start)
{
    QPointer<RangeSummaryScreen> self(this);
    // A start may go back to 1 January 2018, an end no further than the day of the start.
    const QDate first = start ? QDate(2018, 1, 1) : m_start.date();
    const QDateTime shown = start ? m_start : m_end;
    const std::optional<QDateTime> picked = co_await ReprintReportScreen::pickBound(this, shown, first);
    // The screen may have been destroyed while the picker was open, so the guard comes before any
    // member is touched.
    if (!self || !picked) co_return;
    (start ? m_start : m_end) = *picked;
    // Keeps start <= end by moving the end. With a range of today 00:00 to 23:59, picking tomorrow
    // 10:00 as start makes the end tomorrow 10:00 too. An end picked at 09:00 on the start's day,
    // with the start at 14:00, becomes 14:00.
    if (m_start > m_end) m_end = m_start;
    redraw();
}

QCoro::Task<void> RangeSummaryScreen::print()
{
    // No value means a slip without a category part, whereas an empty list still asks for that
    // part.
    std::optional<std::vector<RItemSalePojo>> categories;
    if (m_withCategories) categories = m_categories;
    DeviceSummarySlip slip{m_payments, m_items, categories, m_loadedStart, m_loadedEnd};
    try {
        auto printer = std::make_shared<OtherPrintReceipt>(this, QStringLiteral("p_devicesummary"));
        OtherPrintReceipt::Args args;
        args.data = SlipData(slip);
        co_await printer->createOtherReceiptData(args);
    } catch (const std::exception &e) {
        qWarning().noquote() << m_what << "not printed:" << e.what();
    }
}

void RangeSummaryScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QSize s = trevko::screenSize(this);
    // Rebuilds the page when the orientation flips and not on every resize. A square screen counts
    // as portrait, the same test as in redraw().
    if ((s.width() <= s.height()) != m_portrait) redraw();
}

void RangeSummaryScreen::addRangeFields(QHBoxLayout *row, QWidget *parent)
{
    QPointer<RangeSummaryScreen> self(this);
    auto *s = new TrevkoIconField(tk("start_datetime"), QStringLiteral("calendar_today"), [self] {
        if (self) self->selectTime(true);
    }, m_startText, parent);
    s->setObjectName(QStringLiteral("startDate"));
    auto *e = new TrevkoIconField(tk("end_datetime"), QStringLiteral("calendar_today"), [self] {
        if (self) self->selectTime(false);
    }, m_endText, parent);
    e->setObjectName(QStringLiteral("endDate"));
    row->addWidget(s, 1);
    row->addWidget(e, 1);
}

void RangeSummaryScreen::redraw()
{
    dropBody(this, m_root, m_body);
    const QSize sz = trevko::screenSize(this);
    // Settled before addFilter() runs, since a subclass asks portrait() there to place its
    // buttons.
    m_portrait = sz.width() <= sz.height();
    m_startText->setText(m_start.toString(kDisplay));
    m_endText->setText(m_end.toString(kDisplay));
    QPointer<RangeSummaryScreen> self(this);
    m_body = new QWidget;
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(10);
    addFilter(col, m_body);
    // Payments decide whether there is a result at all: without them the items, the categories and
    // the print button are left out, even if those lists hold rows.
    if (!m_payments.empty()) {
        const QString currency = currencyText();
        auto *scroll = new QScrollArea(m_body);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *page = new QWidget;
        QBoxLayout *pl = m_portrait ? static_cast<QBoxLayout *>(new QVBoxLayout(page)) : new QHBoxLayout(page);
        pl->setContentsMargins(0, 0, 0, 0);
        pl->setSpacing(10);
        // Side by side, the panels keep their own height at the top instead of being stretched to
        // the tallest one.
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
