#pragma once
// A small note of printing that runs in the background (a batch of kitchen
// labels): it shows how far the batch is and never takes the screen's input.
// The shared controls install the real one; until then nothing is shown.

#include <QWidget>

class BackgroundPrintProgress {
public:
    virtual ~BackgroundPrintProgress() = default;
    // Shows or updates the note over the window of `context`: `done` of `total`.
    virtual void show(QWidget *context, int done, int total) = 0;
    // Removes the note of `context`.
    virtual void hide(QWidget *context) = 0;

    static BackgroundPrintProgress &current();
    // Installs one (not owned); nullptr restores the silent default.
    static void install(BackgroundPrintProgress *progress);
};
