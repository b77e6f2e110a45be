/*
 * Draws the modifiers of each category as chips or as check rows and reports taps to the host
 * through two callbacks. Selection flags are only read here: the host's select callback is
 * expected to change the records and ask for a redraw. Quantities are the exception, since plus()
 * and minus() write them into the shared records before reporting. Widgets remember a modifier's
 * id and look the record up again with find() at each tap. Every redraw() rebuilds the blocks,
 * raises the generation number and may schedule default selections, which stop when the generation
 * has moved on.
 */
#include "ui/placeorder/modifier_chooser.h"

#include "helper/clock.h"
#include "rules/print_format.h"
#include "flows/punch_dialogs.h"
#include "provider/place_order_provider.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/base_text.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/flow_layout.h"
#include "ui/placeorder/entry_dialog_helpers.h"
#include "ui/common/tap_frame.h"
#include "ui/common/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString val(const OptText &t) { return t.value_or(QString()); }

// An absent, blank or non-numeric text counts as 0, so a modifier with such a price is drawn
// without one.
double num(const OptText &t)
{
    bool ok = false;
    const double v = val(t).trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

using entrydlg::clearLayout;

QWidget *headingBar(QWidget *parent)
{
    auto *bar = new QFrame(parent);
    bar->setFixedSize(4, 18);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(trevko::css(trevko::baseColor())));
    return bar;
}

} // namespace

// Works on the host's own records: the vector behind the pointer must outlive the chooser, and a
// change in it shows after the next redraw().
PreUI::PreUI(bool addonsQty, std::vector<ModifierCat> categories, std::vector<Pre> *modifiers, SelectFn onSelect,
             QtyFn onQty, bool setDefault, QWidget *parent)
    : QWidget(parent), m_addonsQty(addonsQty), m_categories(std::move(categories)), m_modifiers(modifiers),
      m_onSelect(std::move(onSelect)), m_onQty(std::move(onQty)), m_setDefault(setDefault)
{
    setObjectName(QStringLiteral("PreUI"));
    m_col = new QVBoxLayout(this);
    m_col->setContentsMargins(0, 0, 0, 0);
    m_col->setSpacing(10);
    redraw();
}

// For a caller without a list to share. The delegated constructor runs with no records and draws
// bare headings, so the second redraw() below is what brings in the choices. From then on plus()
// and minus() change the chooser's own copy, and the host learns of it through the callbacks
// alone.
PreUI::PreUI(bool addonsQty, std::vector<ModifierCat> categories, std::vector<Pre> ownModifiers, SelectFn onSelect,
             QtyFn onQty, bool setDefault, QWidget *parent)
    : PreUI(addonsQty, std::move(categories), static_cast<std::vector<Pre> *>(nullptr), std::move(onSelect),
            std::move(onQty), setDefault, parent)
{
    m_own = std::move(ownModifiers);
    m_modifiers = &m_own;
    redraw();
}

void PreUI::redraw(std::vector<ModifierCat> categories)
{
    m_categories = std::move(categories);
    redraw();
}

void PreUI::redraw()
{
    // Makes a default pass still waiting from an earlier drawing recognise that it is out of date.
    ++m_generation;
    clearLayout(m_col);
    for (const ModifierCat &cat : m_categories) m_col->addWidget(categoryBlock(cat));
    scheduleDefaults();
}

// Pairs a modifier's pretype with the category's id, keeping list order; an absent value on either
// side compares as empty text. The pointers lead into the live vector, so they must not be kept
// across a callback that could resize it.
std::vector<Pre *> PreUI::modifiersOf(const ModifierCat &cat) const
{
    std::vector<Pre *> out;
    if (!m_modifiers) return out;
    for (Pre &p : *m_modifiers)
        if (val(p.pretype) == val(cat.catId)) out.push_back(&p);
    return out;
}

QString PreUI::headingText(const ModifierCat &cat) const
{
    const int64_t max = cat.modifierSelection.value_or(0);
    // Without a positive limit the heading is the plain name. A limit of 2 adds a bracket with the
    // number 2 between the two translated words.
    if (max <= 0) return val(cat.catName);
    return val(cat.catName) + QStringLiteral(" (") + trevko::tr(QStringLiteral("txt_max")) + QLatin1Char(' ')
           + QString::number(max) + QLatin1Char(' ') + trevko::tr(QStringLiteral("txt_allowd")) + QLatin1Char(')');
}

