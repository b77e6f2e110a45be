/*
 * Shows a full-window confirmation with a painted header, the e-mail address to check and an OK
 * button that closes it. Four linear controllers, created in the constructor, act as clocks: the
 * header's runs at once, the others after their own delays. The getters turn a controller's raw
 * progress into eased fades, scales and offsets each time they are called, so no animated value is
 * stored. The header and pulse values reach the screen through repaints of the header, the content
 * values through the opacity effect and placeContent(). The header and the card's shadow are
 * painted from eventFilter(), because both belong to plain child widgets.
 */
#include "screens/login/sign_up_success.h"

#include "helper/clock.h"
#include "helper/color_helper.h"
#include "helper/dimen_helper.h"
#include "screens/login/signin_flow.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

QString tx(const char *key) { return signIn::tr(QString::fromLatin1(key)); }

// The value runs evenly from 0 to 1 over `ms`; the curves are applied by the getters, so that one
// controller can drive two curves, as the content's fade and slide do. The parent owns the
// animation.
QVariantAnimation *controller(int ms, QObject *parent)
{
    auto *a = new QVariantAnimation(parent);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(ms);
    a->setEasingCurve(QEasingCurve::Linear);
    return a;
}

// A finished controller is Stopped as well, but its current time then stands at its duration, so
// it reports 1.0 and not the start value.
double valueOf(const QVariantAnimation *a)
{
    // Not yet started: at its start.
    return a->state() == QAbstractAnimation::Stopped && a->currentTime() == 0 ? 0.0 : a->currentValue().toDouble();
}

double ease(QEasingCurve::Type type, double t) { return QEasingCurve(type).valueForProgress(t); }

// A break chance after every character, so that a long address wraps.
QString breakable(const QString &text)
{
    // The added character is a zero-width space: nothing shows, but the label's text is longer
    // than the address. Read the plain address from m_email, not from the label.
    QString out;
    for (const QChar c : text) {
        out += c;
        out += QChar(0x200B);
    }
    return out;
}

// Word wrap makes the label's height depend on its width, which is why placeContent() asks the
// content for its height at a given width.
QLabel *centred(const QString &text, const QString &css, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(css);
    return l;
}

} // namespace

