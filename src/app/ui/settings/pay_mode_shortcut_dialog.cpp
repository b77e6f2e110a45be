/*
 * Builds one single-character field for each payment mode read from the database and stores the
 * chosen keys as one setting. The content area has three states, drawn by redraw(): a progress
 * indicator while m_loading is set, a message when there are no modes, and otherwise the list of
 * fields. load() moves it out of the first state, then fills in the stored keys. save() pairs the
 * modes with their field texts and leaves checking and encoding to possettings::buildShortcuts().
 */
#include "ui/settings/pay_mode_shortcut_dialog.h"

#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "rules/pos_settings.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

PayModeShortcutDialog::PayModeShortcutDialog(QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("PayModeShortcutDialog"), QStringLiteral("Payment Mode Shortcuts"), parent)
{
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("shortcutContent"));
    new QVBoxLayout(m_content);
    m_content->layout()->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_content, 1);
    auto *saveBtn = new TrevkoButton(QStringLiteral("SAVE"), [this] { save(); }, TrevkoButton::Opts{.curved = true});
    saveBtn->setObjectName(QStringLiteral("save"));
    body()->addWidget(saveBtn);
    // m_loading is still true here, so this first draw puts up the progress indicator.
    redraw();
    QPointer<PayModeShortcutDialog> self(this);
    // A zero timer runs load() from the event loop, after the constructor has returned. With the
    // dialog as its context object, the timer is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [self] {
        if (self) self->load();
    });
}

void PayModeShortcutDialog::load()
{
    try {
        // The modes are assigned before the shortcuts are read. If reading the shortcuts throws,
        // the catch block still draws a row for each mode, with blank keys; if this call throws,
        // the list stays empty and the "No payment modes found." text appears.
        m_modes = DBPaymentType::getPaymenttype();
        const auto members = possettings::parseShortcuts(KeyConst::retriveString(QStringLiteral("pay_mode_shortcuts")));
        // The order matters: the flag must fall before redraw() or no fields are built, and
        // redraw() must come before the loop, which looks the fields up in m_fields.
        m_loading = false;
        redraw();
        for (const PaymentMode &m : m_modes) {
            const QString id = m.id.value_or(QString());
            if (QLineEdit *f = m_fields.value(id)) f->setText(possettings::shortcutOf(members, id).left(1));
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << "PayModeShortcutDialog:" << e.what();
        m_loading = false;
        redraw();
    }
}

void PayModeShortcutDialog::redraw()
{
    auto *col = static_cast<QVBoxLayout *>(m_content->layout());
    while (QLayoutItem *item = col->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // deleteLater() leaves the old widget alive until control returns to the event loop,
            // so it is hidden now to keep it from showing beside the new content.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over ownership of the layout item, but deleting the item does not delete
        // its widget, which is why the two are disposed of separately.
        delete item;
    }
    // The stored pointers refer to widgets just scheduled for deletion. Emptying the map before
    // the early returns below makes keyField() give null while no fields are shown.
    m_fields.clear();
    const auto &t = trevko::theme();
    if (m_loading) {
        col->addWidget(TrevkoProgress::CustProgress(m_content), 0, Qt::AlignCenter);
        return;
    }
    if (m_modes.empty()) {
        auto *none = new QLabel(QStringLiteral("No payment modes found."), m_content);
        none->setObjectName(QStringLiteral("noModes"));
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none);
        return;
    }
    auto *scroll = new QScrollArea(m_content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }"));
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget(scroll);
    inner->setAutoFillBackground(false);
    auto *v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *hint = new QLabel(QStringLiteral("Press Ctrl + the key on the billing screen to pay with that mode. One "
                                           "character each (a–z or 0–9)."),
                            inner);
    hint->setObjectName(QStringLiteral("hint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(t.smallText)));
    v->addWidget(hint);
    // The validator matches the whole text, and the "?" lets a field be left empty for a mode
    // without a shortcut. "k" and "7" are accepted, "-" is not.
    const QRegularExpression oneKey(QStringLiteral("[a-zA-Z0-9]?"));
    for (const PaymentMode &m : m_modes) {
        const QString id = m.id.value_or(QString());
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        auto *ctrl = new QLabel(QStringLiteral("Ctrl +"), inner);
        row->addWidget(ctrl);
        auto *field = new QLineEdit(inner);
        field->setObjectName(QStringLiteral("key_") + id);
        field->setMaxLength(1);
        field->setFixedWidth(44);
        field->setAlignment(Qt::AlignCenter);
        QFont f = field->font();
        f.setBold(true);
        field->setFont(f);
        field->setValidator(new QRegularExpressionValidator(oneKey, field));
        row->addWidget(field);
        auto *name = new QLabel(m.type.value_or(QString()), inner);
        name->setObjectName(QStringLiteral("name_") + id);
        row->addWidget(name, 1);
        v->addLayout(row);
        // The mode's id is the link between a row and its record: load() and save() both find the
        // field through it.
        m_fields.insert(id, field);
    }
    v->addStretch(1);
    // The layout is installed on the inner widget before this call; QScrollArea needs that order
    // to show the contents.
    scroll->setWidget(inner);
    col->addWidget(scroll);
}

void PayModeShortcutDialog::save()
{
    std::vector<possettings::ShortcutMode> modes;
    for (const PaymentMode &m : m_modes) {
        const QString id = m.id.value_or(QString());
        const QLineEdit *f = m_fields.value(id);
        // A mode with no field in the map is passed on with an empty key, so the list still covers
        // the whole of m_modes.
        modes.push_back({id, m.type.value_or(QString()), f ? f->text() : QString()});
    }
    const possettings::ShortcutSave r = possettings::buildShortcuts(modes);
    // On refusal the dialog stays open with the typed keys in place, so the user can correct them.
    if (!r.ok) {
        toast(r.message);
        return;
    }
    KeyConst::saveString(QStringLiteral("pay_mode_shortcuts"), r.json);
    trevkoNav::closeDialog(this, QVariant(true));
}
