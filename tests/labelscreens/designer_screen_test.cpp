// The label designer on screen: the palette, selecting and dragging on the
// drawing, the element panel, undo, the label settings, the print preview,
// the test print at a capture server on 127.0.0.1, and saving.

#include "label_screens_fixture.h"

#include "support/tcp_capture.h"
#include "ui/labels/label_canvas.h"
#include "ui/labels/label_element_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>

namespace {

// Drives a real designer screen with synthetic pointer, key and button input, then compares the
// screen's model, the panel's child widgets, the captured print job and the stored rows with
// expected values. Input goes through the helpers here: they turn label millimetres into widget
// pixels with the canvas's own conversion, so a test can aim at an element by its box. Results are
// mostly read from the designer's model, and widgets are found by object name. Within a test the
// steps build on each other: selection, undo depth, element count and version carry over, so a
// step inserted or moved changes the figures expected further down.
class DesignerScreenTest : public LabelScreensTest {
protected:
    // The factory puts three elements on the 50 x 25 label: e1 at (2, 1.5) sized 46 x 5, e2 at (2,
    // 7) sized 46 x 4, and e3 at (2, 12) sized 46 x 12. The points pressed in the tests are chosen
    // from these boxes, so a change of the default layout moves the targets.
    static LabelTemplate preset(double w = 50, double h = 25)
    {
        return LabelTemplateFactory::newTemplate({w, h}, QStringLiteral("tpl_1"));
    }
    // A pointer event on the drawing, at widget pixels.
    static void mouse(LabelCanvasView *c, QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        // Qt separates the button that caused an event from the buttons held during it. A move is
        // caused by no button, so it passes NoButton here and reports the held left button only
        // through the buttons argument.
        QMouseEvent e(type, at, c->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        // sendEvent delivers before it returns and does not take ownership, so the event may live
        // on the stack and the caller can check the result on the next line.
        QApplication::sendEvent(c, &e);
    }
    // The release position is converted again after the press was delivered, so it names the same
    // label point even if the press changed the drawing's scale or offset.
    static void pressAt(LabelCanvasView *c, QPointF mm)
    {
        mouse(c, QEvent::MouseButtonPress, c->toWidget(mm), Qt::LeftButton);
        mouse(c, QEvent::MouseButtonRelease, c->toWidget(mm), Qt::NoButton);
    }
    // A press at label millimetres, then moves by millimetres at the scale
    // of the press (the pointer moves in pixels, whatever the drawing does).
    static void dragFrom(LabelCanvasView *c, QPointF fromMm, const std::vector<QPointF> &stepsMm)
    {
        // Start point and scale are both read before the press, and from then on only this pixel
        // position is advanced.
        QPointF at = c->toWidget(fromMm);
        const double scale = c->scale();
        mouse(c, QEvent::MouseButtonPress, at, Qt::LeftButton);
        for (const QPointF &d : stepsMm) {
            // Each step is relative to the one before, so the offsets add up: (1.1, 0.6) followed
            // by (0.2, 0.1) leaves the pointer (1.3, 0.7) mm from the press.
            at += d * scale;
            mouse(c, QEvent::MouseMove, at, Qt::LeftButton);
        }
        mouse(c, QEvent::MouseButtonRelease, at, Qt::NoButton);
    }
    // Chooses an entry the way a user does. The assertions return from this helper only, so after
    // a failure here the calling test still runs on.
    static void choose(QComboBox *c, const QString &text)
    {
        ASSERT_NE(c, nullptr);
        // findText gives -1 for a missing entry, and setting index -1 would silently clear the
        // box, hence the check before the index is used.
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // the signal is sent by hand to reach handlers connected to it.
        emit c->activated(i);
    }
    static QString heading(LabelDesignerScreen *d)
    {
        auto *l = child<QLabel>(d->panel(), QStringLiteral("panelHeading"));
        return l ? l->text() : QStringLiteral("<none>");
    }
};

// Runs one session on one screen: add a text, select, clear, drag, undo. The undo depth of 1
// checked after the drag is the step recorded by the palette, and the final undo takes back that
// same step.
TEST_F(DesignerScreenTest, PaletteSelectionAndDragging)
{
    LabelDesignerScreen *d = openDesigner(preset());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(child<LabelAppBar>(d, QStringLiteral("labelAppBar"))->title(), QStringLiteral("50x25 label"));
    // The drawing already shows the sample item and the outlet's texts.
    EXPECT_EQ(d->model().resolved().value(QStringLiteral("e1")), QStringLiteral("Fresh Toned Milk 500ml"));
    // The element's format "MRP ₹{value}" filled with the sample item's MRP of 30.
    EXPECT_EQ(d->model().resolved().value(QStringLiteral("e2")), QStringLiteral("MRP ₹30"));
    EXPECT_EQ(d->model().outletId, QStringLiteral("204"));
    EXPECT_EQ(d->model().outlet.value(QStringLiteral("outletName")), QStringLiteral("Demo Mart Koramangala"));
    EXPECT_FALSE(child(d, QStringLiteral("undo"))->isEnabled());
    EXPECT_FALSE(d->panel()->isVisible());
    for (const char *tip : {"Undo", "Label settings (size, N-up, gap, dpi)", "Print preview", "Test print (sample)", "Save",
                            "Print labels for items"}) {
        bool found = false;
        // Looks for the tooltip on any tool button below the app bar, so the check depends neither
        // on object names nor on the order of the buttons.
        for (QToolButton *b : child(d, QStringLiteral("labelAppBar"))->findChildren<QToolButton *>())
            found = found || b->toolTip() == QString::fromUtf8(tip);
        EXPECT_TRUE(found) << tip;
    }

    // "Text" goes below the others, as low as the label allows, and is selected.
    tap(child(d, QStringLiteral("palette_text")));
    ASSERT_EQ(d->model().tpl().elements.size(), 4u);
    // A copy, so the values stay usable whatever later happens to the model's element list.
    const LabelElement added = d->model().tpl().elements.back();
    // The barcode ends at 12 + 12 = 24 and the next free place would be 24.5, but the position is
    // held at 25 - 4 = 21. The width is the label's 50 less 2 mm on each side.
    EXPECT_DOUBLE_EQ(added.y, 21);
    EXPECT_DOUBLE_EQ(added.w, 46);
    EXPECT_EQ(d->model().selectedId(), std::optional<QString>(added.id));
    EXPECT_TRUE(child(d, QStringLiteral("undo"))->isEnabled());
    EXPECT_TRUE(d->panel()->isVisible());
    EXPECT_EQ(heading(d), QStringLiteral("Text properties"));

    // A tap on the barcode selects it; a tap on empty label area clears.
    LabelCanvasView *c = d->canvas();
    // Inside e3, which spans x 2 to 48 and y 12 to 24, and above the added text, which starts at y
    // 21 and would win where the two overlap.
    pressAt(c, QPointF(20, 14));
    EXPECT_EQ(d->model().selectedId(), std::optional<QString>(QStringLiteral("e3")));
    EXPECT_EQ(heading(d), QStringLiteral("Barcode properties"));
    // Right of x = 48 and above y = 1.5, where no element reaches.
    pressAt(c, QPointF(49, 0.5));
    EXPECT_FALSE(d->model().selectedId());
    EXPECT_FALSE(d->panel()->isVisible());

    // Dragging the item name: 0.5 mm steps, stopped at the right edge.
    dragFrom(c, QPointF(5, 3), {QPointF(1.1, 0.6), QPointF(0.2, 0.1), QPointF(100, 0)});
    // A reference into the model's list, bound after the drag. It must not be used after the undo
    // below, which changes that list.
    const LabelElement &name = d->model().tpl().elements[0];
    EXPECT_DOUBLE_EQ(name.x, 4);   // 2 + 1.1 -> 3, + 0.2 stays, then the edge 50 - 46
    EXPECT_DOUBLE_EQ(name.y, 2);   // 1.5 + 0.6 -> 2, + 0.1 stays
    EXPECT_EQ(d->model().undoDepth(), 1); // a move records no undo step

    // Undo takes the added text away and clears the selection.
    tap(child(d, QStringLiteral("undo")));
    EXPECT_EQ(d->model().tpl().elements.size(), 3u);
    EXPECT_FALSE(d->model().selectedId());
    EXPECT_FALSE(child(d, QStringLiteral("undo"))->isEnabled());
}

// Covers both ways out of the field sheet, a chosen row and a tap beside it, and then the palette
// buttons that add without asking. The element count goes from 3 to 4 with the field and to 7 with
// the three codes and lines.
TEST_F(DesignerScreenTest, FieldChooserAndPaletteCodes)
{
    LabelDesignerScreen *d = openDesigner(preset(40, 30));
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("palette_field")));
    auto *sheet = waitForDialog<LabelFieldSheet>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(child<QLabel>(sheet, QStringLiteral("sheetTitle"))->text(), QStringLiteral("Add field"));
    QStringList rows;
    for (QPushButton *b : sheet->findChildren<QPushButton *>()) rows << b->text();
    // Counts each push button in the sheet, so the field rows must be the only ones. A further
    // push button, such as a cancel, would break this figure.
    EXPECT_EQ(rows.size(), 19);
    // The row order is part of the check. value() returns an empty string for a short list, so a
    // missing row fails the comparison instead of asserting inside Qt.
    EXPECT_EQ(rows.value(9), QStringLiteral("Saving (₹)"));
    tap(child(sheet, QStringLiteral("field_outletPhone")));
    ASSERT_TRUE(waitClosed<LabelFieldSheet>());
    ASSERT_EQ(d->model().tpl().elements.size(), 4u);
    // Ids for added elements are derived from a time value, so the id is read back instead of
    // being written into the test.
    const QString id = d->model().tpl().elements.back().id;
    EXPECT_EQ(d->model().tpl().elements.back().binding, LabelBinding::fieldRef(QStringLiteral("outletPhone")));
    EXPECT_EQ(d->model().resolved().value(id), QStringLiteral("080 4000 1234"));

