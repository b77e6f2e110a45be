#pragma once
// A multi-window layer that starts nothing: it records the windows asked for
// and the messages sent, for screens that drive the customer display.

#include "platform/multi_window.h"

#include <QPair>
#include <QStringList>

class RecordingMultiWindow final : public MultiWindow {
    Q_OBJECT
public:
    using MultiWindow::MultiWindow;

    QCoro::Task<std::optional<int>> createWindow(QString arguments) override
    {
        created << arguments;
        if (failCreate) co_return std::nullopt;
        const int id = int(created.size());
        open << id;
        co_return id;
    }
    QList<int> subWindowIds() const override { return open; }
    QCoro::Task<bool> sendMessage(int windowId, QString text) override
    {
        sent << qMakePair(windowId, text);
        co_return open.contains(windowId);
    }
    // A window the till closed.
    void closeWindow(int windowId) override
    {
        closedByTill << windowId;
        close(windowId);
    }
    // A window the user closed.
    void close(int windowId)
    {
        open.removeAll(windowId);
        emit windowClosed(windowId);
    }

    QStringList created;              // the JSON argument of each createWindow
    QList<int> open;                  // ids still open
    QList<QPair<int, QString>> sent;  // every message, in order
    QList<int> closedByTill;          // ids closeWindow ended
    bool failCreate = false;
};
