#include "platform/sound_player.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

#include <stdexcept>

namespace {
SoundPlayer *g_installed = nullptr;
}

QString SoundPlayer::resolve(const QString &assetName)
{
    const QString name = QFileInfo(assetName).fileName(); // never a path outside the assets
    if (name.isEmpty()) return {};
    const QString exact = QStringLiteral(":/sounds/") + name;
    if (QFileInfo::exists(exact)) return exact;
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

SystemSoundPlayer::~SystemSoundPlayer() { delete m_effect; }

void SystemSoundPlayer::play(const QString &assetName)
{
    const QString path = resolve(assetName);
    if (path.isEmpty()) throw std::runtime_error("no sound named " + assetName.toStdString());
    if (!m_effect) m_effect = new QSoundEffect();
    m_effect->stop();
    m_effect->setSource(QUrl(QStringLiteral("qrc") + path));
    m_effect->setLoopCount(1);
    m_effect->play();
}
