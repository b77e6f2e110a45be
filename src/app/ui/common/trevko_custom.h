#pragma once
// Shared pickers, chips, the on/off switch and the boxed-field decoration.
// None of the controls keeps the chosen value: each shows what the caller
// gives and reports the user's action to a routine of the caller.

#include <QAbstractButton>
#include <QDate>
#include <QDateTime>
#include <QPushButton>
#include <QString>
#include <QTime>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// A chip button whose label can shrink to stay on one line.
class TrevkoChipButton : public QPushButton {
    Q_OBJECT
public:
    TrevkoChipButton(const QString &label, bool selected, bool autoResize, QWidget *parent = nullptr);
    bool isSelectedChip() const { return m_selected; }
    // The label's pixel size in force (18 unless autoResize shrank it).
    int labelPixelSize() const { return m_px; }
    void setBaseSheet(const QString &sheet, const QString &labelCss);

protected:
    void resizeEvent(QResizeEvent *e) override;
    QSize sizeHint() const override;

private:
    void fitLabel();
    bool m_selected;
    bool m_autoResize;
    int m_px = 18;
    QString m_sheet, m_labelCss;
};

// An on/off switch in the base colour.
class TrevkoSwitch : public QAbstractButton {
    Q_OBJECT
public:
    TrevkoSwitch(bool value, std::function<void(bool)> onChange, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(40, 22); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void nextCheckState() override {}
    void checkStateSet() override {}

private:
    bool m_value;
    std::function<void(bool)> m_onChange;
};

// What the boxed fields look like (label above, hint inside, outlined).
struct BoxDecoration {
    QString hint;
    QString label;
    bool filled = false;       // with the page's background
    bool customPadding = true; // false: 5 above and below as well
    QString icon;              // Material icon name, leading
    QWidget *iconWidget = nullptr;
    QString preTxt;
    QString suffixIcon;        // Material icon name, trailing
    QWidget *suffixWidget = nullptr;
    bool pill = false;         // the pill-shaped, borderless decoration 1
};

namespace trevkoCustom {

// --- decorations --------------------------------------------------------------
struct BoxOpts {
    const QWidget *context = nullptr;
    bool customPadding = true;
    QString icon;
    QWidget *iconWidget = nullptr;
    QString preTxt;
    QString suffixIcon;
    QWidget *suffixWidget = nullptr;
};
BoxDecoration trevkoBoxDecoration(const QString &hint, const QString &label, BoxOpts opts = {});
BoxDecoration trevkoBoxDecoration1(const QWidget *context, const QString &hint, const QString &icon);

// --- chips --------------------------------------------------------------------
TrevkoChipButton *trevkoChip1(QWidget *context, bool selected, const QString &label,
                              std::function<void()> onTap, bool autoResize = false);
TrevkoChipButton *trevkoChip(QWidget *context, bool selected, const QString &label,
                             std::function<void()> onTap);
// The select routine receives the flag the chip would take (the opposite of `selected`).
TrevkoChipButton *chipUI1(const QString &label, bool selected, QWidget *context,
                          std::function<void(bool)> onSelect, int fontSize);

// --- switch -------------------------------------------------------------------
TrevkoSwitch *trevkoSwitch(bool value, std::function<void(bool)> onChange);

// --- pickers ------------------------------------------------------------------
// The range a date picker offers: first date 1 January 2018 and last date the
// same day of next month (carried over when next month is shorter) unless given.
struct DateRange {
    QDate initial;
    QDate first;
    QDate last;
};
DateRange dateRange(const QDate &today, std::optional<QDate> initial, std::optional<QDate> firstDate,
                    std::optional<QDate> lastDate);

// Opens the date picker; answers the picked day, or nothing when cancelled.
// An initial date outside the range opens on the nearest end of the range.
QCoro::Task<std::optional<QDate>> chooseDate(QWidget *context, std::optional<QDate> initial = std::nullopt,
                                             std::optional<QDate> firstDate = std::nullopt,
                                             std::optional<QDate> lastDate = std::nullopt);
// Opens the time picker preset to the hour and minute of `preset`.
QCoro::Task<std::optional<QTime>> chooseTime(QWidget *context, const QDateTime &preset);

} // namespace trevkoCustom
