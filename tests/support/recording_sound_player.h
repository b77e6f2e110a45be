#pragma once
// Records the sounds started; can be told to fail. Installs itself while it
// lives.

#include "platform/sound_player.h"

#include <QStringList>
#include <stdexcept>

class RecordingSoundPlayer final : public SoundPlayer {
public:
    RecordingSoundPlayer() { SoundPlayer::install(this); }
    ~RecordingSoundPlayer() override { SoundPlayer::install(nullptr); }

    void play(const QString &assetName) override
    {
        if (fail) throw std::runtime_error("no audio device");
        played.append(assetName);
    }

    bool fail = false;
    QStringList played;
};
