/*
 * Offers a list of duration texts with the current one marked and reports only a real change. Taps
 * go through selectOption(), which stores the text and redraws; submit then compares it with
 * m_current, which stays as given.
 */
#include "ui/dialog/duration_dialog.h"

#include "ui/dialog/pick_rows.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

DurationDialog::DurationDialog(QStringList options, std::optional<QString> current, std::optional<QString> title,
                               QWidget *parent)
    : AlertFrame(parent), m_options(std::move(options)), m_current(std::move(current))
{
    trevko::dialogSurface(this, QStringLiteral("DurationDialog"));
    // A current value that is not among the options marks no row. With options "15" and "30" and a
    // current "45", submitting at once gives no result, while picking "30" returns "30".
    if (m_current && m_options.contains(*m_current)) m_selected = m_current;
    column()->addWidget(AlertDialogStyle::title(
        this, title.value_or(trevko::tr(QStringLiteral("select_duration"))), QStringLiteral("schedule"),
        {.showClose = false}));
    m_scroll = pickrows::scrollArea(this, &m_rows);
    column()->addWidget(m_scroll, 1);
    QPushButton *submit = pickrows::closeSubmitRow(this, column());
    // The empty test must come first: with an unlisted current value the two optionals differ, and
    // the else branch would read an empty m_selected.
    connect(submit, &QPushButton::clicked, this, [this] {
        // Unchanged (also nothing chosen): no result.
        if (!m_selected || m_selected == m_current) trevkoNav::closeDialog(this);
        else trevkoNav::closeDialog(this, QVariant(*m_selected));
    });
    setFixedWidth(360 + 48);
    redraw();
}

// A text that is not an option is ignored and the earlier choice stays.
void DurationDialog::selectOption(const QString &option)
{
    if (!m_options.contains(option)) return;
    m_selected = option;
    redraw();
}

void DurationDialog::redraw()
{
    pickrows::clear(m_rows);
    for (int i = 0; i < m_options.size(); ++i) {
        const QString opt = m_options[i];
        // Rows are matched by text, so two equal options would both appear marked.
        auto *row = pickrows::radioRow(opt, m_selected && *m_selected == opt,
                                       {.gap = 10, .iconPx = 20, .textPx = 16, .weight = 600, .tint = 0.10,
                                        .border = 0.5, .plainBorderOpacity = 0.35},
                                       [this, opt] { selectOption(opt); });
        row->setObjectName(QStringLiteral("row%1").arg(i));
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    pickrows::fit(m_scroll);
}
