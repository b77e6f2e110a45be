#pragma once
// The small controls the report screens build their bodies from: the
// search button and card looks (ReportTheme), the card around a report
// (ReportSurface), the tinted filter panel, a titled card (ReportSection),
// the empty state, a figure row (Report_Item), an item row (Report_Dish)
// and a section title row (Report_Title). Texts from the server are shown
// as plain text.

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace ReportTheme {
// A full-width button 44 high in the base colour, a search icon and the
// text in bold white (objectName "searchButton").
QWidget *searchBtn(const QString &text, std::function<void()> onTap, QWidget *parent = nullptr);
// Style sheets for a widget of that objectName: the card look, the light row look.
QString surface(const QString &objectName);
QString softSurface(const QString &objectName);
} // namespace ReportTheme

// The content on the card look, 10 from the edges.
class ReportSurface : public QWidget {
    Q_OBJECT
public:
    explicit ReportSurface(QWidget *content, int innerPadding = 0, QWidget *parent = nullptr);
    QFrame *card() const { return m_card; }
    QVBoxLayout *column() const { return m_column; }

private:
    QFrame *m_card;
    QVBoxLayout *m_column;
};

// The filter bar's panel look: a light tint of the base colour, a divider
// line below, rounded top corners.
class ReportFilterPanel : public QFrame {
    Q_OBJECT
public:
    explicit ReportFilterPanel(QWidget *content, QWidget *parent = nullptr);
};

// A card with a header strip (icon and title in the base colour) over its body.
class ReportSection : public QFrame {
    Q_OBJECT
public:
    ReportSection(const QString &title, const QString &icon, QWidget *body, int padding = 10,
                  QWidget *parent = nullptr);
    QString title() const;

private:
    QLabel *m_title;
};

class ReportEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit ReportEmptyState(const QString &message, QWidget *parent = nullptr);
};

// One figure: the label on the left in the hint colour, the value on the
// right in bold base colour; `spacing` adds a gap of 8 below.
class Report_Item : public QWidget {
    Q_OBJECT
public:
    Report_Item(const QString &label, const QString &value, bool spacing = true, QWidget *parent = nullptr);
    QString label() const;
    QString value() const;

private:
    QLabel *m_label;
    QLabel *m_value;
};

// One item: a menu tile, the name with its second line when that is not
// blank, the right-hand text (as a rule a count) in bold base colour.
class Report_Dish : public QWidget {
    Q_OBJECT
public:
    Report_Dish(const QString &name, const QString &right, const QString &second = QString(),
                QWidget *parent = nullptr);
    QString name() const;
    QString right() const;
    QString second() const; // "" when not shown

private:
    QLabel *m_name;
    QLabel *m_right;
    QLabel *m_second = nullptr;
};

// A section title: the title in bold, a value on the right when given.
class Report_Title : public QWidget {
    Q_OBJECT
public:
    Report_Title(const QString &title, const QString &value = QString(), QWidget *parent = nullptr);
};
