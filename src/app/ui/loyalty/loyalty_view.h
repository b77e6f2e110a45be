#pragma once
// What the loyalty dialogs draw with: the dialog frame (app bar with its
// close strip, a body drawn anew from the dialog's state), labelled texts,
// buttons, offer chips and the points/offers tabs.

#include "helper/clock.h"
#include "ui/common/alert_dialog_style.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TextController;
class TrevkoFilledButton;

namespace loyaltyui {

// A dialog of the checkout's loyalty step. The title bar's close strip runs
// `onClose` (the dialog closes with nothing when it is not given).
class LoyaltyFrame : public AlertFrame {
    Q_OBJECT
public:
    LoyaltyFrame(const QString &objectName, const QString &title, std::function<void()> onClose = {},
                 QWidget *parent = nullptr);
    // The body, emptied for a redraw.
    QVBoxLayout *body() const { return m_body; }
    void clearBody();
    // Resizes to the drawn body (after a redraw).
    void settle();

protected:
    void fitToWindow(const QWidget *window) override;

private:
    QWidget *m_bodyHost;
    QVBoxLayout *m_body;
    QScrollArea *m_scroll;
    int m_maxHeight = 0;
};

QLabel *text(const QString &value, const QString &name, int size = 15, bool bold = false,
             const QColor *colour = nullptr);
TrevkoFilledButton *button(const QString &label, const QString &name, std::function<void()> onTap);
TrevkoFilledButton *redButton(const QString &label, const QString &name, std::function<void()> onTap);
// Two widgets beside each other, equally wide.
QHBoxLayout *sideBySide(QWidget *a, QWidget *b);
// A chip of an offer: filled in the base colour with white bold text when selected.
QWidget *offerChip(const QString &label, bool selected, const QString &name, std::function<void()> onTap);
// The "Current Point" and "Offers" tabs; the active one in the base colour.
QWidget *tabs(const QString &activeTab, std::function<void(QString)> onTab);
// A bordered box with a text.
QWidget *box(const QString &value, const QString &name);
// The "Redeem later" and "Redeem now" buttons beside each other.
QHBoxLayout *redeemLaterOrNow(std::function<void()> later, std::function<void()> now);
// The one-time-code field in a form of its own (checked before verifying)
// and the verify button under it, added to `into`; gives the form.
QWidget *addCodeForm(QVBoxLayout *into, TextController *code, std::function<void()> onVerify,
                     const QString &hint = {});
// Starts the dialog's search a moment after it opens (the phone came with
// it), unless the dialog is gone by then.
template <class Dialog>
void searchSoon(Dialog *dialog)
{
    [](QPointer<Dialog> self) -> QCoro::Task<void> {
        co_await Clock::current().delay(std::chrono::milliseconds(10));
        if (self) co_await self->searchCust();
    }(QPointer<Dialog>(dialog));
}
void toast(QWidget *context, const QString &value);
void dropFocus();
QString tl(const char *key);

} // namespace loyaltyui
