/*
 * Builds a booking form for one dish and sends it as a single request. The constructor lets
 * getInfo decide between units and modifiers, then makes the fields, and redraw fills in what
 * depends on the state. Choices are written to the members first, and the affected part is drawn
 * again from them. doneClick validates, checks for an earlier unanswered request, sends, and
 * closes the dialog on success. selectDate and doneClick can outlive the dialog while they wait,
 * so they hold a QPointer and test it before touching a member again.
 */
#include "ui/inventory/item_recipe_consumption_dialog.h"

#include "apis/api_response.h"
#include "apis/cuisine_dish_api_stock.h"
#include "database/db_modifier.h"
#include "helper/clock.h"
#include "helper/dimen_helper.h"
#include "rules/recipe_document.h"
#include "rules/stock_dialog_rules.h"
#include "rules/stock_document.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/unanswered_send.h"
#include "ui/inventory/inventory_layout.h"
#include "ui/inventory/line_dialog.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString orEmpty(const OptText &v) { return v.value_or(QString()); }

} // namespace

IRConsumptionDialog::IRConsumptionDialog(DishPojo item, QWidget *parent)
    : QWidget(parent), m_item(std::move(item)), m_qty(new TextController(QStringLiteral("1"), this)),
      m_date(new TextController({}, this)), m_comment(new TextController({}, this))
{
    setObjectName(QStringLiteral("IRConsumptionDialog"));
    setAutoFillBackground(true);
    m_selectedDate = clockNow().date();
    // Has to run before the form is built, since the modifier section is made only if this has
    // filled m_modifierCats.
    getInfo();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *done = new QToolButton;
    done->setObjectName(QStringLiteral("doneBtn"));
    done->setAutoRaise(true);
    done->setIcon(trevko::icon(QStringLiteral("done"), 24, trevko::theme().primary));
    done->setIconSize(QSize(24, 24));
    connect(done, &QToolButton::clicked, this, [this] { doneClick(); });
    auto *gap = new QWidget;
    gap->setFixedWidth(5);
    const QString title = orEmpty(m_item.dishname) + QLatin1Char(' ') + orEmpty(m_item.purchasedUnitName);
    outer->addWidget(trevkoAppBar::trevkoAP2(title, this, {done, gap}));

    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("consumptionForm"));
    form->setMinimumWidth(int(DimenHelper::minDialogWidth(this)));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(10);
    const Validator qtyCheck = lineDialog::translated([](const QString &t) { return irconsumption::qtyError(t); });
    col->addWidget(lineDialog::qtyField(m_qty, qtyCheck, "txt_qty", "enter_qty", false));
    // The guarded pointer makes a late call of the date callback do nothing once the dialog is
    // gone.
    QPointer<IRConsumptionDialog> self(this);
    col->addWidget(lineDialog::field("dateField", "txt_date", "select_date", m_date, true, [self] {
        if (self) self->selectDate();
    }));
    // m_units and m_mods stay null when their section does not apply; rebuildUnits and preCatUI
    // test for that, so redraw can call both in any case.
    if (irconsumption::isWeight(m_item)) {
        m_units = new QWidget(form);
        m_units->setObjectName(QStringLiteral("unitChoice"));
        col->addWidget(m_units);
    }
    col->addWidget(lineDialog::commentField(m_comment, lineDialog::commentNeeded(), "txt_comment", "enter_comment"));
    if (!m_modifierCats.empty()) {
        col->addSpacing(15);
        auto *caption = new QLabel(tr_("txt_variations"));
        caption->setStyleSheet(QStringLiteral("font-weight: 700;"));
        col->addWidget(caption);
        col->addSpacing(5);
        m_mods = new QWidget(form);
        m_mods->setObjectName(QStringLiteral("modifiers"));
        col->addWidget(m_mods);
    }
    col->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area becomes the owner of the form and resizes it to its own width; the app bar
    // is outside it and stays in place.
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);
    redraw();
}

QCoro::Task<void> IRConsumptionDialog::open(QWidget *context, DishPojo item)
{
    auto *dialog = new IRConsumptionDialog(std::move(item));
    co_await trevkoAlert::openAlertDialog(context, dialog, true);
}

void IRConsumptionDialog::getInfo()
{
    // An item sold by weight starts on its purchased unit. Returning here leaves m_modifierCats
    // empty, so such an item gets no modifier section.
    if (irconsumption::isWeight(m_item)) {
        m_selectedUnitId = orEmpty(m_item.purchasedUnitId);
        return;
    }
    // The flag is text, and only the exact value "true" goes on; "True" or "1" would give no
    // modifiers.
    if (m_item.preflag != QLatin1String("true")) return;
    // The database is asked only when the dish came without categories. A failed query is logged
    // and leaves the list empty, so the dialog still opens, just without the modifier section.
    if (m_item.modifierCat.empty()) {
        try {
            m_item.modifierCat = DBModifier::getModifierList(orEmpty(m_item.dishid));
        } catch (const std::exception &e) {
            qWarning().noquote() << "recipe consumption modifiers:" << e.what();
        }
    }
    m_modifierCats = m_item.modifierCat;
    // Ticks belong to this booking only: every opening starts unticked.
    m_modifiers = m_item.pre;
    for (Pre &p : m_modifiers) p.isSelected = false;
}

void IRConsumptionDialog::redraw()
{
    m_date->setText(stockdlg::dateText(m_selectedDate));
    rebuildUnits();
    preCatUI();
}

