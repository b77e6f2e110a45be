/*
 * Lets the user tick one dish in a list and returns that dish to the waiting caller. m_chosen is
 * the only record of the choice: a tap replaces it, and rowsUI() draws the ticks from it again, so
 * there is one pick at most. save() closes with a copy of the pick, which open() unpacks from the
 * dialog result.
 */
#include "ui/orderactions/free_item_dialog.h"

#include "apis/api_response.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// A dish passed in as chosen starts out ticked if its dishid is among the candidates, and can be
// saved without another tap.
FreeItemDialog::FreeItemDialog(std::vector<DishPojo> candidates, std::optional<DishPojo> chosen, QWidget *parent)
    : AlertFrame(parent), m_candidates(std::move(candidates)), m_chosen(std::move(chosen))
{
    trevko::dialogSurface(this, QStringLiteral("FreeItemDialog"));
    column()->addWidget(AlertDialogStyle::title(this, orderui::tr(QStringLiteral("choose_item")),
                                                QStringLiteral("card_giftcard"), {.showClose = false}));
    auto *box = new QWidget;
    m_rows = new QVBoxLayout(box);
    m_rows->setContentsMargins(0, 0, 0, 0);
    // Kept as a member because rowsUI() fits the area again on each rebuild.
    m_area = orderui::scrolling(box, 420);
    column()->addWidget(m_area, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *close = new QPushButton(orderui::tr(QStringLiteral("txt_close")), this);
    close->setObjectName(QStringLiteral("close"));
    close->setAutoDefault(false);
    close->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::darkRed()));
    auto *save = new QPushButton(orderui::tr(QStringLiteral("txt_save")), this);
    save->setObjectName(QStringLiteral("save"));
    save->setAutoDefault(false);
    save->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    buttons->addWidget(close);
    buttons->addWidget(save);
    column()->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    // The this-> is needed because the local button named save hides the method.
    connect(save, &QPushButton::clicked, this, [this] { this->save(); });
    setMinimumWidth(340);
    // Comes after m_rows and m_area are set, as it uses both.
    rowsUI();
}

void FreeItemDialog::rowsUI()
{
    orderui::clear(m_rows);
    for (int i = 0; i < int(m_candidates.size()); ++i) {
        const DishPojo &d = m_candidates[size_t(i)];
        // Compared by dishid because m_chosen is a separate copy; candidates that share a dishid
        // are ticked together.
        const bool ticked = m_chosen && m_chosen->dishid == d.dishid;
        auto *row = new TrevkoCheckBox(ticked, d.dishname.value_or(QString()), 15, QFont::Normal,
                                       [this, i] { tapRow(i); }, false);
        row->setObjectName(QStringLiteral("item%1").arg(i));
        m_rows->addWidget(row);
    }
    m_rows->addStretch(1);
    orderui::fitScrolling(m_area, 420);
}

// A second tap on the ticked row keeps it ticked, so there is no way back to nothing chosen. An
// index outside the list is ignored.
void FreeItemDialog::tapRow(int index)
{
    if (index < 0 || index >= int(m_candidates.size())) return;
    m_chosen = m_candidates[size_t(index)];
    rowsUI();
}

// With nothing chosen it shows a toast and leaves the dialog open.
void FreeItemDialog::save()
{
    if (!m_chosen) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("plz_select_min_item")));
        return;
    }
    trevkoNav::closeDialog(this, QVariant::fromValue(*m_chosen));
}

QCoro::Task<std::optional<DishPojo>> FreeItemDialog::open(QWidget *ctx, std::vector<DishPojo> candidates,
                                                          std::optional<DishPojo> chosen)
{
    auto *d = new FreeItemDialog(std::move(candidates), std::move(chosen));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, d);
    // A close without a result and a result of another type both become nullopt, so neither can
    // pass for a dish.
    if (!r || r->metaType() != QMetaType::fromType<DishPojo>()) co_return std::nullopt;
    co_return r->value<DishPojo>();
}
