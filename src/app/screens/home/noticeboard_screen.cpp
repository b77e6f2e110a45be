/*
 * Shows the outlet's notices as a list of cards, each opening a dialog with the full text. The
 * first showing starts a delayed load; the refresh button and a pull past the top of the list
 * start later ones. A load stores its outcome in the reply, the notices and the loading flag, then
 * has the page under the app bar built again from those three. That page is a connection notice,
 * an error text, a busy mark, an empty view or the list. Loads run as detached coroutines, so
 * whatever continues after a wait first checks through a QPointer that the screen still exists.
 */
#include "screens/home/noticeboard_screen.h"

#include "apis/master_api.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/network_image_view.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The value itself is not used: initialising this constant runs the lambda at program start, which
// makes the screen reachable by its route name.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("NoticeboardScreen"),
                                   [](const RouteTarget &) { return std::make_unique<NoticeboardScreen>(); });
    return true;
}();

// An absent text and an empty one become the same, so callers need only one isEmpty() test.
QString t(const OptText &v) { return v.value_or(QString()); }

// The status code of a reply, or 0 when it is no object, has no "success" or holds something that
// does not read as a number. Zero therefore means "no known error" to body(), not a confirmed
// success.
int successOf(const Json &reply)
{
    if (!reply.is_object() || !reply.contains("success")) return 0;
    return rec::textForm(reply["success"]).toInt();
}

// A list that reloads when pulled down past its top: a drag with the mouse
// (or a finger) or the wheel turned on while it is already at the top.
class PullRefreshArea : public QScrollArea {
public:
    // Mouse and wheel events of a scroll area arrive at its viewport, so the gesture is watched
    // there.
    explicit PullRefreshArea(std::function<void()> onRefresh, QWidget *parent = nullptr)
        : QScrollArea(parent), m_onRefresh(std::move(onRefresh))
    {
        viewport()->installEventFilter(this);
    }
    static constexpr int kPullPx = 80;

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // QScrollArea uses this same filter to follow size changes of its content widget, so
        // events of other objects must go on to it or the scroll bars would go stale.
        if (o != viewport()) return QScrollArea::eventFilter(o, e);
        // Read before the event scrolls anything, so the wheel step that reaches the top does not
        // count yet. A list too short to scroll is always at its top.
        const bool atTop = verticalScrollBar()->value() == verticalScrollBar()->minimum();
        switch (e->type()) {
        case QEvent::MouseButtonPress:
            // -1 marks a press that began away from the top; its release is then ignored however
            // far it travelled.
            m_pressY = atTop ? static_cast<QMouseEvent *>(e)->position().y() : -1;
            break;
        case QEvent::MouseButtonRelease:
            // The distance is measured only on release: pressed at y 20, letting go at 100 reloads
            // (80 px), at 99 it does not.
            if (m_pressY >= 0 && atTop && static_cast<QMouseEvent *>(e)->position().y() - m_pressY >= kPullPx) pull();
            m_pressY = -1;
            break;
        case QEvent::Wheel: {
            const int dy = static_cast<QWheelEvent *>(e)->angleDelta().y();
            if (atTop && dy > 0) {
                m_wheel += dy;
                // A common wheel notch reports 120, so three upward notches at the top (3 x 120 =
                // 360) reload. The sum starts again at 0 for the next pull.
                if (m_wheel >= 360) {
                    m_wheel = 0;
                    pull();
                }
            } else {
                // A turn downwards, a sideways one or one made below the top discards what was
                // collected, so only an unbroken run counts.
                m_wheel = 0;
            }
            break;
        }
        default:
            break;
        }
        // The event is passed on rather than consumed, so normal scrolling continues beside the
        // gesture.
        return QScrollArea::eventFilter(o, e);
    }

private:
    void pull()
    {
        if (m_onRefresh) m_onRefresh();
    }
    std::function<void()> m_onRefresh;
    qreal m_pressY = -1;
    int m_wheel = 0;
};

