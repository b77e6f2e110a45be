#pragma once
// Designing one label template on a scaled drawing of the label: add item
// fields, texts, barcodes, QR codes and lines, select and drag them, edit the
// selected one in the element panel, change the label settings, preview the
// printed row, send a test label, save, and print labels for items. The
// screen edits a copy; only Save stores it.

#include "labels/label_designer_model.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class LabelAppBar;
class LabelCanvasView;
class LabelElementPanel;
class QToolButton;

class LabelDesignerScreen : public QWidget {
    Q_OBJECT
public:
    explicit LabelDesignerScreen(const LabelTemplate &tpl, QWidget *parent = nullptr);

    LabelDesignerModel &model() { return m_model; }
    LabelCanvasView *canvas() const { return m_canvas; }
    LabelElementPanel *panel() const { return m_panel; }
    // The outlet id and texts have been read.
    bool isLoaded() const { return m_loaded; }

    QCoro::Task<void> addField();
    void addStatic();
    void addBarcode();
    void addQr();
    void addLine();
    void undoOnce();
    QCoro::Task<void> labelSettings();
    QCoro::Task<void> showPreview();
    QCoro::Task<void> testPrint();
    // True when the template was stored.
    QCoro::Task<bool> save();
    QCoro::Task<void> openBulkPrint();

signals:
    void loaded();

private:
    QCoro::Task<void> init();
    void redraw();
    qint64 nowMs() const;

    LabelDesignerModel m_model;
    bool m_loaded = false;
    LabelAppBar *m_bar = nullptr;
    QToolButton *m_undo = nullptr;
    LabelCanvasView *m_canvas = nullptr;
    LabelElementPanel *m_panel = nullptr;
};