SignUpSuccess::SignUpSuccess(QString email, QWidget *parent)
    : QFrame(parent), m_email(std::move(email)), m_headerCtrl(controller(500, this)), m_checkCtrl(controller(900, this)),
      m_pulseCtrl(controller(1400, this)), m_contentCtrl(controller(500, this))
{
    setObjectName(QStringLiteral("SignUpSuccess"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#SignUpSuccess { background: %1; }").arg(trevko::css(ColorHelper::bgClr(this))));
    const bool dark = ColorHelper::isDark(this);
    const QColor brand = ColorHelper::BASECLR();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget *page = signIn::scrolledBody(this, outer, QStringLiteral("successPage"));
    auto *pageCol = new QVBoxLayout(page);
    pageCol->setContentsMargins(10, 24, 10, 24);
    // This stretch and the one after the card share the spare height, keeping the card centred
    // vertically.
    pageCol->addStretch(1);

    m_card = new QFrame(page);
    m_card->setObjectName(QStringLiteral("successCard"));
    m_card->setStyleSheet(QStringLiteral("#successCard { background: %1; border-radius: 20px; }")
                              .arg(dark ? QStringLiteral("#1C1C1E") : QStringLiteral("white")));
    // The soft shadow is painted by the page: an effect on the card would
    // not combine with the content's fade.
    m_shadow = !dark;
    page->installEventFilter(this);
    m_page = page;
    auto *cardCol = new QVBoxLayout(m_card);
    cardCol->setContentsMargins(0, 0, 0, 22);
    cardCol->setSpacing(0);

    m_header = new QWidget(m_card);
    m_header->setObjectName(QStringLiteral("successHeader"));
    // Leaves room for the fixed offsets in paintHeader(), whose last text box ends 218 px below
    // the top.
    m_header->setMinimumHeight(250);
    m_header->installEventFilter(this);
    cardCol->addWidget(m_header);

    // The content slides inside a holder without a layout.
    m_holder = new QWidget(m_card);
    m_holder->setObjectName(QStringLiteral("contentHolder"));
    m_holder->installEventFilter(this);
    cardCol->addWidget(m_holder);
    // No layout manages this widget: placeContent() sets its geometry, and a layout on the holder
    // would put it back in place during the slide.
    m_content = new QWidget(m_holder);
    m_content->setObjectName(QStringLiteral("successContent"));
    auto *col = new QVBoxLayout(m_content);
    col->setContentsMargins(24, 22, 24, 0);
    col->setSpacing(14);
    const QString text = trevko::css(trevko::theme().onSurface);
    const QString grey = trevko::css(trevko::grayColor());
    col->addWidget(centred(tx("for_registering_with") + QLatin1Char(' ') + QStringLiteral("VelnaPOS Retail"),
                           QStringLiteral("color: %1; font-size: 16px; font-weight: 600;").arg(text), m_content));
    auto *box = new QFrame(m_content);
    box->setObjectName(QStringLiteral("emailBox"));
    box->setStyleSheet(QStringLiteral("#emailBox { background: %1; border-radius: 14px; }")
                           .arg(trevko::css(trevko::withOpacity(brand, dark ? 0.25 : 0.07))));
    auto *boxCol = new QVBoxLayout(box);
    boxCol->setContentsMargins(16, 14, 16, 14);
    boxCol->setSpacing(6);
    auto *icon = new QLabel(box);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: transparent;"));
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("mark_email_read"), 30, dark ? QColor(Qt::white) : brand));
    boxCol->addWidget(icon);
    boxCol->addWidget(centred(tx("please_check_your_email"),
                              QStringLiteral("color: %1; font-size: 14px; background: transparent;").arg(grey), box));
    m_emailLabel = centred(breakable(m_email),
                           QStringLiteral("color: %1; font-size: 15px; font-weight: 700; background: transparent;")
                               .arg(trevko::css(dark ? QColor(0x8F, 0xB8, 0xE8) : brand)),
                           box);
    m_emailLabel->setObjectName(QStringLiteral("email"));
    boxCol->addWidget(m_emailLabel);
    col->addWidget(box);
    col->addWidget(centred(tx("for_verify_link"), QStringLiteral("color: %1; font-size: 14px;").arg(grey), m_content));
    m_ok = new QPushButton(tx("ok").toUpper(), m_content);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setFixedHeight(50);
    m_ok->setCursor(Qt::PointingHandCursor);
    m_ok->setAutoDefault(false);
    m_ok->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
                                       " font-size: 15px; font-weight: 700; }")
                            .arg(trevko::css(brand)));
    connect(m_ok, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    col->addWidget(m_ok);
    // Starts fully transparent, equal to contentFade() at progress 0, so the content stays unseen
    // until its controller runs. The content widget owns the effect.
    auto *opacity = new QGraphicsOpacityEffect(m_content);
    opacity->setOpacity(0.0);
    m_content->setGraphicsEffect(opacity);

    pageCol->addWidget(m_card, 0, Qt::AlignHCenter);
    pageCol->addStretch(1);

    // These three change only painted things, so a repaint of the header is enough and no layout
    // is touched.
    for (QVariantAnimation *a : {m_headerCtrl, m_checkCtrl, m_pulseCtrl})
        connect(a, &QVariantAnimation::valueChanged, m_header, [this] { m_header->update(); });
    connect(m_contentCtrl, &QVariantAnimation::valueChanged, this, [this, opacity] {
        opacity->setOpacity(contentFade());
        placeContent();
    });
    // Repeats until stopped; the destructor ends it.
    m_pulseCtrl->setLoopCount(-1);

    // Only the header starts right away. The other delays all count from here, not from the end of
    // the animation before.
    m_headerCtrl->start();
    (void)startAfter(m_checkCtrl, kCheckStart);
    (void)startAfter(m_contentCtrl, kContentStart);
    (void)startAfter(m_pulseCtrl, kPulseStart);
}

