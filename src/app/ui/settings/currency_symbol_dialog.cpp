/*
 * Lets the user take a currency symbol from a tile or type one, and stores the text of the field.
 * Tiles and field meet in the shared text controller: a tile tap writes its symbol there, and
 * save() reads the field. m_selected only tells redraw() which tile to highlight. The constructor
 * builds the widgets and then loads the stored symbol, which draws the tiles again.
 */
#include "ui/settings/currency_symbol_dialog.h"

#include "database/key_const.h"
#include "rules/settings_page.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/flow_layout.h"
#include "ui/common/clear_layout.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

CurrencySymbolDialog::CurrencySymbolDialog(QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("CurrencySymbolDialog"), tr_("select_currency_symbol"), parent),
      m_ctrl(new TextController(QString(), this))
{
    m_tiles = new QWidget(this);
    m_tiles->setObjectName(QStringLiteral("symbolTiles"));
    m_flow = new FlowLayout(8, 8, m_tiles);
    m_flow->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(m_tiles);
    // Tops the layout's own spacing up to a gap of 15 px: with a spacing of 10 this adds 5.
    body()->addSpacing(15 - body()->spacing());
    TextFieldOpts opts;
    opts.ctrl = m_ctrl;
    m_field = new TrevkoTextField(tr_("custom_symbol"), opts, this);
    m_field->setObjectName(QStringLiteral("symbol"));
    body()->addWidget(m_field);
    addCloseSaveRow([this] { save(); });
    redraw();
    getPrefilledData();
}

void CurrencySymbolDialog::getPrefilledData()
{
    try {
        QString symbol = KeyConst::retriveString(QStringLiteral("total_currency_symbol"));
        // Without a symbol of its own for the total line, the dialog starts from the general
        // currency setting.
        if (symbol.isEmpty()) symbol = KeyConst::retriveString(QStringLiteral("currency"));
        // Trimmed because the tiles are compared by exact text: " $ " would match no tile, "$"
        // can.
        m_selected = symbol.trimmed();
        m_ctrl->setText(m_selected);
    } catch (const std::exception &e) {
        qInfo().noquote() << "CurrencySymbolDialog:" << e.what();
    }
    redraw();
}

void CurrencySymbolDialog::selectSymbol(const QString &symbol)
{
    // Changes only what is shown; nothing is stored until save().
    m_selected = symbol;
    m_ctrl->setText(symbol);
    redraw();
}

void CurrencySymbolDialog::redraw()
{
    trevko::clearLayout(m_flow);
    const auto &t = trevko::theme();
    const QStringList &symbols = settingspage::currencySymbols();
    QPointer<CurrencySymbolDialog> self(this);
    for (int i = 0; i < symbols.size(); ++i) {
        // A copy, so that the click handler below owns its text and does not depend on the list or
        // the loop.
        const QString symbol = symbols[i];
        // A stored symbol that is not among the common ones leaves all tiles unmarked and appears
        // in the field alone.
        const bool on = symbol == m_selected;
        auto *tile = new QPushButton(symbol, m_tiles);
        tile->setObjectName(QStringLiteral("symbol_%1").arg(i));
        tile->setProperty("selectedTile", on);
        tile->setMinimumSize(56, 44);
        tile->setCursor(Qt::PointingHandCursor);
        // The marked style uses %2 for both text and border, and arg() fills both places with the
        // same colour.
        tile->setStyleSheet(
            on ? QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 700; font-size: 16px; "
                                "border: 1.5px solid %2; border-radius: 8px; padding: 6px 10px; }")
                     .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.12)), trevko::css(trevko::baseColor()))
               : QStringLiteral("QPushButton { background: transparent; color: %1; font-size: 16px; "
                                "border: 1px solid %2; border-radius: 8px; padding: 6px 10px; }")
                     .arg(trevko::css(t.onSurface), trevko::css(t.divider)));
        connect(tile, &QPushButton::clicked, this, [self, symbol] {
            if (self) self->selectSymbol(symbol);
        });
        m_flow->addWidget(tile);
        tile->show();
    }
    m_tiles->updateGeometry();
}

void CurrencySymbolDialog::save()
{
    // Reads the field and not m_selected, so a typed symbol wins over the tile tapped before it.
    // Text made only of blanks becomes empty and is refused, with the dialog left open.
    const QString symbol = m_field->text().trimmed();
    if (symbol.isEmpty()) {
        toast(tr_("empty_value"));
        return;
    }
    // The stored text and the dialog's result are the same trimmed symbol.
    KeyConst::saveString(QStringLiteral("total_currency_symbol"), symbol);
    trevkoNav::closeDialog(this, QVariant(symbol));
}
