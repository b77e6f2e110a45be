#pragma once
// The dialog contents behind trevkoCustom::chooseDate and chooseTime. They
// close with a QDate / QTime, or with nothing when cancelled.

#include <QDate>
#include <QFrame>
#include <QTime>

class QCalendarWidget;
class QLabel;
class QTimeEdit;

class TrevkoDatePicker : public QFrame {
    Q_OBJECT
public:
    TrevkoDatePicker(const QDate &initial, const QDate &first, const QDate &last, const QDate &today,
                     QWidget *parent = nullptr);
    QDate initialDate() const { return m_initial; }
    QDate firstDate() const { return m_first; }
    QDate lastDate() const { return m_last; }
    QDate selectedDate() const;
    QCalendarWidget *calendar() const { return m_calendar; }
    void pick(const QDate &d); // selects a day (as a tap would)

private:
    void updateHeader();
    QDate m_initial, m_first, m_last;
    QCalendarWidget *m_calendar;
    QLabel *m_header;
};

class TrevkoTimePicker : public QFrame {
    Q_OBJECT
public:
    explicit TrevkoTimePicker(const QTime &preset, QWidget *parent = nullptr);
    QTime presetTime() const { return m_preset; }
    QTimeEdit *editor() const { return m_edit; }

private:
    QTime m_preset;
    QTimeEdit *m_edit;
};