// Text on at most `lines` lines at the width it is given, the last one cut
// with an ellipsis.
class LinesLabel : public QWidget {
public:
    LinesLabel(const QString &text, int lines, const QFont &font, const QColor &color, QWidget *parent)
        : QWidget(parent), m_text(text), m_lines(lines), m_color(color)
    {
        setFont(font);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // sizePolicy() returns a copy, so the changed flag takes effect only once it is set back.
        QSizePolicy p = sizePolicy();
        p.setHeightForWidth(true);
        setSizePolicy(p);
    }
    QString text() const { return m_text; }
    // The lines as drawn at width `w`.
    QStringList shownLines(int w) const
    {
        // Both the height calculation and the painting take their lines from here, which keeps the
        // reserved space and the drawn text in step. Empty text or a width of 0 gives no lines.
        QStringList out;
        if (m_text.isEmpty() || w <= 0) return out;
        const QFontMetrics fm(font());
        QTextLayout layout(m_text, font());
        layout.beginLayout();
        while (out.size() < m_lines) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // The line is broken only when its width is set; its start and length mean nothing
            // before that.
            line.setLineWidth(w);
            QString part = m_text.mid(line.textStart(), line.textLength());
            // On the last permitted line, if text is left over, everything from that line's start
            // is taken and elided to the width. With 2 lines and text needing 3, the second shows
            // its own words and an ellipsis. simplified() folds line breaks into spaces so the
            // remainder stays on one line.
            if (out.size() == m_lines - 1 && line.textStart() + line.textLength() < m_text.size())
                part = fm.elidedText(m_text.mid(line.textStart()).simplified(), Qt::ElideRight, w);
            out << part.trimmed();
        }
        layout.endLayout();
        return out;
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override
    {
        // Empty text still takes the height of one line.
        return std::max<qsizetype>(1, shownLines(w).size()) * QFontMetrics(font()).lineSpacing();
    }
    QSize sizeHint() const override { return QSize(200, heightForWidth(200)); }
    QSize minimumSizeHint() const override { return QSize(40, QFontMetrics(font()).lineSpacing()); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(m_color);
        const QFontMetrics fm(font());
        // drawText() takes the baseline, not the top, so the first line starts one ascent down.
        int y = fm.ascent();
        for (const QString &line : shownLines(width())) {
            p.drawText(0, y, line);
            y += fm.lineSpacing();
        }
    }

private:
    QString m_text;
    int m_lines;
    QColor m_color;
};

// Stands in for the picture on a card whose notice has none. The glyph is half the box: 26 px in a
// box of 52.
QWidget *noticeIcon(int px, QWidget *parent)
{
    auto *box = new QLabel(parent);
    box->setObjectName(QStringLiteral("noticeIcon"));
    box->setFixedSize(px, px);
    box->setAlignment(Qt::AlignCenter);
    box->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;")
                           .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.12))));
    box->setPixmap(trevko::iconPixmap(QStringLiteral("campaign"), px / 2, trevko::baseColor()));
    return box;
}

} // namespace

// --- the detail dialog -------------------------------------------------------------

NoticeDetailDialog::NoticeDetailDialog(const NoticeboardPojo &notice, QWidget *parent) : QFrame(parent)
{
    // The style sheet below selects by this name, so the two must change together; selecting by
    // name also keeps the background and radius off the child widgets.
    setObjectName(QStringLiteral("NoticeDetailDialog"));
    const auto &th = trevko::theme();
    setStyleSheet(QStringLiteral("#NoticeDetailDialog { background: %1; border-radius: 14px; }").arg(trevko::css(th.surface)));
    setMaximumWidth(520);
    setMinimumWidth(360);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 8);
    if (!t(notice.imageUrl).isEmpty()) {
        auto *pic = new NetworkImageView(t(notice.imageUrl), 14, 56, 16.0 / 9.0, this);
        pic->setObjectName(QStringLiteral("detailImage"));
        col->addWidget(pic);
    }
    auto *scroll = new QScrollArea(this);
    // The content follows the viewport's width, which makes the labels wrap instead of scrolling
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // Only the texts scroll when they are long; the picture above and the close button below stay
    // in view.
    scroll->setMaximumHeight(360);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("detailText"));
    auto *texts = new QVBoxLayout(inner);
    texts->setContentsMargins(18, 14, 18, 4);
    // The back office's texts, shown as they are (never as rich text).
    auto *title = new QLabel(inner);
    title->setTextFormat(Qt::PlainText);
    title->setText(t(notice.title));
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(trevko::css(th.onSurface)));
    texts->addWidget(title);
    if (!t(notice.description).isEmpty()) {
        auto *desc = new QLabel(inner);
        desc->setTextFormat(Qt::PlainText);
        desc->setText(t(notice.description));
        desc->setObjectName(QStringLiteral("description"));
        desc->setWordWrap(true);
        desc->setTextInteractionFlags(Qt::TextSelectableByMouse);
        desc->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(trevko::css(th.onSurface)));
        texts->addWidget(desc);
    }
    texts->addStretch(1);
    // The scroll area takes ownership of the widget created without a parent.
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
    auto *close = new QPushButton(trevko::tr(QStringLiteral("txt_close")).toUpper(), this);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(false);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(QStringLiteral("QPushButton { border: none; color: %1; font-weight: 600; padding: 8px 18px; }")
                             .arg(trevko::css(trevko::baseColor())));
    connect(close, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    col->addWidget(close, 0, Qt::AlignRight);
}

