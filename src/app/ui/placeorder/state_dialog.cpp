/*
 * Lists the states from DBState as buttons and closes with the one tapped, with no separate
 * confirmation. open() shows the dialog and unpacks the CountryPojo from its result.
 */
#include "ui/placeorder/state_dialog.h"

#include "database/db_state.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

StateDialog::StateDialog(QWidget *parent) : AlertFrame(parent)
{
    setObjectName(QStringLiteral("StateDialog"));
    setMinimumWidth(340);
    column()->addWidget(AlertDialogStyle::title(this, trevko::tr(QStringLiteral("txt_choose")), QStringLiteral("place")));
    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(area);
    auto *rows = new QVBoxLayout(inner);
    m_states = DBState::getState();
    for (size_t i = 0; i < m_states.size(); ++i) {
        auto *b = new QPushButton(m_states[i].name.value_or(QString()), inner);
        b->setObjectName(QStringLiteral("state_%1").arg(i));
        b->setFlat(true);
        b->setFont(trevko::font(18));
        // Each button keeps its own copy of the state, so the tap does not depend on an index into
        // m_states.
        const CountryPojo st = m_states[i];
        connect(b, &QPushButton::clicked, this, [this, st] { trevkoNav::closeDialog(this, QVariant::fromValue(st)); });
        rows->addWidget(b);
    }
    rows->addStretch(1);
    area->setWidget(inner);
    column()->addWidget(area, 1);
}

QCoro::Task<std::optional<CountryPojo>> StateDialog::open(QWidget *context)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new StateDialog, true);
    // The exact type is checked before value() is called, because value() on another type would
    // give a default state that looks like a choice.
    if (!r || r->userType() != qMetaTypeId<CountryPojo>()) co_return std::nullopt;
    co_return r->value<CountryPojo>();
}