    // Closing the sheet otherwise adds nothing.
    tap(child(d, QStringLiteral("palette_field")));
    // The first sheet has closed by now, so the pointer is set anew and the old one is not touched
    // again.
    sheet = waitForDialog<LabelFieldSheet>();
    ASSERT_NE(sheet, nullptr);
    DialogHost::of(sheet)->tapBarrier();
    ASSERT_TRUE(waitClosed<LabelFieldSheet>());
    EXPECT_EQ(d->model().tpl().elements.size(), 4u);

    // The same millisecond for every button: still one id each.
    tap(child(d, QStringLiteral("palette_barcode")));
    tap(child(d, QStringLiteral("palette_qr")));
    tap(child(d, QStringLiteral("palette_line")));
    QSet<QString> ids;
    for (const LabelElement &e : d->model().tpl().elements) ids.insert(e.id);
    // A set drops repeats, so seven ids for seven elements proves that they all differ: three from
    // the preset, one field, then barcode, QR and line.
    EXPECT_EQ(ids.size(), 7);
    // Added elements go to the end of the list: 0 to 2 are the preset, 3 the field, 4 the barcode,
    // 5 the QR code and 6 the line.
    EXPECT_EQ(d->model().tpl().elements[5].type, LabelElementType::qr);
    EXPECT_EQ(heading(d), QStringLiteral("Line properties"));
    // A line shows only its heading and size.
    EXPECT_FALSE(child(d->panel(), QStringLiteral("bindingEditor")));
    EXPECT_TRUE(child(d->panel(), QStringLiteral("sizeEditor")));
}

