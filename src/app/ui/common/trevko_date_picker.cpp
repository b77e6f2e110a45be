/*
 * Builds the date and time dialogs and the coroutines that open them. chooseDate works out the
 * range first, creates the picker with it and waits for the dialog; OK closes the dialog with the
 * chosen value in a QVariant, Cancel closes it with none. The coroutine then checks that variant
 * before it answers, so callers get either a valid value or nothing. chooseTime follows the same
 * path without a range.
 */
#include "ui/common/trevko_date_picker.h"

#include "helper/clock.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QPushButton *textButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Keeps a dialog from taking this button as its default for the Enter key.
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                    " font-weight: 700; font-size: 15px; padding: 8px 14px; }")
                         .arg(trevko::css(trevko::theme().dark ? trevko::theme().secondary : trevko::baseColor())));
    return b;
}

} // namespace

// Expects initial to lie between first and last, as dateRange arranges; the constructor does no
// clamping of its own.
TrevkoDatePicker::TrevkoDatePicker(const QDate &initial, const QDate &first, const QDate &last,
                                   const QDate &today, QWidget *parent)
    : QFrame(parent), m_initial(initial), m_first(first), m_last(last)
{
    setObjectName(QStringLiteral("TrevkoDatePicker"));
    const auto &t = trevko::theme();
    // The object name in the selector keeps the background and rounded corners off the child
    // widgets.
    setStyleSheet(QStringLiteral("#TrevkoDatePicker { background: %1; border-radius: 8px; }")
                      .arg(trevko::css(t.surface)));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 8);
    lay->setSpacing(0);

    m_header = new QLabel(this);
    m_header->setObjectName(QStringLiteral("dateHeader"));
    m_header->setStyleSheet(QStringLiteral("background: %1; color: white; font-size: 24px; font-weight: 600;"
                                           " padding: 16px 20px; border-top-left-radius: 8px;"
                                           " border-top-right-radius: 8px;")
                                .arg(trevko::css(trevko::baseColor())));
    lay->addWidget(m_header);

    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(initial);
    m_calendar->setLocale(QLocale());
    m_calendar->setMinimumSize(320, 260);
    const QColor dim = trevko::withOpacity(t.onSurface, 0.35);
    m_calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget { background: %1; color: %2; }"
                       "QCalendarWidget QAbstractItemView:enabled { selection-background-color: %3;"
                       " selection-color: white; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %4; }"
                       "QCalendarWidget QToolButton { color: %2; font-weight: 600; }")
            .arg(trevko::css(t.surface), trevko::css(t.onSurface), trevko::css(trevko::baseColor()),
                 trevko::css(dim)));
    // Today outlined on a light tint; days outside the range dimmed.
    QTextCharFormat todayFmt;
    todayFmt.setBackground(trevko::withOpacity(trevko::baseColor(), 0.12));
    todayFmt.setForeground(trevko::baseColor());
    todayFmt.setFontWeight(QFont::Bold);
    m_calendar->setDateTextFormat(today, todayFmt);
    lay->addWidget(m_calendar);

    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 4, 8, 0);
    row->addStretch(1);
    auto *cancel = textButton(QStringLiteral("cancel"), trevko::tr(QStringLiteral("txt_cancel")), this);
    auto *ok = textButton(QStringLiteral("ok"), trevko::tr(QStringLiteral("ok")), this);
    row->addWidget(cancel);
    row->addWidget(ok);
    lay->addLayout(row);

    // Connected after the initial selection was made, so the constructor calls updateHeader itself
    // at the end to fill the header.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { updateHeader(); });
    connect(cancel, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    // The date is read when OK is pressed, so it is the last one selected in the calendar.
    connect(ok, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(selectedDate())); });
    updateHeader();
}

QDate TrevkoDatePicker::selectedDate() const { return m_calendar->selectedDate(); }

// Goes through the calendar's own selection, so selectionChanged updates the header as it does for
// a tap.
void TrevkoDatePicker::pick(const QDate &d) { m_calendar->setSelectedDate(d); }

void TrevkoDatePicker::updateHeader()
{
    m_header->setText(QLocale().toString(selectedDate(), QStringLiteral("ddd, d MMM yyyy")));
}

