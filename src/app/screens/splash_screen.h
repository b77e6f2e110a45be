#pragma once
// The first page of the main window: shows the start-up card for a second,
// brings in the platform preference store once, then opens the page the
// stored sign-in state calls for (every earlier page removed).

#include "helper/startup_mark.h"
#include "model/config_records.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class QVariantAnimation;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget *parent = nullptr);
    ~SplashScreen() override;

    // The stand-in for the platform key-value store: a JSON object file
    // "preferences.json" in the application-support folder.
    static QString preferenceStorePath();
    // The setting that records the store was copied once already.
    static QString importedKey();
    // Copies every key of the store into the settings table, once per
    // installation; later starts keep the settings as they were changed.
    static void importPreferences();
    // The text a store value is copied as (true -> "true", 3 -> "3",
    // 1.0 -> "1.0", ["a","b"] -> "[a, b]").
    static QString preferenceText(const Json &value);
    // Writes the outlet's feature switches from a start-up status reply.
    static void applyStatus(const MembershipPojo &status);

    static void registerRoute();

    // The one second the card shows, started when the page is made.
    struct FirstSecond {
        startupMark::Wait mark{"splash", 1000};
        QCoro::Task<void> timer;
    };

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVariantAnimation *m_dots = nullptr;
    QVariantAnimation *m_enter = nullptr;
};
