#pragma once
// Short alert sounds from the program's own assets (":/sounds/"). A sound is
// named as the settings name it ("neworder.mp3"); an asset of that base name
// in any of our formats is played. Tests install a recording double
// (tests/support/recording_sound_player.h).

#include <QString>
#include <QUrl>

#include <memory>

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts playing the named asset once and returns; throws
    // std::runtime_error when there is no such asset.
    virtual void play(const QString &assetName) = 0;

    // The resource path of an asset name, or "" when there is none.
    static QString resolve(const QString &assetName);

    static SoundPlayer &current();
    // Installs one (not owned); nullptr restores the system's.
    static void install(SoundPlayer *player);
};

// What plays a sound file: QtMultimedia's, from the media module.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Plays the source once, in place of what this output played before.
    virtual void play(const QUrl &source) = 0;
};

// QtMultimedia playback through the media module (loaded on the first
// sound); one sound at a time (a new one replaces it). Without the module
// it plays nothing, as on a machine with no audio output.
class SystemSoundPlayer final : public SoundPlayer {
public:
    ~SystemSoundPlayer() override;
    void play(const QString &assetName) override;

    // The media module installs its maker here when it loads.
    static void provideOutput(std::unique_ptr<SoundOutput> (*maker)());

private:
    std::unique_ptr<SoundOutput> m_output;
};