// Walks through the panel's editors for a text and then a barcode. Choices of kind, field and
// symbology record undo steps, while slider, bold, alignment and typing do not, which is why the
// depth is checked at several points. Editors come and go with the kind of data, so children are
// looked up again after each choice.
TEST_F(DesignerScreenTest, ThePanelEditsTheSelectedElement)
{
    LabelTemplate tpl = preset();
    // Beyond the slider's range, to show that merely displaying such an element does not cut its
    // stored size down to what the slider can express.
    tpl.elements[0].font.sizePt = 40;
    LabelDesignerScreen *d = openDesigner(tpl);
    ASSERT_NE(d, nullptr);
    LabelCanvasView *c = d->canvas();
    pressAt(c, QPointF(10, 3));
    // An assertion, because the code below dereferences sel() and needs an element to be selected.
    ASSERT_EQ(d->model().selectedId(), std::optional<QString>(QStringLiteral("e1")));
    LabelElementPanel *p = d->panel();
    // A field text: kind, field and format.
    EXPECT_EQ(child<QComboBox>(p, QStringLiteral("dataKind"))->currentText(), QStringLiteral("Item field"));
    EXPECT_EQ(child<QComboBox>(p, QStringLiteral("field"))->currentText(), QStringLiteral("Item name"));
    EXPECT_TRUE(child(p, QStringLiteral("format")));
    EXPECT_FALSE(child(p, QStringLiteral("text")));
    // 40 pt: the slider at its end, the text as stored.
    EXPECT_EQ(child<QSlider>(p, QStringLiteral("size"))->value(), 280);
    EXPECT_EQ(child<QLabel>(p, QStringLiteral("sizeText"))->text(), QStringLiteral("40pt"));
    // The slider counts tenths of a point: 124 stands for 12.4 pt, and its end at 280 for 28 pt.
    // The model keeps the exact tenth and only the label beside the slider is rounded, to 12pt.
    child<QSlider>(p, QStringLiteral("size"))->setValue(124);
    EXPECT_DOUBLE_EQ(d->model().sel()->font.sizePt, 12.4); // not rounded
    EXPECT_EQ(child<QLabel>(p, QStringLiteral("sizeText"))->text(), QStringLiteral("12pt"));
    tap(child(p, QStringLiteral("bold")));
    // The preset's item name starts out bold, so one tap turns it off.
    EXPECT_FALSE(d->model().sel()->font.bold);
    tap(child(p, QStringLiteral("align_right")));
    EXPECT_EQ(d->model().sel()->align, QStringLiteral("right"));
    EXPECT_EQ(d->model().undoDepth(), 0);

    choose(child<QComboBox>(p, QStringLiteral("field")), QStringLiteral("Selling price"));
    EXPECT_EQ(d->model().resolved().value(QStringLiteral("e1")), QStringLiteral("27"));
    // Fetched after the field was chosen, so that this is the editor that belongs to the new state
    // of the panel.
    QLineEdit *format = child<QLineEdit>(p, QStringLiteral("format"));
    format->setFocus();
    // Sends one key at a time, so the model is updated with each character. If the panel were
    // rebuilt on such an update, the focus would be lost in the middle of the word.
    QTest::keyClicks(format, QStringLiteral("Rs {value}"));
    EXPECT_EQ(d->model().resolved().value(QStringLiteral("e1")), QStringLiteral("Rs 27"));
    EXPECT_TRUE(format->hasFocus()); // typing keeps the field
    EXPECT_EQ(d->model().undoDepth(), 1);

    // Fixed text: the kind and the "Text" field.
    choose(child<QComboBox>(p, QStringLiteral("dataKind")), QStringLiteral("Fixed text"));
    QLineEdit *text = child<QLineEdit>(p, QStringLiteral("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), QStringLiteral("Text"));
    EXPECT_FALSE(child(p, QStringLiteral("field")));
    // The key goes to the end of the default text, giving "Text!", and reaches the drawing's text
    // without a separate confirmation.
    QTest::keyClicks(text, QStringLiteral("!"));
    EXPECT_EQ(d->model().resolved().value(QStringLiteral("e1")), QStringLiteral("Text!"));
    choose(child<QComboBox>(p, QStringLiteral("dataKind")), QStringLiteral("Item field"));
    // Going back to a field starts over with the item name and no format: neither "Selling price"
    // nor "Rs {value}" is remembered.
    EXPECT_EQ(d->model().sel()->binding, LabelBinding::fieldRef(QStringLiteral("itemName")));
    // One step for the field and one for each of the two changes of kind. The typed format and
    // text added none.
    EXPECT_EQ(d->model().undoDepth(), 3);

    // Width steps stop at the label's width.
    tap(child(p, QStringLiteral("w_plus")));
    tap(child(p, QStringLiteral("w_plus")));
    // Two steps of 0.5 mm from 46. The label shows the width with one decimal, and one step down
    // takes the height from 5 to 4.5.
    EXPECT_DOUBLE_EQ(d->model().sel()->w, 47);
    EXPECT_EQ(child<QLabel>(p, QStringLiteral("w_value"))->text(), QStringLiteral("47.0"));
    tap(child(p, QStringLiteral("h_minus")));
    EXPECT_DOUBLE_EQ(d->model().sel()->h, 4.5);

    // A barcode: kind and field; choosing QR makes a QR element.
    pressAt(c, QPointF(20, 14));
    ASSERT_EQ(d->model().selectedId(), std::optional<QString>(QStringLiteral("e3")));
    EXPECT_TRUE(child(p, QStringLiteral("field")));
    EXPECT_FALSE(child(p, QStringLiteral("format")));
    EXPECT_TRUE(child(p, QStringLiteral("showText")));
    // Text under the bars is on in the preset, so a click switches it off.
    child<QCheckBox>(p, QStringLiteral("showText"))->click();
    EXPECT_FALSE(d->model().sel()->barcode.showText);
    choose(child<QComboBox>(p, QStringLiteral("symbology")), QStringLiteral("QR"));
    EXPECT_EQ(heading(d), QStringLiteral("QR code properties"));
    EXPECT_FALSE(child(p, QStringLiteral("showText")));
    choose(child<QComboBox>(p, QStringLiteral("symbology")), QStringLiteral("CODE128"));
    // Choosing QR turns the barcode into a QR element, but choosing CODE128 afterwards does not
    // turn it back; the type stays as it was.
    EXPECT_EQ(d->model().sel()->type, LabelElementType::qr);

    // Delete records a step; undo brings the element back unselected.
    const int depth = d->model().undoDepth();
    tap(child(p, QStringLiteral("delete")));
    EXPECT_EQ(d->model().tpl().elements.size(), 2u);
    EXPECT_FALSE(d->panel()->isVisible());
    EXPECT_EQ(d->model().undoDepth(), depth + 1);
    tap(child(d, QStringLiteral("undo")));
    EXPECT_EQ(d->model().tpl().elements.size(), 3u);
    // The element returns to its old place in the list in the state it had when deleted, a QR
    // element, not as the barcode the preset began with.
    EXPECT_EQ(d->model().tpl().elements[2].type, LabelElementType::qr);
    EXPECT_FALSE(d->model().selectedId());
}

// Opens the dialog twice. The first round types a width and cancels, which must leave both
// template and undo list alone; the second fills in values that need limiting and applies them.
TEST_F(DesignerScreenTest, LabelSettingsApplyOnlyOnApply)
{
    LabelDesignerScreen *d = openDesigner(preset());
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("labelSettings")));
    auto *s = waitForDialog<LabelSettingsDialog>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->titleText(), QStringLiteral("Label settings"));
    EXPECT_EQ(child<QLineEdit>(s, QStringLiteral("widthMm"))->text(), QStringLiteral("50"));
    type(child<QLineEdit>(s, QStringLiteral("widthMm")), QStringLiteral("9.5"));
    tap(child(s, QStringLiteral("cancel")));
    ASSERT_TRUE(waitClosed<LabelSettingsDialog>());
    EXPECT_DOUBLE_EQ(d->model().tpl().widthMm, 50);
    EXPECT_EQ(d->model().undoDepth(), 0);

    tap(child(d, QStringLiteral("labelSettings")));
    s = waitForDialog<LabelSettingsDialog>();
    ASSERT_NE(s, nullptr);
    // Each text exercises another rule: 9.5 is raised to the 10 mm minimum, "abc" is no number and
    // leaves the height at 25, a gap of -2 becomes 0, and the left offset may stay negative.
    type(child<QLineEdit>(s, QStringLiteral("widthMm")), QStringLiteral("9.5"));
    type(child<QLineEdit>(s, QStringLiteral("heightMm")), QStringLiteral("abc"));
    type(child<QLineEdit>(s, QStringLiteral("gapMm")), QStringLiteral("-2"));
    type(child<QLineEdit>(s, QStringLiteral("leftOffsetMm")), QStringLiteral("-3.5"));
    auto *columns = child<QComboBox>(s, QStringLiteral("columns"));
    // The entries are found by their text, so the test does not depend on their order in the list.
    columns->setCurrentIndex(columns->findText(QStringLiteral("2-up")));
    auto *dpi = child<QComboBox>(s, QStringLiteral("dpi"));
    dpi->setCurrentIndex(dpi->findText(QStringLiteral("300")));
    EXPECT_EQ(d->model().tpl().columns, 1); // only Apply changes the template
    tap(child(s, QStringLiteral("apply")));
    ASSERT_TRUE(waitClosed<LabelSettingsDialog>());
    const LabelTemplate &t = d->model().tpl();
    EXPECT_DOUBLE_EQ(t.widthMm, 10);
    EXPECT_DOUBLE_EQ(t.heightMm, 25);
    EXPECT_DOUBLE_EQ(t.gapMm, 0);
    EXPECT_DOUBLE_EQ(t.leftOffsetMm, -3.5);
    EXPECT_EQ(t.columns, 2);
    EXPECT_EQ(t.dpi, 300);
    EXPECT_DOUBLE_EQ(t.elements[0].w, 46); // elements keep their boxes
    EXPECT_TRUE(child(d, QStringLiteral("undo"))->isEnabled());
}

