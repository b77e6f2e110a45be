// Renders every shared control and dialog in the light and dark themes and
// in Arabic (right to left), and saves the pictures under the test output
// folder for a person to look at.

#include "controls_fixture.h"

#include "helper/app_localizations.h"
#include "helper/color_helper.h"
#include "database/key_const.h"
#include "ui/alertDialog/add_cust_alert.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/alertDialog/delete_alert.h"
#include "ui/alertDialog/order_alert_dialog.h"
#include "ui/dialog/cuisine_dialog.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/dialog/custom_text_dialog.h"
#include "ui/dialog/duration_dialog.h"
#include "ui/dialog/image_dialog.h"
#include "ui/dialog/price_dialog.h"
#include "ui/common/custom_field.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_btn.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_date_picker.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/widget_screen_feedback.h"
#include "ui/home_drawer.h"
#include "ui/order_items_ui.h"

#include "helper/clock.h"

#include <QDir>
#include <QPainter>
#include <iostream>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>

namespace {

// Builds the controls and dialogs anew for three looks, grabs each as a picture and counts the
// files written. A look is applied first, because texts, colours and direction are taken up while
// widgets are being built. The controls page is then grabbed, followed by the dialogs one at a
// time, the sheet, the progress, the no-network alert and the drawer. Each is closed or deleted
// before the next is opened, since the newest open host is taken to be the one just started. The
// fixture keeps the saved paths and the custom fields that the page points to.
struct Look {
    // Becomes part of the picture's file name, so two looks with the same name would overwrite
    // each other's files.
    const char *name;
    bool dark;
    // Language code for QLocale; it picks the texts and, through the locale's text direction, the
    // layout direction.
    const char *language;
};

// Adds to the controls fixture the switching of looks, the saving of pictures, and the builders
// for the page and the dialogs.
class GalleryTest : public ControlsTest {
protected:
    // Theme, default locale and layout direction belong to the whole process, and the last look
    // leaves Arabic and right to left behind. They are put back to light, English and left to
    // right before the base fixture tears down.
    void TearDown() override
    {
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QLocale::setDefault(QLocale(QLocale::English));
        ColorHelper::applyTheme(ColorHelper::buildLightTheme());
        ControlsTest::TearDown();
    }

