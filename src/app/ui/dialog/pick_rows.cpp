/*
 * Supplies the parts of a pick dialog: tappable rows, the scroll area that holds them and the
 * button pair below. A dialog calls scrollArea() once and keeps the layout it gets back, fills
 * that with rows and may then call fit(). A row's selected look is settled when it is built, so
 * showing another choice means clear(), new rows and fit() again.
 */
#include "ui/dialog/pick_rows.h"

#include "ui/common/alert_dialog_style.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayoutItem>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace pickrows {

PickRow::PickRow(const QString &text, bool selected, const RowLook &look, std::function<void()> onTap)
    : m_selected(selected), m_text(text), m_onTap(std::move(onTap))
{
    const auto &t = trevko::theme();
    const QColor base = trevko::baseColor();
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    setProperty("selected", selected);
    // Style sheets write the namespace separator as two hyphens. Naming the class keeps the border
    // off the labels inside, which are QFrames too.
    setStyleSheet(QStringLiteral("pickrows--PickRow { background: %1; border: 1px solid %2; border-radius: 8px; }")
                      .arg(selected ? trevko::css(trevko::withOpacity(base, look.tint)) : QStringLiteral("transparent"),
                           selected ? trevko::css(trevko::withOpacity(base, look.border))
                                    : trevko::css(trevko::withOpacity(t.divider, look.plainBorderOpacity))));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(look.gap);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("radio"));
    icon->setPixmap(trevko::iconPixmap(selected ? QStringLiteral("radio_button_checked")
                                                : QStringLiteral("radio_button_unchecked"),
                                       look.iconPx, selected ? base : QColor(0x9E, 0x9E, 0x9E)));
    row->addWidget(icon);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("text"));
    label->setWordWrap(true);
    label->setAlignment(trevko::startAlign() | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: %2px; font-weight: %3;")
                             .arg(selected ? trevko::css(base) : trevko::css(t.onSurface))
                             .arg(look.textPx)
                             .arg(look.weight));
    row->addWidget(label, 1);
}

// Accepted so that the press does not travel on to the widgets behind the row.
void PickRow::mousePressEvent(QMouseEvent *e) { e->accept(); }

void PickRow::mouseReleaseEvent(QMouseEvent *e)
{
    e->accept();
    // A release outside the row cancels the tap, and a row without a callback does nothing. The
    // callback comes last because it may clear the rows, this one included.
    if (rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
}

PickRow *radioRow(const QString &text, bool selected, const RowLook &look, std::function<void()> onTap)
{
    return new PickRow(text, selected, look, std::move(onTap));
}

// Gives the scroll area and, through rows, the layout to fill. rows must not be null.
QScrollArea *scrollArea(QWidget *parent, QVBoxLayout **rows)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("rows"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The second selector reaches the inner widget, which sits in the viewport; the rows lie one
    // level deeper and keep their own background.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    *rows = new QVBoxLayout(inner);
    (*rows)->setContentsMargins(0, 0, 0, 0);
    (*rows)->setSpacing(8);
    scroll->setWidget(inner);
    scroll->setMinimumHeight(120);
    scroll->setMaximumHeight(420);
    return scroll;
}

// Empties the layout but keeps it, ready to be filled again.
void clear(QVBoxLayout *rows)
{
    while (QLayoutItem *it = rows->takeAt(0)) {
        if (QWidget *w = it->widget()) {
            // Gone from the dialog now; deleted once its own tap has returned.
            w->setObjectName(QString());
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands the item over to the caller, and deleting it does not delete its widget.
        delete it;
    }
}

// Raises or lowers the minimum height to what the rows need. With a limit of 420, rows of 200 give
// 202 and rows of 600 give 420; a single row of 42 gives 44, below the 120 set in scrollArea().
void fit(QScrollArea *area, int maxHeight)
{
    if (!area || !area->widget()) return;
    area->widget()->adjustSize();
    area->setMinimumHeight(qMin(area->widget()->sizeHint().height() + 2, maxHeight));
}

QPushButton *closeSubmitRow(QWidget *dialog, QVBoxLayout *column)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(trevko::tr(QStringLiteral("txt_close")), dialog);
    close->setObjectName(QStringLiteral("close"));
    // In a QDialog, buttons are auto-default unless told otherwise, and Enter would then press one
    // of them.
    close->setAutoDefault(false);
    close->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::darkRed()));
    auto *submit = new QPushButton(trevko::tr(QStringLiteral("btn_submit")), dialog);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setAutoDefault(false);
    submit->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    buttons->addWidget(close);
    buttons->addWidget(submit);
    column->addLayout(buttons);
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { trevkoNav::closeDialog(dialog); });
    // Only the close button is connected here; the caller has to connect this one.
    return submit;
}

} // namespace pickrows
