/*
 * Builds two category pickers that differ in record type and text size. Each constructor has
 * frame() set up surface, title and scroll area, then fills the returned layout with one
 * CategoryRow per record and fits the scroll area to them. A row knows only its index; tapRow()
 * turns that into the record and closes the dialog with it. The order of m_categories must
 * therefore not change once the rows exist.
 */
#include "ui/dialog/cuisine_dialog.h"

#include "ui/dialog/pick_rows.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A tappable row of icon, name and chevron. It keeps no record of its own: what a tap does is
// entirely in the callback handed to TapFrame.
class CategoryRow : public TapFrame {
public:
    CategoryRow(const QString &name, int textPx, std::function<void()> onTap) : TapFrame(std::move(onTap))
    {
        const auto &t = trevko::theme();
        // Lets a style sheet paint the background and border of a widget subclass.
        setAttribute(Qt::WA_StyledBackground);
        setObjectName(QStringLiteral("categoryRow"));
        setStyleSheet(QStringLiteral("#categoryRow { border: 1px solid %1; border-radius: 8px; }")
                          .arg(trevko::css(trevko::withOpacity(t.divider, 0.35))));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto *icon = new QLabel(this);
        icon->setPixmap(trevko::iconPixmap(QStringLiteral("restaurant"), 20, trevko::baseColor()));
        row->addWidget(icon);
        auto *label = new QLabel(name, this);
        label->setObjectName(QStringLiteral("name"));
        label->setWordWrap(true);
        label->setAlignment(trevko::startAlign() | Qt::AlignVCenter);
        // A textPx of 0 or less adds no font-size rule, so the label keeps the size it would have
        // anyway.
        label->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; %2")
                                 .arg(trevko::css(t.onSurface),
                                      textPx > 0 ? QStringLiteral("font-size: %1px;").arg(textPx) : QString()));
        row->addWidget(label, 1);
        auto *chev = new QLabel(this);
        // The chevron points towards the end of the line, so it is mirrored for right-to-left
        // languages.
        chev->setPixmap(trevko::iconPixmap(trevko::isRtl() ? QStringLiteral("chevron_left")
                                                           : QStringLiteral("chevron_right"),
                                           22, t.hint));
        row->addWidget(chev);
    }
};

// Shared start of both dialogs. The name serves as object name and as style selector, which limits
// the surface colour to the dialog itself. Returns the still empty layout inside the scroll area,
// for the caller to fill.
QVBoxLayout *frame(AlertFrame *f, const QString &name)
{
    f->setObjectName(name);
    f->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                         .arg(name, trevko::css(trevko::theme().surface)));
    f->column()->addWidget(AlertDialogStyle::title(f, trevko::tr(QStringLiteral("select_category")),
                                                   QStringLiteral("restaurant_menu"), {.showClose = false}));
    QVBoxLayout *rows = nullptr;
    auto *scroll = pickrows::scrollArea(f, &rows);
    scroll->setMaximumHeight(520);
    f->column()->addWidget(scroll, 1);
    return rows;
}

} // namespace

CuisineDialog::CuisineDialog(std::vector<CuisinePojo> categories, double fontSize, QWidget *parent)
    : AlertFrame(parent), m_categories(std::move(categories))
{
    QVBoxLayout *rows = frame(this, QStringLiteral("CuisineDialog"));
    for (int i = 0; i < int(m_categories.size()); ++i) {
        // A missing name gives an empty label, but the row stays, so row numbers and record
        // indexes keep matching. The text is 2 px below the given size: 16 gives 14, and 2 gives
        // 0, which means no size rule.
        auto *row = new CategoryRow(m_categories[size_t(i)].cuisineName.value_or(QString()), int(fontSize - 2),
                                    [this, i] { tapRow(i); });
        row->setObjectName(QStringLiteral("row%1").arg(i));
        rows->addWidget(row);
    }
    rows->addStretch(1);
    // Runs after the rows are in place. frame() returns only the layout, so the scroll area is
    // found by its object name; the 520 repeats the maximum height set there.
    pickrows::fit(findChild<QScrollArea *>(QStringLiteral("rows")), 520);
}

// Public, so the index is checked here as well; one outside the list does nothing and leaves the
// dialog open.
void CuisineDialog::tapRow(int index)
{
    if (index < 0 || index >= int(m_categories.size())) return;
    // The QVariant holds its own copy of the record, so the result stays valid after the dialog
    // and its list are gone.
    trevkoNav::closeDialog(this, QVariant::fromValue(m_categories[size_t(index)]));
}

// The width is 42 percent of the screen with the fraction cut off: 1280 gives 537.
void CuisineDialog::fitToWindow(const QWidget *window) { setFixedWidth(int(trevko::screenSize(window).width() * 0.42)); }

OnlineCuisineDialog::OnlineCuisineDialog(std::vector<OnlineItemsPojo> categories, QWidget *parent)
    : AlertFrame(parent), m_categories(std::move(categories))
{
    QVBoxLayout *rows = frame(this, QStringLiteral("OnlineCuisineDialog"));
    for (int i = 0; i < int(m_categories.size()); ++i) {
        // Passes 0 as text size, so these names use the default size; this dialog takes no font
        // size from its caller.
        auto *row = new CategoryRow(m_categories[size_t(i)].categoryName.value_or(QString()), 0,
                                    [this, i] { tapRow(i); });
        row->setObjectName(QStringLiteral("row%1").arg(i));
        rows->addWidget(row);
    }
    rows->addStretch(1);
    pickrows::fit(findChild<QScrollArea *>(QStringLiteral("rows")), 520);
}

void OnlineCuisineDialog::tapRow(int index)
{
    if (index < 0 || index >= int(m_categories.size())) return;
    trevkoNav::closeDialog(this, QVariant::fromValue(m_categories[size_t(index)]));
}

void OnlineCuisineDialog::fitToWindow(const QWidget *window)
{
    setFixedWidth(int(trevko::screenSize(window).width() * 0.42));
}
