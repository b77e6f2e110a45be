#pragma once
// The note of a kitchen-label batch printing in the background: a small
// frame at the bottom corner of the window with "n/N" and a bar. It lets
// every click through, so the till goes on selling while it shows.

#include "print/background_print_progress.h"

#include <QFrame>

class QLabel;
class QProgressBar;

class BackgroundPrintNote final : public QFrame {
    Q_OBJECT
public:
    explicit BackgroundPrintNote(QWidget *window);
    void setProgress(int done, int total);
    // The note shown over the window of `context`, or nullptr.
    static BackgroundPrintNote *of(QWidget *context);

private:
    void place();

    QLabel *m_text;
    QProgressBar *m_bar;
};

class WidgetBackgroundPrintProgress final : public BackgroundPrintProgress {
public:
    void show(QWidget *context, int done, int total) override;
    void hide(QWidget *context) override;
};
