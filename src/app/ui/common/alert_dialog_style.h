#pragma once
// The look shared by the app's alert dialogs: text styles, the title row and
// the rounded frame they sit in.

#include <QColor>
#include <QFrame>
#include <QString>

#include <optional>

class QLabel;
class QVBoxLayout;

class AlertDialogStyle {
public:
    // Style sheets for a QLabel.
    static QString messageStyle(const QWidget *context = nullptr);
    static QString titleStyle(const QWidget *context = nullptr);
    // Style sheet for a QPushButton used as a text button.
    static QString textButtonStyle(const QColor &colour);

    // The title row: a tinted 34x34 tile with the icon, the title text and,
    // when `showClose`, a close button (objectName "titleClose") that closes
    // the dialog with no value.
    struct TitleOpts {
        std::optional<QColor> color;
        bool showClose = true;
        Qt::Alignment textAlign = Qt::AlignLeading;
    };
    static QWidget *title(const QWidget *context, const QString &text, const QString &icon, TitleOpts opts);
    static QWidget *title(const QWidget *context, const QString &text, const QString &icon)
    {
        return title(context, text, icon, TitleOpts{});
    }
};

// The frame of the alert dialogs: corner radius 8 on the dialog surface,
// a column of title, body and buttons.
class AlertFrame : public QFrame {
    Q_OBJECT
public:
    explicit AlertFrame(QWidget *parent = nullptr);
    QVBoxLayout *column() const { return m_column; }
    // A message label in messageStyle.
    QLabel *addMessage(const QString &text, Qt::Alignment align);

protected:
    // Sizes that follow the screen are set once the frame knows its window.
    virtual void fitToWindow(const QWidget *window) { Q_UNUSED(window); }
    void showEvent(QShowEvent *e) override;

private:
    QVBoxLayout *m_column;
};
