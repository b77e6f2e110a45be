/*
 * Shows a small form for a discount as a percentage or an amount and closes with a QVariantMap
 * describing the choice, or with nothing. setKind() is the one switch between the two modes: it
 * stores the mode, then refreshes the labels and the quick-value chips. Chips, Enter and Apply all
 * end in submit(), which reads the text field, so the field is the single source of the value. At
 * program start the dialog registers itself by name with billingdlg, and callers reach open()
 * through that name.
 */
#include "ui/placeorder/quick_discount_dialog.h"

#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "provider/place_order_provider.h"
#include "ui/common/base_text.h"
#include "ui/common/clear_layout.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantMap>

namespace {
// Both tables must hold six entries, because rebuildChips() runs over a fixed count of six for
// either mode.
const int kPercentChips[] = {5, 10, 15, 20, 25, 50};
const int kAmountChips[] = {10, 20, 50, 100, 200, 500};

QString segmentStyle(bool selected)
{
    if (selected)
        return QStringLiteral("QPushButton{background:#1976D2;color:white;border:1px solid #1976D2;padding:6px 12px;}");
    // Unchosen, the blue is drawn on the dialog's surface: the shade of it that reads on the theme.
    return QStringLiteral("QPushButton{background:transparent;color:%1;border:1px solid %1;padding:6px 12px;}")
        .arg(trevko::css(trevko::onTheme(QColor(0x19, 0x76, 0xD2))));
}
} // namespace

// The running order's currency is used exactly as it stands, while the stored setting gets a blank
// added. With an empty setting the text would be that blank alone, and the last line turns it into
// "".
QString QuickDiscountDialog::currencyText()
{
    QString cur;
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) {
        cur = p->currency;
    } else {
        const QString stored = KeyConst::retriveString(QStringLiteral("currency"));
        cur = stored + QLatin1Char(' ');
    }
    return cur.trimmed().isEmpty() ? QString() : cur;
}

QuickDiscountDialog::QuickDiscountDialog(QString title, bool showClear, QWidget *parent)
    : QWidget(parent), m_currency(currencyText())
{
    trevko::dialogSurface(this, QStringLiteral("QuickDiscountDialog"));
    auto *lay = new QVBoxLayout(this);
    auto *t = new QLabel(title, this);
    t->setObjectName(QStringLiteral("title"));
    t->setStyleSheet(QStringLiteral("font-weight:bold;"));
    lay->addWidget(t);

    auto *seg = new QHBoxLayout;
    seg->setSpacing(0);
    m_percent = new QPushButton(QStringLiteral("Percent %"), this);
    m_percent->setObjectName(QStringLiteral("percentMode"));
    m_amount = new QPushButton(this);
    m_amount->setObjectName(QStringLiteral("amountMode"));
    for (QPushButton *b : {m_percent, m_amount}) {
        // Inside a QDialog, an auto-default button can be clicked by Enter pressed in the text
        // field. Enter is meant to reach submit() only through returnPressed.
        b->setAutoDefault(false);
        // The keyboard focus stays in the field when the mode is switched, so typing can go on at
        // once.
        b->setFocusPolicy(Qt::NoFocus);
        seg->addWidget(b, 1);
    }
    connect(m_percent, &QPushButton::clicked, this, [this] { setKind(Kind::Percent); });
    connect(m_amount, &QPushButton::clicked, this, [this] { setKind(Kind::Amount); });
    lay->addLayout(seg);

    m_chips = new QWidget(this);
    m_chipsLayout = new QHBoxLayout(m_chips);
    m_chipsLayout->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_chips);

    m_fieldLabel = new QLabel(this);
    m_fieldLabel->setObjectName(QStringLiteral("fieldLabel"));
    lay->addWidget(m_fieldLabel);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("discountField"));
    // Admits digits and points only, which rules out a minus sign. A text such as "1.2.3" still
    // gets through and is treated as no value in submit().
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), m_field));
    m_field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    connect(m_field, &QLineEdit::returnPressed, this, [this] { submit(); });
    lay->addWidget(m_field);

    auto *buttons = new QHBoxLayout;
    if (showClear) {
        auto *clear = new QPushButton(QStringLiteral("Clear"), this);
        clear->setObjectName(QStringLiteral("clear"));
        clear->setAutoDefault(false);
        connect(clear, &QPushButton::clicked, this, [this] {
            QVariantMap m;
            // This map carries no "value" key, so a reader has to look at "mode" first.
            m.insert(QStringLiteral("mode"), QStringLiteral("clear"));
            trevkoNav::closeDialog(this, QVariant(m));
        });
        buttons->addWidget(clear);
    }
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, std::nullopt); });
    auto *apply = new QPushButton(QStringLiteral("Apply"), this);
    apply->setObjectName(QStringLiteral("apply"));
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, [this] { submit(); });
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    lay->addLayout(buttons);

    // Comes last because it fills the labels and the chip row, which must exist by then.
    setKind(Kind::Percent);
}

