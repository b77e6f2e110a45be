/*
 * Shows the "not available" message over a widget, falling back to a fixed English text when
 * translations are not initialized or the translation is empty.
 */
#include "flows/opener_table.h"

#include "apis/api_response.h"
#include "helper/app_localizations.h"

#include <QWidget>

namespace openertable {

void showNotAvailable(QWidget *ctx)
{
    QString text = QStringLiteral("This is not available in this version.");
    if (AppLocalizations::isInitialized()) {
        const QString t = AppLocalizations::of(ctx).translate(QStringLiteral("txt_dialog_not_available"));
        if (!t.isEmpty()) text = t;
    }
    ApiResponse().showMsg(ctx, text);
}

} // namespace openertable
