/*
 * Asks whether a note should be printed as a PDF, on a thermal printer or not at all. Each button
 * closes the dialog with its own word or with no value, and open() waits for that result and lets
 * through only the two known words. Static initialisation hands open() to RetailNotePrint, so the
 * printing code reaches this dialog through the installed function.
 */
#include "ui/print/note_print_prompt.h"

#include "print/retail_note_print.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The lambda is called on the spot, which makes the installation part of initialising this
// constant; the returned true only gives it a value.
const bool kInstalled = [] {
    RetailNotePrint::installPrompt(&NotePrintPrompt::open);
    return true;
}();

QPushButton *option(QWidget *parent, const QString &name, const QString &icon, const QString &title,
                    const QString &subtitle)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    // Inside a QDialog an auto-default button can answer Enter; with this off, Enter does not pick
    // an option by accident.
    b->setAutoDefault(false);
    // QPushButton sizes itself from its own text and icon, not from a layout placed inside it, so
    // the height for one or two lines is set by hand.
    b->setMinimumHeight(subtitle.isEmpty() ? 44 : 56);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: 1px solid %1; border-radius: 8px;"
                                    " background: transparent; padding: 6px 10px; }"
                                    "QPushButton:hover { background: %2; }")
                         .arg(trevko::css(trevko::theme().divider), trevko::css(trevko::withOpacity(trevko::baseColor(), 0.06))));
    auto *lay = new QHBoxLayout(b);
    lay->setContentsMargins(10, 4, 10, 4);
    lay->setSpacing(12);
    auto *ic = new QLabel(b);
    ic->setPixmap(trevko::iconPixmap(icon, 22, trevko::baseColor()));
    // The labels cover the button, so they let the mouse through and hover and clicks reach the
    // button itself.
    ic->setAttribute(Qt::WA_TransparentForMouseEvents);
    lay->addWidget(ic);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *t = new QLabel(title, b);
    // Child names derive from the option's name: "pdf" gives "pdfTitle" and "pdfSubtitle".
    t->setObjectName(name + QStringLiteral("Title"));
    t->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600; color: %1;").arg(trevko::css(trevko::theme().onSurface)));
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto *s = new QLabel(subtitle, b);
        s->setObjectName(name + QStringLiteral("Subtitle"));
        s->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(trevko::css(trevko::theme().smallText)));
        s->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(s);
    }
    lay->addLayout(texts, 1);
    return b;
}

} // namespace

NotePrintPrompt::NotePrintPrompt(const QString &title, QWidget *parent) : AlertFrame(parent)
{
    (void)kInstalled;
    trevko::dialogSurface(this, QStringLiteral("NotePrintPrompt"));
    setMinimumWidth(340);
    column()->addWidget(AlertDialogStyle::title(this, title, QStringLiteral("print")));
    auto *pdf = option(this, QStringLiteral("pdf"), QStringLiteral("picture_as_pdf"), QStringLiteral("A4 PDF"),
                       QStringLiteral("Print or save/share"));
    auto *thermal = option(this, QStringLiteral("thermal"), QStringLiteral("receipt"), QStringLiteral("Thermal (58/80mm)"),
                           QStringLiteral("Wi-Fi, USB or Bluetooth receipt printer"));
    auto *skip = option(this, QStringLiteral("skip"), QStringLiteral("close"), QStringLiteral("Skip"), QString());
    for (QPushButton *b : {pdf, thermal, skip}) column()->addWidget(b);
    connect(pdf, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(QStringLiteral("pdf"))); });
    connect(thermal, &QPushButton::clicked, this,
            [this] { trevkoNav::closeDialog(this, QVariant(QStringLiteral("thermal"))); });
    // Skip passes no value, so open() treats it like a dismissed dialog.
    connect(skip, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
}

QCoro::Task<std::optional<QString>> NotePrintPrompt::open(QWidget *context, QString title)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new NotePrintPrompt(title));
    // No result and a result that is not text both mean that nothing is to be printed.
    if (!r || !r->canConvert<QString>()) co_return std::nullopt;
    const QString choice = r->toString();
    // A new option needs its word added here too, or its choice is dropped as a skip.
    if (choice != QLatin1String("pdf") && choice != QLatin1String("thermal")) co_return std::nullopt;
    co_return choice;
}
