#pragma once
// The frame of the settings page's small dialogs: the flat title bar with
// its close strip (closes with no result), a padded column for the content,
// and a width held between the shared minimum and maximum dialog widths.

#include <QFrame>
#include <QString>

#include <functional>

class QToolButton;
class QVBoxLayout;

class SettingsDialogFrame : public QFrame {
    Q_OBJECT
public:
    QVBoxLayout *body() const { return m_body; }

protected:
    // `name` is the dialog's objectName (its key for scripted answers).
    SettingsDialogFrame(const QString &name, const QString &title, QWidget *parent = nullptr);
    void showEvent(QShowEvent *e) override;
    // Sizes that follow the window; by default between the box widths.
    virtual void fitToWindow(const QWidget *window);
    // A short message in the dialog's own message area.
    void toast(const QString &text);
    static QString tr_(const char *key);
    // The closing row of a dialog with one field: "txt_close" (closes with no
    // result) beside "txt_save", which runs `save`.
    void addCloseSaveRow(std::function<void()> save);

private:
    QVBoxLayout *m_body;
};

// The close cross of one entry of a settings list; `remove` runs on a tap
// while `owner` lives.
QToolButton *entryRemoveButton(QWidget *parent, QObject *owner, std::function<void()> remove);

// A tall settings dialog: when shown, it keeps 20 px inside the box widths of
// its window and is at most 60 px less high than the window.
class TallDialogFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;

protected:
    void showEvent(QShowEvent *e) override;
};
