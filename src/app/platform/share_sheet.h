#pragma once
// Handing a text or a file to the system's share sheet. The desktop has none, so the
// system's form puts the text on the clipboard. Tests install a recording
// double (tests/support/recording_launcher.h).

#include <QString>

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void shareText(const QString &text) = 0;
    // Offers a saved file (the desktop's form: its address on the clipboard,
    // ready to paste into a mail or a file manager).
    virtual void shareFile(const QString &path);

    static ShareSheet &current();
    // Installs one (not owned); nullptr restores the system's.
    static void install(ShareSheet *sheet);
};

class ClipboardShareSheet final : public ShareSheet {
public:
    void shareText(const QString &text) override;
};
