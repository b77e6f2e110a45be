#pragma once
// The small dialogs of the label screens. Each closes, on the next turn of
// the event loop, with its value:
//   LabelFieldSheet           the chosen field key (QString)
//   LabelSettingsDialog       "Apply": a QVariantMap of the typed texts and choices
//   LabelPreviewDialog        nothing
//   LabelSizeDialog           QSizeF of a preset, (-1, -1) for "Custom…"
//   LabelCustomSizeDialog     "Create": QSizeF of the size
//   LabelRenameDialog         "Save": the name with surrounding spaces removed
//   LabelDeleteDialog         "Delete": true
//   LabelPrintProgressDialog  closed by its opener when the job ends

#include "labels/label_designer_model.h"
#include "ui/labels/label_ui.h"

#include <QByteArray>
#include <QVariantMap>

#include <functional>

class QComboBox;
class QLineEdit;
class QProgressBar;

class LabelFieldSheet : public QFrame {
    Q_OBJECT
public:
    explicit LabelFieldSheet(QWidget *parent = nullptr);
};

class LabelSettingsDialog : public LabelDialogFrame {
    Q_OBJECT
public:
    explicit LabelSettingsDialog(const LabelTemplate &tpl, QWidget *parent = nullptr);

    // What "Apply" closes with, and back.
    static QVariantMap toMap(const LabelSettingsInput &in);
    static LabelSettingsInput fromMap(const QVariantMap &map);
    LabelSettingsInput input() const;

private:
    QLineEdit *m_width, *m_height, *m_gap, *m_columnGap, *m_leftOffset;
    QComboBox *m_columns, *m_dpi;
};

class LabelPreviewDialog : public LabelDialogFrame {
    Q_OBJECT
public:
    LabelPreviewDialog(const QString &title, const QByteArray &png, int shownWidth, QWidget *parent = nullptr);
};

class LabelSizeDialog : public LabelDialogFrame {
    Q_OBJECT
public:
    explicit LabelSizeDialog(QWidget *parent = nullptr);
};

class LabelCustomSizeDialog : public LabelDialogFrame {
    Q_OBJECT
public:
    explicit LabelCustomSizeDialog(QWidget *parent = nullptr);
};

class LabelRenameDialog : public LabelDialogFrame {
    Q_OBJECT
public:
    explicit LabelRenameDialog(const QString &name, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLineEdit *m_name;
};

class LabelDeleteDialog : public LabelDialogFrame {
    Q_OBJECT
public:
    explicit LabelDeleteDialog(const QString &name, QWidget *parent = nullptr);
};

class LabelPrintProgressDialog : public LabelDialogFrame {
    Q_OBJECT
public:
    explicit LabelPrintProgressDialog(std::function<void()> onCancel, QWidget *parent = nullptr);
    void setProgress(int done, int total);
    int done() const { return m_done; }
    int total() const { return m_total; }

private:
    QProgressBar *m_bar;
    QLabel *m_text;
    int m_done = 0, m_total = 0;
};
