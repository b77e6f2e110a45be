#include "ui/common/dialog_helper.h"

#include "platform/window_translucency.h"
#include "ui/common/barcode_keyboard_listener.h"
#include "ui/common/trevko_theme.h"

#include <QDebug>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QCoreApplication>

#include <coroutine>

#include <deque>
#include <map>
#include <memory>

namespace {

QList<DialogHost *> &hostStack()
{
    static QList<DialogHost *> hosts;
    return hosts;
}

struct ScriptState {
    std::map<QString, std::deque<DialogScript::Answer>> answers;
    QStringList opened;
};

ScriptState &script()
{
    static ScriptState s;
    return s;
}

std::function<bool(const QWidget *, DialogResult)> &routePop()
{
    static std::function<bool(const QWidget *, DialogResult)> handler;
    return handler;
}

// Waits for a dialog to close. The resume is queued on the application
// object, so it also arrives when the dialog goes with its window.
struct CloseState {
    bool done = false;
    std::coroutine_handle<> waiter;
    DialogResult result;
};

// Holds a plain pointer: the awaiting frame keeps the state alive, and GCC 12
// may destroy a co_await operand's temporaries twice.
struct CloseAwaiter {
    CloseState *state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    void await_resume() const noexcept {}
};

void finish(const std::shared_ptr<CloseState> &state, DialogResult result)
{
    if (state->done) return;
    state->done = true;
    state->result = std::move(result);
    if (state->waiter) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [state] { if (auto h = std::exchange(state->waiter, {})) h.resume(); },
            Qt::QueuedConnection);
    }
}

// Kept out of the coroutine body: the connection owns its own copy of the state.
void watchClose(DialogHost *host, std::shared_ptr<CloseState> state)
{
    QObject::connect(host, &DialogHost::dialogClosed, host,
                     [state = std::move(state), host] { finish(state, host->closedWith()); },
                     Qt::DirectConnection);
}

} // namespace

// --- DialogHost ----------------------------------------------------------------

namespace {
// The keyboard focus goes back to what lies beneath a closed dialog: without
// a window manager nobody else gives it back, and the window beneath, left
// without focus, loses the next tap on it.
void giveFocusBack(const DialogHost *closed)
{
    QWidget *win = closed->parentWidget() ? closed->parentWidget()->window() : nullptr;
    QWidget *beneath = win;
    for (DialogHost *h : hostStack())
        if (h != closed && !h->isClosed() && h->isVisible() && h->parentWidget() && h->parentWidget()->window() == win)
            beneath = h;
    if (beneath && beneath->isVisible()) beneath->activateWindow();
}
} // namespace

DialogHost::DialogHost(QWidget *context, QWidget *content, Kind kind, bool barrierDismissible)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      m_context(context), m_content(content), m_kind(kind), m_dismissible(barrierDismissible)
{
    setObjectName(QStringLiteral("DialogHost"));
    // Without translucent windows (X11 with no compositing manager) a
    // translucent barrier shows black around the dialog; it is then painted
    // opaque, over a picture of the window beneath.
    m_pictureBeneath = !WindowTranslucency::available();
    if (!m_pictureBeneath) setAttribute(Qt::WA_TranslucentBackground);
    // The barrier is painted here; the app's dialog background must not.
    setStyleSheet(QStringLiteral("QDialog#DialogHost { background: transparent; }"));
    setModal(true);
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    setLayoutDirection(QGuiApplication::layoutDirection());

    if (m_kind == Kind::BottomSheet) {
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addStretch(1);
        if (content) {
            content->setParent(this);
            content->setAutoFillBackground(true);
            QPalette pal = content->palette();
            pal.setColor(QPalette::Window, trevko::theme().pageBg);
            content->setPalette(pal);
            lay->addWidget(content);
        }
    } else {
        auto *lay = new QGridLayout(this);
        // Dialogs keep clear of the window edges, as on a phone screen.
        lay->setContentsMargins(40, 24, 40, 24);
        if (content) {
            content->setParent(this);
            lay->addWidget(content, 0, 0, Qt::AlignCenter);
        }
    }
    connect(this, &QDialog::finished, this, [this] {
        finishOnce();
        giveFocusBack(this);
    });
    hostStack().append(this);
    fitToWindow();
}

DialogHost::~DialogHost()
{
    hostStack().removeAll(this);
    finishOnce();
}

void DialogHost::finishOnce()
{
    m_closed = true;
    hostStack().removeAll(this);
    if (m_signalled) return;
    m_signalled = true;
    emit dialogClosed();
}

void DialogHost::closeWith(DialogResult result)
{
    if (m_closed) return;
    m_result = std::move(result);
    m_closed = true;
    hostStack().removeAll(this);
    done(QDialog::Accepted);
    finishOnce();
}

