#pragma once
// The on-screen numeric keypads for quantities, prices, weights and amounts.
// The owner gives the current text and a routine; every key works out a new
// text from the keypad's own text and reports it whole, also when it did not
// change. The keypads check nothing else (no length, decimals or range): the
// owner decides what a value means. They read the physical keyboard only where
// the owner attaches it (attachKeyboard below).
//
//   TrevkoKeyPad     7 8 9 / 4 5 6 / 1 2 3 / C 0 .        sized from the window
//   TrevkoKeyPadNew  the same keys, fills what the owner gives
//   TrevkoKeyPad1    C back / 7 8 9 / 4 5 6 / 1 2 3 / 0 . 00 (hideDot: 0 00)
//   TrevkoKeyPadPro  7 8 9 / 4 5 6 / 1 2 3 / . 0 BACK / CLEAR
//
// Each key is a button named "key_<text>" (the back key of TrevkoKeyPad1
// "key_back").

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QGridLayout;
class QKeyEvent;
class QScrollArea;

using KeyPadChange = std::function<void(const QString &)>;

class TrevkoKeyPadBase : public QWidget {
    Q_OBJECT
public:
    enum class KeyKind { Clear, Back, Point, Append };

    QString text() const { return m_text; }
    // The owner's redraw: the keypad goes on from this text.
    void setText(const QString &text) { m_text = text; }
    // The keys in reading order.
    const QStringList &keys() const { return m_keys; }
    QAbstractButton *keyButton(const QString &key) const;
    // Runs one key as a tap does.
    void press(const QString &key);
    // Runs the key a typed key stands for (a digit or the point the pad has,
    // Backspace as the back key); false when it stands for none.
    bool typeKey(const QKeyEvent *e);

    KeyKind kindOf(const QString &key) const;
    // The text a key of that kind makes of `text`.
    static QString apply(const QString &text, const QString &key, KeyKind kind);

protected:
    TrevkoKeyPadBase(KeyPadChange onChange, const QString &text, QStringList keys, QStringList clearKeys,
                     QStringList backKeys, QWidget *parent);
    QString m_text;
    KeyPadChange m_onChange;
    QStringList m_keys;
    QStringList m_clearKeys;
    QStringList m_backKeys;
    QList<QAbstractButton *> m_buttons;

private:
    void run(const QString &key, KeyKind kind);
};

// The keyboard of a dialog whose value is typed on a keypad: while the dialog
// holding `owner` is the topmost one, typed digits, the point and Backspace
// act on the pad `pad` returns (none: nothing), and Enter runs `enter` when
// given. Keys aimed at an editable text field are left to the field.
void attachKeyboard(QWidget *owner, std::function<TrevkoKeyPadBase *()> pad, std::function<void()> enter = {});

// 3-column grid on the theme's primary colour. Portrait: keys 1.5 times as
// wide as high, the pad (window height / 7.5) × (keys / 2) high; landscape:
// keys 1.7 times as wide, the pad as high as the window. Not scrollable:
// (keys / 3) × 10 more and the grid never scrolls.
class TrevkoKeyPad : public TrevkoKeyPadBase {
    Q_OBJECT
public:
    TrevkoKeyPad(bool scrollable, KeyPadChange onChange, const QString &text, QWidget *parent = nullptr);
    bool scrollable() const { return m_scrollable; }
    // The pad's height and key aspect for a window of this size.
    static int padHeight(QSize window, int keyCount, bool scrollable);
    static double keyAspect(QSize window);
    // Works the size out again from the window (done at every show and resize).
    void relayout();

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    bool m_scrollable;
    QGridLayout *m_grid = nullptr;
    QWidget *m_gridHost = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// The same keys and look; no height of its own. Keys are (window width) /
// (window height / 2) times as wide as high in portrait, 4.5 in landscape.
class TrevkoKeyPadNew : public TrevkoKeyPadBase {
    Q_OBJECT
public:
    TrevkoKeyPadNew(KeyPadChange onChange, const QString &text, QWidget *parent = nullptr);
    static double keyAspect(QSize window);
    void relayout();
    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QGridLayout *m_grid = nullptr;
};

// Rows of equal height that fill the owner's space; the keys of a row share
// its width. The back key is the translated "btn_back", shown as an icon.
class TrevkoKeyPad1 : public TrevkoKeyPadBase {
    Q_OBJECT
public:
    TrevkoKeyPad1(KeyPadChange onChange, const QString &text, bool hideDot = false,
                  std::optional<QColor> btnBg = std::nullopt, QWidget *parent = nullptr);
    bool hideDot() const { return m_hideDot; }
    QColor keyColor() const { return m_bg; }
    // Draws one key.
    QAbstractButton *btnUI(const QString &key, const QString &icon = QString());
    // Runs one key.
    void clickFun(const QString &key) { press(key); }

private:
    bool m_hideDot;
    QColor m_bg;
};

// Rounded tiles 54 high in five rows; CLEAR alone fills the last.
class TrevkoKeyPadPro : public TrevkoKeyPadBase {
    Q_OBJECT
public:
    TrevkoKeyPadPro(const QString &text, KeyPadChange onChange, QWidget *parent = nullptr);

    struct BtnOpts {
        std::optional<QColor> bg;
        std::optional<QColor> fg;
        int flex = 1;
        int fontSize = 22;
        int fontWeight = 600;
        QString icon;
        QString label;
    };
    QAbstractButton *_btn(const QString &key, const BtnOpts &opts);
    void _tap(const QString &key) { press(key); }
};
