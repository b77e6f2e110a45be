#pragma once
// How to print a credit, debit or goods-receipt note: "A4 PDF" (closes with
// "pdf"), "Thermal (58/80mm)" (closes with "thermal") or "Skip" (closes
// with nothing, as a tap beside it does). Installs itself as the note
// printer's prompt.

#include "ui/common/alert_dialog_style.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class NotePrintPrompt : public AlertFrame {
    Q_OBJECT
public:
    explicit NotePrintPrompt(const QString &title, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<QString>> open(QWidget *context, QString title);
};
