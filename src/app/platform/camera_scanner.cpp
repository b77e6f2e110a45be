/*
 * Runs one barcode scan as a coroutine around a widget that shows camera frames and has them
 * decoded on a worker thread. Pictures go from the feed into onFrame; a decoded text, the cancel
 * button and the widget's destruction all meet in finish, which writes the outcome the coroutine
 * waits on. Either side may go first, so the widget and the coroutine hold each other's objects
 * through QPointer. The feed comes from an opener that the media module registers.
 */
#include "platform/camera_scanner.h"

#include "platform/camera_decode.h"
#include "platform/camera_feed.h"
#include "platform/optional_module.h"

#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorosignal.h>

#include <atomic>
#include <memory>

namespace {

CameraScanner *g_installed = nullptr;
bool g_noCamera = false;
std::atomic<std::unique_ptr<CameraFeed> (*)()> g_feedOpener{nullptr};

// Where the viewfinder leaves its answer. It lives in the waiting
// coroutine's frame, so the answer arrives even when the viewfinder goes
// with its window.
class ScanOutcome : public QObject {
    Q_OBJECT
public:
    // The first answer wins and later ones are ignored, so finished fires once. The code is stored
    // before the signal because the waiting coroutine reads it after waking.
    void set(const QString &code)
    {
        if (m_done) return;
        m_done = true;
        m_code = code;
        emit finished();
    }
    bool done() const { return m_done; }
    QString code() const { return m_code; }

signals:
    void finished();

private:
    bool m_done = false;
    QString m_code;
};

// The viewfinder: covers the window it is shown over, paints the camera's
// picture with a moving scan line, and decodes a frame at a time off the UI
// thread until a code is read or Cancel is pressed.
class Viewfinder : public QWidget {
    Q_OBJECT
public:
    Viewfinder(QWidget *window, QColor lineColor, const QString &cancelLabel, ScanOutcome *outcome)
        : QWidget(window), m_line(lineColor), m_outcome(outcome)
    {
        setObjectName(QStringLiteral("cameraViewfinder"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#cameraViewfinder { background: black; }"));
        auto *col = new QVBoxLayout(this);
        m_message = new QLabel(this);
        m_message->setObjectName(QStringLiteral("message"));
        m_message->setAlignment(Qt::AlignCenter);
        m_message->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
        col->addWidget(m_message, 1);
        auto *cancel = new QPushButton(cancelLabel, this);
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: 1px solid white;"
                                             " border-radius: 6px; padding: 10px 28px; font-size: 16px; }"));
        connect(cancel, &QPushButton::clicked, this, [this] { finish(QString::fromLatin1(CameraScanner::kCancelled)); });
        col->addWidget(cancel, 0, Qt::AlignHCenter | Qt::AlignBottom);
        connect(&m_sweep, &QTimer::timeout, this, [this] {
            // Runs through 0, 2, up to 198 and wraps to 0: 100 ticks of 30 ms, so one sweep down
            // and back takes about 3 seconds.
            m_phase = (m_phase + 2) % 200;
            update();
        });
        m_sweep.start(30);
        if (window) {
            // No layout of the window manages this widget, so it follows the window's size by
            // watching its resize events.
            window->installEventFilter(this);
            setGeometry(window->rect());
        }
        // Comes last because startCamera writes into the message label when there is no camera.
        startCamera();
    }

    ~Viewfinder() override
    {
        // Gone with its window: the scan ends as cancelled.
        m_dying = true;
        // With m_dying set first, finish does not call hide() on a widget being destroyed. If an
        // answer was already given, this call changes nothing.
        finish(QString::fromLatin1(CameraScanner::kCancelled));
    }