QString PreUI::chipLabel(const Pre &pre) const
{
    QString label = val(pre.prenm);
    if (num(pre.preprice) != 0)
        label += QLatin1Char(' ') + entrydlg::screenCurrency() + PrintFormat(const_cast<PreUI *>(this)).setFormat(val(pre.preprice));
    return label;
}

// The first modifier speaks for its whole category: "Single" there gives chips even when add-on
// quantities are on. With quantities off, every category is drawn as chips.
bool PreUI::drawnAsRows(const ModifierCat &cat) const
{
    if (!m_addonsQty) return false;
    const std::vector<Pre *> mods = modifiersOf(cat);
    return mods.empty() || val(mods.front()->type) != QLatin1String("Single");
}

QWidget *PreUI::categoryBlock(const ModifierCat &cat)
{
    auto *block = new QWidget(this);
    block->setObjectName(QStringLiteral("cat_") + val(cat.catId));
    auto *col = new QVBoxLayout(block);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);

    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(headingBar(block));
    auto *name = new QLabel(headingText(cat), block);
    name->setObjectName(QStringLiteral("heading"));
    name->setFont(trevko::font(13, QFont::Bold));
    name->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::theme().onSurface)));
    head->addWidget(name, 1);
    col->addLayout(head);

    const std::vector<Pre *> mods = modifiersOf(cat);
    // A category without modifiers still shows its heading.
    if (mods.empty()) return block;
    if (drawnAsRows(cat)) {
        auto *rows = new QVBoxLayout;
        rows->setSpacing(8);
        for (Pre *p : mods) rows->addWidget(row(cat, *p));
        col->addLayout(rows);
    } else {
        auto *chips = new QWidget(block);
        auto *flow = new FlowLayout(6, 6, chips);
        for (Pre *p : mods) flow->addWidget(chip(cat, *p));
        col->addWidget(chips);
    }
    return block;
}

QWidget *PreUI::chip(const ModifierCat &cat, Pre &pre)
{
    const bool selected = pre.isSelected;
    const bool dark = trevko::theme().dark;
    auto *b = new QPushButton(trevko::literalText(chipLabel(pre)), this);
    b->setObjectName(QStringLiteral("pre_") + val(pre.preid));
    b->setCheckable(false);
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("selectedChip", selected);
    const QColor base = trevko::baseColor();
    const QColor faint = dark ? QColor(255, 255, 255, 28) : QColor(0, 0, 0, 12);
    const QColor border = dark ? QColor(255, 255, 255, 60) : QColor(0, 0, 0, 40);
    b->setStyleSheet(selected ? QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700;"
                                               " border: 1px solid %1; border-radius: 16px; padding: 6px 14px;"
                                               " font-size: 14px; }")
                                    .arg(trevko::css(base))
                              : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3;"
                                               " border-radius: 16px; padding: 6px 14px; font-size: 14px; }")
                                    .arg(trevko::css(faint), trevko::css(trevko::theme().onSurface),
                                         trevko::css(border)));
    const int64_t max = cat.modifierSelection.value_or(0);
    // The handler captures copies of the ids and not the Pre reference, because the host may
    // change or reallocate its list before the tap comes.
    const QString preid = val(pre.preid);
    const QString pretype = val(pre.pretype);
    connect(b, &QPushButton::clicked, this, [this, preid, pretype, max] {
        Pre *p = find(preid);
        if (!p) return;
        // A chosen variation stays until another one of its category replaces it.
        if (p->isSelected && val(p->type) == QLatin1String("Single")) return;
        // The host gets a copy of the record, as its handler may alter the list while it still
        // reads the argument. The callback is copied as well, so it stays alive if the handler
        // deletes this chooser.
        const Pre copy = *p;
        if (SelectFn f = m_onSelect) f(copy, max);
    });
    return b;
}

