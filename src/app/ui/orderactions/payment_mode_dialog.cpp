/*
 * Shows payment modes as a grid of cards above a close and a submit button, and answers the mode
 * the user settles on. A tap only stores the choice and redraws the grid; the dialog closes with a
 * value once submit() finds a choice, and open() unpacks that value for the caller. The layout
 * follows the window: fit() sets the width and the column count on show, and resize events of the
 * dialog lead to sizeCards(), which gives the cards and the scroll area fixed sizes.
 */
#include "ui/orderactions/payment_mode_dialog.h"

#include "apis/api_response.h"
#include "rules/order_dialog_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/tap_frame.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Gap between cards in pixels; the grid layout and the arithmetic in sizeCards() have to use the
// same value.
constexpr int kSpacing = 10;
}

// The preselected mode becomes the current choice as it is, so submit() answers it when no card is
// tapped. drawGrid() comes last because it ends in sizeCards(), which needs both the grid and the
// scroll area.
PaymentModeDialog::PaymentModeDialog(std::vector<PaymentMode> modes, std::optional<PaymentMode> preselected,
                                     QWidget *parent)
    : QFrame(parent), m_modes(std::move(modes)), m_selected(std::move(preselected))
{
    setObjectName(QStringLiteral("PaymentModeDialog"));
    setAttribute(Qt::WA_StyledBackground);
    const QColor base = trevko::baseColor();
    // The id selector keeps background and corners off the child widgets, which a rule without a
    // selector would reach too.
    setStyleSheet(QStringLiteral("#PaymentModeDialog { background: %1; border-radius: 12px; }")
                      .arg(trevko::theme().dark ? QStringLiteral("#202124") : QStringLiteral("white")));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 12);
    root->setSpacing(12);

    auto *band = new QFrame(this);
    band->setObjectName(QStringLiteral("header"));
    band->setStyleSheet(QStringLiteral("#header { background: %1; border-top-left-radius: 12px;"
                                       " border-top-right-radius: 12px; }")
                            .arg(trevko::css(base)));
    auto *h = new QHBoxLayout(band);
    h->setContentsMargins(16, 12, 8, 12);
    auto *icon = new QLabel(band);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("payment"), 22, Qt::white));
    h->addWidget(icon);
    auto *title = new QLabel(orderui::tr(QStringLiteral("select_payment_type")), band);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("color: white;"));
    title->setFont(trevko::font(17, QFont::Bold));
    h->addWidget(title, 1);
    auto *close = new QToolButton(band);
    close->setObjectName(QStringLiteral("titleClose"));
    close->setToolTip(QStringLiteral("Close"));
    close->setAutoRaise(true);
    close->setIcon(trevko::icon(QStringLiteral("close"), 20, Qt::white));
    connect(close, &QToolButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    h->addWidget(close);
    root->addWidget(band);

    m_gridHost = new QWidget;
    m_grid = new QGridLayout(m_gridHost);
    m_grid->setContentsMargins(16, 0, 16, 0);
    m_grid->setSpacing(kSpacing);
    // The dialog filters its own events, so a change of its size reaches sizeCards() without a
    // resizeEvent override.
    installEventFilter(this);
    m_area = orderui::scrolling(m_gridHost);
    root->addWidget(m_area, 1);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::dividerColor())));
    root->addWidget(line);
    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(16, 0, 16, 0);
    buttons->setSpacing(12);
    auto *closeBtn = new QPushButton(trevko::icon(QStringLiteral("close"), 18, trevko::redColor()),
                                     orderui::tr(QStringLiteral("txt_close")), this);
    closeBtn->setObjectName(QStringLiteral("close"));
    closeBtn->setAutoDefault(false);
    closeBtn->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px;"
                                           " padding: 9px 14px; font-weight: 700; background: transparent; }")
                                .arg(trevko::css(trevko::redColor())));
    auto *submit = new QPushButton(trevko::icon(QStringLiteral("check"), 18, Qt::white),
                                   orderui::tr(QStringLiteral("btn_submit")), this);
    submit->setObjectName(QStringLiteral("submit"));
    submit->setAutoDefault(false);
    submit->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                         " padding: 10px 14px; font-weight: 700; }")
                              .arg(trevko::css(base)));
    connect(closeBtn, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    connect(submit, &QPushButton::clicked, this, [this] { this->submit(); });
    buttons->addWidget(closeBtn, 1);
    buttons->addWidget(submit, 1);
    root->addLayout(buttons);
    drawGrid();
}

void PaymentModeDialog::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    fit();
}

// Leaves 15 % of the width free on either side of a window wider than 700, otherwise 20 pixels,
// then keeps the result within 200 to 640. A window width of 800 gives 800 - 240 = 560, while 1000
// gives 700 and is cut to 640.
void PaymentModeDialog::fit()
{
    const QSize win = trevko::screenSize(this);
    const int margin = win.width() > 700 ? int(win.width() * 0.15) : 20;
    setFixedWidth(std::max(200, std::min(640, win.width() - 2 * margin)));
    setMaximumHeight(int(win.height() * 0.82));
    const int cols = orderdlg::modeColumns(win);
    // Only a new column count requires placing the cards again; for a new width alone the resize
    // event is enough to size them.
    if (cols != m_columns) {
        m_columns = cols;
        drawGrid();
    }
}

