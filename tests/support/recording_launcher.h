#pragma once
// Records the addresses opened and the texts shared; which schemes can be
// opened, and whether opening works, is set by the test. Installs itself
// while it lives.

#include "platform/share_sheet.h"
#include "platform/url_launcher.h"

#include <QSet>
#include <QStringList>

class RecordingLauncher final : public UrlLauncher, public ShareSheet {
public:
    RecordingLauncher()
    {
        UrlLauncher::install(this);
        ShareSheet::install(this);
    }
    ~RecordingLauncher() override
    {
        UrlLauncher::install(nullptr);
        ShareSheet::install(nullptr);
    }

    QCoro::Task<bool> canLaunch(QUrl url) override
    {
        asked.append(url.toString(QUrl::FullyEncoded));
        co_return schemes.contains(url.scheme());
    }
    QCoro::Task<bool> launch(QUrl url) override
    {
        if (throwOnLaunch) throw std::runtime_error("launch failed");
        if (!launchWorks) co_return false;
        opened.append(url.toString(QUrl::FullyEncoded));
        co_return true;
    }
    void shareText(const QString &text) override { shared.append(text); }
    void shareFile(const QString &path) override { sharedFiles.append(path); }

    QSet<QString> schemes{"https", "http", "tel"};
    bool launchWorks = true;
    bool throwOnLaunch = false;
    QStringList asked;
    QStringList opened;
    QStringList shared;
    QStringList sharedFiles;
};
