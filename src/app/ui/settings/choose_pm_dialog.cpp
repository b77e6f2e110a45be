/*
 * Lets the user pick a payment type and stores it under the key given to the constructor. The
 * choice is held as one index into m_types, with -1 for none. getData() loads the types and the
 * stored choice, choose() moves the index after a chip tap, and both end in redraw(), which
 * rebuilds the chips. save() turns the index into the text to store and closes the dialog.
 */
#include "ui/settings/choose_pm_dialog.h"

#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "rules/settings_page.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/flow_layout.h"
#include "ui/common/clear_layout.h"

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

ChoosePMDialog::ChoosePMDialog(QString key, QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("ChoosePMDialog"), tr_("select_payment_type"), parent), m_key(std::move(key))
{
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("paymentTypes"));
    m_flow = new FlowLayout(8, 5, m_chips);
    m_flow->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_chips);
    auto *saveBtn = new TrevkoButton(tr_("btn_save"), [this] { save(); }, TrevkoButton::Opts{.curved = true});
    saveBtn->setObjectName(QStringLiteral("save"));
    body()->addWidget(saveBtn);
    getData();
}

void ChoosePMDialog::getData()
{
    try {
        const QString stored = KeyConst::retriveString(m_key);
        m_types = DBPaymentType::getPaymenttype();
        // Needs m_types filled first, since the result is an index into it. If a read throws
        // before this, m_chosen keeps its initial -1 and no chip is selected.
        m_chosen = settingspage::preselectedPaymentType(m_types, m_key, stored);
    } catch (const std::exception &e) {
        qInfo().noquote() << "ChoosePMDialog:" << e.what();
    }
    redraw();
}

void ChoosePMDialog::choose(int index, bool selected)
{
    if (index < 0 || index >= int(m_types.size())) return;
    // Selecting replaces the earlier choice; deselecting clears it only for the current one. With
    // m_chosen at 2, choose(1, false) changes nothing and choose(2, false) gives -1.
    if (selected) m_chosen = index;
    else if (m_chosen == index) m_chosen = -1;
    redraw();
}

void ChoosePMDialog::redraw()
{
    // Possibly redrawn from a tap on that chip: let the event end first.
    trevko::clearLayout(m_flow);
    // The test for -1 has to come before the indexing, as size_t(-1) would be a huge index far
    // outside the list.
    const OptText chosenId = m_chosen >= 0 ? m_types[size_t(m_chosen)].id : OptText();
    QPointer<ChoosePMDialog> self(this);
    for (int i = 0; i < int(m_types.size()); ++i) {
        // The chip of the chosen type's id shows selected.
        const bool selected = m_chosen >= 0 && m_types[size_t(i)].id == chosenId;
        // The captured index stays valid because m_types is loaded only from the constructor.
        TrevkoChipButton *chip = trevkoCustom::chipUI1(m_types[size_t(i)].type.value_or(QString()), selected, this,
                                                       [self, i](bool on) {
                                                           if (self) self->choose(i, on);
                                                       },
                                                       18);
        chip->setObjectName(QStringLiteral("pm_%1").arg(i));
        chip->setParent(m_chips);
        m_flow->addWidget(chip);
        // Needed because setParent() leaves a widget hidden.
        chip->show();
    }
    m_chips->updateGeometry();
}

void ChoosePMDialog::save()
{
    // Both stay empty when nothing is chosen, so storing and closing below need no separate branch
    // for that case.
    QString value, name;
    if (m_chosen >= 0) {
        const PaymentMode &mode = m_types[size_t(m_chosen)];
        // The key goes along because it decides which property of the type is stored, while the
        // dialog's result is the type's name for any key.
        value = settingspage::paymentChoiceValue(mode, m_key);
        name = mode.type.value_or(QString());
    }
    KeyConst::saveString(m_key, value);
    trevkoNav::closeDialog(this, QVariant(name));
}
