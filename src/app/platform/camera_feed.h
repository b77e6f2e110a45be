#pragma once
// The default camera's pictures for the camera scanner's viewfinder, from
// the media module (QtMultimedia, loaded on the first scan).

#include <QImage>
#include <QObject>
#include <QString>

#include <memory>

class CameraFeed : public QObject {
    Q_OBJECT
public:
    ~CameraFeed() override = default;
    virtual void start() = 0;
    virtual void stop() = 0;

    // The default camera's feed, not yet started; none when the machine has
    // no camera or the media module cannot be loaded.
    static std::unique_ptr<CameraFeed> openDefault();
    // The media module installs its opener here when it loads.
    static void provideOpener(std::unique_ptr<CameraFeed> (*opener)());

signals:
    void frame(const QImage &picture);
    // The camera cannot be used; the text says why (may be empty).
    void failed(const QString &text);
};
