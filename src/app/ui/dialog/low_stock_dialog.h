/*
 * Declares a frame that keeps two lists of JSON records and builds a row widget for each record.
 */
#pragma once
// The low-stock and expiring-stock alert shown after a sign-in download.
#include "model/record_rules.h"

#include <QFrame>

#include <vector>

class QVBoxLayout;

class LowStockDialog : public QFrame {
    Q_OBJECT
public:
    LowStockDialog(std::vector<Json> lowStock, std::vector<Json> expiryStock, QWidget *parent = nullptr);

private:
    QWidget *lowRowUI(const Json &item);
    QWidget *expiryRowUI(const Json &item);
    QWidget *_sectionTitle(const QString &title, const QString &icon);
    QString tr_(const char *key) const;

    // Held by value, so the caller's lists need not outlive the dialog.
    std::vector<Json> m_lowStock;
    std::vector<Json> m_expiryStock;
};
