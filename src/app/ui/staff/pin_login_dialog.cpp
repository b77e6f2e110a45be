/*
 * Decides whether a staff member may pass a guarded action, by PIN or by card. The dialog settles
 * its mode while it is built: if staffCardToMatch() yields a card it shows the scan view,
 * otherwise the PIN pad. Either input comes back through a callback to pinEntered() or
 * cardScanned(), and both use staffSecretMatches() for the verdict. A match runs onSuccess; a
 * mismatch shows a message and leaves the dialog open for another try.
 */
#include "ui/staff/pin_login_dialog.h"

#include "apis/api_response.h"
#include "helper/color_helper.h"
#include "database/key_const.h"
#include "ui/staff/pin_entry_field.h"
#include "ui/staff/rfid_scan_view.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/trevko_btn.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

std::optional<QString> staffCardToMatch(bool allowCard, const std::optional<Waiter> &waiter)
{
    if (!allowCard || !KeyConst::retriveVal(QStringLiteral("rfid_authentication"))) return std::nullopt;
    QString manager, card;
    // The two sources are never mixed: a given waiter without a card number yields no card, even
    // if the stored settings hold one.
    if (waiter) {
        manager = waiter->managerAccess.value_or(QString());
        card = waiter->cardNo.value_or(QString());
    } else {
        manager = KeyConst::retriveString(QStringLiteral("waiter_manger_access"));
        card = KeyConst::retriveString(QStringLiteral("waiter_cardno"));
    }
    // The manager flag is text and must read exactly "true"; a value such as "1" or an absent one
    // leads back to the PIN.
    if (manager != QLatin1String("true") || card.isEmpty()) return std::nullopt;
    return card;
}

bool isBuiltInPin(const QString &typed)
{
    // Every action PIN has the one built-in default, kept as its hash.
    return KeyConst::verifyPin(KeyConst::defaultString(QStringLiteral("pin_end_day")), typed);
}

// The order matters: an empty stored value and the built-in PIN are turned away before the
// comparison, so a stored default cannot be matched either. Cards pass through the same checks as
// PINs.
bool staffSecretMatches(const QString &stored, const QString &typed)
{
    // The built-in PIN is known to anyone: a gate left at it admits nothing.
    if (stored.isEmpty() || isBuiltInPin(typed)) return false;
    return KeyConst::verifyPin(stored, typed);
}

void showPinRefusal(QWidget *dialog, const QString &typed)
{
    ApiResponse().showMsg(dialog, isBuiltInPin(typed)
                                      ? QStringLiteral("The built-in PIN opens nothing: the shop sets its own PIN for this action.")
                                      : trevko::tr(QStringLiteral("invalid_pwd")));
}

PinLoginDialog::PinLoginDialog(Params params, QWidget *parent) : QFrame(parent), m_p(std::move(params))
{
    setObjectName(QStringLiteral("PinLoginDialog"));
    // Read once, at construction: a later change of the settings does not switch an open dialog.
    // Only one of m_pad and m_scan is created, so the other stays null for callers of the
    // accessors.
    if (const auto card = staffCardToMatch(m_p.allowCard)) {
        m_cardMode = true;
        m_card = *card;
    }
    const int w = 420;
    setFixedWidth(w);
    // The theme's page colour: the light one under the dark theme's white text could not be read.
    trevko::pageBackground(this);
    auto *col = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    QToolButton *close = trevkoBtn::trevkoCloseBtn(this);
    close->setObjectName(QStringLiteral("pinClose"));
    bar->addWidget(close);
    if (!m_p.title.isEmpty()) {
        auto *t = new QLabel(m_p.title, this);
        t->setObjectName(QStringLiteral("pinTitle"));
        t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
        bar->addWidget(t, 1);
    } else {
        bar->addStretch(1);
    }
    col->addLayout(bar);
    // Adds a centred line only for text that is present and not empty, so a missing heading or
    // message takes no room.
    auto line = [&](const OptText &text, const char *name) {
        if (!text || text->isEmpty()) return;
        auto *l = new QLabel(*text, this);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("font-weight:bold;"));
        col->addWidget(l);
    };
    line(m_p.heading, "pinHeading");
    line(m_p.message, "pinMessage");
    col->addSpacing(10);
    if (!m_p.prompt.isEmpty()) {
        auto *pr = new QLabel(m_p.prompt, this);
        pr->setObjectName(QStringLiteral("pinPrompt"));
        pr->setAlignment(Qt::AlignCenter);
        pr->setStyleSheet(QStringLiteral("font-size:18px;font-weight:bold;"));
        col->addWidget(pr);
        col->addSpacing(10);
    }
    if (m_cardMode) {
        m_scan = RfidScanView::staffCard([this](const QString &c) { cardScanned(c); }, this);
        col->addWidget(m_scan, 1, Qt::AlignHCenter);
    } else {
        PinEntryField::Style st;
        // With w at 420 the products are 25.2, 50.4 and 10.5. Font size and gap lie inside their
        // limits and stay, while the button size is raised to its minimum of 56. The limits matter
        // only if the width is changed.
        st.fontSize = std::clamp(w * 0.06, 22.0, 30.0);
        st.buttonSize = std::clamp(w * 0.12, 56.0, 80.0);
        st.gap = std::clamp(w * 0.025, 10.0, 18.0);
        st.dotSize = 20;
        st.buttonColor = trevko::theme().pageBg;
        st.textColor = trevko::theme().smallText;
        st.activeColor = ColorHelper::BASECLR();
        m_pad = new PinEntryField([this](const QString &pin) { pinEntered(pin); }, st, this);
        col->addWidget(m_pad, 1, Qt::AlignHCenter);
    }
}

// On a match, nothing of the dialog may be used after onSuccess, since that call may close it.
// After a refusal the pad empties itself, so nothing needs resetting here.
void PinLoginDialog::pinEntered(const QString &typed)
{
    if (staffSecretMatches(m_p.pin, typed)) {
        if (m_p.onSuccess) m_p.onSuccess();
        return;
    }
    showPinRefusal(this, typed);
}

void PinLoginDialog::cardScanned(const QString &card)
{
    // The mode check keeps a call from outside from passing as a card when the dialog was built
    // for a PIN.
    if (m_cardMode && staffSecretMatches(m_card, card)) {
        if (m_p.onSuccess) m_p.onSuccess();
        return;
    }
    ApiResponse().showMsg(this, QStringLiteral("Card not valid"));
}

PinLoginDialog *PinLoginDialog::forStoredPin(const QString &storedPin, const QString &title, const QString &prompt,
                                             bool allowCard)
{
    Params p;
    p.pin = storedPin;
    p.title = title;
    p.prompt = prompt;
    p.allowCard = allowCard;
    auto *dialog = new PinLoginDialog(std::move(p));
    QPointer<PinLoginDialog> self(dialog);
    // Set after construction because the callback needs the finished dialog. That is early enough,
    // as onSuccess is read only when a secret matches. The guarded pointer turns the call into
    // nothing if the dialog is already gone.
    dialog->m_p.onSuccess = [self] {
        if (self) trevkoNav::closeDialog(self, QVariant(true));
    };
    return dialog;
}

PinLoginDialog *PinLoginDialog::forPinKey(const QString &pinKey, const QString &title, const QString &prompt,
                                          bool allowCard)
{
    // The stored value is fetched now, so a PIN changed while the gate is open takes effect at the
    // next opening.
    return forStoredPin(KeyConst::retriveString(pinKey), title, prompt, allowCard);
}
