#pragma once
// The last step before a transfer is sent: whether it also consumes
// raw-material inventory, and a required comment. Answers {"cmt": the
// comment as typed, "inv": "yes" or "no"}; closing it answers nothing.

#include "ui/common/dialog_helper.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class TextController;
class TrevkoRadio;

class TSConfirmationDialog : public QWidget {
    Q_OBJECT
public:
    explicit TSConfirmationDialog(const QString &title, QWidget *parent = nullptr);

    struct Answer {
        QString cmt;
        QString inv;
    };
    static std::optional<Answer> read(const DialogResult &r);
    static QCoro::Task<std::optional<Answer>> open(QWidget *context, QString title);

    bool consumeInventory() const { return m_consume; }
    void setConsume(bool consume);
    void submit();

private:
    void redraw();
    bool m_consume = true;
    TextController *m_comment;
    QWidget *m_radios;
};
