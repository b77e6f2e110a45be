#pragma once
// What server calls show the person at the screen: the progress dialog, a
// short toast and the no-network dialog. The shared controls implement it
// with their real widgets and install it at start-up; tests install a
// recording double (tests/support/recording_feedback.h). Until something is
// installed, nothing is shown and the no-network dialog counts as dismissed.

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class ScreenFeedback {
public:
    virtual ~ScreenFeedback() = default;

    // Opens the app-wide progress dialog over the screen of `context`.
    virtual void showProgress(QWidget *context) = 0;
    // Closes it when it is believed open.
    virtual void hideProgress() = 0;
    // A toast with `text` in the message area of `messenger` (a screen).
    virtual void showToast(QWidget *messenger, const QString &text) = 0;
    // The modal no-network dialog over the screen of `context`; completes
    // when it closes: true when the person pressed "try again" (the dialog
    // is already closed then), false when it was dismissed.
    virtual QCoro::Task<bool> noInternetDialog(QWidget *context) = 0;

    // The feedback in force.
    static ScreenFeedback &current();
    // Installs one (not owned); nullptr restores the silent default.
    static void install(ScreenFeedback *feedback);
};
