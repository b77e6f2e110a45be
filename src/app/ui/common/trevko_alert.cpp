/*
 * Puts short messages over a screen and asks simple questions. A message bar is built without a
 * place; showMessageBar then gives it to the dialog host or window around the messenger, sizes it
 * there and starts a coroutine that removes it after its display time. The alerts build their
 * content first, hand it to openAlertDialog and wait for the outcome. The question dialog only
 * calls the routines it was given, from a button or a key, so closing it is up to them.
 */
#include "ui/common/trevko_alert.h"

#include "helper/clock.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

// --- message bar ------------------------------------------------------------------

namespace {
// Long enough to be read: a bar gone before it is read leaves a refused tap
// looking like a tap the program never took.
std::chrono::milliseconds readingTime(const QString &text)
{
    // 1500 ms plus 60 ms a character, held between 2500 and 6000: 10 characters come to 2100 and
    // are raised to 2500, 50 give 4500, and from 75 on the bar stays 6000.
    return std::chrono::milliseconds(std::clamp<qsizetype>(1500 + 60 * text.size(), 2500, 6000));
}
} // namespace

TrevkoToast::TrevkoToast(const QString &text, QWidget *parent) : TrevkoToast(text, readingTime(text), parent) {}

TrevkoToast::TrevkoToast(const QString &text, std::chrono::milliseconds displayTime, QWidget *parent)
    : QFrame(parent), m_text(text), m_displayTime(displayTime)
{
    setObjectName(QStringLiteral("TrevkoToast"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#TrevkoToast { background: #323232; border-radius: 4px; }"
                                 "QLabel { color: white; font-size: 14px; }"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(16, 14, 16, 14);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("toastText"));
    label->setWordWrap(true);
    // Cut at the bottom when the bar is held lower than its text.
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    lay->addWidget(label);
    // Clicks pass through to whatever lies underneath, so the bar never blocks a button it covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

namespace trevko {
namespace {
// Replacing works per area: a new bar displaces only one found in the same host or window, and a
// messenger that resolves elsewhere leaves it alone.
QWidget *messageArea(QWidget *messenger)
{
    if (!messenger) return nullptr;
    if (DialogHost *h = DialogHost::of(messenger)) return h;
    return messenger->window();
}

// The pointer is taken by value so that it lives in the coroutine across the wait. A bar that was
// replaced, or destroyed with its area, has turned it null by then.
QCoro::Task<void> expire(QPointer<TrevkoToast> bar)
{
    const std::chrono::milliseconds time = bar->displayTime();
    co_await Clock::current().delay(time);
    if (bar) bar->deleteLater();
}
} // namespace

void showMessageBar(QWidget *messenger, TrevkoToast *bar)
{
    QWidget *area = messageArea(messenger);
    if (!bar) return;
    // The bar belongs to this function from the call on; with no area to own it, it is freed here.
    if (!area) {
        delete bar;
        return;
    }
    // Looked up before the new bar joins the area, or the search could return the new bar itself.
    if (TrevkoToast *old = currentMessageBar(messenger)) {
        // deleteLater leaves the old bar among the area's children until the event loop runs, so
        // this mark is what makes currentMessageBar skip it at once.
        old->setProperty("replaced", true);
        old->hide();
        old->deleteLater();
    }
    bar->setParent(area);
    const int margin = 16;
    // An area 1000 wide gives 640 and one 400 wide gives 368; below 152 the floor of 120 wins over
    // the margins.
    const int w = qMin(area->width() - 2 * margin, 640);
    bar->setFixedWidth(qMax(w, 120));
    // A long text is cut at the window's height: the bar never runs off its top.
    bar->setMaximumHeight(qMax(area->height() - 2 * margin, 0));
    // Width and height limit are set first because the height of wrapped text depends on them; the
    // position below needs the final size.
    bar->adjustSize();
    // In an area of 1000 by 800, a bar of 640 by 46 lands at 180, 738.
    bar->move((area->width() - bar->width()) / 2, qMax(area->height() - bar->height() - margin, 0));
    bar->show();
    bar->raise();
    // A QCoro task starts at once and runs on after the returned object is gone, so the countdown
    // needs no owner.
    expire(QPointer<TrevkoToast>(bar));
}

TrevkoToast *currentMessageBar(QWidget *messenger)
{
    QWidget *area = messageArea(messenger);
    if (!area) return nullptr;
    // Direct children only, so a bar in a host nested deeper in the window is not taken for the
    // window's own.
    for (auto *t : area->findChildren<TrevkoToast *>(QString(), Qt::FindDirectChildrenOnly))
        if (!t->property("replaced").toBool()) return t;
    return nullptr;
}
} // namespace trevko

// --- alerts ----------------------------------------------------------------------

namespace {

// The alert frame filling `alert`, with the title on top.
AlertFrame *titledFrame(QFrame *alert, const QString &title)
{
    auto *outer = new QVBoxLayout(alert);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *frame = new AlertFrame(alert);
    outer->addWidget(frame);
    auto *t = new QLabel(title, frame);
    t->setObjectName(QStringLiteral("titleText"));
    t->setStyleSheet(AlertDialogStyle::titleStyle());
    t->setWordWrap(true);
    frame->column()->addWidget(t);
    return frame;
}

} // namespace

TrevkoSimpleAlert::TrevkoSimpleAlert(const QString &title, const QString &message, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("TrevkoSimpleAlert"));
    AlertFrame *frame = titledFrame(this, title);
    frame->addMessage(message, Qt::AlignLeading)->setMinimumWidth(280);
    auto *ok = new QPushButton(trevko::tr(QStringLiteral("ok")), frame);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setAutoDefault(false);
    ok->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    frame->column()->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
}

TrevkoQuestionDialog::TrevkoQuestionDialog(const QString &title, const QString &message,
                                           std::function<void()> yes, std::function<void()> no,
                                           const std::optional<QString> &negTxt, QWidget *parent)
    : QFrame(parent), m_yes(std::move(yes)), m_no(std::move(no))
{
    setObjectName(QStringLiteral("TrevkoQuestionDialog"));
    // Lets the dialog hold the keyboard focus, so that Enter and Escape reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    AlertFrame *frame = titledFrame(this, title);
    frame->addMessage(message, Qt::AlignLeading)->setMinimumWidth(320);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // Only an absent negTxt falls back to the translated "no"; an empty string is kept as the
    // caption. An empty routine makes its button do nothing, and the dialog stays open.
    auto *noBtn = new TrevkoGRAYButton(negTxt.value_or(trevko::tr(QStringLiteral("txt_no"))),
                                       [this] { if (m_no) m_no(); });
    noBtn->setObjectName(QStringLiteral("no"));
    auto *yesBtn = new TrevkoButton(trevko::tr(QStringLiteral("txt_yes")), [this] { if (m_yes) m_yes(); },
                                    TrevkoButton::Opts{.curved = true});
    yesBtn->setObjectName(QStringLiteral("yes"));
    row->addWidget(noBtn, 1);
    row->addWidget(yesBtn, 1);
    frame->column()->addLayout(row);
}

void TrevkoQuestionDialog::keyPressEvent(QKeyEvent *e)
{
    // Enter and Escape are accepted even when their routine is empty, so they do not travel on to
    // a parent widget that might act on them.
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: // the numeric keypad's Enter
        e->accept();
        if (m_yes) m_yes();
        return;
    case Qt::Key_Escape:
        e->accept();
        if (m_no) m_no();
        return;
    default:
        QFrame::keyPressEvent(e);
    }
}

