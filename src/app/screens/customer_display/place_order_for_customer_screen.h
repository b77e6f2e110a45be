#pragma once
// The customer display window's one screen: the brand bar, the advertisement
// carousel on the left and, on the right, what the last display message asked
// for (welcome, cart with totals, UPI code, completed order). It takes no
// input; it is driven by the messages of its window channel.

#include "model/record_rules.h"
#include "screens/customer_display/customer_display_model.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QTimer;
class QVariantAnimation;
class SubWindowChannel;

// The carousel: one image at a time covering the area, advancing every 4 s
// with an 800 ms slide and wrapping round. Each image is loaded from its
// address; a slide whose image did not load stays, empty.
class AdCarousel : public QWidget {
    Q_OBJECT
public:
    explicit AdCarousel(QWidget *parent = nullptr);
    void setAddresses(const QStringList &addresses);
    const QStringList &addresses() const { return m_addresses; }
    int current() const { return m_current; }
    bool imageLoaded(int index) const;
    // The next slide (what the 4-s timer does).
    void advance();

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QStringList m_addresses;
    QList<QImage> m_images;
    int m_current = 0;
    int m_generation = 0;
    qreal m_slide = 0; // 0..1 while sliding to the next image
    QTimer *m_timer = nullptr;
    QVariantAnimation *m_anim = nullptr;
};

class PlaceOrderForCustomerScreen : public QWidget {
    Q_OBJECT
public:
    // `arguments`: the display arguments the window was created with.
    PlaceOrderForCustomerScreen(int windowId, Json arguments, QWidget *parent = nullptr);
    ~PlaceOrderForCustomerScreen() override;

    int windowId() const { return m_id; }
    const Json &arguments() const { return m_args; }
    const CustomerDisplayModel &model() const { return m_model; }
    SubWindowChannel *channel() const { return m_channel; }
    AdCarousel *carousel() const { return m_carousel; }
    // True once the start-up step has read the arguments.
    bool started() const { return m_started; }
    // True once the advertisement addresses and downloads are done.
    bool adsDone() const { return m_adsDone; }

    // The message handler: takes one message in and redraws.
    void takeMessage(const QString &text);

    // The QR code picture of a text (black on white, with a quiet zone).
    static QImage qrImage(const QString &text, int size);

signals:
    void redrawn();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // Where the display's window goes: filling a screen the till's window is
    // not on, or, with one screen, beneath the till's window so the till
    // stays in reach (a kiosk till has no window manager to bring it back).
    void placeWindow();
    void startUp();
    void redraw();
    QWidget *welcomePanel();
    QWidget *cartView(bool withDiscount);
    QWidget *scanToPayView();
    QWidget *orderCompletePanel();
    QString tr2(const char *key) const;

    int m_id;
    Json m_args;
    CustomerDisplayModel m_model;
    SubWindowChannel *m_channel = nullptr;
    AdCarousel *m_carousel = nullptr;
    QLabel *m_brand = nullptr;
    QWidget *m_right = nullptr;
    QPointer<QWidget> m_view;
    QPointer<QScrollArea> m_cartScroll;
    bool m_started = false;
    bool m_adsDone = false;
    bool m_scrollPending = false;
    bool m_placed = false;
};
