/*
 * Edits a list of e-mail addresses held in m_addresses and sends it to the server as one joined
 * string. onEntry() adds an address as soon as the typed text qualifies, and remove() drops one by
 * its position; both then rebuild the rows through redraw(). updateEmails() sends the list and
 * updates the local "emails" setting once the reply is accepted, so changes to the list stay in
 * the dialog until then.
 */
#include "ui/settings/reporting_email_dialog.h"

#include "apis/waiter_api.h"
#include "database/key_const.h"
#include "rules/pos_settings.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/clear_layout.h"
#include "ui/settings/settings_dialog_frame.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

ReportingEmail::ReportingEmail(QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("ReportingEmail"), tr_("txt_reporting_email").toUpper(), parent),
      m_ctrl(new TextController(QString(), this))
{
    TextFieldOpts opts;
    opts.ctrl = m_ctrl;
    opts.textInputType = KeyboardKind::Email;
    m_entry = new TrevkoTextField(tr_("txt_email"), opts, this);
    m_entry->setObjectName(QStringLiteral("email"));
    body()->addWidget(m_entry);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll->viewport()->setAutoFillBackground(false);
    m_rows = new QWidget(scroll);
    m_rows->setObjectName(QStringLiteral("addresses"));
    auto *v = new QVBoxLayout(m_rows);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->setAlignment(Qt::AlignTop);
    m_rows->setAutoFillBackground(false);
    scroll->setWidget(m_rows);
    // Room for four addresses; more scroll.
    scroll->setMinimumHeight(4 * 40);
    body()->addWidget(scroll, 1);
    auto *submitBtn = new TrevkoButton(tr_("btn_submit").toUpper(), [this] { updateEmails(); },
                                       TrevkoButton::Opts{.curved = true});
    submitBtn->setObjectName(QStringLiteral("submit"));
    body()->addWidget(submitBtn);
    // Connected once m_rows and its layout are in place, since onEntry() may call redraw(), which
    // uses both.
    connect(m_ctrl, &TextController::textChanged, this, &ReportingEmail::onEntry);
    getEmails();
}

void ReportingEmail::getEmails()
{
    try {
        m_loaded = KeyConst::retriveString(QStringLiteral("emails"));
    } catch (const std::exception &e) {
        // After a failed read m_loaded keeps its earlier value, and the list is still built from
        // it below.
        qInfo().noquote() << "ReportingEmail:" << e.what();
    }
    // No empty first row, and no blanks kept around an address.
    m_addresses = possettings::splitEmails(m_loaded);
    redraw();
}

void ReportingEmail::onEntry(const QString &text)
{
    // Runs on each text change; the rules module decides from the text and the present list
    // whether there is an address to add. Without one, the typing is left alone.
    const std::optional<QString> add = possettings::emailToAdd(text, m_addresses);
    if (!add) return;
    m_addresses.append(*add);
    redraw();
    // The field is cleared last, when the address has already been copied into the list and drawn.
    m_ctrl->clear();
}

void ReportingEmail::remove(int index)
{
    if (index < 0 || index >= m_addresses.size()) return;
    m_addresses.removeAt(index);
    redraw();
}

void ReportingEmail::redraw()
{
    auto *v = static_cast<QVBoxLayout *>(m_rows->layout());
    trevko::clearLayout(v);
    const auto &t = trevko::theme();
    QPointer<ReportingEmail> self(this);
    for (int i = 0; i < m_addresses.size(); ++i) {
        auto *row = new QFrame(m_rows);
        row->setObjectName(QStringLiteral("address_%1").arg(i));
        row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The selector names this row's object. A bare QFrame rule would also put a border around
        // the label inside, as QLabel derives from QFrame.
        row->setStyleSheet(QStringLiteral("QFrame#address_%1 { border: 1px solid %2; border-radius: 6px; }")
                               .arg(i)
                               .arg(trevko::css(t.divider)));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 4, 4, 4);
        auto *text = new QLabel(m_addresses[i], row);
        text->setObjectName(QStringLiteral("addressText"));
        h->addWidget(text, 1);
        // The button remembers its position, which holds because each change to the list rebuilds
        // the rows. With three addresses, removing index 1 moves the last one from 2 to 1, and its
        // new button carries 1.
        auto *close = entryRemoveButton(row, this, [self, i] {
            if (self) self->remove(i);
        });
        h->addWidget(close);
        v->addWidget(row);
        row->show();
    }
    v->addStretch(1);
}

QCoro::Task<void> ReportingEmail::updateEmails()
{
    // A second submit while a request is under way ends here, so one dialog has at most one update
    // running.
    if (m_sending) co_return;
    QPointer<ReportingEmail> self(this);
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    // Joined once before the wait: the same string is sent and later stored, even if the list is
    // edited in between.
    const QString joined = possettings::joinEmails(m_addresses);
    waiterAPI::SettingUpdate update;
    // The stored cash drawer setting travels in the same request as the addresses.
    update.cashDrawer = KeyConst::retriveString(QStringLiteral("cash_drawer"));
    update.emails = joined;
    m_sending = true;
    Json reply;
    try {
        reply = co_await waiterAPI::update_setting(this, update);
    } catch (const std::exception &e) {
        qInfo().noquote() << "ReportingEmail: update failed:" << e.what();
    }
    // The flag is reset after failure as well as success, so the user can submit again. The guard
    // is needed because the dialog may have been destroyed during the wait.
    if (self) m_sending = false;
    if (!possettings::accepted(reply)) co_return;
    // Stored before the guard is tested: the server has accepted the list, so the local copy must
    // match it even when the dialog is gone.
    KeyConst::saveString(QStringLiteral("emails"), joined);
    if (!self) co_return;
    toast(tr_("update_success_msg"));
    trevkoNav::closeDialog(this);
}
