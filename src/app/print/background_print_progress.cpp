/*
 * Gives callers a progress note they can drive at any time: the installed one, or a silent default
 * that ignores its calls, so no null check is needed.
 */
#include "print/background_print_progress.h"

namespace {

class SilentProgress final : public BackgroundPrintProgress {
public:
    void show(QWidget *, int, int) override {}
    void hide(QWidget *) override {}
};

BackgroundPrintProgress *g_installed = nullptr;

} // namespace

BackgroundPrintProgress &BackgroundPrintProgress::current()
{
    static SilentProgress silent;
    return g_installed ? *g_installed : silent;
}

void BackgroundPrintProgress::install(BackgroundPrintProgress *progress) { g_installed = progress; }
