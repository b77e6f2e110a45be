#pragma once
// The two pickers of how the billing screen looks: the menu layout
// (setting menu_ui) and the item tiles' colour style (setting colorstyle).

#include <QFrame>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QGridLayout;

class MenuUIDialog : public QFrame {
    Q_OBJECT
public:
    explicit MenuUIDialog(QWidget *parent = nullptr);

    // The layouts in their order: value, caption key.
    static const QList<std::pair<QString, QString>> &layouts();

    QString currentLayout() const { return m_current; }
    bool hasBackControl() const;
    // What a tap on the tile of `value` does.
    QCoro::Task<void> choose(QString value);

    // Opens the dialog over `context`; the home screen's first choice cannot
    // be dismissed, the settings page's can.
    static QCoro::Task<void> open(QWidget *context, bool dismissible);

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void getType();
    QSize areaSize() const;
    void redraw();
    QWidget *menuRow(const QString &value, const QString &caption, bool landscape);

    QString m_current;
    QWidget *m_bar = nullptr;
    QWidget *m_body = nullptr;
    bool m_landscape = true;
};

class ColorStyleUI : public QFrame {
    Q_OBJECT
public:
    explicit ColorStyleUI(QString current, QWidget *parent = nullptr);
    QString current() const { return m_current; }
    void choose(const QString &value);

    // The chosen style, or nothing when the sheet closed without a change.
    static QCoro::Task<std::optional<QString>> open(QWidget *context, QString current);

private:
    void redraw();
    QString m_current;
    QWidget *m_rows = nullptr;
};
