#pragma once
// What server calls show, drawn with the shared controls: the progress
// dialog, the 200 ms message bar and the no-network dialog.

#include "apis/screen_feedback.h"

class WidgetScreenFeedback final : public ScreenFeedback {
public:
    void showProgress(QWidget *context) override;
    void hideProgress() override;
    void showToast(QWidget *messenger, const QString &text) override;
    QCoro::Task<bool> noInternetDialog(QWidget *context) override;

    // The one instance the start-up routine installs.
    static WidgetScreenFeedback &shared();
};

