#pragma once
// The two dialogs that point to the makers: the written support query, and
// where to get the companion merchant app for phones.

#include "ui/common/alert_dialog_style.h"

#include <QImage>
#include <QString>
#include <qcoro/qcorotask.h>

class QLabel;
class QPlainTextEdit;
class TrevkoButtonOrange;
class TrevkoChipButton;
class TextController;

class ContactUsDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit ContactUsDialog(QWidget *parent = nullptr);
    QString query() const;
    void submit();
    QCoro::Task<void> sendData();

protected:
    void fitToWindow(const QWidget *window) override;

private:
    TextController *m_query;
};

class MerchantAppDialog : public AlertFrame {
    Q_OBJECT
public:
    // The merchant app's store pages (configuration).
    static constexpr const char *kGooglePlayLink = "https://play.google.com/store/apps/details?id=com.velnapos.merchant";
    static constexpr const char *kAppStoreLink = "https://apps.apple.com/app/velnapos-merchant/id0000000000";

    explicit MerchantAppDialog(QWidget *parent = nullptr);
    QString store() const { return m_store; }
    void chooseStore(const QString &store);
    // The asset of the chosen store's QR image.
    QString qrAsset() const;
    static QString linkOf(const QString &store);
    // The QR picture of a store: its asset, or else one drawn from the link.
    static QImage qrImage(const QString &store);
    QCoro::Task<void> download();

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void redraw();

    QString m_store = QStringLiteral("appstore");
    TrevkoChipButton *m_google = nullptr;
    TrevkoChipButton *m_apple = nullptr;
    QLabel *m_qr = nullptr;
    TrevkoButtonOrange *m_button = nullptr;
    QWidget *m_chipRow = nullptr;
};