bool DialogHost::barrierDismissible() const
{
    if (!m_dismissible) return false;
    return m_dismissCheck ? m_dismissCheck() : true;
}

void DialogHost::setSteppedAside(bool on)
{
    if (m_closed || on == m_steppedAside) return;
    m_steppedAside = on;
    if (on) hide();
    else show();
}

void DialogHost::tapBarrier()
{
    if (barrierDismissible()) closeWith(std::nullopt);
}

QString DialogHost::keyOf(const QWidget *content)
{
    if (!content) return {};
    if (!content->objectName().isEmpty()) return content->objectName();
    return QString::fromLatin1(content->metaObject()->className());
}

DialogHost *DialogHost::of(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *h = qobject_cast<DialogHost *>(const_cast<QWidget *>(p))) return h;
    }
    return nullptr;
}

QList<DialogHost *> DialogHost::openHosts()
{
    QList<DialogHost *> out;
    for (auto *h : hostStack())
        if (!h->isClosed()) out.append(h);
    return out;
}

DialogHost *DialogHost::topmost(const QWidget *context, std::optional<Kind> kind)
{
    const QWidget *win = context ? context->window() : nullptr;
    // Climb to the main window: dialogs stack over it and over each other.
    while (win && qobject_cast<const DialogHost *>(win) && win->parentWidget())
        win = win->parentWidget()->window();
    const auto hosts = openHosts();
    for (auto it = hosts.rbegin(); it != hosts.rend(); ++it) {
        DialogHost *h = *it;
        if (kind && h->kind() != *kind) continue;
        if (h->steppedAside()) continue;
        if (!win) return h;
        const QWidget *base = h;
        while (base && qobject_cast<const DialogHost *>(base) && base->parentWidget())
            base = base->parentWidget()->window();
        if (base == win || h->parentWidget() == nullptr) return h;
    }
    return nullptr;
}

void DialogHost::fillWindow()
{
    if (layout()) layout()->setContentsMargins(0, 0, 0, 0);
    fitToWindow();
    if (!m_content) return;
    m_content->setMinimumSize(size());
    // A page over the whole window, in the window background: parts that
    // paint nothing of their own (a strip, a footer) would otherwise show
    // the dimmed screen beneath.
    m_content->setAutoFillBackground(true);
}

void DialogHost::fitToWindow()
{
    QWidget *win = parentWidget() ? parentWidget()->window() : nullptr;
    if (win && win->isVisible()) {
        setGeometry(win->geometry());
    } else if (win && win->size().isValid() && !win->size().isEmpty()) {
        resize(win->size());
    } else if (auto *s = QGuiApplication::primaryScreen()) {
        setGeometry(s->availableGeometry());
    }
}

void DialogHost::takePictureBeneath()
{
    QWidget *win = parentWidget() ? parentWidget()->window() : nullptr;
    // What shows beneath: the last dialog shown over the same window (it
    // covers it, with its own picture), else the window itself.
    QWidget *under = win;
    for (DialogHost *h : hostStack()) {
        if (h == this) break;
        if (h->isVisible() && h->parentWidget() && h->parentWidget()->window() == win) under = h;
    }
    if (under) {
        m_beneath = under->grab();
    } else if (QScreen *s = screen()) {
        m_beneath = s->grabWindow(0, x(), y(), width(), height());
    }
}

void DialogHost::showEvent(QShowEvent *e)
{
    fitToWindow();
    if (m_pictureBeneath) takePictureBeneath();
    QDialog::showEvent(e);
    // Children are shown first: a control of the content that took the focus
    // then (a PIN pad, a field) keeps it, so typed keys reach it; otherwise
    // the content itself takes it.
    if (m_content) {
        QWidget *inside = m_content->focusWidget();
        if (inside && inside != m_content && m_content->isAncestorOf(inside) && inside->isVisibleTo(this))
            inside->setFocus(Qt::OtherFocusReason);
        else
            m_content->setFocus(Qt::OtherFocusReason);
    }
}

void DialogHost::resizeEvent(QResizeEvent *e) { QDialog::resizeEvent(e); }

void DialogHost::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_pictureBeneath) {
        if (m_beneath.isNull()) p.fillRect(rect(), trevko::theme().pageBg);
        else p.drawPixmap(0, 0, m_beneath);
    }
    // White at 54 % over a dark theme, black at 50 % otherwise.
    const QColor barrier = trevko::theme().dark ? QColor(255, 255, 255, 138) : QColor(0, 0, 0, 128);
    p.fillRect(rect(), barrier);
}

void DialogHost::mousePressEvent(QMouseEvent *e)
{
    if (m_content && m_content->geometry().contains(e->position().toPoint())) {
        e->accept();
        return;
    }
    e->accept();
    tapBarrier();
}

