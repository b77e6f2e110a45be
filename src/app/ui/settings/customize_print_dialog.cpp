/*
 * Shows a switch per receipt element, stores a flip at once and opens a follow-up dialog for the
 * rows that have one. The constructor draws a loading label, getInfo() fills m_rows a moment
 * later, and rowsUI() rebuilds the body from it. One index addresses the same row in m_rows,
 * m_switchSlots and printcustomize::receiptRows(), so the three must keep the same order. A flip
 * runs through change(), which updates the setting and m_rows before setSwitch() draws the switch
 * afresh. The end of the code registers this dialog and the PDF one with billingdlg by name.
 */
#include "ui/settings/customize_print_dialog.h"

#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "helper/dimen_helper.h"
#include "rules/print_customize.h"
#include "ui/settings/settings_dialog_frame.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "ui/settings/currency_symbol_dialog.h"
#include "ui/settings/customize_pdf_dialog.h"
#include "ui/settings/kot_comment_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

CustomizePrintDialog::CustomizePrintDialog(QWidget *parent) : TallDialogFrame(parent)
{
    setObjectName(QStringLiteral("CustomizePrintDialog"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#CustomizePrintDialog { background: %1; border-radius: 8px; }")
                      .arg(trevko::css(trevko::theme().surface)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget *bar = trevkoAppBar::trevkoAP(trevko::tr(QStringLiteral("customize_your_printer")), this);
    outer->addWidget(bar);
    m_content = new QVBoxLayout;
    m_content->setContentsMargins(10, 10, 10, 10);
    outer->addLayout(m_content, 1);
    rowsUI();
    QPointer<CustomizePrintDialog> self(this);
    // The delay lets the constructor return with the loading label in place before the settings
    // are read. With this as context, the timer is dropped if the dialog is destroyed first.
    QTimer::singleShot(10, this, [self] {
        if (self) self->getInfo();
    });
}

// Fills m_rows all or nothing: if reading a setting throws, the rows gathered so far are dropped,
// because rowsUI() takes a non-empty m_rows as a list matching receiptRows(). An empty one brings
// the loading label.
void CustomizePrintDialog::getInfo()
{
    m_rows.clear();
    try {
        for (const auto &r : printcustomize::receiptRows()) {
            const QString key = QString::fromLatin1(r.key);
            m_rows.push_back({trevko::tr(QString::fromLatin1(r.label)), key, KeyConst::retriveVal(key)});
        }
    } catch (const std::exception &e) {
        qInfo().noquote() << "CustomizePrintDialog:" << e.what();
        m_rows.clear();
    }
    rowsUI();
}

TrevkoSwitch *CustomizePrintDialog::rowSwitch(int index) const
{
    // While the loading label is up there are no slots, so even index 0 gives null.
    if (index < 0 || index >= int(m_switchSlots.size())) return nullptr;
    return m_switchSlots[size_t(index)]->findChild<TrevkoSwitch *>();
}

void CustomizePrintDialog::rowsUI()
{
    if (m_body) {
        m_content->removeWidget(m_body);
        // Deletion waits for the event loop, so the old body is hidden now to keep it from showing
        // beside the new one.
        m_body->hide();
        m_body->deleteLater();
    }
    // These pointers lead into the body just discarded and must go with it.
    m_switchSlots.clear();
    const auto &t = trevko::theme();
    if (m_rows.empty()) {
        auto *loading = new QLabel(trevko::tr(QStringLiteral("loading_data")), this);
        loading->setObjectName(QStringLiteral("loading"));
        loading->setAlignment(Qt::AlignCenter);
        loading->setMinimumHeight(120);
        m_body = loading;
        m_content->addWidget(m_body);
        return;
    }
    m_body = new QWidget(this);
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    auto *chip = new ItemMasterChip(trevko::tr(QStringLiteral("cash_counter")), true, [] {}, m_body);
    chip->setObjectName(QStringLiteral("cashCounterChip"));
    auto *chipRow = new QHBoxLayout;
    chipRow->addWidget(chip);
    chipRow->addStretch(1);
    col->addLayout(chipRow);
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("receiptRows"));
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#receiptRows { border: 1px solid %1; border-radius: 6px; }")
                              .arg(trevko::css(t.divider)));
    auto *list = new QWidget(scroll);
    auto *lv = new QVBoxLayout(list);
    lv->setContentsMargins(10, 4, 10, 4);
    lv->setSpacing(0);
    const auto &table = printcustomize::receiptRows();
    // getInfo() added one entry per table row in table order, so i is valid for both lists.
    for (int i = 0; i < int(m_rows.size()); ++i) {
        auto *row = new QWidget(list);
        row->setObjectName(QStringLiteral("receiptRow_%1").arg(i));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 8, 0, 8);
        auto *title = new QLabel(printcustomize::receiptRowTitle(i, QString::fromLatin1(table[size_t(i)].label),
                                                                 m_rows[size_t(i)].label),
                                 row);
        title->setObjectName(QStringLiteral("title"));
        title->setWordWrap(true);
        h->addWidget(title, 1);
        // The slot stays in the row for good, so setSwitch() can swap the switch alone without
        // rebuilding the list around it.
        auto *slot = new QWidget(row);
        slot->setObjectName(QStringLiteral("switchSlot"));
        auto *sl = new QHBoxLayout(slot);
        sl->setContentsMargins(0, 0, 0, 0);
        h->addWidget(slot);
        // The slot has to be in m_switchSlots before setSwitch(i), which looks it up by that
        // index.
        m_switchSlots.push_back(slot);
        setSwitch(i);
        lv->addWidget(row);
        auto *divider = new QFrame(list);
        divider->setFrameShape(QFrame::HLine);
        divider->setFixedHeight(1);
        divider->setStyleSheet(QStringLiteral("border: none; background: %1;").arg(trevko::css(t.divider)));
        lv->addWidget(divider);
    }
    lv->addStretch(1);
    scroll->setWidget(list);
    col->addWidget(scroll, 1);
    m_content->addWidget(m_body, 1);
}

