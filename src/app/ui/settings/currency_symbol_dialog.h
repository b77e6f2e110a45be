#pragma once
// The currency symbol receipts print in their total line
// (total_currency_symbol): a tile per common symbol and a field for any
// other. Save stores the field's text, trimmed, and closes with it; an empty
// field is refused. Closing stores nothing and closes with nothing.

#include "ui/settings/settings_dialog_frame.h"

class FlowLayout;
class TextController;
class TrevkoTextField;

class CurrencySymbolDialog : public SettingsDialogFrame {
    Q_OBJECT
public:
    explicit CurrencySymbolDialog(QWidget *parent = nullptr);
    QString selected() const { return m_selected; }
    TrevkoTextField *field() const { return m_field; }
    // What a tap on a symbol's tile does.
    void selectSymbol(const QString &symbol);
    void save();

private:
    void getPrefilledData();
    void redraw();
    TextController *m_ctrl;
    QString m_selected;
    QWidget *m_tiles;
    FlowLayout *m_flow;
    TrevkoTextField *m_field;
};
