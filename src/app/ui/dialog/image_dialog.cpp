/*
 * Shows a picture in a dialog, either read from a file or fetched over the network, and in a
 * second dialog a PNG under a print title. The first constructor settles the source and makes the
 * label; a fetch then runs as a coroutine that may outlast the dialog. What was loaded is kept in
 * m_image, and showImage() draws it from there, reduced to m_fit once fitToWindow() has set that
 * size. ShowImg has no later step: it loads and draws within its constructor.
 */
#include "ui/dialog/image_dialog.h"

#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"
#include "services/bounded_fetch.h"

#include <QBitmap>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Reduces the image to fit the box with its proportions kept, never enlarging it, and rounds the
// corners by 8. A 1000 by 500 image in a 500 by 400 box becomes 500 by 250. An invalid box means
// no scaling. The image must not be null; both callers check that first.
QPixmap rounded(const QImage &img, const QSize &box)
{
    QImage scaled = box.isValid() && (img.width() > box.width() || img.height() > box.height())
                        ? img.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                        : img;
    QPixmap out(scaled.size());
    // The corners outside the clip path are not painted later, so they must be made transparent
    // now.
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(scaled.size())), 8, 8);
    p.setClipPath(path);
    p.drawImage(0, 0, scaled);
    return out;
}
} // namespace

ImageDialog::ImageDialog(std::optional<QString> pickedFile, std::optional<QString> imageUrl, QWidget *parent)
    : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("ImageDialog"));
    column()->addWidget(AlertDialogStyle::title(this, QStringLiteral("Image"), QStringLiteral("image"),
                                                {.showClose = false}));
    // A picked file wins over an address.
    if (pickedFile && !pickedFile->isEmpty()) {
        m_source = QStringLiteral("file");
        m_image.load(*pickedFile);
    } else if (imageUrl && !imageUrl->isEmpty()) {
        m_source = QStringLiteral("url");
    } else {
        // m_picture stays null on this path, which is why showImage() tests it.
        m_source = QStringLiteral("none");
        setMinimumWidth(300);
        return;
    }
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    m_picture->setAlignment(Qt::AlignCenter);
    column()->addWidget(m_picture, 1, Qt::AlignCenter);
    if (m_source == QLatin1String("url")) {
        // While the picture loads, the busy marker; when it cannot be
        // fetched, a broken-picture glyph.
        m_picture->setPixmap(trevko::iconPixmap(QStringLiteral("hourglass_empty"), 48, trevko::theme().hint));
        m_net = new QNetworkAccessManager(this);
        // The lambda captures nothing: parameters are kept in the coroutine while it waits,
        // whereas captures would go with the temporary lambda.
        [](QPointer<ImageDialog> self, QUrl url) -> QCoro::Task<void> {
            const boundedFetch::Limits limits = boundedFetch::pictureLimits();
            const boundedFetch::Result got = co_await boundedFetch::get(*self->m_net, QNetworkRequest(url), limits);
            // The dialog may have been destroyed during the fetch.
            if (!self) co_return;
            QImage img;
            if (got.body) img.loadFromData(*got.body);
            // A failed fetch and bytes that cannot be read as a picture both leave img null.
            if (img.isNull()) {
                self->m_picture->setPixmap(trevko::iconPixmap(QStringLiteral("broken_image"), 48, trevko::theme().hint));
                self->m_picture->setProperty("failed", true);
                co_return;
            }
            self->m_image = img;
            self->showImage();
        }(QPointer<ImageDialog>(this), QUrl(*imageUrl));
    } else {
        showImage();
    }
}

void ImageDialog::showImage()
{
    if (!m_picture) return;
    if (m_image.isNull()) {
        m_picture->setPixmap(trevko::iconPixmap(QStringLiteral("broken_image"), 48, trevko::theme().hint));
        return;
    }
    m_picture->setPixmap(rounded(m_image, m_fit));
}

void ImageDialog::fitToWindow(const QWidget *window)
{
    // Within 85 % of the screen width and 70 % of its height.
    const QSize s = trevko::screenSize(window);
    // Fractions are cut off: a 1366 by 768 screen gives 1161 by 537. The redraw starts from the
    // full m_image, so repeated calls lose no quality.
    m_fit = QSize(int(s.width() * 0.85), int(s.height() * 0.7));
    showImage();
}

ShowImg::ShowImg(const QString &pngFile, QWidget *parent) : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("ShowImg"));
    column()->addWidget(AlertDialogStyle::title(this, QStringLiteral("Ready to print"), QStringLiteral("print"),
                                                {.showClose = false, .textAlign = Qt::AlignHCenter}));
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("picture"));
    const QImage img(pngFile);
    // At its own size.
    if (!img.isNull()) m_picture->setPixmap(rounded(img, QSize()));
    column()->addWidget(m_picture, 1, Qt::AlignCenter);
}
