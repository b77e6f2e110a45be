#pragma once
// Row builders shared by the small pick dialogs.

#include <QFrame>
#include <QString>

#include <functional>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace pickrows {

struct RowLook {
    int gap = 8;
    int iconPx = 22;
    int textPx = 14;
    int weight = 700;
    double tint = 0.08;   // of the base colour, on the selected row
    double border = 0.22; // of the base colour, on the selected row
    double plainBorderOpacity = 1.0; // of the divider colour, on the others
};

// A tappable row: radio glyph, gap, text.
class PickRow : public QFrame {
    Q_OBJECT
public:
    PickRow(const QString &text, bool selected, const RowLook &look, std::function<void()> onTap);
    bool isSelected() const { return m_selected; }
    QString text() const { return m_text; }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    bool m_selected;
    QString m_text;
    std::function<void()> m_onTap;
};

PickRow *radioRow(const QString &text, bool selected, const RowLook &look, std::function<void()> onTap);
QScrollArea *scrollArea(QWidget *parent, QVBoxLayout **rows);
void clear(QVBoxLayout *rows);
// Lets the area show its rows without scrolling, up to a height.
void fit(QScrollArea *area, int maxHeight = 420);
// The right-aligned "txt_close" (closes `dialog` with no result) and
// "btn_submit" text buttons under the rows; gives the submit button.
QPushButton *closeSubmitRow(QWidget *dialog, QVBoxLayout *column);

} // namespace pickrows