    // Must run before the widgets of a look are built: trevko::tr gives its text at the time of
    // the call, so a control made earlier would keep the former language.
    void apply(const Look &look)
    {
        ColorHelper::applyTheme(look.dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        const QLocale loc(QString::fromLatin1(look.language));
        QLocale::setDefault(loc);
        AppLocalizationsDelegate::load(loc);
        QGuiApplication::setLayoutDirection(loc.textDirection());
        // The window outlives a single look, so its direction and palette are set again here; the
        // palette is copied last, after the theme has been applied.
        window->setLayoutDirection(loc.textDirection());
        window->setPalette(QApplication::palette());
    }

    // Saves a picture and checks that something was drawn.
    void save(const QPixmap &pm, const QString &file)
    {
        // A fatal check in this helper leaves only the helper, not the test. The run goes on to
        // the next picture, and the missing path shows up in the count at the end.
        ASSERT_FALSE(pm.isNull()) << file.toStdString();
        const QImage img = pm.toImage();
        QSet<QRgb> colours;
        // Samples every third pixel both ways, which is enough to find colours: a picture of 1280
        // by 900 pixels gives 427 x 300 = 128100 samples.
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
        // At least four different colours are needed. This check is not fatal, so a picture that
        // looks blank is still saved and can be opened.
        EXPECT_GT(colours.size(), 3) << file.toStdString() << " looks blank";
        const QString path = QDir(testenv::outputDir()).filePath(file);
        ASSERT_TRUE(pm.save(path)) << path.toStdString();
        // Reached only when the file has been written, so the list counts real pictures.
        saved << path;
    }

    // Fills a grid of three columns row by row and returns the page. With a null parent, the
    // caller has to give the page an owner.
    QWidget *controlsPage(QWidget *parent)
    {
        auto *page = new QWidget(parent);
        page->setObjectName("gallery");
        page->setAutoFillBackground(true);
        auto *grid = new QGridLayout(page);
        grid->setContentsMargins(16, 16, 16, 16);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(10);
        int r = 0;
        // Captures r by reference, so a widget lands in the row that is current at the time of the
        // call. It does not advance the row; the ++r between groups does, and leaving one out
        // would stack two groups in the same cells.
        auto place = [&](QWidget *w, int col, int span = 1) { grid->addWidget(w, r, col, 1, span); };
        place(trevkoAppBar::trevkoAP(trevko::tr("txt_settings"), page), 0, 3);
        ++r;
        place(trevkoAppBar::trevkoAP1(trevko::tr("select_category"), page), 0, 3);
        ++r;
        place(trevkoAppBar::trevkoAP4(trevko::tr("item_orders"), page, {trevkoCustom::trevkoSwitch(true, {})}), 0, 3);
        ++r;
        place(trevkoAppBar::trevkoAP2(trevko::tr("item_customer"), page, {trevkoBtn::trevkoCloseBtn(page)}), 0, 3);
        ++r;
        place(new TrevkoButton(trevko::tr("btn_submit"), [] {}, {.curved = true}), 0);
        // The same button with an empty callback, beside the one that has a callback.
        place(new TrevkoButton(trevko::tr("btn_submit"), {}), 1);
        place(new TrevkoGRAYButton(trevko::tr("txt_close"), [] {}), 2);
        ++r;
        place(new TrevkoButtonRed(trevko::tr("txt_no"), [] {}), 0);
        place(new TrevkoButtonOrange(trevko::tr("later"), [] {}, true), 1);
        auto *chips = new QWidget;
        auto *cl = new QHBoxLayout(chips);
        cl->setContentsMargins(0, 0, 0, 0);
        cl->addWidget(trevkoCustom::trevkoChip1(page, true, "Dine in", {}));
        cl->addWidget(trevkoCustom::trevkoChip1(page, false, "Take away", {}, true));
        place(chips, 2);
        ++r;
        auto *chips2 = new QWidget;
        auto *cl2 = new QHBoxLayout(chips2);
        cl2->setContentsMargins(0, 0, 0, 0);
        cl2->addWidget(trevkoCustom::trevkoChip(page, true, "Cash", {}));
        cl2->addWidget(trevkoCustom::trevkoChip(page, false, "Card", {}));
        cl2->addWidget(trevkoCustom::chipUI1("UPI", true, page, {}, 14));
        cl2->addWidget(trevkoCustom::chipUI1("Wallet", false, page, {}, 14));
        place(chips2, 0, 2);
        auto *sel = new QWidget;
        auto *sl = new QHBoxLayout(sel);
        sl->setContentsMargins(0, 0, 0, 0);
        sl->addWidget(trevkoCustom::trevkoSwitch(true, {}));
        sl->addWidget(trevkoCustom::trevkoSwitch(false, {}));
        sl->addWidget(new TrevkoQty("3", [] {}, [] {}));
        // Here the second callback is left empty, in contrast to the control before it.
        sl->addWidget(new TrevkoQty("1", [] {}, {}));
        place(sel, 2);
        ++r;
        auto *opts = new QWidget;
        auto *ol = new QHBoxLayout(opts);
        ol->setContentsMargins(0, 0, 0, 0);
        ol->addWidget(new TrevkoRadio(true, "Cash", 16, [] {}));
        ol->addWidget(new TrevkoRadio(false, "Card", 16, [] {}));
        ol->addWidget(new TrevkoCheckBox(true, "Print", 16, 400, [] {}, true));
        ol->addWidget(new TrevkoCheckBox(false, "SMS", 16, 400, [] {}, true));
        place(opts, 0, 2);
        place(TrevkoProgress::CustProgress(page), 2);
        ++r;
        auto *amount = new TrevkoTextField(trevko::tr("price"), {.hintTxt = "0.0", .preTxt = "₹", .iconData = "payments"});
        place(amount, 0);
        // The validator returns a message for a refused text and nullopt for an accepted one. This
        // field starts with no text, so it yields the empty_value message.
        auto *required = new TrevkoTextField("Name", {.hintTxt = trevko::tr("enter_value"),
                                                      .validatorFun = [](const QString &t) -> std::optional<QString> {
                                                          if (t.isEmpty()) return trevko::tr("empty_value");
                                                          return std::nullopt;
                                                      }});
        // Run by hand so that the field is drawn in its error state without anyone typing.
        required->validate();
        place(required, 1);
        place(new TrevkoPwd("PIN", trevko::tr("empty_value"), true, true, {}), 2);
        ++r;
        // The page is the controller's parent, so the controller is deleted along with the page
        // that uses it.
        auto *ctrl = new TextController("Very long choice that needs two lines to be shown in full here", page);
        place(new TrevkoDropDown(trevko::tr("select_duration"), ctrl, {}), 0);
        auto *dateCtrl = new TextController("2024-03-05", page);
        place(new TrevkoIconField(trevko::tr("select_date"), "calendar_today", {}, dateCtrl), 1);
        place(new TrevkoTextField("About", {.val = "Line one\nLine two", .textInputType = KeyboardKind::Multiline,
                                            .minLine = 3, .maxLine = 5}),
              2);
        ++r;
        // Shared by the search box here and the auto-complete field below.
        auto *searchCtrl = new TextController(QString(), page);
        place(new TrevkoSearch(searchCtrl, {.searchClick = [] {}}), 0, 2);
        CustomerPojo c;
        c.name = QString("Ravi");
        c.phoneNo = QString("9811111111");
        place(new TrevkoAutoComplete({c}, searchCtrl, [] {}, {}, QString("9811111111"), "Phone"), 2);
        ++r;
        // Order lines and summary rows.
        OrderDetailPojo a;
        a.dishname = QString("Paneer Tikka");
        a.quantity = QString("2");
        a.priceperdish = QString("120");
        // Agrees with the other values: 2 x 120 = 240.
        a.price = QString("240");
        a.preflag = QString("true");
        Pre p;
        p.prenm = QString("Extra cheese");
        a.pre = std::vector<Pre>{p};
        a.discount = QString("5");
        a.comment = QString("less spicy");
        // Starts as a full copy, extras included, then changes name and status and drops the
        // comment and discount, so the picture shows a line with them and one without.
        OrderDetailPojo b = a;
        b.dishname = QString("Masala Tea");
        b.status = QString("3");
        b.comment.reset();
        b.discount.reset();
        auto *rows = new QWidget;
        auto *rl = new QVBoxLayout(rows);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->addWidget(new OrderItemsUI({a, b}, "1"));
        // The amounts add up as on a bill: 240.00 less 5.00 discount and 20.00 for points gives
        // the 215.00 of the last row.
        rl->addWidget(trevkoOrder::calRow("Subtotal", "240.00"));
        rl->addWidget(trevkoOrder::calRow("Discount", "5.00"));
        rl->addWidget(trevkoOrder::calPointRow("Redeem point(20)", "20.00", "(1 " + trevko::tr("txt_points") + "=1)"));
        rl->addWidget(trevkoOrder::calRow("Grand Total", "215.00"));
        place(rows, 0, 2);
        auto *right = new QWidget;
        auto *rr = new QVBoxLayout(right);
        rr->setContentsMargins(0, 0, 0, 0);
        rr->addWidget(new ItemUI(QVariantMap{{"dishid", "1"}, {"dishname", "Hand wash 250 ml"}, {"price", "120.5"}}, {}));
        fields.clear();
        FieldPojo f1;
        f1.fieldName = QString("Colour");
        f1.fieldType = QString("checkbox");
        f1.optionsData = std::vector<OptionsData>{{QString("Red")}, {QString("Blue")}};
        // The type of inputState follows the field type: a list of chosen options for the
        // checkbox, a single string for the radio button and for the date.
        f1.inputState = QStringList{"Red"};
        FieldPojo f2;
        f2.fieldName = QString("Size");
        f2.fieldType = QString("radio_button");
        f2.optionsData = std::vector<OptionsData>{{QString("S")}, {QString("M")}};
        f2.inputState = QString("M");
        FieldPojo f3;
        f3.fieldName = QString("Birthday");
        f3.fieldType = QString("date_picker");
        f3.inputState = QString("1990-04-12");
        fields = {f1, f2, f3};
        // Receives the address of the fixture's member, not of a local, because the page is still
        // in use after this function returns.
        rr->addWidget(customFields.customFieldUI(page, &fields, {}));
        rr->addWidget(new NoInternetDialog([] {}));
        place(right, 2);
        return page;
    }

    // Pairs a name, used in the file name, with a function that builds the dialog. Building is put
    // off until the dialog is about to be shown, so a single one exists at a time and it picks up
    // the current look.
    std::vector<std::pair<QString, std::function<QWidget *()>>> dialogs()
    {
        CuisinePojo c1, c2;
        c1.cuisineName = QString("Starters");
        c2.cuisineName = QString("Beverages");
        OnlineItemsPojo o1;
        o1.categoryName = QString("Combos");
        // The two image dialogs are given a path, so the picture has to be on disk before their
        // builders run.
        const QString png = testenv::dataDir() + "/label.png";
        QImage img(220, 120, QImage::Format_RGB32);
        img.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved.
            QPainter p(&img);
            p.setPen(Qt::black);
            // Leaves an even border: the frame runs from 5 to 214 across 220 pixels and from 5 to
            // 114 down 120, so 5 pixels stay free on each side.
            p.drawRect(5, 5, 209, 109);
            p.drawText(img.rect(), Qt::AlignCenter, "SOAP  ₹120");
        }
        img.save(png);
        return {
            {"ConfirmationAlert", [] { return new ConfirmationAlert(trevko::tr("txt_settings"), trevko::tr("pending_online_orders")); }},
            {"ConfirmationAlertNoTitle", [] { return new ConfirmationAlert("", trevko::tr("empty_cust_list")); }},
            {"DeleteAlert", [] { return new DeleteAlert(trevko::tr("txt_no"), trevko::tr("empty_value")); }},
            {"OrderAlertDialog0", [] { return new OrderAlertDialog(0); }},
            {"OrderAlertDialog3", [] { return new OrderAlertDialog(3); }},
            {"AddCustAlert", [] { return new AddCustAlert; }},
            {"SimpleAlert", [] { return new TrevkoSimpleAlert(trevko::tr("item_sync"), trevko::tr("api_no_net_msg")); }},
            {"QuestionDialog", [] {
                 return new TrevkoQuestionDialog(trevko::tr("item_logout"), trevko::tr("empty_value"), {}, {}, std::nullopt);
             }},
            {"CustomListDialog", [] {
                 return new CustomListDialog({"neworder.mp3", "neworderring.mp3", "beep.mp3"}, 2, "Sound");
             }},
            {"CustomTextDialog", [] { return new CustomTextDialog("15", trevko::tr("enter_value"), false, true); }},
            {"DurationDialog", [] { return new DurationDialog({"Today", "Yesterday", "This week"}, QString("Today"), std::nullopt); }},
            {"PriceDialog", [] {
                 auto *d = new PriceDialog("Paneer Tikka with a long name that wraps", "120");
                 // Emptied and then validated, so that the dialog is pictured with its field
                 // refused.
                 d->field()->lineEdit()->clear();
                 trevkoForm::validate(d);
                 return d;
             }},
            {"CuisineDialog", [c1, c2] { return new CuisineDialog({c1, c2}, 18); }},
            {"OnlineCuisineDialog", [o1] { return new OnlineCuisineDialog({o1}); }},
            {"ImageDialog", [png] { return new ImageDialog(png, std::nullopt); }},
            {"ShowImg", [png] { return new ShowImg(png); }},
            {"DatePicker", [] {
                 // A fixed day, the same as the test's clock, keeps the picture alike from run to
                 // run; it lies inside the range from 2018-01-01 to 2027-01-15.
                 const QDate today(2026, 12, 15);
                 return new TrevkoDatePicker(today, QDate(2018, 1, 1), QDate(2027, 1, 15), today);
             }},
            {"TimePicker", [] { return new TrevkoTimePicker(QTime(14, 30)); }},
        };
    }

