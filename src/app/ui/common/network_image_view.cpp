/*
 * Shows one picture that is fetched in the background. The constructor starts load and does not
 * wait for it; the result comes back through setState, which updates the busy marker, repaints and
 * tells listeners. Painting relies only on the stored state and image.
 */
#include "ui/common/network_image_view.h"

#include "services/network_image.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

NetworkImageView::NetworkImageView(const QString &url, int radius, int failIconPx, double aspect, QWidget *parent)
    : QWidget(parent), m_url(url), m_radius(radius), m_failIconPx(failIconPx), m_aspect(aspect)
{
    setObjectName(QStringLiteral("networkImage"));
    if (aspect > 0) {
        // With an aspect the height follows the width: 300 wide at 1.5 gives 200.
        QSizePolicy p(QSizePolicy::Expanding, QSizePolicy::Preferred);
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    // Must exist before load starts: the coroutine runs at once up to its first wait, and setState
    // uses the marker.
    m_busy = new TrevkoBusyIndicator(trevko::baseColor(), 20, this);
    m_busy->setObjectName(QStringLiteral("imageLoading"));
    (void)load(this, url);
}

QCoro::Task<void> NetworkImageView::load(QPointer<NetworkImageView> self, QString url)
{
    const std::optional<QImage> image = co_await NetworkImageCache::instance().load(QUrl(url));
    // The view may have been deleted during the wait; the QPointer is null then, and nothing of it
    // may be touched.
    if (!self) co_return;
    if (image) {
        // Stored before the state changes, so listeners and the repaint find the picture in place.
        self->m_image = *image;
        self->setState(State::Loaded);
    } else {
        self->setState(State::Failed);
    }
}

void NetworkImageView::setState(State s)
{
    m_state = s;
    m_busy->setVisible(s == State::Loading);
    update();
    emit stateChanged();
}

void NetworkImageView::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QSize b = m_busy->sizeHint();
    // The marker is in no layout, so each resize centres it by hand.
    m_busy->setGeometry((width() - b.width()) / 2, (height() - b.height()) / 2, b.width(), b.height());
}

void NetworkImageView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    p.setClipPath(clip);
    if (m_state == State::Loaded && !m_image.isNull()) {
        // Cropped to fill: scaled to cover the box, centred.
        const QImage scaled = m_image.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // The offsets are zero or negative: a 400 x 200 picture in a 100 x 100 box becomes 200 x
        // 100 and is drawn from x = -50, with the clip cutting both sides.
        p.drawImage(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        return;
    }
    // Loading and failed views share this tint, and so does a loaded picture that turned out null.
    p.fillRect(rect(), trevko::withOpacity(trevko::baseColor(), 0.1));
    if (m_state == State::Failed) {
        const QPixmap icon = trevko::iconPixmap(QStringLiteral("broken_image"), m_failIconPx, trevko::theme().hint);
        p.drawPixmap((width() - icon.width()) / 2, (height() - icon.height()) / 2, icon);
    }
}
