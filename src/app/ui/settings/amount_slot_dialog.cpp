/*
 * Edits a list of amounts in memory and writes it to the setting only on submit. The constructor
 * builds the entry row, the scrolling grid and the submit button once, then starts getInfo(), a
 * coroutine that fills m_slots. add() and remove() change m_slots and call redraw(), which
 * rebuilds the tiles from that list, so the tiles hold no state of their own. A change between
 * portrait and landscape also redraws, because the number of columns depends on it.
 */
#include "ui/settings/amount_slot_dialog.h"

#include "helper/decimal_text.h"
#include "database/key_const.h"
#include "helper/dimen_helper.h"
#include "rules/pos_settings.h"
#include "rules/print_format.h"
#include "rules/weight_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/clear_layout.h"
#include "ui/settings/settings_dialog_frame.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

AmountSlotDialog::AmountSlotDialog(QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("AmountSlotDialog"), tr_("amount_slots"), parent)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    TextFieldOpts opts;
    opts.textInputType = KeyboardKind::Decimal;
    opts.inputFormatters.push_back(std::make_shared<DecimalTextInputFormatter>());
    // add() runs the form's save step first and then reads m_pending, which this callback fills.
    opts.savelVal = [this](const QString &v) { m_pending = v; };
    m_entry = new TrevkoTextField(tr_("enter_value"), opts, this);
    m_entry->setObjectName(QStringLiteral("amount"));
    row->addWidget(m_entry, 1);
    auto *addBtn = new TrevkoButton(tr_("add").toUpper(), [this] { add(); }, TrevkoButton::Opts{.curved = true});
    addBtn->setObjectName(QStringLiteral("add"));
    row->addWidget(addBtn);
    body()->addLayout(row);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("slotScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_grid = new QWidget(scroll);
    m_grid->setObjectName(QStringLiteral("slots"));
    auto *grid = new QGridLayout(m_grid);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(5);
    scroll->setWidget(m_grid);
    body()->addWidget(scroll, 1);

    auto *submitBtn = new TrevkoButton(tr_("btn_submit").toUpper(), [this] { submit(); }, TrevkoButton::Opts{.curved = true});
    submitBtn->setObjectName(QStringLiteral("submit"));
    body()->addWidget(submitBtn);
    // Started without being awaited: the constructor can return before the list is there, and
    // m_loaded tells when it has arrived.
    getInfo();
}

void AmountSlotDialog::fitToWindow(const QWidget *window)
{
    SettingsDialogFrame::fitToWindow(window);
    setMaximumHeight(480);
    // Without a window the dialog's own shape decides the orientation.
    const QWidget *w = window ? window : this;
    const bool portrait = w->height() >= w->width();
    // Rebuilds the tiles only when the orientation flips, not on each resize. A square window
    // counts as portrait; m_portrait starts false, so a first fit to an 800 x 600 window does not
    // redraw.
    if (portrait != m_portrait) {
        m_portrait = portrait;
        redraw();
    }
}

QCoro::Task<void> AmountSlotDialog::getInfo()
{
    // The dialog can be destroyed while the coroutine waits. The QPointer then turns null, and the
    // check after the wait leaves before a member is touched.
    QPointer<AmountSlotDialog> self(this);
    QStringList list;
    try {
        list = co_await WeightHelper().aList(this);
    } catch (const std::exception &e) {
        // A failed read is only logged: list stays empty, and the dialog still becomes loaded and
        // usable for adding amounts.
        qInfo().noquote() << "AmountSlotDialog:" << e.what();
    }
    if (!self) co_return;
    m_slots = list;
    m_loaded = true;
    redraw();
}

void AmountSlotDialog::redraw()
{
    // The cast holds because the constructor gives m_grid a QGridLayout and nothing here replaces
    // it.
    auto *grid = static_cast<QGridLayout *>(m_grid->layout());
    // Possibly redrawn from a tap on that tile: let the event end first.
    trevko::clearLayout(grid);
    const auto &t = trevko::theme();
    const int perRow = m_portrait ? 3 : 4;
    const double ratio = m_portrait ? 1.5 : 2.5;
    QPointer<AmountSlotDialog> self(this);
    for (int i = 0; i < m_slots.size(); ++i) {
        auto *tile = new QFrame(m_grid);
        tile->setObjectName(QStringLiteral("slot_%1").arg(i));
        tile->setStyleSheet(QStringLiteral("QFrame#slot_%1 { border: 1px solid %2; border-radius: 6px; }")
                                .arg(i)
                                .arg(trevko::css(t.divider)));
        // Gives 60 px in portrait (90 / 1.5) and 36 px in landscape (90 / 2.5).
        tile->setMinimumHeight(int(90 / ratio));
        auto *h = new QHBoxLayout(tile);
        h->setContentsMargins(6, 2, 2, 2);
        auto *text = new QLabel(m_slots[i], tile);
        text->setObjectName(QStringLiteral("slotText"));
        text->setAlignment(Qt::AlignCenter);
        h->addWidget(text, 1);
        // The button remembers a position, not an amount. That stays right because each change of
        // m_slots is followed by a redraw that makes new tiles with new positions.
        auto *close = entryRemoveButton(tile, this, [self, i] {
            if (self) self->remove(i);
        });
        h->addWidget(close);
        // Fills row by row: slot 5 lands in row 1, column 2 with three columns, and in row 1,
        // column 1 with four.
        grid->addWidget(tile, i / perRow, i % perRow);
        tile->show();
    }
    for (int c = 0; c < perRow; ++c) grid->setColumnStretch(c, 1);
    // Rounds up to the first row below the tiles: 7 slots in 3 columns give (7 + 2) / 3 = 3, and
    // the tiles use rows 0 to 2.
    grid->setRowStretch(int(m_slots.size() + perRow - 1) / perRow, 1);
}

void AmountSlotDialog::add()
{
    // Must come before m_pending is read, or the check below would judge an older value.
    trevkoForm::save(this);
    if (!decimaltext::isNumber(m_pending)) return; // "" or a lone "." is no amount
    const QString formatted = PrintFormat(this).setFormat(m_pending);
    // When addSlot() reports false, m_pending is kept and nothing is redrawn.
    if (!possettings::addSlot(m_slots, formatted)) return;
    m_pending.clear();
    redraw();
}

void AmountSlotDialog::remove(int index)
{
    if (index < 0 || index >= m_slots.size()) return;
    m_slots.removeAt(index);
    redraw();
}

void AmountSlotDialog::submit()
{
    if (m_slots.isEmpty()) {
        toast(tr_("add_min_one_value"));
        return;
    }
    // The one place where this dialog writes the setting; until here adding and removing touch
    // only m_slots.
    KeyConst::saveString(QStringLiteral("weight_amount"), possettings::joinSlots(m_slots));
    trevkoNav::closeDialog(this);
}