TEST_F(DesignerScreenTest, PrintPreviewOfARow)
{
    LabelTemplate tpl = preset(62.5, 40);
    tpl.columns = 2;
    tpl.columnGapMm = 2.5;
    LabelDesignerScreen *d = openDesigner(tpl);
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("preview")));
    auto *p = waitForDialog<LabelPreviewDialog>(); // the row is drawn off the UI thread
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->titleText(), QStringLiteral("Print preview · 203 dpi · 2-up · 127.5×40 mm"));
    auto *image = child<QLabel>(p, QStringLiteral("previewImage"));
    ASSERT_NE(image, nullptr);
    ASSERT_FALSE(image->pixmap().isNull());
    // The row is 2 x 62.5 + 2.5 = 127.5 mm wide and is shown at 4 pixels per millimetre, which
    // gives 510.
    EXPECT_EQ(image->pixmap().width(), 510);
    // The drawn row holds black dots in both columns.
    const QImage row = image->pixmap().toImage();
    // Looks for at least one pixel darker than grey 80 of 255 in the columns from x0 up to but not
    // including x1. Lighter greys do not count as a printed dot.
    auto darkIn = [&](int x0, int x1) {
        for (int y = 0; y < row.height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (qGray(row.pixel(x, y)) < 80) return true;
        return false;
    };
    // At 4 pixels per millimetre the first label covers 0 to 250, the gap the next 10 pixels, and
    // the second label 260 to 510. Leaving the gap out keeps one label's dots from standing in for
    // the other's.
    EXPECT_TRUE(darkIn(0, 250));
    EXPECT_TRUE(darkIn(260, 510));
    shot(DialogHost::of(p), QStringLiteral("designer_preview.png"));
    tap(child(p, QStringLiteral("close")));
    ASSERT_TRUE(waitClosed<LabelPreviewDialog>());
}