bool PaymentModeDialog::eventFilter(QObject *o, QEvent *e)
{
    // The resize is only observed: the base class's answer is returned, so the event still reaches
    // the dialog.
    if (o == this && e->type() == QEvent::Resize) sizeCards();
    return QFrame::eventFilter(o, e);
}

void PaymentModeDialog::sizeCards()
{
    // Columns share the width; cards are 1.05 times as wide as high.
    const int inner = width() - 32 - 12 - kSpacing * (m_columns - 1);
    // The 32 above is the grid's left and right margin of 16 each. With a width of 560 and 3
    // columns, inner is 560 - 32 - 12 - 20 = 496, so a card is 165 wide and 157 high. In a narrow
    // dialog the cards stop shrinking at 60.
    const int w = std::max(60, inner / std::max(1, m_columns));
    for (int i = 0; i < m_grid->count(); ++i)
        if (QWidget *card = m_grid->itemAt(i)->widget()) card->setFixedSize(w, int(w / 1.05));
    // The grid takes the height its rows need, scrolling beyond the dialog's.
    const int rows = (int(m_modes.size()) + m_columns - 1) / std::max(1, m_columns);
    // For 7 such cards, 3 rows need 3 * 157 + 2 * 10 + 4 = 495 pixels. An empty list needs 4,
    // which is raised to 40 below.
    const int needed = rows * int(w / 1.05) + std::max(0, rows - 1) * kSpacing + 4;
    // The limit comes from the maximum height set in fit(): a window 800 high gives 656 - 150 =
    // 506, so those 495 pixels fit without scrolling. Before fit() has run, the maximum is Qt's
    // very large default and does not limit the grid.
    const int room = std::max(120, maximumHeight() - 150);
    m_area->setFixedHeight(std::min(std::max(needed, 40), room));
}

// Rebuilds the cards from m_modes and m_selected, so a changed choice needs no separate restyling
// of the old and the new card.
void PaymentModeDialog::drawGrid()
{
    orderui::clear(m_grid);
    const QColor base = trevko::baseColor();
    for (int i = 0; i < int(m_modes.size()); ++i) {
        const PaymentMode &m = m_modes[size_t(i)];
        // Matched by id and not by position, because the preselected mode comes from the caller
        // without an index. A missing id counts as an empty string.
        const bool on = m_selected && m_selected->id.value_or(QString()) == m.id.value_or(QString());
        auto *card = new TapFrame([this, i] { tapCard(i); });
        card->setObjectName(QStringLiteral("mode%1").arg(i));
        card->setProperty("selected", on);
        card->setStyleSheet(on ? QStringLiteral("#mode%1 { background: %2; border: 2px solid %2; border-radius: 12px; }")
                                     .arg(i)
                                     .arg(trevko::css(base))
                               : QStringLiteral("#mode%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                                     .arg(i)
                                     .arg(trevko::css(trevko::withOpacity(base, 0.04)),
                                          trevko::css(trevko::withOpacity(base, 0.25))));
        auto *v = new QVBoxLayout(card);
        v->setContentsMargins(8, 10, 8, 10);
        v->addStretch(1);
        auto *icon = new QLabel(card);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(on ? trevko::iconPixmap(QStringLiteral("check_circle"), 30, Qt::white)
                           : trevko::iconPixmap(orderdlg::modeIcon(m.type), 30, base));
        v->addWidget(icon);
        auto *name = new QLabel(m.type.value_or(QString()), card);
        name->setObjectName(QStringLiteral("name"));
        name->setAlignment(Qt::AlignCenter);
        name->setWordWrap(true);
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 4);
        name->setFont(trevko::font(14, QFont::DemiBold));
        name->setStyleSheet(QStringLiteral("color: %1;").arg(on ? QStringLiteral("white") : trevko::css(trevko::theme().onSurface)));
        v->addWidget(name);
        v->addStretch(1);
        // Fills row by row: with 3 columns, index 4 lands in row 1, column 1. The column count is
        // a divisor here and must not be zero.
        m_grid->addWidget(card, i / m_columns, i % m_columns);
    }
    for (int c = 0; c < 6; ++c) m_grid->setColumnStretch(c, 0);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The new cards have no fixed size yet, and a redraw at an unchanged width raises no resize
    // event that would set it.
    sizeCards();
}

void PaymentModeDialog::tapCard(int index)
{
    if (index < 0 || index >= int(m_modes.size())) return;
    m_selected = m_modes[size_t(index)];
    drawGrid();
}

void PaymentModeDialog::submit()
{
    // Without a choice the dialog stays open after the message, so the user can still pick a card.
    if (!m_selected) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("select_payment_type")));
        return;
    }
    // The variant has to hold a PaymentMode itself, since open() drops a value of another type.
    trevkoNav::closeDialog(this, QVariant::fromValue(*m_selected));
}

QCoro::Task<std::optional<PaymentMode>> PaymentModeDialog::open(QWidget *ctx, std::vector<PaymentMode> modes,
                                                                std::optional<PaymentMode> preselected)
{
    auto *d = new PaymentModeDialog(std::move(modes), std::move(preselected));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, d);
    // Closing without a value ends as nullopt, so the caller can tell a cancelled dialog from an
    // answered one.
    if (!r || r->metaType() != QMetaType::fromType<PaymentMode>()) co_return std::nullopt;
    co_return r->value<PaymentMode>();
}
