#pragma once
// The layout of the outlet's PLU scale labels: prefix, product-code digits
// and weight digits (plu_prefix, plu_prod_len, plu_weight_len), with an
// example code. Save stores the three and closes with "saved"; a length
// below 1 shows an error and stores nothing. Closing stores nothing.

#include "ui/settings/settings_dialog_frame.h"

#include <qcoro/qcorotask.h>

class QLabel;
class TextController;
class TrevkoTextField;

class PluFormatDialog : public SettingsDialogFrame {
    Q_OBJECT
public:
    explicit PluFormatDialog(QWidget *parent = nullptr);
    TrevkoTextField *prefixField() const { return m_prefix; }
    TrevkoTextField *productField() const { return m_product; }
    TrevkoTextField *weightField() const { return m_weight; }
    QString sample() const;
    QString errorText() const { return m_error; }
    bool loaded() const { return m_loaded; }
    void save();

private:
    QCoro::Task<void> load();
    void refresh();
    TrevkoTextField *field(const QString &labelKey, const QString &name, TextController *ctrl, const QString &hint,
                           bool digits);
    TextController *m_prefixCtrl, *m_productCtrl, *m_weightCtrl;
    TrevkoTextField *m_prefix = nullptr, *m_product = nullptr, *m_weight = nullptr;
    QLabel *m_sampleBox = nullptr;
    QLabel *m_errorLabel = nullptr;
    QString m_error;
    bool m_loaded = false;
};
