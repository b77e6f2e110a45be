#pragma once
// Further top-level windows of the program (the customer display). Each one is
// a second process of this same executable, started as
//     velnaposretail multi_window <id> <json>
// and reached over a local socket: the main window's layer listens, the
// window process connects back and takes text messages, answering each one
// once its handler has had it.
//
// Screens reach the layer through MultiWindow::current(); tests install a
// recording double (tests/support/recording_multi_window.h).

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QLocalServer;
class QLocalSocket;
class QProcess;

class MultiWindow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~MultiWindow() override = default;

    // Starts a new window given the JSON argument text (may be empty). Yields
    // its id (1, 2, ... in creation order), or nothing when it could not start.
    virtual QCoro::Task<std::optional<int>> createWindow(QString arguments) = 0;
    // The ids of the windows that are running, in creation order.
    virtual QList<int> subWindowIds() const = 0;
    // Sends one text message to a window. Yields true once that window has
    // taken it, false when there is no such window or it ended first.
    virtual QCoro::Task<bool> sendMessage(int windowId, QString text) = 0;
    // Ends a window; windowClosed follows once it is gone. An unknown id: nothing.
    virtual void closeWindow(int windowId) = 0;

    // The layer in force; the process-based one unless a test installed another.
    static MultiWindow &current();
    // Installs a layer (not owned); nullptr restores the process-based one.
    static void install(MultiWindow *layer);

signals:
    // A window's process ended (closed by the user or crashed).
    void windowClosed(int windowId);
};

// The real layer: one QProcess per window, one QLocalServer for their channels.
class ProcessMultiWindow final : public MultiWindow {
    Q_OBJECT
public:
    // `program` is the executable to start; empty means this program itself.
    explicit ProcessMultiWindow(QString program = {}, QObject *parent = nullptr);
    ~ProcessMultiWindow() override;

    QCoro::Task<std::optional<int>> createWindow(QString arguments) override;
    QList<int> subWindowIds() const override;
    QCoro::Task<bool> sendMessage(int windowId, QString text) override;
    void closeWindow(int windowId) override;

    // Environment variables handed to a window process: the channel's server
    // name and the window's one-time token (so only our own child can claim it).
    static constexpr const char *kServerEnv = "VELNA_WINDOW_SERVER";
    static constexpr const char *kTokenEnv = "VELNA_WINDOW_TOKEN";

signals:
    void channelChanged(int windowId);

private:
    struct Window;
    bool ensureServer();
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);
    void forget(int windowId);

    QString m_program;
    QLocalServer *m_server = nullptr;
    int m_lastId = 0;
    QHash<int, Window *> m_windows;
    QList<int> m_order;
};

// The window process's end of the channel.
class SubWindowChannel : public QObject {
    Q_OBJECT
public:
    explicit SubWindowChannel(int windowId, QObject *parent = nullptr);
    ~SubWindowChannel() override;

    // Connects to the layer named in the environment. False when the window
    // was started by hand (no channel) or the layer is gone.
    bool open();
    bool isOpen() const;
    int windowId() const { return m_id; }

signals:
    // One message from the main window; it is acknowledged after this returns.
    void messageReceived(const QString &text);
    // The main window's end went away (its program ended): this window's
    // reason to exist is gone.
    void hostGone();

private:
    void onReadyRead();

    int m_id;
    QLocalSocket *m_socket = nullptr;
    QByteArray m_buffer;
};

namespace multiwindow {
// Frames on the channel: a 4-byte big-endian length and that many UTF-8 bytes.
QByteArray frame(const QString &text);
// Takes every complete frame off the front of `buffer`.
QList<QString> takeFrames(QByteArray &buffer);
} // namespace multiwindow
