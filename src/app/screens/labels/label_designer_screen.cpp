/*
 * Lays out an app bar, a drawing canvas, a scrolling palette and an element panel around one
 * m_model that the canvas and panel share by pointer. Palette buttons add elements to the model,
 * and its change callback leads back to redraw(), which brings title, undo button, canvas and
 * panel in line with it. The slower actions are coroutines: each keeps a QPointer to the screen,
 * because the screen can be destroyed while a dialog, a render or a printer is awaited, and tests
 * it before touching members again. Outlet data arrives after construction through init().
 */
#include "screens/labels/label_designer_screen.h"

#include "database/db_label_template.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "labels/label_print_service.h"
#include "labels/label_raster.h"
#include "screens/labels/label_bulk_print_screen.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"
#include "ui/labels/label_canvas.h"
#include "ui/labels/label_dialogs.h"
#include "ui/labels/label_element_panel.h"
#include "ui/labels/printer_connect_dialog.h"

#include <QBuffer>
#include <QDebug>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

LabelDesignerScreen::LabelDesignerScreen(const LabelTemplate &tpl, QWidget *parent) : QWidget(parent), m_model(tpl)
{
    setObjectName(QStringLiteral("LabelDesignerScreen"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &t = trevko::theme();
    setStyleSheet(QStringLiteral("#LabelDesignerScreen { background: %1; } QLabel { color: %2; }")
                      .arg(trevko::css(t.pageBg), trevko::css(t.onSurface)));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_bar = new LabelAppBar(m_model.tpl().name, this);
    m_undo = m_bar->addAction(QStringLiteral("undo"), QStringLiteral("Undo"), QStringLiteral("undo"));
    QToolButton *settings = m_bar->addAction(QStringLiteral("tune"), QStringLiteral("Label settings (size, N-up, gap, dpi)"),
                                             QStringLiteral("labelSettings"));
    QToolButton *preview = m_bar->addAction(QStringLiteral("visibility"), QStringLiteral("Print preview"),
                                            QStringLiteral("preview"));
    QToolButton *test = m_bar->addAction(QStringLiteral("print"), QStringLiteral("Test print (sample)"),
                                         QStringLiteral("testPrint"));
    QToolButton *saveBtn = m_bar->addAction(QStringLiteral("save"), QStringLiteral("Save"), QStringLiteral("save"));
    QToolButton *bulk = m_bar->addAction(QStringLiteral("local_printshop"), QStringLiteral("Print labels for items"),
                                         QStringLiteral("bulkPrint"));
    root->addWidget(m_bar);
    // The slots drop the task they get back. A QCoro task starts at once and keeps running without
    // its handle, so the click returns at the first real wait and the coroutine finishes later.
    connect(m_undo, &QToolButton::clicked, this, [this] { undoOnce(); });
    connect(settings, &QToolButton::clicked, this, [this] { labelSettings(); });
    connect(preview, &QToolButton::clicked, this, [this] { showPreview(); });
    connect(test, &QToolButton::clicked, this, [this] { testPrint(); });
    connect(saveBtn, &QToolButton::clicked, this, [this] { save(); });
    connect(bulk, &QToolButton::clicked, this, [this] { openBulkPrint(); });

    m_canvas = new LabelCanvasView(&m_model, this);
    root->addWidget(m_canvas, 1);

    // The palette.
    auto *paletteScroll = new QScrollArea(this);
    paletteScroll->setObjectName(QStringLiteral("palette"));
    paletteScroll->setFrameShape(QFrame::NoFrame);
    paletteScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row grows to the viewport when there is room, where the trailing stretch keeps the
    // buttons at the left, and scrolls sideways when there is not.
    paletteScroll->setWidgetResizable(true);
    // The row's margins of 8 above and below leave 40 pixels for the buttons.
    paletteScroll->setFixedHeight(56);
    auto *paletteRow = new QWidget;
    paletteRow->setObjectName(QStringLiteral("paletteRow"));
    auto *prow = new QHBoxLayout(paletteRow);
    prow->setContentsMargins(8, 8, 8, 8);
    prow->setSpacing(8);
    // Buttons appear in the order of the calls below; each call returns its button so that the
    // caller can connect it.
    auto tool = [&](const QString &icon, const QString &text, const QString &name) {
        auto *b = new QPushButton(trevko::icon(icon, 18, trevko::baseColor()), text, paletteRow);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setStyleSheet(labelui::outlinedButtonStyle());
        prow->addWidget(b);
        return b;
    };
    connect(tool(QStringLiteral("text_fields"), QStringLiteral("Field"), QStringLiteral("palette_field")),
            &QPushButton::clicked, this, [this] { addField(); });
    connect(tool(QStringLiteral("title"), QStringLiteral("Text"), QStringLiteral("palette_text")), &QPushButton::clicked,
            this, [this] { addStatic(); });
    connect(tool(QStringLiteral("view_week"), QStringLiteral("Barcode"), QStringLiteral("palette_barcode")),
            &QPushButton::clicked, this, [this] { addBarcode(); });
    connect(tool(QStringLiteral("qr_code"), QStringLiteral("QR"), QStringLiteral("palette_qr")), &QPushButton::clicked,
            this, [this] { addQr(); });
    connect(tool(QStringLiteral("horizontal_rule"), QStringLiteral("Line"), QStringLiteral("palette_line")),
            &QPushButton::clicked, this, [this] { addLine(); });
    prow->addStretch(1);
    paletteScroll->setWidget(paletteRow);
    labelui::clearScrollBackground(paletteScroll);
    root->addWidget(paletteScroll);

    m_panel = new LabelElementPanel(&m_model, this);
    m_panel->setStyleSheet(QStringLiteral("#elementPanel { background: %1; border-top: 1px solid %2; }")
                               .arg(trevko::css(t.surface), trevko::css(t.divider)));
    root->addWidget(m_panel);

    QPointer<LabelDesignerScreen> self(this);
    // Set only once the bar, canvas and panel exist, since redraw() uses all of them without a
    // null test.
    m_model.setOnChanged([self] {
        if (self) self->redraw();
    });
    // Nothing has changed in the model yet, so the first state is drawn by hand.
    redraw();
    // Without holding up the first drawing.
    QTimer::singleShot(0, this, [this] { init(); });
}

qint64 LabelDesignerScreen::nowMs() const { return Clock::current().now().toMSecsSinceEpoch(); }

// Fills in what the model needs from outside the template. The outlet id is set before the wait,
// so a save made while the outlet is still loading already has it. The loaded flag is raised
// before the signal, so a slot on loaded() finds isLoaded() true.
QCoro::Task<void> LabelDesignerScreen::init()
{
    QPointer<LabelDesignerScreen> self(this);
    m_model.outletId = KeyConst::retriveString(QStringLiteral("rest_id"));
    LabelOutlet outlet = co_await LabelPrintService::loadOutlet();
    if (!self) co_return;
    m_model.outlet = std::move(outlet);
    m_loaded = true;
    // Has to follow the assignment of the outlet, or the model would work from the old one.
    m_model.recompute();
    emit loaded();
}

void LabelDesignerScreen::redraw()
{
    m_bar->setTitle(m_model.tpl().name);
    m_undo->setEnabled(m_model.undoDepth() > 0);
    m_canvas->update();
    m_panel->sync();
}

// Waits for a field key from the sheet. No result or an empty key leaves the model untouched, and
// the element's id is taken after the wait, from the time the field is really added.
QCoro::Task<void> LabelDesignerScreen::addField()
{
    QPointer<LabelDesignerScreen> self(this);
    const DialogResult r = co_await trevkoAlert::openBottomSheetDialog(this, new LabelFieldSheet);
    if (!self || !r) co_return;
    const QString key = r->toString();
    if (key.isEmpty()) co_return;
    m_model.add(m_model.fieldElement(m_model.newId(nowMs()), key));
}

// These four add without asking anything first. None of them redraws: the model's change callback
// is the one route to the screen.
void LabelDesignerScreen::addStatic() { m_model.add(m_model.staticElement(m_model.newId(nowMs()))); }
void LabelDesignerScreen::addBarcode() { m_model.add(m_model.barcodeElement(m_model.newId(nowMs()))); }
void LabelDesignerScreen::addQr() { m_model.add(m_model.qrElement(m_model.newId(nowMs()))); }
void LabelDesignerScreen::addLine() { m_model.add(m_model.lineElement(m_model.newId(nowMs()))); }

void LabelDesignerScreen::undoOnce() { m_model.undoOnce(); }

QCoro::Task<void> LabelDesignerScreen::labelSettings()
{
    QPointer<LabelDesignerScreen> self(this);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new LabelSettingsDialog(m_model.tpl()), true);
    // Anything other than a map, a closed dialog included, leaves the settings as they were.
    if (!self || !r || !r->canConvert<QVariantMap>()) co_return;
    m_model.applySettings(LabelSettingsDialog::fromMap(r->toMap()));
}

// Renders one printed row to PNG in memory and shows it in a dialog. A failed render ends in a
// message instead.
QCoro::Task<void> LabelDesignerScreen::showPreview()
{
    QPointer<LabelDesignerScreen> self(this);
    // A copy, so the picture, the title and the shown width describe the same template even if the
    // model is edited during the render.
    const LabelTemplate tpl = m_model.tpl();
    // A row holds one label per column, each with the same texts: 3 columns give three copies, and
    // 0 still gives one.
    const int n = std::max(1, tpl.columns);
    std::vector<LabelTexts> texts(size_t(n), m_model.resolved());
    QByteArray png;
    QString error;
    try {
        QImage image = co_await LabelRaster::renderRowImage(tpl, std::move(texts));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        // An empty error string means success further down, so an exception without text needs a
        // text here.
        if (error.isEmpty()) error = QStringLiteral("unknown error");
    }
    // Up to here only locals were used after the wait, so this is the first place where a
    // destroyed screen matters.
    if (!self) co_return;
    if (!error.isEmpty()) {
        labelui::snack(this, QStringLiteral("Preview failed: ") + error);
        co_return;
    }
    if (png.isEmpty()) co_return;
    auto *dialog = new LabelPreviewDialog(LabelDesign::previewTitle(tpl), png, LabelDesign::previewShownWidth(tpl));
    co_await trevkoAlert::openAlertDialog(this, dialog, true);
}

// Prints one label of sample data on a printer picked for this job. The connection belongs to the
// coroutine, not to the screen, and is closed whether the job succeeds, fails or raises.
QCoro::Task<void> LabelDesignerScreen::testPrint()
{
    QPointer<LabelDesignerScreen> self(this);
    std::optional<PrinterChoice> choice = co_await printer_connect_dialog::getLabelPrinter(this);
    if (!choice) co_return;
    // Shared, because the send function below holds the connection too and it has to last until
    // the last of them is done.
    std::shared_ptr<LabelConnection> conn(std::move(choice->connection));
    // The screen went away while the printer was being picked; the open connection still has to be
    // closed.
    if (!self) {
        co_await conn->close();
        co_return;
    }
    const LabelTemplate tpl = m_model.tpl();
    std::vector<PrintItem> items{PrintItem{m_model.sample(), 1}};
    const LabelOutlet outlet = m_model.outlet;
    LabelPrintService::SendFn send = [conn](QByteArray bytes) { return conn->send(std::move(bytes)); };
    PrintResult result;
    // C++ allows no co_await inside a catch block, so the failure is remembered here and the
    // connection is closed after the handler.
    bool raised = false;
    try {
        result = co_await LabelPrintService::run(tpl, std::move(items), outlet, choice->protocol, send);
    } catch (const std::exception &e) {
        raised = true;
        qDebug().noquote() << "Label test print:" << e.what();
    }
    co_await conn->close();
    if (!self || raised) co_return;
    labelui::snack(this, result.ok ? QStringLiteral("Test label sent") : QStringLiteral("Failed: ") + result.message);
}

// Contains no wait of its own, so it is finished when the call returns; being a task lets
// openBulkPrint() await the outcome.
QCoro::Task<bool> LabelDesignerScreen::save()
{
    QPointer<LabelDesignerScreen> self(this);
    // Raised before the write so that the row carries the new number: version 4 is stored as 5,
    // and a failed write puts the model back to 4.
    m_model.tpl().version += 1;
    try {
        DBLabelTemplate::upsert(m_model.tpl(), m_model.outletId);
    } catch (const std::exception &e) {
        // Not stored: the version stays what the table holds.
        m_model.tpl().version -= 1;
        labelui::snack(this, QStringLiteral("Could not save: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    if (self) labelui::snack(this, QStringLiteral("Saved"));
    co_return true;
}

// Saves first and goes on only if that worked, so the bulk screen gets a template, version
// included, that equals the stored one.
QCoro::Task<void> LabelDesignerScreen::openBulkPrint()
{
    QPointer<LabelDesignerScreen> self(this);
    const bool saved = co_await save();
    if (!self || !saved) co_return;
    Navigator *nav = Navigator::root();
    if (!nav) co_return;
    nav->push(std::make_unique<LabelBulkPrintScreen>(m_model.tpl()));
}