// The bar has no parent yet: the caller owns it until showMessageBar takes it.
TrevkoToast *TrevkoAlert::showToast(const QString &text) { return new TrevkoToast(text); }

QCoro::Task<void> TrevkoAlert::customAlert(const QString &title, const QString &message, QWidget *context)
{
    // The texts come in by reference and a caller's temporaries may be gone after the first
    // suspension, so they are used up before the co_await.
    QWidget *content = new TrevkoSimpleAlert(title, message);
    co_await trevkoAlert::openAlertDialog(context, content, true);
}

QCoro::Task<DialogResult> TrevkoAlert::customAlertDialog(const QString &title, const QString &message,
                                                         std::function<void()> yes, std::function<void()> no,
                                                         QWidget *context, std::optional<QString> negTxt)
{
    QWidget *content = new TrevkoQuestionDialog(title, message, std::move(yes), std::move(no), negTxt);
    DialogResult r = co_await trevkoAlert::openAlertDialog(context, content, true);
    co_return r;
}

// --- no network --------------------------------------------------------------------

NoInternetDialog::NoInternetDialog(std::function<void()> retry, QWidget *parent)
    : QWidget(parent), m_retry(std::move(retry))
{
    setObjectName(QStringLiteral("NoInternetDialog"));
    auto *lay = new QVBoxLayout(this);
    // This stretch and its twin at the end keep the block vertically centred.
    lay->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("wifi_off"), 56, trevko::theme().hint));
    icon->setAlignment(Qt::AlignCenter);
    lay->addWidget(icon);
    auto *msg = new QLabel(trevko::tr(QStringLiteral("api_no_net_msg")), this);
    msg->setObjectName(QStringLiteral("message"));
    msg->setAlignment(Qt::AlignCenter);
    msg->setWordWrap(true);
    msg->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(trevko::css(trevko::theme().onSurface)));
    lay->addWidget(msg);
    auto *btn = new TrevkoButton(trevko::tr(QStringLiteral("try_again")), [this] { if (m_retry) m_retry(); },
                                 TrevkoButton::Opts{.curved = true});
    btn->setObjectName(QStringLiteral("tryAgain"));
    btn->setFixedWidth(220);
    lay->addWidget(btn, 0, Qt::AlignHCenter);
    lay->addStretch(1);
}