// The text in the field is kept across a switch: a typed 10 changes from 10 percent to an amount
// of 10.
void QuickDiscountDialog::setKind(Kind k)
{
    m_kind = k;
    relabel();
    rebuildChips();
}

void QuickDiscountDialog::relabel()
{
    // The currency as the outlet writes it may end in a space ("INR ").
    const QString cur = m_currency.trimmed();
    // Trimmed for the brackets: "INR " gives "Amount (INR)". Without a currency the brackets are
    // left out.
    m_amount->setText(cur.isEmpty() ? QStringLiteral("Amount") : QStringLiteral("Amount (") + cur + QStringLiteral(")"));
    m_percent->setStyleSheet(segmentStyle(m_kind == Kind::Percent));
    m_amount->setStyleSheet(segmentStyle(m_kind == Kind::Amount));
    m_fieldLabel->setText(m_kind == Kind::Percent ? QStringLiteral("Discount %")
                                                  : QStringLiteral("Discount amount (") + cur + QStringLiteral(")"));
}

void QuickDiscountDialog::rebuildChips()
{
    // Out of the tree at once (a finder sees only the new ones); freed
    // later, as the old control may be the one being tapped.
    trevko::clearLayout(m_chipsLayout);
    const bool percent = m_kind == Kind::Percent;
    for (int i = 0; i < 6; ++i) {
        const int n = percent ? kPercentChips[i] : kAmountChips[i];
        // The untrimmed currency is used here, so its blank separates it from the number: "INR "
        // and 100 give "INR 100", and in percent mode 15 gives "15%".
        const QString label = percent ? QString::number(n) + QStringLiteral("%") : m_currency + QString::number(n);
        auto *chip = new QPushButton(label, m_chips);
        chip->setObjectName(QStringLiteral("chip_") + QString::number(n));
        chip->setAutoDefault(false);
        chip->setFocusPolicy(Qt::NoFocus);
        // A single tap finishes the dialog: the number goes into the field first because submit()
        // reads only from there.
        connect(chip, &QPushButton::clicked, this, [this, n] {
            m_field->setText(QString::number(n));
            submit();
        });
        m_chipsLayout->addWidget(chip);
    }
}

// With 12.5 in percent mode the result is mode "per" and value 12.5. An empty or unreadable text
// counts as 0, and a value that is not above 0 closes the dialog with nothing, just as Cancel
// does.
void QuickDiscountDialog::submit()
{
    bool ok = false;
    double v = m_field->text().trimmed().toDouble(&ok);
    if (!ok) v = 0;
    if (!(v > 0)) {
        trevkoNav::closeDialog(this, std::nullopt);
        return;
    }
    QVariantMap m;
    m.insert(QStringLiteral("mode"), m_kind == Kind::Percent ? QStringLiteral("per") : QStringLiteral("amt"));
    m.insert(QStringLiteral("value"), v);
    trevkoNav::closeDialog(this, QVariant(m));
}

void QuickDiscountDialog::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // Waits for the next turn of the event loop, so the focus is set after the showing is done.
    // With the field as the timer's context, the call is dropped if the field is destroyed first.
    QTimer::singleShot(0, m_field, [f = m_field] { f->setFocus(Qt::PopupFocusReason); });
}

QCoro::Task<DialogResult> QuickDiscountDialog::open(QWidget *context, QString title, bool showClear)
{
    auto *dialog = new QuickDiscountDialog(std::move(title), showClear);
    DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    co_return r;
}

namespace {

// The billing screen opens this dialog by its name.
const bool registered = [] {
    billingdlg::install(QStringLiteral("QuickDiscountDialog"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        const QString title = args.value(QStringLiteral("title")).toString();
        const bool showClear = args.value(QStringLiteral("showClear")).toBool();
        DialogResult r = co_await QuickDiscountDialog::open(ctx, title, showClear);
        co_return r;
    });
    return true;
}();

} // namespace
