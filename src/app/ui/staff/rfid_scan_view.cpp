/*
 * Shows an animated card symbol over an input field and turns what is entered there into single
 * card reads. An endless animation feeds a progress from 0 to 1 into the painter, which derives
 * the three rings from it without keeping state per ring. Enter and the button both lead to
 * submit(), which passes the trimmed text to the callback and then blocks further reads for a
 * short time. A shared busy flag links that block to the delayed clearing of the field.
 */
#include "ui/staff/rfid_scan_view.h"

#include "helper/clock.h"
#include "helper/color_helper.h"
#include "ui/common/trevko_theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

PulsePainter::PulsePainter(QWidget *parent) : QWidget(parent), m_color(ColorHelper::BASECLR())
{
    setFixedSize(180, 180);
}

void PulsePainter::setProgress(double p)
{
    // Repaints only when the value has changed.
    if (p == m_progress) return;
    m_progress = p;
    update();
}

// Each ring's phase, from 0 up to but not including 1, with the rings a third of a cycle apart. At
// progress 0.5 the phases are 0.5, 0.83 and 0.17, the last wrapped from 1.17. Progress 1 gives the
// same picture as 0, so the loop restarts without a jump.
double PulsePainter::ringT(int i, double progress) { return std::fmod(i / 3.0 + progress, 1.0); }
double PulsePainter::ringRadius(int i, double progress, double width)
{
    // Grows from the disc's edge at 46 to half the width: in a 180-pixel widget, phase 0.5 gives
    // 46 + 44 * 0.5 = 68.
    return 46 + (width / 2 - 46) * ringT(i, progress);
}
double PulsePainter::ringOpacity(int i, double progress)
{
    // Fades from 0.5 to nothing as the ring grows, so a ring has all but vanished when it reaches
    // the widget's edge and starts again at the disc.
    return std::clamp(0.5 * (1 - ringT(i, progress)), 0.0, 1.0);
}

void PulsePainter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    for (int i = 0; i < 3; ++i) {
        QColor c = m_color;
        c.setAlphaF(ringOpacity(i, m_progress));
        p.setPen(QPen(c, 2.5));
        p.setBrush(Qt::NoBrush);
        const double r = ringRadius(i, m_progress, w);
        p.drawEllipse(QPointF(w / 2, h / 2), r, r);
    }
    QColor disc = m_color;
    disc.setAlphaF(0.14);
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(QPointF(w / 2, h / 2), 46, 46);
    const QPixmap card = trevko::iconPixmap(QStringLiteral("contactless"), 48, m_color);
    // The pixmap's size is in device pixels, so it is divided by the pixel ratio before centring.
    // A 96-pixel image at ratio 2 covers 48 units and starts at (180 - 48) / 2 = 66.
    p.drawPixmap(QPointF((w - card.width() / card.devicePixelRatio()) / 2, (h - card.height() / card.devicePixelRatio()) / 2),
                 card);
}

RfidScanView::RfidScanView(std::function<void(const QString &)> onScanned, const QString &title,
                           const QString &subtitle, QWidget *parent)
    : QWidget(parent), m_onScanned(std::move(onScanned))
{
    setObjectName(QStringLiteral("RfidScanView"));
    auto *col = new QVBoxLayout(this);
    col->setAlignment(Qt::AlignHCenter);
    m_painter = new PulsePainter(this);
    m_painter->setObjectName(QStringLiteral("rfidPulse"));
    col->addWidget(m_painter, 0, Qt::AlignHCenter);
    col->addSpacing(18);
    auto *t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("rfidTitle"));
    t->setAlignment(Qt::AlignCenter);
    t->setStyleSheet(QStringLiteral("font-size:19px;font-weight:bold;"));
    col->addWidget(t);
    col->addSpacing(6);
    auto *s = new QLabel(subtitle, this);
    s->setObjectName(QStringLiteral("rfidSubtitle"));
    s->setAlignment(Qt::AlignCenter);
    s->setStyleSheet(QStringLiteral("font-size:13px;color:rgba(0,0,0,0.7);"));
    col->addWidget(s);
    col->addSpacing(24);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("rfidField"));
    m_field->setPlaceholderText(QStringLiteral("Card number"));
    m_field->addAction(trevko::icon(QStringLiteral("credit_card"), 18, Qt::gray), QLineEdit::LeadingPosition);
    m_field->setAlignment(Qt::AlignCenter);
    // Masked: a card number is a credential like a PIN.
    m_field->setEchoMode(QLineEdit::Password);
    // Refuses whitespace but accepts an empty field, so Enter on an empty field still reaches
    // submit(), which drops it.
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\S*")), m_field));
    m_field->setMaximumWidth(340);
    m_field->setMinimumWidth(260);
    col->addWidget(m_field, 0, Qt::AlignHCenter);
    col->addSpacing(14);
    m_enter = new QPushButton(QStringLiteral("Enter"), this);
    m_enter->setIcon(trevko::icon(QStringLiteral("arrow_forward"), 18, Qt::white));
    m_enter->setObjectName(QStringLiteral("rfidEnter"));
    m_enter->setFixedHeight(46);
    m_enter->setMaximumWidth(340);
    m_enter->setMinimumWidth(260);
    // The field keeps the focus, so the reader's keys keep landing in it.
    m_enter->setFocusPolicy(Qt::NoFocus);
    m_enter->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:6px;}")
                               .arg(ColorHelper::BASECLR().name()));
    col->addWidget(m_enter, 0, Qt::AlignHCenter);

    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(m_field->text()); });
    connect(m_enter, &QPushButton::clicked, this, [this] { submit(m_field->text()); });

    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(2200);
    // A loop count of -1 repeats until stop() is called.
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &v) { m_painter->setProgress(v.toDouble()); });
    m_pulse->start();
}

// Stops the ticks before the base class deletes the children, because each tick calls into the
// painter.
RfidScanView::~RfidScanView() { m_pulse->stop(); }

void RfidScanView::submit(const QString &code)
{
    const QString card = code.trimmed();
    if (card.isEmpty() || m_busy) return;
    // Set before the callback runs, so a second read arriving from inside it is already ignored.
    // The guarded pointer is also taken first, as the callback may destroy the view.
    m_busy = true;
    QPointer<RfidScanView> self(this);
    if (m_onScanned) m_onScanned(card);
    // The view is passed as a parameter, not captured: parameters live in the coroutine's own
    // frame, while captures would die with this temporary lambda. The wait goes on by itself after
    // submit() has returned.
    [](QPointer<RfidScanView> view) -> QCoro::Task<void> {
        co_await Clock::current().delay(std::chrono::milliseconds(kBusyMs));
        if (!view) co_return;
        view->m_busy = false;
        // Also removes whatever was typed during the wait, so a doubled burst leaves no remains in
        // front of the next card number.
        view->m_field->clear();
    }(self);
}

void RfidScanView::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A keyboard-wedge reader types into whatever has the focus, so the field takes it on each
    // show.
    m_field->setFocus(Qt::OtherFocusReason);
}

RfidScanView *RfidScanView::staffCard(std::function<void(const QString &)> onScanned, QWidget *parent)
{
    return new RfidScanView(std::move(onScanned), QStringLiteral("Tap your RFID card"),
                            QStringLiteral("Hold the card near the reader"), parent);
}
