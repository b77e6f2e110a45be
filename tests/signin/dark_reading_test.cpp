// The sign-in screen reads in the dark theme: its card follows the theme.

#include "signin_fixture.h"

#include "screens/login/login_screen.h"
#include "support/text_contrast.h"

#include <QDir>
#include <QVariantAnimation>

#include <memory>

namespace {

class SignInDark : public SignInTest {};

} // namespace

TEST_F(SignInDark, TheSignInScreenReadsInTheDarkTheme)
{
    // Declared outside the lambda so that it owns the screen after the lambda returns its raw
    // pointer; each further call replaces the previous screen.
    std::unique_ptr<LoginScreen> kept;
    const std::vector<textcontrast::Screen> cases = {
        {"login", [&]() -> QWidget * {
             kept = std::make_unique<LoginScreen>();
             kept->resize(1280, 720);
             kept->show();
             // Setting the animation's time by hand avoids waiting for it in real time; the event
             // rounds below then let layout and painting catch up.
             kept->entryAnimation()->setCurrentTime(650); // the card at rest
             for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
             return kept.get();
         }},
    };
    textcontrast::expectScreensReadInBothThemes(cases, 3, [](QWidget *s, const QString &name) {
        EXPECT_TRUE(s->grab().save(QDir(testenv::outputDir()).filePath(QStringLiteral("signin_read_%1.png").arg(name))));
    });
}
