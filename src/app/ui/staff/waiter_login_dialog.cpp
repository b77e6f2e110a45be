/*
 * Builds a fixed-size staff check that takes either a typed PIN or a scanned card, the choice
 * being made once in the constructor. The chosen child widget reports through a callback to
 * pinEntered or cardScanned, and both end in the caller's onSuccess. The argument tells the caller
 * who did the check: the typed text means it is still to be checked, an empty optional means it
 * matched here. closingOnSuccess supplies an onSuccess that turns this into a dialog result.
 */
#include "ui/staff/waiter_login_dialog.h"

#include "apis/api_response.h"
#include "helper/color_helper.h"
#include "ui/staff/pin_entry_field.h"
#include "ui/staff/pin_login_dialog.h"
#include "ui/staff/rfid_scan_view.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/trevko_btn.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

WaiterLoginDialog::WaiterLoginDialog(Params params, QWidget *parent) : QFrame(parent), m_p(std::move(params))
{
    setObjectName(QStringLiteral("WaiterLoginDialog"));
    m_title = m_p.title.value_or(trevko::tr(QStringLiteral("plz_type_pwd")));
    // A card returned here switches the dialog to card mode for good. Only one input is built
    // below, so pad() is null in card mode and scanView() is null otherwise.
    if (const auto card = staffCardToMatch(m_p.allowCard, m_p.waiter)) {
        m_cardMode = true;
        m_card = *card;
    }
    const double w = 420, h = 620;
    setFixedSize(int(w), int(h));
    // The theme's page colour: the light one under the dark theme's white text could not be read.
    trevko::pageBackground(this);
    auto *col = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    QToolButton *back = trevkoBtn::trevkoCloseBtn(this);
    back->setObjectName(QStringLiteral("waiterPinBack"));
    bar->addWidget(back);
    auto *t = new QLabel(m_title, this);
    t->setObjectName(QStringLiteral("waiterPinTitle"));
    t->setStyleSheet(QStringLiteral("font-size:18px;font-weight:600;"));
    bar->addWidget(t, 1);
    col->addLayout(bar);
    col->addSpacing(int(h * 0.03));
    // At a height of 620 this is 49.6, inside the 40 to 64 limits, so the disc is 49 pixels wide
    // and its icon 23.
    const int disc = int(std::clamp(h * 0.08, 40.0, 64.0));
    auto *lock = new QLabel(this);
    lock->setPixmap(trevko::iconPixmap(QStringLiteral("lock_outline"), int(disc * 0.48), ColorHelper::BASECLR()));
    lock->setObjectName(QStringLiteral("waiterPinLock"));
    lock->setFixedSize(disc, disc);
    lock->setAlignment(Qt::AlignCenter);
    QColor tint = ColorHelper::BASECLR();
    tint.setAlphaF(0.12);
    // HexArgb keeps the alpha of 0.12 in the colour text; the plain name() would drop it and paint
    // a solid disc. Half the width as radius makes the square label round.
    lock->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;font-size:%3px;color:%4;")
                            .arg(tint.name(QColor::HexArgb))
                            .arg(disc / 2)
                            .arg(int(disc * 0.48))
                            .arg(ColorHelper::BASECLR().name()));
    col->addWidget(lock, 0, Qt::AlignHCenter);
    col->addSpacing(int(h * 0.015));
    if (m_cardMode) {
        m_scan = RfidScanView::staffCard([this](const QString &c) { cardScanned(c); }, this);
        col->addWidget(m_scan, 1, Qt::AlignHCenter);
    } else {
        // With a width of 420 the button size comes to 54.6 and is raised to its lower limit of
        // 56; the other three values fall inside their limits.
        PinEntryField::Style st;
        st.dotSize = std::clamp(h * 0.025, 14.0, 22.0);
        st.fontSize = std::clamp(w * 0.07, 22.0, 34.0);
        st.buttonSize = std::clamp(w * 0.13, 56.0, 84.0);
        st.gap = std::clamp(w * 0.025, 10.0, 20.0);
        st.buttonColor = trevko::theme().dark ? QColor::fromRgba(0xFF1C1C1E) : QColor(Qt::white);
        st.textColor = trevko::theme().smallText;
        st.activeColor = ColorHelper::BASECLR();
        m_pad = new PinEntryField([this](const QString &pin) { pinEntered(pin); }, st, this);
        col->addWidget(m_pad, 1, Qt::AlignHCenter);
    }
}

void WaiterLoginDialog::pinEntered(const QString &typed)
{
    // No stored PIN is not the same as an empty one: an empty value is still set, so it goes on to
    // the comparison below.
    if (!m_p.pin) {
        if (m_p.onSuccess) m_p.onSuccess(typed);
        return;
    }
    if (staffSecretMatches(*m_p.pin, typed)) {
        if (m_p.onSuccess) m_p.onSuccess(std::nullopt);
        return;
    }
    showPinRefusal(this, typed);
}

// The mode is tested first because m_card is filled only in card mode; outside it nothing is
// compared.
void WaiterLoginDialog::cardScanned(const QString &card)
{
    // A card that does not match is ignored without a message.
    if (m_cardMode && staffSecretMatches(m_card, card) && m_p.onSuccess) m_p.onSuccess(std::nullopt);
}

WaiterLoginDialog *WaiterLoginDialog::closingOnSuccess(Params params)
{
    // The callback has to be in params before the dialog exists, so it shares a holder that is
    // filled after construction. The QPointer in it turns null when the dialog is deleted, and a
    // late callback then does nothing.
    auto holder = std::make_shared<QPointer<WaiterLoginDialog>>();
    params.onSuccess = [holder](std::optional<QString> typed) {
        if (!*holder) return;
        // Without a stored PIN, typing 1234 closes with the string "1234"; with a matching stored
        // PIN or card the result is true.
        if (typed) trevkoNav::closeDialog(*holder, QVariant(*typed));
        else trevkoNav::closeDialog(*holder, QVariant(true));
    };
    auto *d = new WaiterLoginDialog(std::move(params));
    *holder = d;
    // The dialog has no parent yet, so the caller must show it and take it over.
    return d;
}
