/*
 * Keeps one process-wide pointer to the installed feedback and falls back to a silent object while
 * it is null, so callers of current need no null test.
 */
#include "apis/screen_feedback.h"

namespace {
class SilentFeedback final : public ScreenFeedback {
public:
    void showProgress(QWidget *) override {}
    void hideProgress() override {}
    void showToast(QWidget *, const QString &) override {}
    QCoro::Task<bool> noInternetDialog(QWidget *) override { co_return false; }
};

ScreenFeedback *g_installed = nullptr;
} // namespace

ScreenFeedback &ScreenFeedback::current()
{
    static SilentFeedback silent;
    return g_installed ? *g_installed : silent;
}

void ScreenFeedback::install(ScreenFeedback *feedback) { g_installed = feedback; }
