/*
 * Declares a shared base that holds the button and the values it was built with, and four thin
 * subclasses that differ in how they fill its constructor. The stored values are set once and read
 * back through the getters; no setter changes them, so a different fill or routine needs a new
 * widget.
 */
#pragma once
// The filled buttons that end every form and dialog. None keeps state; a tap
// anywhere on the box runs the caller's routine.

#include <QColor>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

using TapFn = std::function<void()>;

class TrevkoFilledButton : public QWidget {
    Q_OBJECT
public:
    QPushButton *button() const { return m_button; }
    QColor fill() const { return m_fill; }
    int cornerRadius() const { return m_radius; }
    int bottomMargin() const { return m_bottom; }
    bool isInert() const { return !m_onTap; }
    // The text given at construction, returned even when content is shown in its place.
    QString label() const { return m_label; }

protected:
    // Protected, so a plain TrevkoFilledButton cannot be made directly.
    TrevkoFilledButton(const QString &label, TapFn onTap, QColor fill, int radius, int bottomMargin,
                       QWidget *content, QWidget *parent);

private:
    QPushButton *m_button;
    TapFn m_onTap;
    QColor m_fill;
    int m_radius;
    int m_bottom;
    QString m_label;
};

class TrevkoButton : public TrevkoFilledButton {
    Q_OBJECT
public:
    struct Opts {
        int bottomMargin = 0;
        bool curved = false;
        // Falls back to the theme's button colour when unset; not used when onTap is empty.
        std::optional<QColor> color;
        QWidget *content = nullptr; // replaces the label (owned)
    };
    TrevkoButton(const QString &label, TapFn onTap, Opts opts, QWidget *parent = nullptr);
    TrevkoButton(const QString &label, TapFn onTap, QWidget *parent = nullptr)
        : TrevkoButton(label, std::move(onTap), Opts{}, parent) {}
};

class TrevkoGRAYButton : public TrevkoFilledButton {
    Q_OBJECT
public:
    TrevkoGRAYButton(const QString &label, TapFn onTap, int bottomMargin = 0, QWidget *parent = nullptr);
};

class TrevkoButtonRed : public TrevkoFilledButton {
    Q_OBJECT
public:
    TrevkoButtonRed(const QString &label, TapFn onTap, int bottomMargin = 0, QWidget *parent = nullptr);
};

class TrevkoButtonOrange : public TrevkoFilledButton {
    Q_OBJECT
public:
    TrevkoButtonOrange(const QString &label, TapFn onTap, bool curved = false, QWidget *parent = nullptr);
};