// --- the screen --------------------------------------------------------------------

NoticeboardScreen::NoticeboardScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("NoticeboardScreen"));
    trevko::pageBackground(this);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setIcon(trevko::icon(QStringLiteral("refresh"), 24, Qt::white));
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setAutoRaise(true);
    QPointer<NoticeboardScreen> self(this);
    connect(m_refresh, &QToolButton::clicked, this, [self] {
        // Dropping the returned task does not cancel it: a QCoro task starts at once and runs on
        // by itself.
        if (self) (void)self->load();
    });
    QWidget *bar = trevkoAppBar::trevkoAP2(trevko::tr(QStringLiteral("notice_board")), this, {m_refresh});
    if (auto *title = bar->findChild<QLabel *>()) {
        QFont f = title->font();
        f.setBold(true);
        title->setFont(f);
    }
    col->addWidget(bar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(12, 10, 12, 10);
    col->addLayout(m_body, 1);
    // Must come last, since redraw() uses both the refresh button and the body layout.
    redraw();
}

void NoticeboardScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A show event comes again each time the screen is shown; only the first one loads.
    if (m_started) return;
    m_started = true;
    (void)firstLoad(this);
}

QCoro::Task<void> NoticeboardScreen::firstLoad(QPointer<NoticeboardScreen> self)
{
    // The pointer is a by-value parameter, so it lives in the coroutine's own frame and can still
    // tell after the delay whether the screen was closed meanwhile.
    co_await Clock::current().delay(std::chrono::milliseconds(kFirstLoadDelayMs));
    if (self) co_await self->load();
}

QCoro::Task<void> NoticeboardScreen::load()
{
    QPointer<NoticeboardScreen> self(this);
    // The old outcome is cleared and drawn before the request is awaited. Without resetting the
    // reply, an earlier error code would win over the busy mark in body().
    m_loading = true;
    m_reply.reset();
    m_notices.clear();
    redraw();
    Json reply = co_await dataAPI::getNoticeBoard(this);
    // The screen may have been destroyed during the request, so no member is touched before this
    // check.
    if (!self) co_return;
    // An array is the list of notices; it is replaced by an empty object, whose code is 0, so
    // body() goes on to the list. Any other reply is kept as it came, for its code.
    if (reply.is_array()) {
        try {
            for (const Json &el : reply) m_notices.push_back(NoticeboardPojo::fromJson(el));
            reply = Json::object();
        } catch (const RecordTypeError &e) {
            AppConst::printLog(QStringLiteral("notice board reply unreadable: ") + QString::fromUtf8(e.what()));
            // One unreadable notice rejects the whole reply: if the third fails, the two already
            // added are dropped and code 102 brings up the error text.
            m_notices.clear();
            reply = Json{{"success", 102}};
        }
    }
    m_reply = std::move(reply);
    m_loading = false;
    redraw();
}

QCoro::Task<void> NoticeboardScreen::openNotice(int index)
{
    // An index outside the current list is ignored. The dialog copies the texts it needs while
    // being built, so a later reload does not disturb an open one.
    if (index < 0 || index >= int(m_notices.size())) co_return;
    co_await trevkoAlert::openAlertDialog(this, new NoticeDetailDialog(m_notices[size_t(index)]));
}