// Replaces the switch in a slot with a new one showing m_rows[index].value. The index must exist
// in both m_rows and m_switchSlots.
void CustomizePrintDialog::setSwitch(int index)
{
    QWidget *slot = m_switchSlots[size_t(index)];
    if (TrevkoSwitch *old = slot->findChild<TrevkoSwitch *>()) {
        old->hide();
        // Deletion is deferred because a flip arrives here from the old switch's own callback.
        // Unparenting it at once keeps rowSwitch() from finding it while it waits.
        old->setParent(nullptr);
        old->deleteLater();
    }
    QPointer<CustomizePrintDialog> self(this);
    // The state passed in is ignored, since change() negates the value in m_rows instead.
    TrevkoSwitch *sw = trevkoCustom::trevkoSwitch(m_rows[size_t(index)].value, [self, index](bool) {
        if (self) self->change(index);
    });
    sw->setObjectName(QStringLiteral("switch_%1").arg(index));
    sw->setParent(slot);
    slot->layout()->addWidget(sw);
    sw->show();
}

// Works from the value in m_rows, not from what the switch shows: a true becomes false, is saved,
// and the switch is redrawn to match. The follow-up opens only when the new value is true, so
// switching off asks nothing.
QCoro::Task<void> CustomizePrintDialog::change(int index)
{
    if (index < 0 || index >= int(m_rows.size())) co_return;
    QPointer<CustomizePrintDialog> self(this);
    PrefModel row = m_rows[size_t(index)];
    row.value = !row.value;
    KeyConst::saveVal(row.key, row.value);
    m_rows[size_t(index)] = row;
    setSwitch(index);
    const printcustomize::FollowUp follow = printcustomize::receiptRows()[size_t(index)].followUp;
    if (row.value && follow != printcustomize::FollowUp::None) {
        QWidget *next = follow == printcustomize::FollowUp::KotComment ? static_cast<QWidget *>(new KotCommentDialog)
                                                                        : static_cast<QWidget *>(new CurrencySymbolDialog);
        // Whatever the follow-up does, the switch stays as stored.
        const DialogResult r = co_await trevkoAlert::openAlertDialog(this, next, true);
        (void)r;
    }
    // The dialog may have been destroyed while the follow-up was open, so its members are touched
    // only if the pointer still holds.
    if (!self) co_return;
    if (index < int(m_switchSlots.size())) setSwitch(index);
}

namespace customizedialogs {

QCoro::Task<void> openPrint(QWidget *context)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new CustomizePrintDialog, true);
    (void)r;
}

QCoro::Task<void> openPdf(QWidget *context)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new CustomizePdfDialog, true);
    (void)r;
}

} // namespace customizedialogs

namespace {
// The printer section's rows A-4 and A-4-a open these by name.
const bool g_installed = [] {
    // Registered during static initialisation, so no start-up code has to call for it. The openers
    // return no value because the dialogs store their settings themselves.
    billingdlg::install(QStringLiteral("CustomizePrintDialog"), [](QWidget *context, QVariantMap) -> QCoro::Task<DialogResult> {
        co_await customizedialogs::openPrint(context);
        co_return std::nullopt;
    });
    billingdlg::install(QStringLiteral("CustomizePdfDialog"), [](QWidget *context, QVariantMap) -> QCoro::Task<DialogResult> {
        co_await customizedialogs::openPdf(context);
        co_return std::nullopt;
    });
    return true;
}();
} // namespace
