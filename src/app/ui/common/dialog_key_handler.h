#pragma once
// The keyboard keys of an entry dialog: while the dialog that holds `owner`
// is the topmost one, every key-down event goes to the handler first, and a
// key it answers true for goes no further. Lives as long as its owner.

#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;

class DialogKeyHandler : public QObject {
    Q_OBJECT
public:
    // target: the widget the key goes to.
    using Handler = std::function<bool(QKeyEvent *, QWidget *target)>;
    DialogKeyHandler(QWidget *owner, Handler handler);
    ~DialogKeyHandler() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_owner;
    Handler m_handler;
};
