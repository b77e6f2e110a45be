/*
 * Shows the people from DBWaiter as a list of flat buttons, lets one be marked, and closes with
 * that person or with the text "skip". The list is read once in the constructor. After that, each
 * tap goes through select(), which changes m_selected and has redraw() build the rows again. The
 * static open() turns the closing value into an Answer, while the opener installed at the end of
 * the file hands the same value back undecoded.
 */
#include "ui/placeorder/salesman_dialog.h"

#include "database/db_waiter.h"
#include "flows/billing_dialogs.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/payment_dialog_widgets.h"

#include <QHBoxLayout>
#include <QLayoutItem>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

SalesmanDialog::SalesmanDialog(QWidget *parent) : AlertFrame(parent)
{
    setObjectName(QStringLiteral("SalesmanDialog"));
    setMinimumWidth(360);
    column()->addWidget(AlertDialogStyle::title(this, trevko::tr(QStringLiteral("choose_person")), QStringLiteral("person")));
    auto *area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(area);
    m_rows = new QVBoxLayout(inner);
    m_rows->setContentsMargins(0, 0, 0, 0);
    area->setWidget(inner);
    column()->addWidget(area, 1);
    auto *buttons = new QHBoxLayout;
    m_submit = new QPushButton(trevko::tr(QStringLiteral("btn_submit")), this);
    m_submit->setObjectName(QStringLiteral("submit"));
    auto *skip = new QPushButton(trevko::tr(QStringLiteral("btn_skip")), this);
    skip->setObjectName(QStringLiteral("skip"));
    skip->setStyleSheet(QStringLiteral("QPushButton{background:#d32f2f;color:white;padding:8px;border-radius:6px;}"));
    // Submit is hidden until a row is chosen, and the check here also keeps an empty m_selected
    // from being dereferenced.
    connect(m_submit, &QPushButton::clicked, this, [this] {
        if (m_selected) trevkoNav::closeDialog(this, QVariant::fromValue(*m_selected));
    });
    connect(skip, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(QStringLiteral("skip"))); });
    buttons->addWidget(m_submit, 1);
    buttons->addWidget(skip, 1);
    column()->addLayout(buttons);
    // The rows refer to m_list by index, so the list has to be filled before redraw(), which also
    // needs m_rows and m_submit to be set.
    m_list = DBWaiter::getSalesmanList();
    redraw();
}

void SalesmanDialog::select(size_t index)
{
    // An index past the end keeps the earlier choice.
    if (index < m_list.size()) m_selected = m_list[index];
    redraw();
}

void SalesmanDialog::redraw()
{
    // takeAt() hands over the layout item, which is deleted here, while its widget goes to
    // paymentui::discard because the click being handled may come from that very button. The
    // closing stretch is an item without a widget, so discard gets null for it.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        paymentui::discard(item->widget());
        delete item;
    }
    for (size_t i = 0; i < m_list.size(); ++i) {
        const Waiter &w = m_list[i];
        // Compared by wid and not by row, so rows sharing a wid would be marked together.
        const bool sel = m_selected && m_selected->wid == w.wid;
        auto *row = new QPushButton(w.empCode.value_or(QString()) + QLatin1Char(' ') + w.fullname.value_or(QString()), this);
        row->setObjectName(QStringLiteral("salesman_%1").arg(i));
        row->setFlat(true);
        row->setStyleSheet(QStringLiteral("QPushButton{text-align:left;padding:8px;color:%1;}")
                               .arg(sel ? QString::fromLatin1(paymentui::kAccent) : trevko::css(trevko::theme().onSurface)));
        connect(row, &QPushButton::clicked, this, [this, i] { select(i); });
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    m_submit->setVisible(m_selected.has_value());
}

QCoro::Task<SalesmanDialog::Answer> SalesmanDialog::open(QWidget *context)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new SalesmanDialog, false);
    Answer a;
    // Closing without a value leaves waiter empty and skipped false, which callers can tell apart
    // from a skip.
    if (!r) co_return a;
    if (r->canConvert<Waiter>() && r->userType() == qMetaTypeId<Waiter>()) {
        a.waiter = r->value<Waiter>();
    } else if (r->toString() == QLatin1String("skip")) {
        a.skipped = true;
    }
    co_return a;
}

namespace {

// The billing screen opens this dialog by its name.
const bool registered = [] {
    billingdlg::install(QStringLiteral("SalesmanDialog"), [](QWidget *ctx, QVariantMap) -> QCoro::Task<DialogResult> {
        DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new SalesmanDialog, false);
        co_return r;
    });
    return true;
}();

} // namespace
