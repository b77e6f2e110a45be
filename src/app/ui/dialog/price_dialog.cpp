/*
 * Shows an item's name and current price above a field in which a new price is typed. The
 * constructor builds three parts from top to bottom: the heading, the field filled with the
 * current price, and the submit button. Submit validates first and closes the dialog with the text
 * only if that succeeds; otherwise the dialog stays open. The result is text, so turning it into a
 * number is left to the caller.
 */
#include "ui/dialog/price_dialog.h"

#include "helper/dimen_helper.h"
#include "ui/common/base_text.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/field_rules.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PriceDialog::PriceDialog(const QString &itemName, const QString &currentPrice, QWidget *parent)
    : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("PriceDialog"));
    // Its own title row: tag tile, item name (two lines at most), current price.
    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    auto *tile = new QLabel(this);
    tile->setFixedSize(34, 34);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(trevko::iconPixmap(QStringLiteral("local_offer"), 20, trevko::baseColor()));
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 8px;")
                            .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.12))));
    head->addWidget(tile);
    auto *name = new QLabel(itemName, this);
    name->setObjectName(QStringLiteral("itemName"));
    name->setWordWrap(true);
    name->setStyleSheet(AlertDialogStyle::titleStyle());
    // Room for two lines and some padding: a line spacing of 24 gives 64. A longer name cannot
    // make the heading taller.
    name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 16);
    head->addWidget(name, 1);
    // Keeps showing the old price while the field below is edited.
    auto *price = new QLabel(currentPrice, this);
    price->setObjectName(QStringLiteral("currentPrice"));
    price->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; font-size: 16px;")
                             .arg(trevko::css(trevko::baseText())));
    head->addWidget(price);
    column()->addLayout(head);

    // Filled in completely before the field is made, as the options are handed over in its
    // constructor.
    TextFieldOpts opts;
    opts.hintTxt = QStringLiteral("0.0");
    opts.val = currentPrice;
    opts.textInputType = KeyboardKind::Decimal;
    opts.inputFormatters.push_back(std::make_shared<DecimalTextInputFormatter>());
    opts.autofocus = true;
    // The rule that validate() relies on at Submit; the key names the message for a missing price.
    opts.validatorFun = trevko::requiredNumber(QStringLiteral("empty_price"));
    m_field = new TrevkoTextField(trevko::tr(QStringLiteral("price")), opts, this);
    m_field->setObjectName(QStringLiteral("price"));
    column()->addWidget(m_field);
    auto *submit = new TrevkoButton(trevko::tr(QStringLiteral("btn_submit")),
                                    [this] {
                                        // Validation runs on Submit only.
                                        if (!trevkoForm::validate(this)) return;
                                        trevkoNav::closeDialog(this, QVariant(m_field->text()));
                                    },
                                    TrevkoButton::Opts{.curved = true});
    submit->setObjectName(QStringLiteral("submit"));
    column()->addWidget(submit);
}

// Sets one fixed width of at least 320, with fractions cut off: 280.5 gives 320 and 410.7 gives
// 410.
void PriceDialog::fitToWindow(const QWidget *window)
{
    setFixedWidth(qMax(320, int(DimenHelper::minDialogWidth(window))));
}
