#pragma once
// The program's top-level window. It starts hidden at (10, 10), 1280 x 720
// logical pixels (Qt scales them by the screen's factor), takes the
// application's root screen and shows itself once that is in place.

#include "main.h"

#include <QIcon>
#include <QRect>
#include <QWidget>

#include <functional>

class HostWindow final : public QWidget, public UiEngine {
    Q_OBJECT
public:
    static constexpr int kX = 10;
    static constexpr int kY = 10;
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    explicit HostWindow(const QString &title);

    void runApp(std::unique_ptr<QWidget> root) override;
    QWidget *window() override { return this; }

    bool hasContent() const { return m_root != nullptr; }

    // The application's icon, given to it just before the window first
    // shows: its decoding may still be under way while the content is made.
    void setIconAtShow(std::function<QIcon()> icon) { m_iconAtShow = std::move(icon); }

    // The window's place in device pixels at a scale factor.
    static QRect nativeGeometry(qreal scale);

private:
    void placeNatively();

    QWidget *m_root = nullptr;
    std::function<QIcon()> m_iconAtShow;
};
