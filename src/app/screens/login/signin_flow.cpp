#include "screens/login/signin_flow.h"

#include "apis/api_response.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "ui/common/routegenerator.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/dialog/sync_dialog.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"

#include <QHash>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace signIn {

namespace {

// The table is a function-local static, so it is built on first use and can take a builder even
// during the static initialisation of another source file.
QHash<QString, ContentBuilder> &builders()
{
    static QHash<QString, ContentBuilder> b;
    return b;
}

// Stands in for a dialog that a later part of the program brings.
QWidget *standIn(const QString &className)
{
    auto *frame = new AlertFrame;
    frame->setObjectName(className);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                             .arg(className, trevko::css(trevko::theme().surface)));
    QString text = tr(QStringLiteral("txt_dialog_not_available"));
    if (text.isEmpty()) text = QStringLiteral("This is not available in this version.");
    frame->addMessage(text, Qt::AlignCenter);
    auto *ok = new TrevkoButton(tr(QStringLiteral("ok")), [frame] { trevkoNav::closeDialog(frame); });
    ok->setObjectName(QStringLiteral("standInClose"));
    frame->column()->addWidget(ok);
    return frame;
}

} // namespace

// Falls back to the key itself both before the localisations are set up and when the translation
// comes back empty, so an untranslated "ok" still shows as "ok".
QString tr(const QString &key)
{
    if (!AppLocalizations::isInitialized()) return key;
    const QString t = AppLocalizations::instance().translate(key);
    return t.isEmpty() ? key : t;
}

void replaceAll(const QString &route, std::any argument)
{
    if (Navigator *nav = Navigator::root()) nav->pushNamedAndRemoveAll(route, std::move(argument));
}

QCoro::Task<std::any> push(QString route, std::any argument)
{
    Navigator *nav = Navigator::root();
    if (!nav) co_return std::any();
    std::any result = co_await nav->pushNamed(route, std::move(argument));
    co_return result;
}

QString orNull(const OptText &value) { return value.value_or(QStringLiteral("null")); }

QString today() { return clockNow().date().toString(QStringLiteral("yyyy-MM-dd")); }

QString appBarColour()
{
    return trevko::theme().dark ? QStringLiteral("#1E1E20") : trevko::css(trevko::baseColor());
}

void toast(QWidget *messenger, const QString &text) { ApiResponse().showMsg(messenger, text); }

void setDialogBuilder(const QString &className, ContentBuilder builder)
{
    if (builder) builders().insert(className, std::move(builder));
    else builders().remove(className);
}

QCoro::Task<DialogResult> openNamedDialog(QWidget *context, QString className, std::any argument,
                                          bool barrierDismissible)
{
    const auto it = builders().constFind(className);
    QWidget *content = it != builders().constEnd() ? (*it)(argument) : standIn(className);
    DialogResult r = co_await trevkoAlert::openAlertDialog(context, content, barrierDismissible);
    co_return r;
}

bool hasOutlet(const std::optional<Restaurant> &restaurant) { return restaurant && restaurant->id.has_value(); }

QCoro::Task<bool> askOpeningBalance(QWidget *context)
{
    // isChange false: a new opening balance for the day.
    DialogResult r = co_await openNamedDialog(context, QStringLiteral("OpeningBalanceDialog"), std::any(false));
    // A dialog closed without an answer leaves r empty and counts as not added, like any answer
    // other than "added".
    co_return r && r->toString() == QLatin1String("added");
}

QCoro::Task<DialogResult> openSyncDialog(QWidget *context)
{
    auto *dialog = new SyncDialog(false, false, QStringLiteral("all"));
    DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, false);
    co_return r;
}

QWidget *scrolledBody(QWidget *page, QVBoxLayout *outer, const QString &bodyName)
{
    auto *scroll = new QScrollArea(page);
    // Lets the body follow the viewport's size instead of staying at its own size hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    outer->addWidget(scroll);
    auto *body = new QWidget;
    body->setObjectName(bodyName);
    body->setStyleSheet(QStringLiteral("#%1 { background: transparent; }").arg(bodyName));
    scroll->setWidget(body);
    return body;
}

} // namespace signIn
