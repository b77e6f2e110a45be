#pragma once
// The two small pickers of the item-label screens: a list of item names
// (several items match a search) and the PRN template files.

#include "ui/common/alert_dialog_style.h"

#include <QFileInfo>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

// One tappable row per text; closes with the tapped row's position (an
// int), nothing when dismissed: two rows may read alike.
class ListDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit ListDialog(QStringList texts, QWidget *parent = nullptr);
};

// The template files; "Save" closes with the chosen file's path, "New
// Upload" copies a picked file into the template folder.
class FileDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit FileDialog(QFileInfoList files, QWidget *parent = nullptr);
    int chosen() const { return m_chosen; }
    void choose(int index);
    // Copies the file into the template folder (an older one of that name is
    // replaced); answers the message to show.
    static QString storeTemplate(const QString &pickedPath);
    QCoro::Task<void> saveFileFromPicker();

    // The picker of "New Upload"; tests answer it.
    using Picker = std::function<QCoro::Task<std::optional<QString>>(QWidget *context)>;
    static void setPicker(Picker picker);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void redraw();
    QFileInfoList m_files;
    int m_chosen = -1;
    class QVBoxLayout *m_rows = nullptr;
    class QPushButton *m_save = nullptr;
};