TrevkoTimePicker::TrevkoTimePicker(const QTime &preset, QWidget *parent) : QFrame(parent), m_preset(preset)
{
    setObjectName(QStringLiteral("TrevkoTimePicker"));
    // Always light, whatever the app's theme.
    setStyleSheet(QStringLiteral("#TrevkoTimePicker { background: white; border-radius: 8px; }"
                                 "QTimeEdit { font-size: 40px; color: %1; background: %2; border: 1px solid %1;"
                                 " border-radius: 8px; padding: 8px 12px; }")
                      .arg(trevko::css(trevko::baseColor()),
                           trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 16, 12, 8);
    auto *title = new QLabel(trevko::tr(QStringLiteral("select_time")), this);
    title->setStyleSheet(QStringLiteral("color: #444; font-size: 13px; font-weight: 600;"));
    lay->addWidget(title);
    m_edit = new QTimeEdit(preset, this);
    m_edit->setObjectName(QStringLiteral("timeEdit"));
    m_edit->setDisplayFormat(QStringLiteral("HH:mm"));
    // Keeps hours to the left of minutes in right-to-left languages too.
    m_edit->setLayoutDirection(Qt::LeftToRight);
    lay->addWidget(m_edit);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = textButton(QStringLiteral("cancel"), trevko::tr(QStringLiteral("txt_cancel")), this);
    auto *ok = textButton(QStringLiteral("ok"), trevko::tr(QStringLiteral("ok")), this);
    row->addWidget(cancel);
    row->addWidget(ok);
    lay->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    connect(ok, &QPushButton::clicked, this, [this] {
        const QTime t = m_edit->time();
        // Rebuilt from hour and minute so the result carries no seconds.
        trevkoNav::closeDialog(this, QVariant(QTime(t.hour(), t.minute())));
    });
}

namespace trevkoCustom {

// Fills in the defaults, then forces initial to lie between first and last. With no last date
// given, 15 May yields 15 June; 31 January 2023 starts from 1 February, adds 30 days and yields 3
// March 2023.
DateRange dateRange(const QDate &today, std::optional<QDate> initial, std::optional<QDate> firstDate,
                    std::optional<QDate> lastDate)
{
    DateRange r;
    r.first = firstDate.value_or(QDate(2018, 1, 1));
    // Same day of next month; a shorter next month carries into the one after.
    r.last = lastDate.value_or(QDate(today.year(), today.month(), 1).addMonths(1).addDays(today.day() - 1));
    // A last date before the first collapses the range to one day. This must come before initial
    // is clamped, since the two checks below rely on first not being after last.
    if (r.last < r.first) r.last = r.first;
    r.initial = initial.value_or(today);
    // A start outside the range opens on its nearest end instead of failing.
    if (r.initial < r.first) r.initial = r.first;
    // At most one of the two clamps applies: with a range of 1 to 10 June, 20 June opens on 10
    // June.
    if (r.initial > r.last) r.initial = r.last;
    return r;
}

QCoro::Task<std::optional<QDate>> chooseDate(QWidget *context, std::optional<QDate> initial,
                                             std::optional<QDate> firstDate, std::optional<QDate> lastDate)
{
    // One clock reading serves both the default range and the highlighted day, so they cannot
    // disagree around midnight.
    const QDate today = clockNow().date();
    const DateRange r = dateRange(today, initial, firstDate, lastDate);
    auto *picker = new TrevkoDatePicker(r.initial, r.first, r.last, today);
    const DialogResult res = co_await trevkoAlert::openAlertDialog(context, picker, true);
    // An empty result must be ruled out before res is dereferenced.
    if (!res || !res->canConvert<QDate>()) co_return std::nullopt;
    const QDate d = res->toDate();
    // canConvert looks only at the type; a string would pass it and could still turn into an
    // invalid date.
    if (!d.isValid()) co_return std::nullopt;
    co_return d;
}

QCoro::Task<std::optional<QTime>> chooseTime(QWidget *context, const QDateTime &preset)
{
    // Seconds are dropped on the way in and again on the way out: 14:35:50 opens as 14:35:00.
    auto *picker = new TrevkoTimePicker(QTime(preset.time().hour(), preset.time().minute()));
    const DialogResult res = co_await trevkoAlert::openAlertDialog(context, picker, true);
    if (!res || !res->canConvert<QTime>()) co_return std::nullopt;
    const QTime t = res->toTime();
    if (!t.isValid()) co_return std::nullopt;
    co_return QTime(t.hour(), t.minute());
}

} // namespace trevkoCustom