QWidget *PreUI::row(const ModifierCat &cat, Pre &pre)
{
    const bool selected = pre.isSelected;
    const int64_t max = cat.modifierSelection.value_or(0);
    const QString preid = val(pre.preid);
    auto *r = new TapFrame(
        [this, preid, max] {
            Pre *p = find(preid);
            // Unlike a chip, a row reports the tap on a selected modifier whatever its type;
            // switching it on or off is left to the host.
            if (!p || !m_onSelect) return;
            const Pre copy = *p;
            if (SelectFn f = m_onSelect) f(copy, max);
        },
        this);
    r->setObjectName(QStringLiteral("pre_") + preid);
    r->setProperty("selectedRow", selected);
    const QColor base = trevko::baseColor();
    r->setStyleSheet(selected ? QStringLiteral("TapFrame { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                    .arg(trevko::css(trevko::withOpacity(base, 0.08)),
                                         trevko::css(trevko::withOpacity(base, 0.4)))
                              : QStringLiteral("TapFrame { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                    .arg(trevko::css(trevko::theme().pageBg), trevko::css(trevko::dividerColor())));
    auto *line = new QHBoxLayout(r);
    line->setContentsMargins(10, 6, 10, 6);
    line->setSpacing(10);

    auto *box = new QLabel(r);
    box->setObjectName(QStringLiteral("check"));
    box->setFixedSize(20, 20);
    box->setAlignment(Qt::AlignCenter);
    if (selected) {
        box->setPixmap(trevko::iconPixmap(QStringLiteral("check"), 16, Qt::white));
        box->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(trevko::css(base)));
    } else {
        box->setStyleSheet(QStringLiteral("background: transparent; border: 2px solid %1; border-radius: 4px;")
                               .arg(trevko::css(trevko::mediumGrey())));
    }
    line->addWidget(box);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new QLabel(val(pre.prenm), r);
    name->setFont(trevko::font(14));
    name->setStyleSheet(QStringLiteral("color: %1; border: none; background: transparent;")
                            .arg(trevko::css(trevko::theme().onSurface)));
    texts->addWidget(name);
    if (num(pre.preprice) != 0) {
        auto *price = new QLabel(entrydlg::screenCurrency() + PrintFormat(this).setFormat(val(pre.preprice)), r);
        price->setObjectName(QStringLiteral("price"));
        price->setFont(trevko::font(12, QFont::Bold));
        price->setStyleSheet(
            QStringLiteral("color: %1; border: none; background: transparent;").arg(trevko::css(trevko::baseText())));
        texts->addWidget(price);
    }
    line->addLayout(texts, 1);

    // Only "Multi" modifiers get a stepper. Its buttons go through plus() and minus(), which need
    // the limit too because they can end in a selection.
    if (val(pre.type) == QLatin1String("Multi")) {
        auto *qty = new TrevkoQty(QString::number(pre.qty), [this, preid, max] { plus(preid, max); },
                                  [this, preid, max] { minus(preid, max); }, r);
        qty->setObjectName(QStringLiteral("qty_") + preid);
        line->addWidget(qty);
    }
    return r;
}

// Going up from 0 means choosing the modifier, so it takes the same path as a tap on the row and
// leaves the quantity to the host. Above 0 the record is changed first and then reported: 2
// becomes 3, and the host receives a copy holding 3.
void PreUI::plus(const QString &preid, int64_t max)
{
    Pre *p = find(preid);
    if (!p) return;
    if (p->qty == 0) {
        const Pre copy = *p;
        if (SelectFn f = m_onSelect) f(copy, max);
        return;
    }
    p->qty += 1;
    const Pre copy = *p;
    if (QtyFn f = m_onQty) f(copy);
}

// From 3 the quantity drops to 2 and only the quantity callback runs. From 1 it drops to 0 and
// both callbacks run. At 0 nothing happens.
void PreUI::minus(const QString &preid, int64_t max)
{
    Pre *p = find(preid);
    if (!p) return;
    if (p->qty > 1) {
        p->qty -= 1;
        const Pre copy = *p;
        if (QtyFn f = m_onQty) f(copy);
    } else if (p->qty == 1) {
        // The quantity goes to 0 and the tap unselects the modifier; the host
        // hears of the 0 first, so its record shows it after the toggle.
        p->qty = 0;
        const Pre copy = *p;
        // Both callbacks are copied out before either runs, so the second call needs nothing from
        // this object if the first made the host delete it.
        const SelectFn select = m_onSelect;
        const QtyFn onQty = m_onQty;
        QPointer<PreUI> self(this);
        if (onQty) onQty(copy);
        if (select) select(copy, max);
    }
}

// Searches the whole list regardless of category and returns the first match, so ids need to be
// unique across categories. Callers must handle null, which also comes back when there is no list.
Pre *PreUI::find(const QString &preid) const
{
    if (!m_modifiers) return nullptr;
    for (Pre &p : *m_modifiers)
        if (val(p.preid) == preid) return &p;
    return nullptr;
}

namespace {

// Waits 5 ms on the application's Clock, then runs the step if the chooser still exists. The
// arguments are taken by value because they must survive the wait inside the coroutine's frame.
QCoro::Task<void> selectDefaults(QPointer<PreUI> self, quint64 generation, std::function<bool(quint64)> step)
{
    co_await Clock::current().delay(std::chrono::milliseconds(5));
    if (!self) co_return;
    step(generation);
}

} // namespace

// Looks for a category with a selected count of 0 whose first modifier is "Single", and starts the
// delayed pass only if there is one. The pass checks the same conditions again, since the user may
// have chosen something in the meantime.
void PreUI::scheduleDefaults()
{
    if (!m_setDefault) return;
    bool any = false;
    for (const ModifierCat &cat : m_categories) {
        const std::vector<Pre *> mods = modifiersOf(cat);
        if (cat.selectedCount == 0 && !mods.empty() && val(mods.front()->type) == QLatin1String("Single")) any = true;
    }
    if (!any) return;
    // Remembers which drawing the pass belongs to. If redraw() runs before the pass does, the
    // numbers differ and the pass does nothing.
    const quint64 gen = m_generation;
    QPointer<PreUI> self(this);
    // Started from the event loop, so a host that redraws on the selection
    // never does so inside this redraw.
    QTimer::singleShot(0, this, [self, gen] {
        if (!self) return;
        selectDefaults(self, gen, [self](quint64 g) {
            if (!self) return false;
            PreUI *ui = self.data();
            // Each category drawn at generation g that still has no selection
            // gets its first variation; a host redraw schedules the rest.
            const std::vector<ModifierCat> cats = ui->m_categories;
            // Loops over a copy because a selection can make the host call redraw(), which
            // replaces m_categories.
            for (const ModifierCat &cat : cats) {
                // Checked before each category, since the previous selection may have deleted or
                // redrawn the chooser. The self test must come first: ui is a plain pointer and
                // dangles after a deletion. With two open categories, a redraw after the first
                // raises the generation from 4 to 5, this pass ends, and the pass scheduled by
                // that redraw takes the second.
                if (!self || ui->m_generation != g) return false;
                const std::vector<Pre *> mods = ui->modifiersOf(cat);
                if (cat.selectedCount != 0 || mods.empty() || val(mods.front()->type) != QLatin1String("Single"))
                    continue;
                // The selected count comes from the category copy and may be behind, so the live
                // records are asked too; a variation already chosen is not replaced by the
                // default.
                bool taken = false;
                for (const Pre *p : mods) taken = taken || p->isSelected;
                if (taken) continue;
                const Pre copy = *mods.front();
                if (SelectFn f = ui->m_onSelect) f(copy, cat.modifierSelection.value_or(0));
            }
            return true;
        });
    });
}

namespace {

// Set up during static initialisation, so a dialog can get a chooser through the openers without
// knowing PreUI. The new widget belongs to the parent passed in.
const bool registered = punchdialogs::install([](punchdialogs::Openers &o) {
    o.modifierChooser = [](QWidget *parent, punchdialogs::ModifierChooserArgs a) -> QWidget * {
        return new PreUI(a.addonsQty, std::move(a.categories), std::move(a.modifiers), std::move(a.onSelect),
                         std::move(a.onQty), a.setDefault, parent);
    };
});

} // namespace