// The controllers are children and would be deleted only in the base class destructor; stopping
// them first keeps a late tick from reaching a partly destroyed object.
SignUpSuccess::~SignUpSuccess()
{
    for (QVariantAnimation *a : {m_headerCtrl, m_checkCtrl, m_pulseCtrl, m_contentCtrl}) a->stop();
}

// The address is taken by value, so the coroutine holds its own copy. Whatever the dialog closes
// with is discarded.
QCoro::Task<void> SignUpSuccess::open(QWidget *context, QString email)
{
    auto *dialog = new SignUpSuccess(std::move(email));
    (void)co_await trevkoAlert::openHosted(context, dialog, DialogHost::Kind::Alert, false,
                                           [](DialogHost *host) { host->fillWindow(); });
}

QCoro::Task<void> SignUpSuccess::startAfter(QVariantAnimation *ctrl, std::chrono::milliseconds after)
{
    // The dialog can be deleted during the delay, so after the wait `this` must not be touched
    // before `self` has been checked.
    QPointer<SignUpSuccess> self(this);
    QPointer<QVariantAnimation> guard(ctrl);
    co_await Clock::current().delay(after);
    // Closed meanwhile: nothing starts.
    if (!self || !guard) co_return;
    // A closed dialog may still exist for a while, so being alive is not enough to start the
    // animation.
    if (const DialogHost *host = DialogHost::of(this); host && host->isClosed()) co_return;
    ctrl->start();
}

double SignUpSuccess::headerFade() const { return ease(QEasingCurve::OutQuad, valueOf(m_headerCtrl)); }

// The elastic curve shoots past full size and swings back to 1. At progress 0.2 (180 ms of 900) it
// gives 1.25, so the badge's radius of 44 is drawn as 55.
double SignUpSuccess::checkScale() const
{
    QEasingCurve elastic(QEasingCurve::OutElastic);
    elastic.setAmplitude(1.0);
    elastic.setPeriod(0.4);
    return elastic.valueForProgress(valueOf(m_checkCtrl));
}

// Grows from 1 to 2.2 while pulseOpacity() falls from 0.55 to 0, so the jump back at each loop is
// not seen. Halfway the eased progress is 0.75: the scale is 1.9 and the opacity about 0.14.
double SignUpSuccess::pulseScale() const { return 1.0 + 1.2 * ease(QEasingCurve::OutQuad, valueOf(m_pulseCtrl)); }

double SignUpSuccess::pulseOpacity() const { return 0.55 * (1.0 - ease(QEasingCurve::OutQuad, valueOf(m_pulseCtrl))); }

double SignUpSuccess::contentFade() const { return ease(QEasingCurve::OutQuad, valueOf(m_contentCtrl)); }

// A share of the content's height, not pixels. For a height of 320 the content starts 80 px low,
// is 10 px low halfway and ends at 0.
double SignUpSuccess::contentSlide() const { return 0.25 * (1.0 - ease(QEasingCurve::OutCubic, valueOf(m_contentCtrl))); }

void SignUpSuccess::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    const int max = int(DimenHelper::contextBoxWidth(this, QStringLiteral("max"))) - 20;
    // Leaves 10 px on each side, as the page's margins do, but never goes below 280: a width of
    // 290 would give 270 and is raised to 280.
    m_card->setFixedWidth(std::max(280, std::min(width() - 20, max)));
    placeContent();
}

bool SignUpSuccess::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_page && e->type() == QEvent::Paint && m_shadow) {
        QPainter p(m_page);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QRectF card = QRectF(m_card->geometry()).translated(0, 6);
        // Eight faint layers overlap, darkest near the card and fading outwards. The largest
        // reaches 16 px below the shifted card, so 22 px below the real one, within the page's
        // bottom margin of 24.
        for (int i = 1; i <= 8; ++i) {
            p.setBrush(QColor(0, 0, 0, 5));
            p.drawRoundedRect(card.adjusted(-i * 1.5, -i * 1.0, i * 1.5, i * 2.0), 20 + i, 20 + i);
        }
        // Lets the page go on with its own painting; the card, a child, is drawn over the shadow
        // afterwards.
        return false;
    }
    if (o == m_header && e->type() == QEvent::Paint) {
        paintHeader(m_header);
        // The header is painted completely here, so its own paint event is dropped.
        return true;
    }
    if (o == m_holder && e->type() == QEvent::Resize) placeContent();
    return QFrame::eventFilter(o, e);
}

