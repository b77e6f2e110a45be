#pragma once
// NoteDialog: the small dialog in which the item-entry dialog and the line
// editor let the cashier type a line note. Closes with the text as typed
// (not trimmed, may be empty), or with nothing.

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QPlainTextEdit;

class NoteDialog : public QWidget {
    Q_OBJECT
public:
    explicit NoteDialog(QString note, QWidget *parent = nullptr);
    QPlainTextEdit *field() const { return m_field; }
    void submit();
    void close();

    // Opens the dialog over context; the entered text, or nothing.
    static QCoro::Task<std::optional<QString>> open(QWidget *context, QString note);

private:
    QPlainTextEdit *m_field = nullptr;
};
