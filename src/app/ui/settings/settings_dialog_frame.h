#pragma once
// The frame of the settings page's small dialogs: the flat title bar with
// its close strip (closes with no result), a padded column for the content,
// and a width held between the shared minimum and maximum dialog widths.

#include <QFrame>
#include <QString>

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

private:
    QVBoxLayout *m_body;
};
