/*
 * Lets the user filter a list of categories and closes with the chosen entry's whole map. Each
 * change of the search text is stored in m_searchText and rebuilds the rows from shown(), which
 * asks offered() for the matching indexes. Those indexes always refer to the full category list,
 * not to positions on screen, so a tapped row can pass its index straight to choose(). The list
 * itself stays unchanged after construction, which keeps the indexes held by the rows valid.
 */
#include "ui/dayclose/cash_flow_category_dialog.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One tappable line with a folder icon, the category name and a chevron. It knows nothing of the
// dialog and just runs the callback it was given.
class CategoryRow : public QFrame {
public:
    CategoryRow(const QString &name, std::function<void()> onTap) : m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
        const auto &th = trevko::theme();
        // Matches this frame only (it has no class name of its own), not its labels.
        setStyleSheet(QStringLiteral(".QFrame { border: 1px solid %1; border-radius: 10px; background: %2; }")
                          .arg(trevko::css(th.divider), trevko::css(th.surface)));
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(12, 10, 12, 10);
        auto *icon = new QLabel(this);
        icon->setPixmap(trevko::iconPixmap(QStringLiteral("folder"), 22, trevko::baseColor()));
        h->addWidget(icon);
        auto *label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);
        label->setText(name);
        label->setObjectName(QStringLiteral("name"));
        label->setStyleSheet(QStringLiteral("border: none; font-size: 16px; font-weight: 600; color: %1;")
                                 .arg(trevko::css(th.onSurface)));
        h->addWidget(label, 1);
        auto *chevron = new QLabel(this);
        chevron->setPixmap(trevko::iconPixmap(QStringLiteral("chevron_right"), 22, th.hint));
        h->addWidget(chevron);
    }

protected:
    // Accepting the press makes this widget receive the matching release; QFrame would otherwise
    // pass the press on to its parent.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // Counts as a tap only if the pointer is still over the row, so dragging off it before
        // letting go cancels.
        if (rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// An entry without the key gives an empty name, which matches no search text but is listed while
// the search is empty.
QString nameOf(const QVariantMap &entry) { return entry.value(QStringLiteral("category_name")).toString(); }

} // namespace

CashFlowCategoryDialog::CashFlowCategoryDialog(std::vector<QVariantMap> categories, bool showFirst, QWidget *parent)
    : AlertFrame(parent), m_categories(std::move(categories)), m_showFirst(showFirst)
{
    trevko::dialogSurface(this, QStringLiteral("CashFlowCategoryDialog"));
    column()->addWidget(
        AlertDialogStyle::title(this, trevko::tr(QStringLiteral("select_category")), QStringLiteral("category")));
    m_search = new TextController(QString(), this);
    auto *field = new TrevkoSearch(m_search, SearchOpts{}, this);
    field->setObjectName(QStringLiteral("categorySearch"));
    column()->addWidget(field);
    connect(m_search, &TextController::textChanged, this, [this](const QString &text) {
        m_searchText = text;
        rowsUI();
    });
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("categoryList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    scroll->setFixedWidth(420);
    scroll->setMinimumHeight(300);
    auto *inner = new QWidget;
    m_rows = new QVBoxLayout(inner);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(8);
    scroll->setWidget(inner);
    column()->addWidget(scroll, 1);
    // The first fill needs m_rows, so it follows the creation of the layout; later fills come from
    // the text signal above.
    rowsUI();
}

// Matches the search text anywhere in the name, ignoring case. With "Select", "Rent" and "Travel",
// showFirst false and the search "re", index 0 is skipped, "rent" matches and "travel" does not,
// so the result is {1}. With showFirst true the first entry is still subject to the search.
std::vector<int> CashFlowCategoryDialog::offered(const std::vector<QVariantMap> &categories, bool showFirst,
                                                 const QString &search)
{
    std::vector<int> out;
    const QString needle = search.toLower();
    for (int i = 0; i < int(categories.size()); ++i) {
        if (i == 0 && !showFirst) continue;
        if (!needle.isEmpty() && !nameOf(categories[size_t(i)]).toLower().contains(needle)) continue;
        out.push_back(i);
    }
    return out;
}

void CashFlowCategoryDialog::choose(int index)
{
    // An index outside the list is ignored and the dialog stays open.
    if (index < 0 || index >= int(m_categories.size())) return;
    trevkoNav::closeDialog(this, QVariant(m_categories[size_t(index)]));
}

void CashFlowCategoryDialog::rowsUI()
{
    // Empties the layout, including the stretch added at the end of the previous run. Deleting a
    // layout item does not delete its widget, so the widget is disposed of separately: hidden at
    // once, destroyed when control returns to the event loop.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (int i : shown()) {
        auto *row = new CategoryRow(nameOf(m_categories[size_t(i)]), [this, i] { choose(i); });
        row->setObjectName(QStringLiteral("category%1").arg(i));
        m_rows->addWidget(row);
    }
    // Takes up the spare height so that a few rows stay at the top instead of spreading out.
    m_rows->addStretch(1);
}
