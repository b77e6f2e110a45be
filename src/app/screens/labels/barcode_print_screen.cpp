/*
 * Gives LabelPrintScreen its barcode settings, its PRN templates and its calls to m_printer. The
 * constructor copies the stored BarcodeFormat into member fields. A new size, column count,
 * resolution or gap goes through afterChange(), which redraws and then has saveConfig() store the
 * settings and update the printer. For templates, openTemplates() picks a file, choosePrn()
 * selects it and jobTemplate() hands it to the print job. initPrinter() runs shortly after
 * construction and again when the printer page closes.
 */
#include "screens/labels/barcode_print_screen.h"

#include "helper/app_localizations.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "ui/labels/label_pick_dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace labelRules;

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("BarcodePrintScreen"), [](const RouteTarget &t) {
        std::optional<DishPojo> item;
        // std::any_cast matches the exact type and does not convert: a bare DishPojo or any other
        // type opens the screen without an item, as does an empty list.
        if (!t.values.empty())
            if (const auto *d = std::any_cast<std::optional<DishPojo>>(&t.values.front())) item = *d;
        return std::make_unique<BarcodePrintScreen>(item);
    });
    return true;
}();

QString tx(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }

} // namespace

BarcodePrintScreen::BarcodePrintScreen(std::optional<DishPojo> item, QWidget *parent)
    : LabelPrintScreen(QStringLiteral("BarcodePrintScreen"), std::move(item), parent)
{
    // The screen reads a missing item or price tick as off.
    const BarcodeFormat f = BarcodeFormat::load(false);
    m_sizeKey = f.paperSize;
    m_ticks = f.ticks;
    m_columns = f.columns;
    m_dpi = f.dpi;
    m_gap = f.gap;
    // The printer holds its own resolution and gap, so they are set here and again in
    // saveConfig().
    m_printer.dpi = m_dpi;
    m_printer.gapMm = m_gap;
    QPointer<BarcodePrintScreen> self(this);
    build(tx("appName"),
          {iconButton(QStringLiteral("uploadTemplate"), QStringLiteral("upload_file"), QStringLiteral("PRN template"),
                      [self] { if (self) self->openTemplates(); }),
           iconButton(QStringLiteral("printerSetup"), QStringLiteral("print"), QStringLiteral("Printer Setup"),
                      [self] { if (self) self->openPrinterSetup(); })});
    // Starting from the event loop lets construction finish first; with this as context, the timer
    // is dropped if the screen goes away before it fires.
    QTimer::singleShot(10, this, [self] {
        if (self) self->initPrinter();
    });
}

BarcodePrintScreen::~BarcodePrintScreen() = default;

bool BarcodePrintScreen::tileGreyed(Tick t) const
{
    // Goes together with chooseSize(), which switches these two ticks off for small sizes; in
    // every other case the base class decides.
    if ((t == Outlet || t == Category) && BarcodePrint::isSmallSize(m_sizeKey)) return true;
    return LabelPrintScreen::tileGreyed(t);
}

void BarcodePrintScreen::saveConfig()
{
    // Starts from a fresh BarcodeFormat, so a setting added to it must also be copied here, or
    // each save would write its default.
    BarcodeFormat f;
    f.paperSize = m_sizeKey;
    f.dpi = m_dpi;
    f.gap = m_gap;
    f.columns = m_columns;
    f.ticks = m_ticks;
    f.save();
    m_printer.dpi = m_dpi;
    m_printer.gapMm = m_gap;
}

void BarcodePrintScreen::afterChange()
{
    redraw();
    saveConfig();
}

void BarcodePrintScreen::chooseSize(const QString &key)
{
    if (key == m_sizeKey) return;
    m_sizeKey = key;
    // Both corrections come before afterChange(), so the corrected values are the ones drawn and
    // stored. Ticks cleared for a small size do not come back with a larger one, and three columns
    // fall to 1, not 2.
    if (BarcodePrint::isSmallSize(key)) m_ticks[Outlet] = m_ticks[Category] = false;
    if (m_columns == 3 && !BarcodePrint::allowsThreeUp(key)) m_columns = 1;
    afterChange();
}

void BarcodePrintScreen::choosePrn()
{
    // Stored only with the next change that stores the settings.
    m_sizeKey = QStringLiteral("prn");
    redraw();
}

void BarcodePrintScreen::chooseColumns(int n)
{
    // Takes n unchecked; the chips from buildSettings() offer only the counts the current size
    // allows.
    m_columns = n;
    afterChange();
}

void BarcodePrintScreen::chooseDpi(int d)
{
    m_dpi = d;
    afterChange();
}

void BarcodePrintScreen::stepGap(double by)
{
    // Keeps the gap within 0 to 6: a step of 0.5 from 5.8 gives 6.3, which is cut to 6.0. A minus
    // step at 0 changes nothing but still redraws and saves.
    m_gap = std::clamp(m_gap + by, 0.0, 6.0);
    afterChange();
}

