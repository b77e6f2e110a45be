#pragma once
// The owner's sign-in screen (route "Login"): a card with the brand panel
// and the sign-in form, side by side from 820 px of width, stacked below.
// Opening it forgets the signed-in user and outlet (the brand stays); a
// successful sign-in opens the outlet dashboard or the brand's outlet list
// in place of every route.

#include "model/login_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QBoxLayout;
class QFrame;
class QLabel;
class QVariantAnimation;
class TrevkoPwd;
class TrevkoTextField;

// The gradient panel with the logo, the welcome title and the tag line.
class LoginBrandPanel : public QWidget {
    Q_OBJECT
public:
    explicit LoginBrandPanel(QWidget *parent = nullptr);
    void setCompact(bool compact);
    bool compact() const { return m_compact; }
    // The tag line under the welcome title, in the chosen language.
    static QString tagLine();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_compact = false;
    QLabel *m_logo;
    QLabel *m_title;
    QLabel *m_tag;
};

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget *parent = nullptr);
    ~LoginScreen() override;

    static constexpr int kWideFrom = 820;
    static void registerRoute();
    // Clears the user and outlet settings the screen starts without.
    static void clearSignedIn();

    bool isWide() const { return m_wide; }
    QVariantAnimation *entryAnimation() const { return m_enter; }
    QString userName() const { return m_userName; }
    QString password() const { return m_password; }

    // The sign-in button: validate, save, then sign in.
    void submit();
    QCoro::Task<void> loginOutlet();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QWidget *loginFormPanel();
    void applyLayout(int width);

    QString m_userName;
    QString m_password;
    bool m_wide = true;
    bool m_busy = false;
    QWidget *m_body = nullptr;
    QFrame *m_card = nullptr;
    QBoxLayout *m_cardLayout = nullptr;
    LoginBrandPanel *m_brand = nullptr;
    QWidget *m_form = nullptr;
    QVariantAnimation *m_enter = nullptr;
};
