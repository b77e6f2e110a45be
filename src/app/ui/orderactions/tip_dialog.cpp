/*
 * Lets the user choose a tip as a percentage, a typed amount or none, and shows the resulting
 * payable amount. A tap or a keystroke ends in redraw(), which recomputes m_tip from the choice,
 * the typed text and the two totals, then rebuilds the option tiles. The continue button packs the
 * latest m_tip into a Json, which open() returns.
 */
#include "ui/orderactions/tip_dialog.h"

#include "database/key_const.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/tap_frame.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TipDialog::TipDialog(double grandTotal, double subTotal, QWidget *parent)
    : AlertFrame(parent), m_grand(grandTotal), m_sub(subTotal), m_currency(orderui::currency())
{
    trevko::dialogSurface(this, QStringLiteral("TipDialog"));
    m_tip.payable = m_grand;
    column()->addWidget(AlertDialogStyle::title(this, orderui::tr(QStringLiteral("txt_tip")),
                                                QStringLiteral("volunteer_activism"), {.showClose = false}));
    auto *grand = new QLabel(QStringLiteral("%1 : %2%3")
                                 .arg(orderui::tr(QStringLiteral("txt_grand_total")), m_currency,
                                      orderui::fmt(this, m_grand)),
                             this);
    grand->setObjectName(QStringLiteral("grandTotal"));
    grand->setFont(trevko::font(16, QFont::DemiBold));
    column()->addWidget(grand);

    auto *options = new QWidget(this);
    m_options = new QVBoxLayout(options);
    m_options->setContentsMargins(0, 0, 0, 0);
    m_options->setSpacing(10);
    column()->addWidget(options);

    TextFieldOpts opts;
    opts.hintTxt = orderui::tr(QStringLiteral("enter_tip_amount"));
    opts.textInputType = KeyboardKind::Decimal;
    opts.inputFormatters.push_back(std::make_shared<DecimalTextInputFormatter>());
    opts.onChange = [this](const QString &) { redraw(); };
    // Created once and hidden, outside any layout; redraw() inserts it under its tile when the
    // custom option is chosen.
    m_custom = new TrevkoTextField(QString(), opts, this);
    m_custom->setObjectName(QStringLiteral("customAmount"));
    m_custom->hide();

    auto *payLabel = new QLabel(orderui::tr(QStringLiteral("txt_payable_amount")), this);
    payLabel->setAlignment(Qt::AlignCenter);
    column()->addWidget(payLabel);
    m_payable = new QLabel(this);
    m_payable->setObjectName(QStringLiteral("payable"));
    m_payable->setAlignment(Qt::AlignCenter);
    m_payable->setFont(trevko::font(26, QFont::Bold));
    column()->addWidget(m_payable);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto *close = new TrevkoGRAYButton(orderui::tr(QStringLiteral("txt_close")), [this] { trevkoNav::closeDialog(this); });
    close->setObjectName(QStringLiteral("close"));
    // result() is called at the click, so it carries the tip of the last redraw.
    auto *go = new TrevkoButton(orderui::tr(QStringLiteral("btn_continue")),
                                [this] { trevkoNav::closeDialog(this, QVariant::fromValue(result())); });
    go->setObjectName(QStringLiteral("continue"));
    buttons->addWidget(close, 1);
    buttons->addWidget(go, 1);
    column()->addLayout(buttons);
    setMinimumWidth(420);
    // Runs last, since the redraw it triggers uses m_options, m_custom and m_payable.
    getInfo();
}

void TipDialog::getInfo()
{
    // The preference decides which amount the percentages apply to, so it is read before tipBase()
    // and the first redraw.
    m_pref = KeyConst::retriveString(QStringLiteral("tip_pref"));
    m_base = orderdlg::tipBase(m_grand, m_sub, m_pref);
    redraw();
}

