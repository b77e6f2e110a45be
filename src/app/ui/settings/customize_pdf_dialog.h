#pragma once
// The A4 tax-invoice PDF: colour theme, the two header labels, bank details,
// terms and eighteen switches in five sections. Every change is stored at
// once (a text on every keystroke); no save button, closing returns nothing.

#include "ui/settings/customize_print_dialog.h"

#include "ui/settings/settings_dialog_frame.h"

#include <QFrame>
#include <QString>

#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

class CustomizePdfDialog : public TallDialogFrame {
    Q_OBJECT
public:
    struct PdfSection {
        QString title;
        std::vector<PrefModel> rows;
    };

    explicit CustomizePdfDialog(QWidget *parent = nullptr);
    bool loaded() const { return m_loaded; }
    QString theme() const { return m_theme; }
    const std::vector<PdfSection> &sections() const { return m_sections; }
    QLineEdit *gstinField() const { return m_gstin; }
    QLineEdit *badgeField() const { return m_badge; }
    QPlainTextEdit *bankField() const { return m_bank; }
    QPlainTextEdit *termsField() const { return m_terms; }
    // What a tap on a theme's swatch does.
    void chooseTheme(const QString &id);
    // What toggling row `row` of section `section` does.
    void toggle(int section, int row);

private:
    void load();
    void buildRows();
    QWidget *sectionHeader(const QString &title, QWidget *parent);
    QWidget *themePicker(QWidget *parent);
    QWidget *labelRow(const QString &label, QLineEdit *field, QWidget *parent);
    QWidget *textBlock(const QString &label, QPlainTextEdit *field, QWidget *parent);
    QWidget *rowUI(int section, int row, QWidget *parent);

    std::vector<PdfSection> m_sections;
    QLineEdit *m_gstin = nullptr;
    QLineEdit *m_badge = nullptr;
    QPlainTextEdit *m_bank = nullptr;
    QPlainTextEdit *m_terms = nullptr;
    bool m_loaded = false;
    QString m_theme = QStringLiteral("teal");
    QVBoxLayout *m_content = nullptr;
    QWidget *m_body = nullptr;
};
