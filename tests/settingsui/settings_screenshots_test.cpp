// Pictures of the settings page for a person to look at: the top of the page
// and every section, in the light and the dark theme.

#include "settings_fixture.h"

#include "provider/pelmar_app_model.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSet>

namespace {

// Renders the settings page with sample data in both themes and writes the pictures as PNG files
// to the test output folder. The test stores settings and payment types first, then for each theme
// sets the colours, opens the page, saves the page, its parts and a search, and pops the page
// again. The saving helper checks only that a picture exists, is not blank and could be written;
// the look is left to the viewer.
class SettingsScreenshots : public SettingsPageTest {
protected:
    void save(QWidget *w, const QString &file)
    {
        // A failed ASSERT leaves only this helper, so the test goes on to the next picture.
        ASSERT_NE(w, nullptr) << file.toStdString();
        // A redraw just replaced the page's body: let the scroll area size it.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        const QImage img = w->grab().toImage();
        ASSERT_FALSE(img.isNull()) << file.toStdString();
        QSet<QRgb> colours;
        // Every third pixel in both directions is enough to tell a drawn page from a flat one.
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 3) << file.toStdString() << " looks blank";
        const QString path = QDir(testenv::outputDir()).filePath(file);
        ASSERT_TRUE(img.save(path)) << path.toStdString();
    }
};

} // namespace

TEST_F(SettingsScreenshots, EverySectionInLightAndDark)
{
    store("type", "3");
    store("terminal_name", "Till 1");
    store("terminal_code", "T01");
    store("retail_role", "client");
    store("countrycode", "+91");
    store("paytm_terminals", R"(["DMEDC001","DMEDC002"])");
    store("device_paytm", "DMEDC001");
    store("pinelab_devices", R"([{"imei":"860123450001","merchant_store_pos_code":"DM1"}])");
    store("mosambee_devices", R"([{"username":"demomart.till1"}])");
    addPaymentType("1", "Cash");
    addPaymentType("2", "Card");
    window.resize(1280, 2400);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        // As the main window does on the model's notice.
        store("theme_dark", dark ? "true" : "false");
        // The model reads the stored theme back, so its dark flag agrees with the palette set
        // next.
        testenv::run(scope->pelmarAppModel().getConfig());
        ColorHelper::applyTheme(dark ? ColorHelper::buildDarkTheme() : ColorHelper::buildLightTheme());
        window.setPalette(QApplication::palette());
        ASSERT_NE(openPage(), nullptr);
        tap(page->findChild<QWidget *>("heading_6"));
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        save(page, QStringLiteral("settings_page_%1.png").arg(look));
        save(page->findChild<QWidget *>("topCard"), QStringLiteral("settings_top_card_%1.png").arg(look));
        for (int n : {0, 1, 5, 3, 6})
            save(page->findChild<QWidget *>(QStringLiteral("section_%1").arg(n)),
                 QStringLiteral("settings_section_%1_%2.png").arg(n).arg(look));
        page->toggleSearch();
        page->searchField()->setText("A-2");
        // Waits for the box to reach 52 pixels, so the picture does not catch it half open.
        testenv::waitUntil([&] { return page->findChild<QWidget *>("searchBox")->height() >= 52; });
        save(page, QStringLiteral("settings_search_%1.png").arg(look));
        nav->pop();
        // The future from opening the page completes after the pop; the next pass opens a new page
        // only then.
        ASSERT_TRUE(testenv::waitUntil([&] { return opened->isReady(); }));
    }
}