TEST_F(DesignerScreenTest, TestPrintSendsTheSampleLabelToTheSavedPrinter)
{
    // Must exist before the profile is saved, because the profile needs the port it listens on.
    TcpCapture printer;
    saveProfile(networkProfile(printer.port()));
    LabelDesignerScreen *d = openDesigner(preset());
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("testPrint")));
    ASSERT_TRUE(waitSnack(QStringLiteral("Test label sent")));
    ASSERT_TRUE(printer.waitForClosed(1)); // the connection is closed after the job
    EXPECT_EQ(printer.connectionCount(), 1);
    const QByteArray job = printer.bytesOf(0);
    // The job opens with the template's own size and its 3 mm gap. On failure the first 80 bytes
    // are shown, which keeps the bitmap data out of the message.
    EXPECT_TRUE(job.startsWith("SIZE 50 mm, 25 mm\r\nGAP 3 mm, 0 mm\r\n")) << job.left(80).toStdString();
    // One bitmap at the origin, and the closing PRINT 1,1 asks for one set with one copy, so
    // exactly one label comes out.
    EXPECT_EQ(job.count("BITMAP 0,0,"), 1);
    EXPECT_TRUE(job.endsWith("\r\nPRINT 1,1\r\n"));
    EXPECT_FALSE(DialogHost::topmost(nullptr)); // the saved printer answered: no dialog

    // An installed printer that refuses the job: the service's message.
    LabelPrinterProfile refusing;
    refusing.transport = LabelTransport::winInstalled;
    refusing.winName = QStringLiteral("Label TSC");
    // Replaces the saved printer while the same designer stays open, so the next test print has to
    // use the newly saved profile.
    saveProfile(refusing);
    queue.refuse = true;
    tap(child(d, QStringLiteral("testPrint")));
    ASSERT_TRUE(waitSnack(QStringLiteral("Failed: Could not start the printer")));
}