void NoticeboardScreen::redraw()
{
    m_refresh->setEnabled(!m_loading);
    if (m_content) {
        // The old page is hidden and detached at once, so it leaves the layout before the new one
        // is added. Deletion is deferred because a pull reaches this point from inside that page's
        // own event handler.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = body();
    m_body->addWidget(m_content, 1);
}

QWidget *NoticeboardScreen::body()
{
    // The error codes are tested first, then loading, then emptiness, so a failed load is not
    // mistaken for an empty board.
    const int code = m_reply ? successOf(*m_reply) : 0;
    QPointer<NoticeboardScreen> self(this);
    if (code == 101) {
        return new NoInternetDialog([self] {
            if (self) (void)self->load();
        }, this);
    }
    if (code == 102) {
        auto *l = new QLabel(trevko::tr(QStringLiteral("api_catch_error_msg")), this);
        l->setObjectName(QStringLiteral("errorText"));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        return l;
    }
    if (m_loading) {
        auto *w = new QWidget(this);
        w->setObjectName(QStringLiteral("loading"));
        auto *l = new QVBoxLayout(w);
        l->addWidget(new TrevkoBusyIndicator(trevko::theme().secondary, 40, w), 0, Qt::AlignCenter);
        return w;
    }
    if (m_notices.empty()) return emptyView();
    auto *scroll = new PullRefreshArea([self] {
        if (self && !self->m_loading) (void)self->load();
    }, this);
    scroll->setObjectName(QStringLiteral("noticeList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("noticeInner"));
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(10);
    for (int i = 0; i < int(m_notices.size()); ++i) list->addWidget(card(i));
    // Keeps a few cards together at the top instead of spreading them over the height.
    list->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

QWidget *NoticeboardScreen::emptyView()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("emptyView"));
    auto *col = new QVBoxLayout(w);
    col->addSpacing(int(trevko::screenSize(this).height() * 0.18));
    auto *circle = new QLabel(w);
    circle->setFixedSize(88, 88);
    circle->setAlignment(Qt::AlignCenter);
    // The radius is half of the 88 px side, which turns the square label into a circle.
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 44px;")
                              .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.12))));
    circle->setPixmap(trevko::iconPixmap(QStringLiteral("campaign"), 44, trevko::baseColor()));
    col->addWidget(circle, 0, Qt::AlignHCenter);
    const auto &th = trevko::theme();
    auto *head = new QLabel(QStringLiteral("No notices yet"), w);
    head->setObjectName(QStringLiteral("emptyTitle"));
    head->setAlignment(Qt::AlignCenter);
    head->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;").arg(trevko::css(th.onSurface)));
    col->addWidget(head);
    auto *sub = new QLabel(QStringLiteral("You\u2019re all caught up."), w);
    sub->setObjectName(QStringLiteral("emptyText"));
    sub->setAlignment(Qt::AlignCenter);
    sub->setStyleSheet(QStringLiteral("font-size: 14px; color: %1;").arg(trevko::css(th.hint)));
    col->addWidget(sub);
    col->addStretch(1);
    return w;
}

QWidget *NoticeboardScreen::card(int index)
{
    const NoticeboardPojo &n = m_notices[size_t(index)];
    const auto &th = trevko::theme();
    QPointer<NoticeboardScreen> self(this);
    auto *c = new TapFrame([self, index] {
        // The tap keeps the index, not the notice: a reload clears the vector, and openNotice()
        // checks the range again.
        if (self) (void)self->openNotice(index);
    });
    c->setObjectName(QStringLiteral("notice%1").arg(index));
    // The leading dot limits the rule to the exact class name, so labels, which derive from
    // QFrame, do not get the card's border.
    c->setStyleSheet(QStringLiteral(".QFrame { background: %1; border: 1px solid %2; border-radius: 12px; }")
                         .arg(trevko::css(th.surface), trevko::css(th.divider)));
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(10, 10, 10, 10);
    h->setSpacing(12);
    if (!t(n.imageUrl).isEmpty()) {
        auto *pic = new NetworkImageView(t(n.imageUrl), 10, 28, 0, c);
        pic->setFixedSize(72, 72);
        h->addWidget(pic, 0, Qt::AlignTop);
    } else {
        h->addWidget(noticeIcon(52, c), 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new LinesLabel(t(n.title), 2, trevko::font(16, QFont::Bold), th.onSurface, c);
    title->setObjectName(QStringLiteral("title"));
    texts->addWidget(title);
    // Left out when empty, because a LinesLabel without text would still take up one line.
    if (!t(n.description).isEmpty()) {
        auto *desc = new LinesLabel(t(n.description), 3, trevko::font(14), th.hint, c);
        desc->setObjectName(QStringLiteral("description"));
        texts->addWidget(desc);
    }
    texts->addStretch(1);
    // The texts get all the width left between picture and chevron, and wrap to it.
    h->addLayout(texts, 1);
    auto *chevron = new QLabel(c);
    chevron->setStyleSheet(QStringLiteral("border: none;"));
    chevron->setPixmap(trevko::iconPixmap(QStringLiteral("chevron_right"), 24, th.hint));
    h->addWidget(chevron, 0, Qt::AlignVCenter);
    return c;
}
