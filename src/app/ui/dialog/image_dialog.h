#pragma once
// Shows a picture: ImageDialog from a picked file or an image address,
// ShowImg a PNG about to be printed. Both close with nothing.

#include "ui/common/alert_dialog_style.h"

#include <QImage>
#include <QPointer>

#include <optional>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;

class ImageDialog : public AlertFrame {
    Q_OBJECT
public:
    ImageDialog(std::optional<QString> pickedFile, std::optional<QString> imageUrl, QWidget *parent = nullptr);
    // The picture label, or null when there is nothing to show.
    QLabel *picture() const { return m_picture; }
    // "file", "url" or "none": where the picture comes from.
    QString source() const { return m_source; }
    bool loaded() const { return !m_image.isNull(); }

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void showImage();
    QLabel *m_picture = nullptr;
    QString m_source;
    QImage m_image;
    QSize m_fit;
    QNetworkAccessManager *m_net = nullptr;
};

class ShowImg : public AlertFrame {
    Q_OBJECT
public:
    explicit ShowImg(const QString &pngFile, QWidget *parent = nullptr);
    QLabel *picture() const { return m_picture; }

private:
    QLabel *m_picture;
};
