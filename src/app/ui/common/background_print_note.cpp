/*
 * Shows the progress of a background label batch as one small frame per window. A static
 * WidgetBackgroundPrintProgress is installed at program start; its show finds the window's note by
 * object name or creates one, then updates, places and raises it, and its hide deletes it. No
 * pointer to the note is kept: the window owns it and each call looks it up again.
 */
#include "ui/common/background_print_note.h"

#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

namespace {

WidgetBackgroundPrintProgress &shared()
{
    // A function-local static lives until the program exits, so the pointer handed to install
    // stays good.
    static WidgetBackgroundPrintProgress p;
    return p;
}

[[maybe_unused]] const bool installed = (BackgroundPrintProgress::install(&shared()), true);

} // namespace

BackgroundPrintNote::BackgroundPrintNote(QWidget *window) : QFrame(window)
{
    setObjectName(QStringLiteral("backgroundPrintNote"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(
        QStringLiteral("#backgroundPrintNote { background: %1; border: 1px solid %3; border-radius: 8px; } "
                       "QLabel { color: %2; }")
            .arg(trevko::css(trevko::theme().surface), trevko::css(trevko::theme().onSurface),
                 trevko::css(trevko::theme().divider)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("backgroundPrintText"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("backgroundPrintBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(120);
    row->addWidget(m_text);
    row->addWidget(m_bar);
}

void BackgroundPrintNote::setProgress(int done, int total)
{
    QString label = trevko::tr(QStringLiteral("printing_kitchen_labels"));
    // An empty result or the key itself means there is no translation, so English text stands in.
    if (label.isEmpty() || label == QLatin1String("printing_kitchen_labels")) label = QStringLiteral("Kitchen labels");
    m_text->setText(label + QStringLiteral(" %1/%2").arg(done).arg(total));
    // A range of 0 to 0 would turn the bar into a busy indicator, so a total of 0 gives 0 to 1.
    m_bar->setRange(0, qMax(total, 1));
    m_bar->setValue(done);
    // The new text can change the width, and place works from the final size.
    adjustSize();
    place();
}

void BackgroundPrintNote::place()
{
    QWidget *w = parentWidget();
    if (!w) return;
    const int margin = 16;
    // In a 1000x700 window a 260x40 note goes to 724, 644.
    move(w->width() - width() - margin, w->height() - height() - margin);
}

BackgroundPrintNote *BackgroundPrintNote::of(QWidget *context)
{
    if (!context) return nullptr;
    return context->window()->findChild<BackgroundPrintNote *>(QStringLiteral("backgroundPrintNote"),
                                                               Qt::FindDirectChildrenOnly);
}

void WidgetBackgroundPrintProgress::show(QWidget *context, int done, int total)
{
    if (!context) return;
    BackgroundPrintNote *note = BackgroundPrintNote::of(context);
    if (!note) note = new BackgroundPrintNote(context->window());
    note->setProgress(done, total);
    note->show();
    note->raise();
}

void WidgetBackgroundPrintProgress::hide(QWidget *context)
{
    // Called from the batch, never from the note's own events: it can go at once.
    delete BackgroundPrintNote::of(context);
}
