/*
 * Turns a sound's name into a resource path and plays it through an output that the media module
 * supplies. A play that finds no output yet loads the module, which registers a maker; the output
 * made from it is kept for later sounds.
 */
#include "platform/sound_player.h"

#include "platform/optional_module.h"

#include <QFileInfo>

#include <atomic>
#include <stdexcept>

namespace {
SoundPlayer *g_installed = nullptr;
std::atomic<std::unique_ptr<SoundOutput> (*)()> g_outputMaker{nullptr};
}

QString SoundPlayer::resolve(const QString &assetName)
{
    const QString name = QFileInfo(assetName).fileName(); // never a path outside the assets
    if (name.isEmpty()) return {};
    const QString exact = QStringLiteral(":/sounds/") + name;
    if (QFileInfo::exists(exact)) return exact;
    // Without an asset "neworder.mp3", ":/sounds/neworder.wav" is tried; only the last suffix is
    // dropped.
    const QString wav = QStringLiteral(":/sounds/") + QFileInfo(name).completeBaseName() + QStringLiteral(".wav");
    if (QFileInfo::exists(wav)) return wav;
    return {};
}

SoundPlayer &SoundPlayer::current()
{
    if (g_installed) return *g_installed;
    static SystemSoundPlayer system;
    return system;
}

void SoundPlayer::install(SoundPlayer *player) { g_installed = player; }

SystemSoundPlayer::~SystemSoundPlayer() = default;

void SystemSoundPlayer::provideOutput(std::unique_ptr<SoundOutput> (*maker)()) { g_outputMaker = maker; }

void SystemSoundPlayer::play(const QString &assetName)
{
    const QString path = resolve(assetName);
    if (path.isEmpty()) throw std::runtime_error("no sound named " + assetName.toStdString());
    if (!m_output && OptionalModule::load("media")) {
        if (const auto maker = g_outputMaker.load()) m_output = maker();
    }
    // The prefix turns the path ":/sounds/x.wav" into the URL "qrc:/sounds/x.wav".
    if (m_output) m_output->play(QUrl(QStringLiteral("qrc") + path));
}
