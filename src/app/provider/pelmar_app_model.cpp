/*
 * Keeps the theme and language in members that the getters read, and fills them from the stored
 * settings. The constructor queues the load, so until the event loop runs the defaults hold
 * (English, light, loading). None of the coroutines awaits anything, so each has finished when its
 * call returns.
 */
#include "provider/pelmar_app_model.h"

#include "helper/app_localizations.h"
#include "database/key_const.h"

#include <QDebug>
#include <QTimer>

#include <exception>

PelmarAppModel::PelmarAppModel(QObject *parent) : QObject(parent)
{
    // Queued so that code connecting to changed right after construction still hears the first
    // load.
    QTimer::singleShot(0, this, [this] { getConfig(); });
}

QCoro::Task<bool> PelmarAppModel::getConfig()
{
    m_loading = true;
    try {
        const QString code = KeyConst::retriveString(QStringLiteral("language_code"));
        m_language = code.isEmpty() ? QStringLiteral("en") : code;
        // The text direction follows from the code, so it is not stored by itself.
        m_rtl = m_language == QLatin1String("ar");
        m_dark = KeyConst::retriveVal(QStringLiteral("theme_dark"));
    } catch (const std::exception &e) {
        qInfo().noquote() << "Error in PelmarAppModel.getConfig: " + QString::fromUtf8(e.what());
        m_loading = false;
        emit changed();
        co_return false;
    }
    m_loading = false;
    emit changed();
    co_return true;
}

QCoro::Task<void> PelmarAppModel::updateTheme()
{
    m_dark = !m_dark;
    try {
        KeyConst::saveVal(QStringLiteral("theme_dark"), m_dark);
    } catch (const std::exception &) {
        // The toggled value stays in memory and shows at the next redraw.
        co_return;
    }
    emit changed();
}

QCoro::Task<void> PelmarAppModel::changeLanguage(QString name, const QWidget *context)
{
    // Only the Arabic branch sets this again; a name that matches none of the three ends as "en".
    m_rtl = false;
    QString code = QStringLiteral("en");
    auto named = [&](const char *key) { return name == AppLocalizations::of(context).translate(QLatin1String(key)); };
    if (named("lang_hindi")) {
        code = QStringLiteral("hi");
    } else if (named("lang_arabic")) {
        code = QStringLiteral("ar");
        m_rtl = true;
    } else if (named("lang_spanish")) {
        code = QStringLiteral("es");
    }
    m_language = code;
    KeyConst::saveString(QStringLiteral("language_code"), code);
    emit changed();
    co_return;
}
