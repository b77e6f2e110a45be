/*
 * Builds two dialogs that hand a choice back through trevkoNav::closeDialog: a row list that
 * answers with an index, and a file list that answers with an absolute path. The row list closes
 * on a tap, while the file list keeps its selection in m_chosen and redraws the rows until Save is
 * pressed. Uploading runs beside that as a coroutine: a picker yields a path, storeTemplate copies
 * the file, and its answer is shown as a message. An upload leaves m_files as it was, so the rows
 * of an open dialog stay the same.
 */
#include "ui/labels/label_pick_dialogs.h"

#include "apis/api_response.h"
#include "helper/dimen_helper.h"
#include "labels/barcode_print.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {

// Created on first use and empty until setPicker() assigns through the reference; an empty picker
// means the system file dialog.
FileDialog::Picker &picker()
{
    static FileDialog::Picker p;
    return p;
}

QCoro::Task<std::optional<QString>> systemPicker(QWidget *context)
{
    auto *dlg = new QFileDialog(context, QStringLiteral("PRN file"));
    dlg->setFileMode(QFileDialog::ExistingFile);
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    // WA_DeleteOnClose lets the dialog delete itself once closed, so after the wait it is reached
    // only through this pointer, tested before selectedFiles() is read.
    QPointer<QFileDialog> d(dlg);
    dlg->open();
    const int code = co_await qCoro(dlg, &QFileDialog::finished);
    if (!d || code != QDialog::Accepted || d->selectedFiles().isEmpty()) co_return std::nullopt;
    co_return d->selectedFiles().front();
}

QPushButton *rowButton(const QString &name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

ListDialog::ListDialog(QStringList texts, QWidget *parent) : AlertFrame(parent)
{
    setObjectName(QStringLiteral("ListDialog"));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    for (int i = 0; i < texts.size(); ++i) {
        auto *b = rowButton(QStringLiteral("row%1").arg(i), texts[i], inner);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 12px 16px; border: none;"
                                        " border-bottom: 1px solid %1; font-size: 15px; color: %2; }")
                             .arg(trevko::css(trevko::dividerColor()), trevko::css(trevko::theme().onSurface)));
        // The index is captured by value, so each row keeps its own number after the loop has
        // moved on.
        connect(b, &QPushButton::clicked, this, [this, i] { trevkoNav::closeDialog(this, QVariant(i)); });
        col->addWidget(b);
    }
    col->addStretch(1);
    scroll->setWidget(inner);
    // The minimum height grows by 60 per row up to a cap: 3 rows ask for 190, while 7 would ask
    // for 430 and get 420; the rest scrolls.
    scroll->setMinimumSize(320, std::min(60 * int(texts.size()) + 10, 420));
    column()->addWidget(scroll);
}

// Replaces the picker for every FileDialog, as it is shared; passing an empty one brings the
// system dialog back.
void FileDialog::setPicker(Picker p) { picker() = std::move(p); }

FileDialog::FileDialog(QFileInfoList files, QWidget *parent) : AlertFrame(parent), m_files(std::move(files))
{
    setObjectName(QStringLiteral("FileDialog"));
    column()->addWidget(trevkoAppBar::trevkoAP1(QStringLiteral("Files"), this));
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *inner = new QWidget;
    m_rows = new QVBoxLayout(inner);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    scroll->setWidget(inner);
    scroll->setMinimumHeight(240);
    column()->addWidget(scroll, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *upload = rowButton(QStringLiteral("newUpload"), QStringLiteral("New Upload"), this);
    connect(upload, &QPushButton::clicked, this, [this] { saveFileFromPicker(); });
    buttons->addWidget(upload);
    m_save = rowButton(QStringLiteral("save"), QStringLiteral("Save"), this);
    m_save->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border-radius: 6px; padding: 6px 16px; }")
                              .arg(trevko::css(trevko::baseColor())));
    connect(m_save, &QPushButton::clicked, this, [this] {
        // With nothing chosen the index is -1, which must not reach m_files.
        if (m_chosen >= 0) trevkoNav::closeDialog(this, QVariant(m_files[m_chosen].absoluteFilePath()));
    });
    buttons->addWidget(m_save);
    column()->addLayout(buttons);
    // Comes last because redraw() uses both m_rows and m_save.
    redraw();
}

void FileDialog::fitToWindow(const QWidget *window)
{
    const int lo = int(DimenHelper::contextBoxWidth(window, QStringLiteral("min")));
    const int hi = int(DimenHelper::contextBoxWidth(window, QStringLiteral("max")));
    setMinimumWidth(lo);
    // Keeps the maximum from falling below the minimum: with lo 400 and hi 300 both limits become
    // 400.
    setMaximumWidth(std::max(lo, hi));
}

// The index must be a position in m_files, since Save reads the list with it; -1 clears the choice
// and hides Save.
void FileDialog::choose(int index)
{
    m_chosen = index;
    redraw();
}

void FileDialog::redraw()
{
    // takeAt() hands over the layout item, so it is deleted here; the loop also removes the
    // stretch left by the previous pass.
    while (QLayoutItem *it = m_rows->takeAt(0)) {
        // Deleted later, not now: choose() runs inside the click of one of these rows, and that
        // button must outlive its own signal.
        if (it->widget()) it->widget()->deleteLater();
        delete it;
    }
    for (int i = 0; i < m_files.size(); ++i) {
        auto *b = rowButton(QStringLiteral("file%1").arg(i), m_files[i].fileName(), m_rows->parentWidget());
        const bool on = i == m_chosen;
        b->setProperty("chosen", on);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border: none; font-size: 14px;"
                                        " color: %1; background: %2; }")
                             .arg(trevko::css(trevko::theme().onSurface),
                                  on ? trevko::css(trevko::withOpacity(trevko::baseColor(), 0.15)) : QStringLiteral("transparent")));
        connect(b, &QPushButton::clicked, this, [this, i] { choose(i); });
        m_rows->addWidget(b);
    }
    m_rows->addStretch(1);
    m_save->setVisible(m_chosen >= 0);
}

QString FileDialog::storeTemplate(const QString &pickedPath)
{
    QFile in(pickedPath);
    if (!in.open(QIODevice::ReadOnly)) return QStringLiteral("Error saving file.");
    // The whole file is read before the target is opened with Truncate, so picking a template that
    // already lies in the folder doesn't empty it before it is read.
    const QByteArray bytes = in.readAll();
    const QString folder = BarcodePrint::templateFolder();
    if (!QDir().mkpath(folder)) return QStringLiteral("Error saving file.");
    // Only the file's own name: the template folder is the one place it goes.
    const QString target = QDir(folder).filePath(QFileInfo(pickedPath).fileName());
    QFile out(target);
    // A short write counts as a failure too: write() answers the number of bytes taken, or -1.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
        return QStringLiteral("Error saving file.");
    return QStringLiteral("Uploaded...");
}

QCoro::Task<void> FileDialog::saveFileFromPicker()
{
    QPointer<FileDialog> self(this);
    std::optional<QString> path;
    if (picker()) {
        // The copy lives in the coroutine frame, so a setPicker() call during the wait can't
        // destroy the function that is still running.
        const Picker p = picker();
        path = co_await p(this);
    } else {
        path = co_await systemPicker(this);
    }
    // The dialog may be closed while the picker is open; this test has to come before any use of
    // the dialog below.
    if (!self) co_return;
    if (!path) {
        ApiResponse().showMsg(this, QStringLiteral("File selection was canceled."));
        co_return;
    }
    ApiResponse().showMsg(this, storeTemplate(*path));
}
