#pragma once
// A settings dialog opened over the page's window as its row opens it (a
// tap beside closes it), with its result, typing and a picture of it.

#include "settings_fixture.h"

#include "support/recording_feedback.h"
#include "ui/common/trevko_text_field.h"

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QSet>

class SettingsDialogs : public SettingsPageTest {
protected:
    // Opens a dialog as the rows do (a tap beside closes it).
    template <typename T>
    T *open(T *content)
    {
        result.reset();
        task.emplace(trevkoAlert::openAlertDialog(&window, content, true));
        EXPECT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr) != nullptr; }));
        return content;
    }
    bool closed()
    {
        if (!task || !task->isReady()) return false;
        if (!result) result = testenv::run(std::move(*task));
        return true;
    }
    void waitClosed() { ASSERT_TRUE(testenv::waitUntil([&] { return closed(); })); }
    static void type(TrevkoTextField *f, const QString &text)
    {
        ASSERT_NE(f, nullptr);
        f->lineEdit()->selectAll();
        QTest::keyClicks(f->lineEdit(), text);
    }
    void shot(QWidget *content, const QString &name)
    {
        DialogHost *h = DialogHost::of(content);
        ASSERT_NE(h, nullptr);
        const QImage img = content->grab().toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 3) << name.toStdString() << " looks blank";
        img.save(QDir(testenv::outputDir()).filePath(name + QStringLiteral(".png")));
    }

    RecordingFeedback feedback;
    std::optional<QCoro::Task<DialogResult>> task;
    std::optional<DialogResult> result;
};