    // A QPointer to the widget is still set while this class's destructor runs, so the coroutine
    // asks here before it schedules a deletion.
    bool dying() const { return m_dying; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == parentWidget() && e->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(o, e);
    }
    void paintEvent(QPaintEvent *e) override
    {
        QWidget::paintEvent(e);
        QPainter p(this);
        if (!m_frame.isNull()) {
            // Fits the picture inside the widget and centres it, leaving the black background on
            // the spare sides: a 640x480 frame in an 800x800 window becomes 800x600, drawn at y =
            // 100.
            const QImage shown = m_frame.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
            p.drawImage((width() - shown.width()) / 2, (height() - shown.height()) / 2, shown);
        }
        if (!m_camera) return;
        // The scan line sweeps the middle band, down and back.
        const int band = height() / 2;
        const int top = height() / 4;
        // Folds the phase into a percentage of the band: 60 gives 60 on the way down, 140 gives 60
        // on the way back. In a window 800 high the line is then at 200 + 400 * 60 / 100 = 440.
        const int pos = m_phase < 100 ? m_phase : 200 - m_phase;
        p.setPen(QPen(m_line, 3));
        p.drawLine(width() / 8, top + band * pos / 100, width() * 7 / 8, top + band * pos / 100);
    }

private:
    void startCamera()
    {
        if (!g_noCamera) m_camera = CameraFeed::openDefault();
        // A missing camera does not end the scan: the message stays up until Cancel is pressed or
        // the window goes.
        if (!m_camera) {
            m_message->setText(QStringLiteral("No camera found"));
            return;
        }
        connect(m_camera.get(), &CameraFeed::failed, this, [this](const QString &text) {
            m_message->setText(text.isEmpty() ? QStringLiteral("The camera cannot be opened") : text);
        });
        connect(m_camera.get(), &CameraFeed::frame, this, [this](const QImage &picture) { onFrame(picture); });
        m_camera->start();
    }

    void onFrame(const QImage &picture)
    {
        if (m_done) return;
        m_frame = picture;
        update();
        // While a decode runs, new frames are shown but not decoded. They are dropped rather than
        // queued, so the next decode starts from a current picture.
        if (m_decoding || m_frame.isNull()) return;
        m_decoding = true;
        // As a child of the widget, the watcher dies with it, and a decode still running then has
        // nobody to report to.
        auto *watcher = new QFutureWatcher<std::optional<QString>>(this);
        connect(watcher, &QFutureWatcher<std::optional<QString>>::finished, this, [this, watcher] {
            watcher->deleteLater();
            m_decoding = false;
            // Without a code nothing else happens here; the next frame starts a new decode.
            if (const std::optional<QString> code = watcher->result()) finish(*code);
        });
        // The worker captures only this copy, so onFrame can replace m_frame meanwhile and the
        // worker never touches the widget.
        const QImage image = m_frame;
        watcher->setFuture(QtConcurrent::run([image] { return decodeBarcode(image); }));
    }

    // The single way out. A decode that completes after Cancel, or the destructor after either,
    // finds m_done set and returns. Camera and timer are stopped before the outcome is written,
    // since that is what releases the coroutine.
    void finish(const QString &result)
    {
        if (m_done) return;
        m_done = true;
        m_result = result;
        if (m_camera) m_camera->stop();
        m_sweep.stop();
        if (!m_dying) hide();
        if (m_outcome) m_outcome->set(result);
    }

    QColor m_line;
    QLabel *m_message;
    QTimer m_sweep;
    int m_phase = 0;
    std::unique_ptr<CameraFeed> m_camera;
    QImage m_frame;
    bool m_decoding = false;
    bool m_done = false;
    bool m_dying = false;
    QString m_result;
    QPointer<ScanOutcome> m_outcome;
};

class SystemCameraScanner final : public CameraScanner {
public:
    QCoro::Task<QString> scanBarcode(QWidget *context, QColor lineColor, QString cancelLabel) override
    {
        // With no context there is no parent, and the viewfinder opens as a window of its own.
        QWidget *window = context ? context->window() : nullptr;
        ScanOutcome outcome;
        QPointer<Viewfinder> view = new Viewfinder(window, lineColor, cancelLabel, &outcome);
        view->show();
        view->raise();
        view->setFocus();
        // An answer given before this point has already emitted its signal, and waiting for it now
        // would never end.
        if (!outcome.done()) co_await qCoro(&outcome, &ScanOutcome::finished);
        // The window (and with it the viewfinder) may have gone meanwhile.
        if (view && !view->dying()) view->deleteLater();
        co_return outcome.code();
    }
};

} // namespace

std::unique_ptr<CameraFeed> CameraFeed::openDefault()
{
    if (!OptionalModule::load("media")) return nullptr;
    const auto opener = g_feedOpener.load();
    return opener ? opener() : nullptr;
}

void CameraFeed::provideOpener(std::unique_ptr<CameraFeed> (*opener)()) { g_feedOpener = opener; }

CameraScanner &CameraScanner::current()
{
    static SystemCameraScanner system;
    return g_installed ? *g_installed : system;
}

void CameraScanner::install(CameraScanner *scanner) { g_installed = scanner; }

void CameraScanner::setNoCamera(bool on) { g_noCamera = on; }

#include "camera_scanner.moc"
