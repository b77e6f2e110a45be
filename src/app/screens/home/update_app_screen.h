#pragma once
// The update of the program (route "UpdateApp", from the side drawer's
// "update available" entry, with the offered version): the two versions,
// the download's progress and outcome, and the buttons to start, retry,
// cancel or leave it for later.

#include "services/app_update.h"

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QVBoxLayout;

class UpdateAppScreen : public QWidget {
    Q_OBJECT
public:
    explicit UpdateAppScreen(QString version, QWidget *parent = nullptr);
    // Tests point the download elsewhere.
    UpdateAppScreen(QString version, AppUpdater::Config config, QWidget *parent = nullptr);

    AppUpdater &updater() { return *m_updater; }
    static QString runningVersion();

private:
    void redraw();
    QWidget *versionCard();
    QWidget *statusCard();
    QWidget *buttons();

    AppUpdater *m_updater;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_content = nullptr;
};