    // Backs the custom fields on the page, which hold a pointer to it, so it must not be replaced
    // while a page is still shown.
    std::vector<FieldPojo> fields;
    CustomField customFields;
    QStringList saved;
};

} // namespace

// Goes through the looks one after another on the same window. Whatever a step opens is waited out
// or deleted within that step, so nothing of it can appear in the next picture.
TEST_F(GalleryTest, RendersEveryControlAndDialogInEachLook)
{
    AppLocalizations::init();
    ManualClock clock(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    clock.setAutoAdvance(false); // message bars stay up for the picture
    Clock::install(&clock);
    const Look looks[] = {{"light", false, "en"}, {"dark", true, "en"}, {"arabic", false, "ar"}};
    for (const Look &look : looks) {
        SCOPED_TRACE(look.name);
        apply(look);
        window->resize(1280, 900);
        auto *scroll = new QScrollArea(window.get());
        scroll->setWidgetResizable(true);
        scroll->setGeometry(window->rect());
        // Built without a parent because setWidget below hands the page to the scroll area, which
        // then owns it.
        QWidget *page = controlsPage(nullptr);
        scroll->setWidget(page);
        scroll->show();
        // Gives the page its full wanted height, so the grab takes in the whole page and not just
        // the part visible in the scroll area.
        page->resize(1280, page->sizeHint().height());
        page->adjustSize();
        // Lets pending layout and paint events run before the picture is taken.
        QCoreApplication::processEvents();
        save(page->grab(), QString("controls_%1.png").arg(look.name));

        // A message bar over the page.
        trevko::showMessageBar(window.get(), TrevkoAlert::showToast(trevko::tr("api_no_net_msg")));
        QCoreApplication::processEvents();
        save(window->grab(), QString("toast_%1.png").arg(look.name));
        // Takes the page and its controllers with it, before the fields are filled again for the
        // next look.
        delete scroll;

        for (auto &[name, make] : dialogs()) {
            auto p = start(trevkoAlert::openAlertDialog(window.get(), make(), true));
            // The host has to be open as soon as start returns; without this check, back() on an
            // empty list would be undefined.
            ASSERT_FALSE(DialogHost::openHosts().isEmpty()) << name.toStdString();
            DialogHost *h = DialogHost::openHosts().back();
            QCoreApplication::processEvents();
            save(h->grab(), QString("dialog_%1_%2.png").arg(name, look.name));
            // Closing without a value ends the waiting coroutine, and the wait that follows keeps
            // the next dialog from starting too early.
            h->closeWith(std::nullopt);
            ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        }

        auto sheet = start(trevkoAlert::openBottomSheetDialog(window.get(), new PrintLabelSheet("Hand wash")));
        QCoreApplication::processEvents();
        save(DialogHost::openHosts().back()->grab(), QString("sheet_PrintLabel_%1.png").arg(look.name));
        DialogHost::openHosts().back()->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return sheet->done; }));

        auto prog = startVoid(TrevkoProgress::showProgress(window.get()));
        QCoreApplication::processEvents();
        // Looked up by kind, and closed below through hideProgress, not by closing the host
        // directly.
        save(DialogHost::topmost(window.get(), DialogHost::Kind::Progress)->grab(),
             QString("dialog_Progress_%1.png").arg(look.name));
        TrevkoProgress::hideProgress(window.get());
        ASSERT_TRUE(testenv::waitUntil([&] { return prog->done; }));

        auto noNet = start(WidgetScreenFeedback::shared().noInternetDialog(window.get()));
        QCoreApplication::processEvents();
        save(DialogHost::openHosts().back()->grab(), QString("dialog_NoInternet_%1.png").arg(look.name));
        DialogHost::openHosts().back()->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return noNet->done; }));
        // Closing with no answer counts as false, the same as a tap beside the alert.
        EXPECT_FALSE(*noNet->value);

        // The drawer, with settings that show most entries and the support card.
        KeyConst::saveString("server_windows_version", QString("9.1.0"));
        KeyConst::saveString("business_id", QString("BZ-2291"));
        KeyConst::saveString("cust_care", QString("1800 123 4567"));
        KeyConst::saveString("wa_care", QString("+91 90000 00000"));
        KeyConst::saveString("checkfoc", QString("true"));
        KeyConst::saveString("endday_restriction", QString("off"));
        auto *home = new QWidget(window.get());
        home->setGeometry(window->rect());
        home->setAutoFillBackground(true);
        home->show();
        home->setLayoutDirection(QGuiApplication::layoutDirection());
        auto *drawer = HomeDrawer::open(home, {}, {}, {});
        // Run to its end before the grab, so the picture shows the drawer with its data loaded.
        testenv::run(drawer->getData());
        QCoreApplication::processEvents();
        save(home->grab(), QString("drawer_%1.png").arg(look.name));
        delete home;
    }
    Clock::install(nullptr);
    // Per look: 2 for the page and the message bar, 18 from dialogs(), and 4 for the sheet,
    // progress, no-network alert and drawer. That makes 24, or 72 for three looks. Adding a dialog
    // means raising the 18, and adding a look the 3.
    EXPECT_EQ(saved.size(), 3 * (2 + 18 + 4));
    std::cout << "gallery pictures in " << testenv::outputDir().toStdString() << std::endl;
}
