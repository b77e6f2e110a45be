#pragma once
// A picture loaded from the network (through the disk-cached loader),
// cropped to fill its box with rounded corners. While it loads a small busy
// marker shows on a tinted square; when it cannot be loaded, a broken-image
// icon does.

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class TrevkoBusyIndicator;

class NetworkImageView : public QWidget {
    Q_OBJECT
public:
    enum class State { Loading, Loaded, Failed };

    // aspect: width / height when the box follows its width (0: the caller
    // sizes the box).
    NetworkImageView(const QString &url, int radius, int failIconPx, double aspect = 0, QWidget *parent = nullptr);

    State state() const { return m_state; }
    QString url() const { return m_url; }

    bool hasHeightForWidth() const override { return m_aspect > 0; }
    int heightForWidth(int w) const override { return m_aspect > 0 ? int(w / m_aspect) : -1; }

signals:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    // Parameters, not captures: they live in the coroutine's own frame.
    static QCoro::Task<void> load(QPointer<NetworkImageView> self, QString url);
    void setState(State s);

    QString m_url;
    int m_radius;
    int m_failIconPx;
    double m_aspect;
    State m_state = State::Loading;
    QImage m_image;
    TrevkoBusyIndicator *m_busy;
};
