/*
 * Shows the order's lines as tappable rows and answers those that were marked. The lines stay
 * fixed while the marked list is the dialog's state: tapRow() changes it and rowUI() redraws every
 * row from it. submit() closes the dialog with that list, and open() turns the closing value into
 * an optional for its caller. The rules for what counts as marked sit in orderdlg, so drawing and
 * toggling both go through them.
 */
#include "ui/orderactions/out_of_stock_item_dialog.h"

#include "apis/api_response.h"
#include "rules/order_dialog_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/tap_frame.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

Outofstockitemdialog::Outofstockitemdialog(std::vector<OrderDetailPojo> lines,
                                           std::optional<std::vector<OrderDetailPojo>> marked, QWidget *parent)
    : AlertFrame(parent), m_lines(std::move(lines)), m_marked(marked.value_or(std::vector<OrderDetailPojo>{}))
{
    trevko::dialogSurface(this, QStringLiteral("Outofstockitemdialog"));
    column()->addWidget(AlertDialogStyle::title(this, QStringLiteral("Select out of stock items"),
                                                QStringLiteral("inventory_2"), {.color = trevko::orange()}));
    auto *box = new QWidget;
    m_rows = new QVBoxLayout(box);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(6);
    m_area = orderui::scrolling(box, 420);
    column()->addWidget(m_area, 1);
    auto *submit = new TrevkoButton(orderui::tr(QStringLiteral("btn_submit")), [this] { this->submit(); });
    submit->setObjectName(QStringLiteral("submit"));
    column()->addWidget(submit);
    // Comes last because rowUI() needs both m_rows and m_area. Marks passed in by the caller show
    // from the first drawing; nullopt starts with none.
    rowUI();
}

void Outofstockitemdialog::rowUI()
{
    // A tap ends up here while the tapped row is still handling it, so the old rows must go
    // through orderui::clear(), which puts off their deletion. Deleting them directly would
    // destroy the row under its own handler.
    orderui::clear(m_rows);
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const bool on = orderdlg::isMarked(m_marked, m_lines[size_t(i)]);
        auto *row = new TapFrame([this, i] { tapRow(i); });
        row->setObjectName(QStringLiteral("line%1").arg(i));
        row->setProperty("marked", on);
        // The selector repeats the object name set above, so the tint stays on the row and does
        // not spread to its labels. Both have to change together.
        row->setStyleSheet(QStringLiteral("#line%1 { background: %2; border-radius: 8px; }")
                               .arg(i)
                               .arg(on ? trevko::css(trevko::withOpacity(trevko::orange(), 0.12))
                                       : QStringLiteral("transparent")));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 10, 8);
        auto *name = new QLabel(m_lines[size_t(i)].dishname.value_or(QString()), row);
        name->setFont(trevko::font(15, on ? QFont::Bold : QFont::Normal));
        name->setWordWrap(true);
        h->addWidget(name, 1);
        auto *mark = new QLabel(row);
        mark->setPixmap(trevko::iconPixmap(on ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked"),
                                           22, on ? trevko::orange() : trevko::grayColor()));
        h->addWidget(mark);
        m_rows->addWidget(row);
    }
    // Keeps a short list at the top. clear() removes this stretch along with the rows, so redraws
    // do not pile them up.
    m_rows->addStretch(1);
    orderui::fitScrolling(m_area, 420);
}

void Outofstockitemdialog::tapRow(int index)
{
    // The method is public, so an index outside the list is ignored.
    if (index < 0 || index >= int(m_lines.size())) return;
    orderdlg::toggleMarked(m_marked, m_lines[size_t(index)]);
    rowUI();
}

void Outofstockitemdialog::submit()
{
    // With nothing marked the dialog stays open, so a list sent by submit() holds at least one
    // line, and leaving the dialog is told apart as nullopt.
    if (m_marked.empty()) {
        ApiResponse().showMsg(this, QStringLiteral("Please select item"));
        return;
    }
    trevkoNav::closeDialog(this, QVariant::fromValue(m_marked));
}

void Outofstockitemdialog::fitToWindow(const QWidget *window)
{
    // Asks for 420 pixels, or nine tenths of a narrow screen: a width of 400 gives 360, one of
    // 1000 gives 420.
    setMinimumWidth(std::min(420, int(trevko::screenSize(window).width() * 0.9)));
}

QCoro::Task<std::optional<std::vector<OrderDetailPojo>>> Outofstockitemdialog::open(
    QWidget *ctx, std::vector<OrderDetailPojo> lines, std::optional<std::vector<OrderDetailPojo>> marked)
{
    auto *d = new Outofstockitemdialog(std::move(lines), std::move(marked));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, d);
    // Leaving the dialog, or a closing value of another type, gives nullopt.
    if (!r || r->metaType() != QMetaType::fromType<std::vector<OrderDetailPojo>>()) co_return std::nullopt;
    co_return r->value<std::vector<OrderDetailPojo>>();
}