void BarcodePrintScreen::buildSettings(QVBoxLayout *into)
{
    // The layout must already belong to a widget, since that widget becomes the parent of the
    // chips built here.
    QWidget *holder = into->parentWidget();
    QPointer<BarcodePrintScreen> self(this);
    const auto chip = [&](const QString &name, const QString &label, bool selected, std::function<void()> onTap) {
        QWidget *c = trevkoCustom::trevkoChip1(holder, selected, label, std::move(onTap), true);
        c->setObjectName(name);
        return c;
    };
    into->addWidget(heading(tx("papersize"), holder));
    QList<QWidget *> sizes;
    // The PRN chip exists only while a template is picked, and shows the file name without its
    // folder.
    if (m_prnFile)
        sizes << chip(QStringLiteral("size_prn"), QStringLiteral("PRN: ") + QFileInfo(*m_prnFile).fileName(),
                      m_sizeKey == QLatin1String("prn"), [self] { if (self) self->choosePrn(); });
    for (const QString &k : BarcodePrint::sizeKeys())
        sizes << chip(QStringLiteral("size_") + k, k, k == m_sizeKey, [self, k] { if (self) self->chooseSize(k); });
    into->addWidget(chipGrid(sizes, 90, 3, 5, holder));

    into->addWidget(heading(QStringLiteral("Print Layout"), holder));
    QList<QWidget *> layouts;
    const int most = BarcodePrint::allowsThreeUp(m_sizeKey) ? 3 : 2;
    for (int n = 1; n <= most; ++n)
        layouts << chip(QStringLiteral("up%1").arg(n), QStringLiteral("%1 Up").arg(n), n == m_columns,
                        [self, n] { if (self) self->chooseColumns(n); });
    into->addWidget(chipGrid(layouts, 90, 3, 5, holder));

    into->addWidget(heading(QStringLiteral("Printer"), holder));
    auto *row = new QWidget(holder);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);
    for (int d : {203, 300}) {
        QWidget *c = chip(QStringLiteral("dpi%1").arg(d), QStringLiteral("%1 dpi").arg(d), d == m_dpi,
                          [self, d] { if (self) self->chooseDpi(d); });
        c->setParent(row);
        h->addWidget(c);
    }
    h->addSpacing(16);
    const auto step = [&](const QString &name, const QString &icon, double by) {
        auto *b = new QToolButton(row);
        b->setObjectName(name);
        b->setIcon(trevko::icon(icon, 20, trevko::baseColor()));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [self, by] { if (self) self->stepGap(by); });
        h->addWidget(b);
    };
    step(QStringLiteral("gapMinus"), QStringLiteral("remove_circle_outline"), -0.5);
    auto *gap = new QLabel(QStringLiteral("gap ") + QString::number(m_gap, 'f', 1), row);
    gap->setObjectName(QStringLiteral("gapText"));
    h->addWidget(gap);
    step(QStringLiteral("gapPlus"), QStringLiteral("add_circle_outline"), 0.5);
    h->addStretch(1);
    into->addWidget(row);
}

std::optional<QString> BarcodePrintScreen::jobTemplate() const
{
    // A picked template is used only while the size is prn; with another size it stays in
    // m_prnFile but is left out of the job. With prn and no file picked, the result is empty as
    // well.
    if (m_sizeKey == QLatin1String("prn")) return m_prnFile;
    return std::nullopt;
}

void BarcodePrintScreen::startPrint(const QVariantMap &values)
{
    m_printer.setData(values, m_sizeKey, m_columns, jobTemplate()); // not waited for
}

void BarcodePrintScreen::startTestPrint(const QString &dateComment)
{
    // Not an argument of demoData(), so it has to be set on the printer before that call.
    m_printer.extracomment = dateComment;
    m_printer.demoData(m_sizeKey, m_columns, jobTemplate()); // not waited for
}

QCoro::Task<void> BarcodePrintScreen::openTemplates()
{
    QPointer<BarcodePrintScreen> self(this);
    const QString folder = BarcodePrint::templateFolder();
    // Creates the folder if it is missing, so the first use lists an empty folder and not a path
    // that does not exist.
    QDir().mkpath(folder);
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new FileDialog(files));
    // The screen may be gone after the wait, so self is tested before any member is touched. A
    // dialog closed without a result, or with something other than a string, leaves the earlier
    // template in place.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    // Makes the PRN chip appear but does not select it; that takes choosePrn(). If the size is
    // already prn, the next job uses the new file.
    m_prnFile = r->toString();
    redraw();
}

QCoro::Task<void> BarcodePrintScreen::openPrinterSetup()
{
    QPointer<BarcodePrintScreen> self(this);
    const DialogResult r = co_await trevkoNav::openRoute(this, QStringLiteral("PrinterScreen"), QVariant(QStringLiteral("barcode")));
    (void)r;
    // Runs whatever the page returned, because the printer may have been changed there.
    if (self) co_await initPrinter();
}

QCoro::Task<void> BarcodePrintScreen::initPrinter()
{
    QPointer<BarcodePrintScreen> self(this);
    // The wait can outlast the screen, hence the test of self before redraw().
    co_await m_printer.init(this);
    if (self) redraw();
}