TEST_F(DesignerScreenTest, TestPrintWithoutAPrinterAsksAndStopsQuietly)
{
    saveProfile(networkProfile(TcpCapture::closedPort())); // saved, but nobody answers
    LabelDesignerScreen *d = openDesigner(preset());
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("testPrint")));
    auto *dialog = waitForDialog<PrinterConnectDialog>();
    ASSERT_NE(dialog, nullptr);
    // The dialog is busy for a while after opening; its message is only meaningful once that has
    // ended.
    ASSERT_TRUE(testenv::waitUntil([&] { return !dialog->busy(); }));
    EXPECT_EQ(dialog->message(), QString()); // nothing about the saved printer
    DialogHost::of(dialog)->tapBarrier();
    ASSERT_TRUE(waitClosed<PrinterConnectDialog>());
    // Gives work still queued after the dialog closed a chance to run, so that a late message
    // would be seen by the check that follows.
    QCoreApplication::processEvents();
    EXPECT_EQ(snack(), QString());
}

TEST_F(DesignerScreenTest, SaveRaisesTheVersionAndBulkPrintingSavesFirst)
{
    const LabelTemplate tpl = preset();
    // Stores the row at version 1 first, so that the saves below replace an existing row and do
    // not create a second one.
    DBLabelTemplate::upsert(tpl, QStringLiteral("204"));
    LabelDesignerScreen *d = openDesigner(tpl);
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("palette_qr")));
    tap(child(d, QStringLiteral("save")));
    ASSERT_TRUE(waitSnack(QStringLiteral("Saved")));
    tap(child(d, QStringLiteral("save")));
    // Still one row, because both saves write under the same template id. The version went 1, 2,
    // 3. Nothing is waited for after the second tap, so the row must be written when tap returns.
    ASSERT_EQ(storedRows().size(), 1u);
    EXPECT_EQ(storedRows()[0].version, 3);
    EXPECT_EQ(storedRows()[0].tpl.elements.size(), 4u);
    EXPECT_EQ(storedRows()[0].outlet, QStringLiteral("204"));

    tap(child(d, QStringLiteral("bulkPrint")));
    auto *bulk = top<LabelBulkPrintScreen>();
    ASSERT_NE(bulk, nullptr);
    // Opening bulk printing saves once more, and the new screen receives the template with the
    // raised version 4, the same as in the table.
    EXPECT_EQ(bulk->labelTemplate().version, 4);
    EXPECT_EQ(storedRows()[0].version, 4);
    EXPECT_EQ(child<LabelAppBar>(bulk, QStringLiteral("labelAppBar"))->title(), QStringLiteral("Print — 50x25 label"));
    tap(child(bulk, QStringLiteral("back")));
    // Going back must reveal the same designer object, not a newly opened one.
    ASSERT_EQ(top<LabelDesignerScreen>(), d);

    // Edits left without Save stay out of the table.
    tap(child(d, QStringLiteral("palette_line")));
    tap(child(d, QStringLiteral("back")));
    // Depth 1 means that the designer has left the navigation stack, so anything it might store on
    // leaving would be in the table by now.
    ASSERT_TRUE(testenv::waitUntil([&] { return nav->depth() == 1; }));
    EXPECT_EQ(storedRows()[0].tpl.elements.size(), 4u);
    EXPECT_EQ(storedRows()[0].version, 4);
}

