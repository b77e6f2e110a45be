#include "ui/common/trevko_progress.h"

#include "ui/common/barcode_keyboard_listener.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
bool g_progressOpen = false;
// Counts the progress dialogs opened: a dialog's closing clears the flag only
// while no later one has set it again (its resume is queued, and the caller
// may already have opened the next call's dialog).
quint64 g_progressOpened = 0;
} // namespace

TrevkoBusyIndicator::TrevkoBusyIndicator(const QColor &color, int diameter, QWidget *parent)
    : QWidget(parent), m_color(color), m_d(diameter), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("TrevkoBusyIndicator"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer->setInterval(33);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void TrevkoBusyIndicator::showEvent(QShowEvent *) { m_timer->start(); }
void TrevkoBusyIndicator::hideEvent(QHideEvent *) { m_timer->stop(); }

void TrevkoBusyIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int pen = qMax(3, m_d / 10);
    QRectF r(pen, pen, m_d - 2 * pen, m_d - 2 * pen);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(r, -m_angle * 16, 270 * 16);
}

namespace {
// The content of the progress dialog: the marker alone, on the dimmed screen.
class ProgressContent : public QWidget {
public:
    ProgressContent()
    {
        setObjectName(QStringLiteral("TrevkoProgressDialog"));
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(new TrevkoBusyIndicator(trevko::theme().secondary, 44, this), 0, Qt::AlignCenter);
    }
};
} // namespace

// Not dismissible while its call runs.
static void notWhileRunning(DialogHost *h)
{
    h->setDismissCheck([] { return !g_progressOpen; });
}

QCoro::Task<void> TrevkoProgress::showProgress(QWidget *context)
{
    g_progressOpen = true;
    const quint64 mine = ++g_progressOpened;
    // It may wait for a scan to end before it shows (see the dialog helper);
    // hidden meanwhile, it does not show at all.
    co_await BarcodeKeyboardListener::keysSettled();
    if (mine != g_progressOpened || !g_progressOpen) co_return;
    QWidget *content = new ProgressContent;
    std::function<void(DialogHost *)> setup = notWhileRunning;
    co_await trevkoAlert::openHosted(context, content, DialogHost::Kind::Progress, true, setup);
    if (mine == g_progressOpened) g_progressOpen = false;
}

void TrevkoProgress::hideProgress(QWidget *context)
{
    if (g_progressOpen) {
        // Only a progress dialog is closed, never a page or another dialog.
        DialogHost *h = DialogHost::topmost(context, DialogHost::Kind::Progress);
        if (!h) h = DialogHost::topmost(nullptr, DialogHost::Kind::Progress);
        if (h) {
            g_progressOpen = false;
            h->closeWith(std::nullopt);
        }
    }
    g_progressOpen = false;
}

QWidget *TrevkoProgress::CustProgress(QWidget *)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("CustProgress"));
    auto *lay = new QVBoxLayout(w);
    lay->addWidget(new TrevkoBusyIndicator(trevko::theme().secondary, 40, w), 0, Qt::AlignCenter);
    return w;
}

bool TrevkoProgress::isShowing() { return g_progressOpen; }
