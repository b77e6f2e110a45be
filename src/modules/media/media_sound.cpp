// The media module's sound output: QSoundEffect.
#include "platform/sound_player.h"

#include <QSoundEffect>

namespace {

class EffectOutput final : public SoundOutput {
public:
    void play(const QUrl &source) override
    {
        m_effect.stop();
        m_effect.setSource(source);
        m_effect.setLoopCount(1);
        m_effect.play();
    }

private:
    QSoundEffect m_effect;
};

// Installed when the module loads.
[[maybe_unused]] const bool installed = [] {
    SystemSoundPlayer::provideOutput([]() -> std::unique_ptr<SoundOutput> { return std::make_unique<EffectOutput>(); });
    return true;
}();

} // namespace