// The rule selects by object name, so the tile must carry the same name or it gets no border; the
// labels inside stay unaffected.
QString TipDialog::trevkoDecor(bool selected, const QString &objectName)
{
    const QColor base = trevko::baseColor();
    return selected ? QStringLiteral("#%1 { background: %2; border: 2px solid %3; border-radius: 10px; }")
                          .arg(objectName, trevko::css(trevko::withOpacity(base, 0.12)), trevko::css(base))
                    : QStringLiteral("#%1 { background: transparent; border: 1px solid %2; border-radius: 10px; }")
                          .arg(objectName, trevko::css(trevko::dividerColor()));
}

// The choice code doubles as the percentage for the fixed tiles, so kTipCustom and kTipZero must
// differ from the percentages offered.
QWidget *TipDialog::optionTile(int choice, const QString &objectName, const QString &text, const QString &sub)
{
    auto *tile = new TapFrame([this, choice] { choose(choice); });
    tile->setObjectName(objectName);
    tile->setProperty("selected", m_choice == choice);
    tile->setStyleSheet(trevkoDecor(m_choice == choice, objectName));
    auto *v = new QVBoxLayout(tile);
    v->setContentsMargins(10, 10, 10, 10);
    auto *t = new QLabel(text, tile);
    t->setAlignment(Qt::AlignCenter);
    t->setFont(trevko::font(16, QFont::Bold));
    v->addWidget(t);
    if (!sub.isEmpty()) {
        auto *s = new QLabel(sub, tile);
        s->setObjectName(QStringLiteral("amount"));
        s->setAlignment(Qt::AlignCenter);
        v->addWidget(s);
    }
    return tile;
}

// The base is a double, so nothing is lost to integer division: 15 percent of a base of 200 shows
// 15 * 200 / 100 = 30.
QWidget *TipDialog::tipPerUI(int percent)
{
    return optionTile(percent, QStringLiteral("tip%1").arg(percent), QStringLiteral("%1%").arg(percent),
                      m_currency + orderui::fmt(this, percent * m_base / 100));
}

void TipDialog::choose(int choice)
{
    m_choice = choice;
    redraw();
}

void TipDialog::redraw()
{
    // Computed first, because the payable label below and result() both read m_tip. The typed text
    // is passed along whichever option is chosen.
    m_tip = orderdlg::tipFor(m_choice, m_custom->text(), m_grand, m_base);
    // The field is taken out of the layout before the clearing, so that it is not removed with the
    // tiles: it holds the typed amount and has to outlive each rebuild, including those its own
    // keystrokes cause.
    m_options->removeWidget(m_custom);
    orderui::clear(m_options);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    for (int p : {10, 15, 20}) row->addWidget(tipPerUI(p), 1);
    m_options->addLayout(row);
    m_options->addWidget(optionTile(orderdlg::kTipCustom, QStringLiteral("tipCustom"),
                                    orderui::tr(QStringLiteral("custom_tip_amount"))));
    // The typed amount stays while another option is chosen.
    const bool custom = m_choice == orderdlg::kTipCustom;
    if (custom) m_options->addWidget(m_custom);
    // Visibility is set on each pass, since a field outside the layout would otherwise stay
    // visible over the dialog.
    m_custom->setVisible(custom);
    m_options->addWidget(optionTile(orderdlg::kTipZero, QStringLiteral("tipNone"), orderui::tr(QStringLiteral("no_tip"))));
    m_payable->setText(m_currency + orderui::fmt(this, m_tip.payable));
}

// Amounts go out as formatted text, in the same format the dialog shows, and not as numbers. The
// stored preference is passed along unchanged.
Json TipDialog::result() const
{
    Json r = Json::object();
    r["tip_amount"] = ss(orderui::fmt(this, m_tip.amount));
    r["tip_percentage"] = ss(orderui::fmt(this, m_tip.percent));
    r["tip_preference"] = ss(m_pref);
    return r;
}

QCoro::Task<std::optional<Json>> TipDialog::open(QWidget *ctx, double grandTotal, double subTotal)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new TipDialog(grandTotal, subTotal));
    // Closing without continuing gives nullopt, which differs from choosing no tip: that still
    // answers a Json.
    if (!r || r->metaType() != QMetaType::fromType<Json>()) co_return std::nullopt;
    co_return r->value<Json>();
}
