#pragma once
// The one way the app opens a dialog or a bottom sheet and waits for it:
// open it (never QDialog::exec()) and co_await the value it closes with.
//
//   auto r = co_await trevkoAlert::openAlertDialog(this, new ConfirmationAlert(...));
//   if (!guard) co_return;                 // the screen may be gone
//   if (r && r->toString() == "yes") ...
//
// A dialog's content closes it with trevkoNav::closeDialog(this, value); a
// tap on the dimmed barrier (where allowed), Escape on such a dialog and the
// close buttons close it with no value (std::nullopt).
//
// Tests script answers: DialogScript::push("ConfirmationAlert", QString("yes"))
// makes the next opening of that content answer at once without showing.
// The key is the content's objectName, or else its class name.

#include <QDialog>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

using DialogResult = std::optional<QVariant>;

class DialogHost : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Alert, BottomSheet, Progress };

    // Takes ownership of `content`; covers the window of `context`.
    DialogHost(QWidget *context, QWidget *content, Kind kind, bool barrierDismissible);
    ~DialogHost() override;

    QWidget *content() const { return m_content; }
    Kind kind() const { return m_kind; }
    const DialogResult &closedWith() const { return m_result; }
    bool isClosed() const { return m_closed; }

    // Closes the dialog with a value (none for std::nullopt).
    void closeWith(DialogResult result);
    // For a dialog that fills the window: no margin around the content, which
    // takes the window's size (a margin would grow the host past the window).
    void fillWindow();

    // Whether a tap on the barrier closes the dialog; a check function, when
    // set, decides each time.
    void setBarrierDismissible(bool on) { m_dismissible = on; }
    void setDismissCheck(std::function<bool()> check) { m_dismissCheck = std::move(check); }
    bool barrierDismissible() const;

    // The content's key for scripted answers.
    static QString keyOf(const QWidget *content);
    // The host that holds `w`, or null.
    static DialogHost *of(const QWidget *w);
    // Open hosts, the first opened first (topmost last).
    static QList<DialogHost *> openHosts();
    // The topmost open host over the window of `context` (any window when
    // context is null), optionally of one kind.
    static DialogHost *topmost(const QWidget *context, std::optional<Kind> kind = std::nullopt);

    // Simulates a tap on the barrier (what a tap beside the content does).
    void tapBarrier();

    // While a page opened from the dialog is up, the dialog steps aside:
    // hidden, and passed over as the topmost dialog; back when the page closes.
    void setSteppedAside(bool on);
    bool steppedAside() const { return m_steppedAside; }

    // Whether the barrier is painted over a picture of what lies beneath
    // (the platform shows no translucent windows) instead of being a
    // translucent window of its own.
    bool paintsPictureBeneath() const { return m_pictureBeneath; }

signals:
    // Emitted once when the dialog has closed (also when it is destroyed open).
    void dialogClosed();

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void reject() override;

private:
    void placeContent();
    void fitToWindow();
    void finishOnce();
    void takePictureBeneath();

    QPointer<QWidget> m_context;
    QPointer<QWidget> m_content;
    Kind m_kind;
    bool m_dismissible;
    std::function<bool()> m_dismissCheck;
    DialogResult m_result;
    bool m_closed = false;
    bool m_signalled = false;
    bool m_pictureBeneath = false;
    bool m_steppedAside = false;
    QPixmap m_beneath;
};

// Scripted dialog answers for tests (process-wide).
class DialogScript {
public:
    using Answer = std::function<DialogResult(QWidget *content)>;

    // The next opening of a dialog with this key answers `value`.
    static void push(const QString &key, DialogResult value);
    // The next opening of a dialog with this key answers what `fn` returns;
    // `fn` sees the built content (to check what it would show).
    static void pushFn(const QString &key, Answer fn);
    static bool hasPending(const QString &key);
    static void clear();
    // Keys of every dialog opened since the last clear(), scripted or shown.
    static QStringList opened();

    // Used by the helper: the answer for this content, if scripted.
    static std::optional<Answer> take(const QWidget *content);
    static void recordOpened(const QString &key);
};

namespace trevkoAlert {

// Shows any dialog content; `isClose` says whether a tap outside closes it.
QCoro::Task<DialogResult> openAlertDialog(QWidget *context, QWidget *content, bool isClose = true);
// Shows the content as a modal bottom sheet.
QCoro::Task<DialogResult> openBottomSheetDialog(QWidget *context, QWidget *content);
// The general form: any kind, any barrier rule.
QCoro::Task<DialogResult> openHosted(QWidget *context, QWidget *content, DialogHost::Kind kind,
                                     bool barrierDismissible,
                                     std::function<void(DialogHost *)> setup = {});

} // namespace trevkoAlert

namespace trevkoNav {

// Closes the dialog that holds `from` (or, when `from` is in none, the
// topmost dialog over its window) with `result`. False when nothing closed.
bool closeDialog(const QWidget *from, DialogResult result = std::nullopt);

// Closes "the current route": the dialog holding `from`, else the route
// handler installed by the navigator (the route table), else nothing.
bool pop(const QWidget *from, DialogResult result = std::nullopt);
void setRoutePopHandler(std::function<bool(const QWidget *, DialogResult)> handler);

// Opens a named route of the route table over `context` and completes with
// the value the page closes with. The navigator installs the opener; without
// one nothing opens and the result is none.
using RouteOpener = std::function<QCoro::Task<DialogResult>(QWidget *context, QString name, QVariant argument)>;
void setRouteOpener(RouteOpener opener);
QCoro::Task<DialogResult> openRoute(QWidget *context, QString name, QVariant argument = {});

} // namespace trevkoNav
