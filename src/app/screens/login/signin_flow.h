#pragma once
// What the sign-in screens share: route changes on the root navigator, the
// dialogs they open by name before those dialogs exist in this build (the
// opening balance, the staff PIN pad, the report PIN), the download dialog,
// and the small text rules of the sign-in replies.

#include "model/login_records.h"
#include "model/record_rules.h"
#include "ui/common/dialog_helper.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <any>
#include <functional>

class QVBoxLayout;

namespace signIn {

// The translated text of a key.
QString tr(const QString &key);

// Opens a route in place of every route of the root navigator.
void replaceAll(const QString &route, std::any argument = {});
// Opens a route on top and completes with the value it closes with (none
// when there is no root navigator).
QCoro::Task<std::any> push(QString route, std::any argument = {});

// A reply member as stored: its text, or "null" when the reply lacks it
// (the settings facade reads "null" back as missing).
QString orNull(const OptText &value);
// A sign-in reply's outlet record is there and names its outlet.
bool hasOutlet(const std::optional<Restaurant> &restaurant);
// Today's local date on the clock, "yyyy-MM-dd".
QString today();

// The app-bar colour of the sign-in pages: the brand blue, or a dark
// surface in the dark theme (style-sheet text).
QString appBarColour();

// The page's scrolled body: a transparent scroll area added to `outer` and
// the transparent widget `bodyName` it shows.
QWidget *scrolledBody(QWidget *page, QVBoxLayout *outer, const QString &bodyName);

// A toast in the message area of `messenger`.
void toast(QWidget *messenger, const QString &text);

// Dialogs opened by their class name. Until the dialog's own issue installs
// a builder, a stand-in with that object name says the dialog is not in
// this version and closes with nothing (tests script answers by the name).
using ContentBuilder = std::function<QWidget *(const std::any &argument)>;
void setDialogBuilder(const QString &className, ContentBuilder builder);
QCoro::Task<DialogResult> openNamedDialog(QWidget *context, QString className, std::any argument = {},
                                          bool barrierDismissible = true);

// The opening-balance dialog for a new balance; true when it answered "added".
QCoro::Task<bool> askOpeningBalance(QWidget *context);

// The master-data download as a modal dialog (not from home, not settings
// only, choice "all"); completes when the dialog has closed.
QCoro::Task<DialogResult> openSyncDialog(QWidget *context);

} // namespace signIn
