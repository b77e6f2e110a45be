// The media module's camera feed: the default video input through a
// capture session into a video sink, each frame handed on as a picture.
#include "platform/camera_feed.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

class MultimediaFeed final : public CameraFeed {
public:
    explicit MultimediaFeed(const QCameraDevice &device) : m_camera(std::make_unique<QCamera>(device))
    {
        m_session.setCamera(m_camera.get());
        m_session.setVideoSink(&m_sink);
        connect(m_camera.get(), &QCamera::errorOccurred, this,
                [this](QCamera::Error, const QString &text) { emit failed(text); });
        connect(&m_sink, &QVideoSink::videoFrameChanged, this,
                [this](const QVideoFrame &f) { emit frame(f.toImage()); });
    }
    void start() override { m_camera->start(); }
    void stop() override { m_camera->stop(); }

private:
    std::unique_ptr<QCamera> m_camera;
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
};

std::unique_ptr<CameraFeed> openDefault()
{
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) return nullptr;
    return std::make_unique<MultimediaFeed>(device);
}

// Installed when the module loads.
[[maybe_unused]] const bool installed = [] {
    CameraFeed::provideOpener(&openDefault);
    return true;
}();

} // namespace
