#pragma once
// Asks what a manual download should fetch: "items", "config" or "all";
// no value for "Cancel" or a dismissed dialog.
#include "ui/common/dialog_helper.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class SyncChoiceDialog : public QWidget {
    Q_OBJECT
public:
    explicit SyncChoiceDialog(QWidget *parent = nullptr);

    // Opens the dialog over `context`; the chosen value, if any.
    static QCoro::Task<std::optional<QString>> ask(QWidget *context);

    // The home screen's manual download: asks, and for an answer stores an
    // empty `updatetime` and runs the download of that kind. Nothing happens
    // on "Cancel". Gives the chosen kind.
    static QCoro::Task<std::optional<QString>> manualDownload(QWidget *context);
};