void IRConsumptionDialog::rebuildUnits()
{
    if (!m_units) return;
    // Missing ids count as empty text. Ids 3 and 4 offer both units; 3 and 3, or two missing ids,
    // offer only the purchased one.
    const bool withUsed = orEmpty(m_item.usedUnitId) != orEmpty(m_item.purchasedUnitId);
    const QList<lineDialog::UnitRadio> radios = lineDialog::unitRadios(m_item, withUsed, m_selectedUnitId);
    lineDialog::drawUnitRadios(m_units, radios, {18, true, -1}, [this](const QString &id) { selectUnit(id); });
}

void IRConsumptionDialog::preCatUI()
{
    if (!m_mods) return;
    // Takes the old labels and buttons away together with their column, so the new column can be
    // installed on the same container.
    inventoryLayout::clear(m_mods);
    auto *col = new QVBoxLayout(m_mods);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    for (const ModifierCat &cat : m_modifierCats) {
        auto *name = new QLabel(orEmpty(cat.catName), m_mods);
        name->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
        col->addWidget(name);
        col->addSpacing(8);
        // i is an index into m_modifiers, not a position within the category, so the click handler
        // can pass it straight to toggleModifier. It stays valid because m_modifiers keeps its
        // size and order after getInfo.
        for (size_t i : irconsumption::modifiersOf(cat, m_modifiers)) {
            const Pre &p = m_modifiers[i];
            auto *b = new QToolButton(m_mods);
            b->setObjectName(QStringLiteral("mod_") + orEmpty(p.preid));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setAutoRaise(true);
            b->setText(orEmpty(p.prenm));
            b->setStyleSheet(QStringLiteral("font-size: 18px;"));
            b->setIcon(p.isSelected ? trevko::icon(QStringLiteral("check_box"), 22, QColor(0xFF0099CC))
                                    : trevko::icon(QStringLiteral("check_box_outline_blank"), 22,
                                                   trevko::theme().onSurface));
            b->setCheckable(true);
            // A click also flips the button's own check state, but m_modifiers decides: the redraw
            // that follows sets icon and state from it again.
            b->setChecked(p.isSelected);
            connect(b, &QToolButton::clicked, this, [this, i] { toggleModifier(i); });
            col->addWidget(b);
        }
    }
}

void IRConsumptionDialog::selectUnit(const QString &unitId)
{
    m_selectedUnitId = unitId;
    // Queued so that the radios are redrawn only after the tap that led here has been handled.
    QMetaObject::invokeMethod(this, [this] { rebuildUnits(); }, Qt::QueuedConnection);
}

void IRConsumptionDialog::toggleModifier(size_t index)
{
    // The method is public, so an index out of range is ignored here and never reaches the vector.
    if (index >= m_modifiers.size()) return;
    m_modifiers[index].isSelected = !m_modifiers[index].isSelected;
    // preCatUI discards the very button whose click is being handled, so it must wait for the
    // event loop. The queued call is dropped if the dialog is destroyed first.
    QMetaObject::invokeMethod(this, [this] { preCatUI(); }, Qt::QueuedConnection);
}

QCoro::Task<void> IRConsumptionDialog::selectDate()
{
    QPointer<IRConsumptionDialog> self(this);
    const QDate today = clockNow().date();
    const QDate shown = m_selectedDate.isValid() ? m_selectedDate : today;
    // The choice runs from 1 January 2018 to tomorrow: on 10 March the last day is 11 March.
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, shown, QDate(2018, 1, 1), today.addDays(1));
    // The dialog may have gone while the date was being chosen; a cancelled choice leaves the date
    // as it was.
    if (!self || !picked) co_return;
    m_selectedDate = *picked;
    redraw();
}

QCoro::Task<void> IRConsumptionDialog::doneClick()
{
    QPointer<IRConsumptionDialog> self(this);
    // m_sending turns away a second tap while the first is still waiting. It is set before the
    // first wait, and each later return with the dialog still alive clears it.
    if (m_sending || !trevkoForm::validate(this)) co_return;
    lineDialog::dropKeyboardFocus();
    // Unit and modifiers are fixed here, before the first wait; date, quantity and comment are
    // read when the request is built.
    const irconsumption::Choice c = irconsumption::choiceFor(m_item, m_selectedUnitId, m_modifiers);
    m_sending = true;
    // A consumption whose answer was lost may have taken the stock already.
    const QString key = unansweredSend::keyFor(QStringLiteral("damage_item_receipe"), orEmpty(m_item.dishid));
    if (!co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the item's stock before sending it again."))) {
        if (self) m_sending = false;
        co_return;
    }
    if (!self) co_return;
    const Json reply = co_await cuisineDishAPI::damage_item_receipe(
        stockdlg::dateText(m_selectedDate), orEmpty(m_item.dishid), m_qty->text(), c.unitId, m_comment->text(),
        c.modifierIds, this);
    // Comes before the test of self because the outcome must be recorded even if the dialog has
    // gone. It needs only key and reply, which belong to the coroutine and not to the dialog.
    unansweredSend::note(key, reply);
    if (!self) co_return;
    m_sending = false;
    if (stockdoc::isSuccess(reply, stockdoc::SuccessTest::Success1)) {
        // The dialog is closing: the message shows on the screen beneath.
        DialogHost *host = DialogHost::of(this);
        // Without a host, or with a host that has no parent, the message falls back to the dialog
        // itself.
        QWidget *beneath = host && host->parentWidget() ? host->parentWidget() : this;
        ApiResponse().showMsg(beneath, tr_("txt_add_success"));
        // Emitted before closeDialog, so listeners run while the dialog is still open.
        emit sendFinished(true);
        trevkoNav::closeDialog(this);
        co_return;
    }
    // After any other reply the dialog stays open with its entries, and Done works again.
    emit sendFinished(false);
}

