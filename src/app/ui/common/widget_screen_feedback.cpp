/*
 * Shows the feedback of server calls by forwarding to the shared progress, message bar and dialog
 * helpers. The object holds no state of its own, so one static instance is enough.
 */
#include "ui/common/widget_screen_feedback.h"

#include "ui/common/alert_dialog_style.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QVBoxLayout>

class NoInternetAlert : public AlertFrame {
public:
    NoInternetAlert()
    {
        trevko::dialogSurface(this, QStringLiteral("NoInternetAlert"));
        column()->addWidget(AlertDialogStyle::title(this, QString(), QStringLiteral("wifi_off")));
        // Closing with true is what noInternetDialog() reads back as its result.
        auto *body = new NoInternetDialog([this] { trevkoNav::closeDialog(this, QVariant(true)); }, this);
        body->setMinimumSize(340, 200);
        column()->addWidget(body);
    }
};

void WidgetScreenFeedback::showProgress(QWidget *context) { TrevkoProgress::showProgress(context); }

void WidgetScreenFeedback::hideProgress() { TrevkoProgress::hideProgress(nullptr); }

void WidgetScreenFeedback::showToast(QWidget *messenger, const QString &text)
{
    trevko::showMessageBar(messenger, TrevkoAlert::showToast(text));
}

QCoro::Task<bool> WidgetScreenFeedback::noInternetDialog(QWidget *context)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new NoInternetAlert, true);
    // A dialog closed without a value gives false, so only a close that carries a true value
    // counts as a yes.
    co_return r && r->toBool();
}

WidgetScreenFeedback &WidgetScreenFeedback::shared()
{
    static WidgetScreenFeedback f;
    return f;
}
