#pragma once
// Theme and UI language of the main window. The root app redraws on every
// change notification; screens read it through AppScope.

#include <QLocale>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

class PelmarAppModel : public QObject {
    Q_OBJECT
public:
    // Starts the settings load on the next turn of the event loop.
    explicit PelmarAppModel(QObject *parent = nullptr);

    bool loading() const { return m_loading; }
    bool dark() const { return m_dark; }
    bool rtl() const { return m_rtl; }
    // The UI language code ("en", "ar", "hi", "es", or what is stored).
    QString languageCode() const { return m_language; }
    QLocale locale() const { return QLocale(m_language); }

    // Reads `language_code` and `theme_dark`; false when the read failed.
    // Never leaves `loading` set.
    QCoro::Task<bool> getConfig();
    // Toggles the dark theme and stores it.
    QCoro::Task<void> updateTheme();
    // `name` is a language's translated name as the language picker shows it.
    QCoro::Task<void> changeLanguage(QString name, const QWidget *context = nullptr);

signals:
    void changed();

private:
    bool m_loading = true;
    bool m_dark = false;
    bool m_rtl = false;
    QString m_language = QStringLiteral("en");
};