void SignUpSuccess::placeContent()
{
    // The holder's filter is installed before the content is created, so a call may come too
    // early.
    if (!m_holder || !m_content) return;
    const int w = m_holder->width();
    const int h = m_content->hasHeightForWidth() ? m_content->heightForWidth(w) : m_content->sizeHint().height();
    // Without a layout the holder has no height of its own, so this reserves it. Setting it only
    // on a change keeps the resize that follows from calling back here endlessly.
    if (m_holder->minimumHeight() != h) m_holder->setMinimumHeight(h);
    // Only the top edge moves. What hangs below the holder during the slide is clipped by it.
    m_content->setGeometry(0, int(h * contentSlide()), w, h);
}

void SignUpSuccess::paintEvent(QPaintEvent *e) { QFrame::paintEvent(e); }

void SignUpSuccess::paintHeader(QWidget *header)
{
    QPainter p(header);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = header->rect();
    p.setOpacity(headerFade());
    // Rounded at the top only, like the card.
    QPainterPath path;
    path.addRoundedRect(r, 20, 20);
    // Covers everything from 20 px down, which squares the bottom corners where the content joins
    // on.
    QPainterPath square;
    square.addRect(r.adjusted(0, 20, 0, 0));
    path = path.united(square);
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, ColorHelper::BASECLR());
    g.setColorAt(1, ColorHelper::DARKBASECLR());
    p.fillPath(path, g);
    // Keeps the two large circles, centred near the corners, inside the header's shape.
    p.setClipPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 20));
    p.drawEllipse(QPointF(r.right() - 10, r.top() + 10), 90, 90);
    p.drawEllipse(QPointF(r.left() + 6, r.bottom() - 6), 70, 70);

    const QPointF centre(r.center().x(), r.top() + 84);
    const double badge = 88;
    // The pulsing ring behind the badge.
    const double ring = badge * pulseScale() / 2;
    p.save();
    // setOpacity() replaces the current value instead of multiplying it, so the header's fade has
    // to be included again.
    p.setOpacity(headerFade() * pulseOpacity());
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 2));
    p.drawEllipse(centre, ring, ring);
    p.restore();
    // The badge.
    const double scale = std::max(0.0, checkScale());
    // Until the check controller starts the scale is 0 and the badge is left out; the ring is
    // already drawn at its smallest size.
    if (scale > 0) {
        p.save();
        p.translate(centre);
        p.scale(scale, scale);
        p.setBrush(QColor(255, 255, 255, 56));
        p.setPen(QPen(QColor(255, 255, 255, 150), 2));
        p.drawEllipse(QPointF(0, 0), badge / 2, badge / 2);
        const QPixmap check = trevko::iconPixmap(QStringLiteral("check"), 48, Qt::white);
        // The source is the pixmap's full size, so an icon rendered at a higher resolution is
        // still fitted into 48 by 48.
        p.drawPixmap(QRectF(-24, -24, 48, 48), check, QRectF(QPointF(0, 0), check.size()));
        p.restore();
    }
    // The texts.
    p.setPen(Qt::white);
    p.setFont(trevko::font(24, QFont::Bold));
    // The badge ends 128 px below the top (84 + 44), so the title takes 142 to 176 and the line
    // under it 178 to 218.
    p.drawText(QRectF(r.left() + 12, centre.y() + badge / 2 + 14, r.width() - 24, 34), Qt::AlignCenter, tx("txt_thanku"));
    p.setPen(QColor(255, 255, 255, 210));
    p.setFont(trevko::font(14));
    p.drawText(QRectF(r.left() + 16, centre.y() + badge / 2 + 50, r.width() - 32, 40), Qt::AlignHCenter | Qt::TextWordWrap,
               tx("title_activity_sign_up"));
}
