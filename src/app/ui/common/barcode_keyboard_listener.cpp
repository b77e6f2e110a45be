#include "ui/common/barcode_keyboard_listener.h"

#include "helper/clock.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

namespace {
// The live listeners, for claims.
QList<BarcodeKeyboardListener *> &listeners()
{
    static QList<BarcodeKeyboardListener *> all;
    return all;
}
} // namespace

BarcodeKeyboardListener::BarcodeKeyboardListener(QWidget *child, OnScan onScan, std::chrono::milliseconds gapLimit,
                                                 QWidget *parent)
    : QWidget(parent), m_child(child), m_onScan(std::move(onScan)), m_gap(gapLimit)
{
    setObjectName(QStringLiteral("barcodeKeyboardListener"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (child) box->addWidget(child);
    qApp->installEventFilter(this);
    listeners().append(this);
}

BarcodeKeyboardListener::~BarcodeKeyboardListener()
{
    // Characters still queued are not delivered.
    qApp->removeEventFilter(this);
    listeners().removeAll(this);
    m_queue.clear();
}

void BarcodeKeyboardListener::claimKey(const QKeyEvent *event)
{
    if (!event || event->type() != QEvent::KeyPress) return;
    for (BarcodeKeyboardListener *l : listeners()) l->claim(event);
}

void BarcodeKeyboardListener::claim(const QEvent *event)
{
    if (event == m_seenEvent) {
        // Already queued from the window's stop: the last entry.
        if (m_seenQueuedEnter && !m_queue.empty()) m_queue.back().claimed = true;
        return;
    }
    // Not seen yet (it may never be): the collection ends here all the same.
    if (event == m_claimedEvent) return;
    m_claimedEvent = event;
    enqueue({QStringLiteral("\n"), stampOf(static_cast<const QKeyEvent *>(event)), true});
}

QCoro::Task<void> BarcodeKeyboardListener::keysSettled()
{
    // The listeners may change while this waits: asked again each time.
    while (true) {
        const qint64 at = now().clockMs;
        qint64 wait = 0;
        for (const BarcodeKeyboardListener *l : listeners())
            if (l->m_heardMs) wait = std::max(wait, *l->m_heardMs + l->m_gap.count() + 1 - at);
        if (wait <= 0) co_return;
        co_await Clock::current().delay(std::chrono::milliseconds(wait));
    }
}

bool BarcodeKeyboardListener::isSecretEntry(const QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (w->property(kSecretEntry).toBool()) return true;
        if (const auto *line = qobject_cast<const QLineEdit *>(w); line && line->echoMode() != QLineEdit::Normal)
            return true;
        // The secret-entry field keeps its role when its eye shows the text.
        if (w->inherits("TrevkoPwd")) return true;
    }
    return false;
}

bool BarcodeKeyboardListener::secretEntryFocused()
{
    QWidget *focus = QApplication::focusWidget();
    if (isSecretEntry(focus)) return true;
    QWidget *top = focus ? focus->window() : QApplication::activeModalWidget();
    if (!top) top = QApplication::activeWindow();
    if (!qobject_cast<QDialog *>(top)) return false;
    const QList<QWidget *> inside = top->findChildren<QWidget *>();
    for (const QWidget *w : inside)
        if (w->isVisible() && isSecretEntry(w)) return true;
    return false;
}

bool BarcodeKeyboardListener::dialogField(QWidget *focus)
{
    // Keys typed into a dialog's field (an amount, a phone number) are that
    // field's input, not a scan: a code it matches must not be rung up.
    if (!focus || !(qobject_cast<QLineEdit *>(focus) || qobject_cast<QAbstractSpinBox *>(focus) ||
                    qobject_cast<QTextEdit *>(focus) || qobject_cast<QPlainTextEdit *>(focus)))
        return false;
    for (QWidget *w = focus; w; w = w->parentWidget())
        if (qobject_cast<QDialog *>(w)) return true;
    return false;
}

bool BarcodeKeyboardListener::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride:
    case QEvent::KeyRelease:
        // A new press starts (or this one ended): forget the one delivered.
        m_seenEvent = nullptr;
        m_seenQueuedEnter = false;
        m_claimedEvent = nullptr;
        m_takenEnter = nullptr;
        break;
    case QEvent::KeyPress: {
        // A window takes each press once; the same event passed on to
        // controls is the same key.
        if (!watched->isWindowType() && event == m_seenEvent) {
            // At the control the window passed it to.
            if (event == m_takenEnter && watched == QApplication::focusWidget()) return true;
            break;
        }
        m_seenEvent = event;
        if (!static_cast<const QKeyEvent *>(event)->isAutoRepeat()) m_heardMs = now().clockMs;
        m_seenQueuedEnter = false;
        m_takenEnter = nullptr;
        QWidget *target = watched->isWidgetType() ? static_cast<QWidget *>(watched) : QApplication::focusWidget();
        if (dialogField(target)) {
            m_queue.clear();
            resetScannedCharCodes();
            break;
        }
        const auto *key = static_cast<const QKeyEvent *>(event);
        const Stamp at = stampOf(key);
        const std::optional<QString> code = isMainEnter(key) ? collected(at) : std::nullopt;
        const bool endsScan = code.has_value();
        keyBoardCallback(key, at);
        // A scan into the scan field is a fresh code: what the field held
        // before the burst (a code that found nothing) does not join it.
        if (endsScan && m_seenQueuedEnter && code->size() >= kFreshScanLength) {
            auto *line = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            if (line && line->property(kScanEntry).toBool() && line->text() != *code) line->setText(*code);
        }
        // The Enter that ends a scan is the scan's, not a press of the
        // button that happens to have the focus or of a dialog's default
        // button (an alert that opened by itself): the code goes to onScan
        // alone.
        if (endsScan && m_seenQueuedEnter && pressesControl(QApplication::focusWidget())) {
            m_takenEnter = event;
            // Sent straight to the button: this is its stop.
            if (!watched->isWindowType()) return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

bool BarcodeKeyboardListener::pressesControl(const QWidget *focus)
{
    if (!focus) return false;
    if (qobject_cast<const QAbstractButton *>(focus)) return true;
    for (const QWidget *w = focus; w; w = w->parentWidget())
        if (qobject_cast<const QDialog *>(w)) return true;
    return false;
}

bool BarcodeKeyboardListener::isMainEnter(const QKeyEvent *event)
{
    const int key = event->key();
    return !event->modifiers().testFlag(Qt::KeypadModifier) && (key == Qt::Key_Return || key == Qt::Key_Enter);
}

BarcodeKeyboardListener::Stamp BarcodeKeyboardListener::now()
{
    return {0, Clock::current().now().toMSecsSinceEpoch()};
}

BarcodeKeyboardListener::Stamp BarcodeKeyboardListener::stampOf(const QKeyEvent *event)
{
    Stamp s = now();
    s.key = event ? event->timestamp() : 0;
    return s;
}

bool BarcodeKeyboardListener::apart(const Stamp &before, const Stamp &after) const
{
    const qint64 gap = m_gap.count();
    if (before.key && after.key) {
        // A time that runs backwards (a wrapped window-system clock) parts them too.
        const auto d = qint64(after.key - before.key);
        return d < 0 || d > gap;
    }
    return after.clockMs - before.clockMs > gap;
}

std::optional<QString> BarcodeKeyboardListener::collected(const Stamp &at) const
{
    // What the queue's characters will do to the collection once taken.
    QString code = m_buffer.join(QString());
    qsizetype keys = m_buffer.size();
    std::optional<Stamp> last = m_lastKey;
    for (const Queued &q : m_queue) {
        if (q.claimed || q.c == QLatin1String("\n")) {
            code.clear();
            keys = 0;
            last.reset();
            continue;
        }
        if (last && apart(*last, q.at)) {
            code.clear();
            keys = 0;
        }
        code += q.c;
        ++keys;
        last = q.at;
    }
    if (keys == 0 || !last || apart(*last, at)) return std::nullopt;
    return code;
}

void BarcodeKeyboardListener::keyBoardCallback(const QKeyEvent *event, const Stamp &at)
{
    const bool keypad = event->modifiers().testFlag(Qt::KeypadModifier);
    const int key = event->key();
    const bool mainEnter = isMainEnter(event);
    // Keys without a character of their own (modifiers, arrows, function
    // keys, the whole numeric keypad) and characters above U+00FF.
    if (!mainEnter && (keypad || key > 0xFF || key < 0)) return;
    if (secretEntryFocused()) {
        m_queue.clear();
        resetScannedCharCodes();
        return;
    }
    if (!mainEnter) {
        enqueue({event->text(), at});
        return;
    }
    if (event == m_claimedEvent) return; // its end is queued already
    enqueue({QStringLiteral("\n"), at});
    m_seenQueuedEnter = true;
}

void BarcodeKeyboardListener::enqueue(Queued c)
{
    m_queue.push_back(std::move(c));
    if (m_drainPosted) return;
    m_drainPosted = true;
    QMetaObject::invokeMethod(this, &BarcodeKeyboardListener::drain, Qt::QueuedConnection);
}

void BarcodeKeyboardListener::drain()
{
    m_drainPosted = false;
    QPointer<BarcodeKeyboardListener> self(this);
    while (self && !m_queue.empty()) {
        Queued q = std::move(m_queue.front());
        m_queue.pop_front();
        if (q.claimed) {
            // The control that took this Enter acted on the code.
            resetScannedCharCodes();
            continue;
        }
        take(q.c, q.at);
    }
}

void BarcodeKeyboardListener::onKeyEvent(const QString &c) { take(c, now()); }

void BarcodeKeyboardListener::take(const QString &c, const Stamp &at)
{
    if (m_lastKey && apart(*m_lastKey, at)) resetScannedCharCodes();
    m_lastKey = at;
    if (c == QLatin1String("\n")) {
        const QString code = m_buffer.join(QString());
        resetScannedCharCodes();
        if (m_onScan) m_onScan(code);
        return;
    }
    m_buffer << c;
}

void BarcodeKeyboardListener::checkPendingCharCodesToClear()
{
    if (!m_lastKey) return;
    if (now().clockMs - m_lastKey->clockMs > m_gap.count()) resetScannedCharCodes();
}

void BarcodeKeyboardListener::resetScannedCharCodes()
{
    m_lastKey.reset();
    m_buffer = QStringList();
}