void DialogHost::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        reject();
        e->accept();
        return;
    }
    // No default-button handling: Enter belongs to the content.
    QWidget::keyPressEvent(e);
}

void DialogHost::reject()
{
    // Escape and the window manager's close act like a tap beside the content.
    tapBarrier();
}

void DialogHost::placeContent() {}

// --- DialogScript --------------------------------------------------------------

void DialogScript::push(const QString &key, DialogResult value)
{
    script().answers[key].push_back([value](QWidget *) { return value; });
}

void DialogScript::pushFn(const QString &key, Answer fn)
{
    script().answers[key].push_back(std::move(fn));
}

bool DialogScript::hasPending(const QString &key)
{
    auto it = script().answers.find(key);
    return it != script().answers.end() && !it->second.empty();
}

void DialogScript::clear()
{
    script().answers.clear();
    script().opened.clear();
}

QStringList DialogScript::opened() { return script().opened; }

void DialogScript::recordOpened(const QString &key) { script().opened.append(key); }

std::optional<DialogScript::Answer> DialogScript::take(const QWidget *content)
{
    if (!content) return std::nullopt;
    const QString keys[] = {content->objectName(),
                            QString::fromLatin1(content->metaObject()->className())};
    for (const QString &k : keys) {
        if (k.isEmpty()) continue;
        auto it = script().answers.find(k);
        if (it == script().answers.end() || it->second.empty()) continue;
        Answer a = std::move(it->second.front());
        it->second.pop_front();
        return a;
    }
    return std::nullopt;
}

// --- openers -------------------------------------------------------------------

namespace trevkoAlert {

QCoro::Task<DialogResult> openHosted(QWidget *context, QWidget *content, DialogHost::Kind kind,
                                     bool barrierDismissible,
                                     std::function<void(DialogHost *)> setup)
{
    DialogScript::recordOpened(DialogHost::keyOf(content));
    if (auto answer = DialogScript::take(content)) {
        DialogResult r = (*answer)(content);
        delete content;
        co_return r;
    }

    // Shown in the middle of a scan, the dialog would cut it (see the
    // listener): it waits for the keys to stop.
    {
        const QPointer<QWidget> ctx(context), body(content);
        co_await BarcodeKeyboardListener::keysSettled();
        if (!body || (context && !ctx)) {
            delete body.data();
            co_return std::nullopt;
        }
    }

    // The state outlives the host: it may be destroyed with its window.
    auto state = std::make_shared<CloseState>();
    auto *host = new DialogHost(context, content, kind, barrierDismissible);
    QPointer<DialogHost> guard(host);
    watchClose(host, state);
    if (setup) setup(host);
    host->open();
    CloseAwaiter closed{state.get()};
    co_await closed;
    if (guard) guard->deleteLater();
    co_return state->result;
}

QCoro::Task<DialogResult> openAlertDialog(QWidget *context, QWidget *content, bool isClose)
{
    return openHosted(context, content, DialogHost::Kind::Alert, isClose);
}

QCoro::Task<DialogResult> openBottomSheetDialog(QWidget *context, QWidget *content)
{
    return openHosted(context, content, DialogHost::Kind::BottomSheet, true);
}

} // namespace trevkoAlert

namespace trevkoNav {

bool closeDialog(const QWidget *from, DialogResult result)
{
    DialogHost *h = DialogHost::of(from);
    // A host that closed already stays closed: a late close (a second
    // answer, a second tap) must not close the dialog beneath it.
    if (h && h->isClosed()) return false;
    if (!h) h = DialogHost::topmost(from);
    if (!h) return false;
    h->closeWith(std::move(result));
    return true;
}

bool pop(const QWidget *from, DialogResult result)
{
    if (DialogHost *h = DialogHost::of(from); h && !h->isClosed()) {
        h->closeWith(std::move(result));
        return true;
    }
    if (routePop()) return routePop()(from, std::move(result));
    return false;
}

void setRoutePopHandler(std::function<bool(const QWidget *, DialogResult)> handler)
{
    routePop() = std::move(handler);
}

namespace {
RouteOpener &routeOpener()
{
    static RouteOpener opener;
    return opener;
}
} // namespace

void setRouteOpener(RouteOpener opener) { routeOpener() = std::move(opener); }

QCoro::Task<DialogResult> openRoute(QWidget *context, QString name, QVariant argument)
{
    if (!routeOpener()) {
        qWarning().noquote() << "no route table: cannot open" << name;
        co_return std::nullopt;
    }
    RouteOpener opener = routeOpener();
    DialogResult r = co_await opener(context, name, argument);
    co_return r;
}

} // namespace trevkoNav