// Takes the same series of pictures in the light and the dark theme. The assertions only make sure
// that each dialog is open, or gone, before the next picture is taken.
TEST_F(DesignerScreenTest, Screenshots)
{
    storeItems();
    for (bool dark : {false, true}) {
        // The theme is set before the designer opens, so that its widgets are created under it.
        // The window already exists and gets the new palette explicitly.
        ColorHelper::applyTheme(dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        window.setPalette(QApplication::palette());
        const QString suffix = dark ? QStringLiteral("_dark.png") : QStringLiteral(".png");
        LabelTemplate tpl = preset();
        LabelDesignerScreen *d = openDesigner(tpl);
        ASSERT_NE(d, nullptr);
        tap(child(d, QStringLiteral("palette_qr")));
        pressAt(d->canvas(), QPointF(10, 3));
        shot(&window, QStringLiteral("designer_text_selected") + suffix);
        // x = 20 lies right of the QR code added above, which is 14 mm wide from x = 2, so the
        // press reaches the barcode.
        pressAt(d->canvas(), QPointF(20, 14));
        shot(&window, QStringLiteral("designer_barcode_selected") + suffix);
        tap(child(d, QStringLiteral("labelSettings")));
        auto *s = waitForDialog<LabelSettingsDialog>();
        ASSERT_NE(s, nullptr);
        shot(DialogHost::of(s), QStringLiteral("designer_settings") + suffix);
        tap(child(s, QStringLiteral("cancel")));
        ASSERT_TRUE(waitClosed<LabelSettingsDialog>());
        tap(child(d, QStringLiteral("palette_field")));
        auto *sheet = waitForDialog<LabelFieldSheet>();
        ASSERT_NE(sheet, nullptr);
        shot(DialogHost::of(sheet), QStringLiteral("designer_field_sheet") + suffix);
        DialogHost::of(sheet)->tapBarrier();
        ASSERT_TRUE(waitClosed<LabelFieldSheet>());
        // This test saves no printer, so the test print leads to the connect dialog.
        tap(child(d, QStringLiteral("testPrint")));
        auto *connect = waitForDialog<PrinterConnectDialog>();
        ASSERT_NE(connect, nullptr);
        ASSERT_TRUE(testenv::waitUntil([&] { return !connect->busy(); }));
        shot(DialogHost::of(connect), QStringLiteral("connect_dialog_installed") + suffix);
        tap(child(connect, QStringLiteral("chip_network")));
        shot(DialogHost::of(connect), QStringLiteral("connect_dialog_network") + suffix);
        tap(child(connect, QStringLiteral("cancel")));
        ASSERT_TRUE(waitClosed<PrinterConnectDialog>());
        tap(child(d, QStringLiteral("back")));
        // The designer has to be gone before the next round opens its own under the other theme.
        ASSERT_TRUE(testenv::waitUntil([&] { return nav->depth() == 1; }));
    }
}

} // namespace
