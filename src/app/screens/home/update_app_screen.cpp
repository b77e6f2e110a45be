/*
 * Offers a newer program version and lets the user download it, retry, cancel or leave. The page
 * keeps no download state of its own: stage, progress and texts live in the AppUpdater it owns,
 * and the buttons only call start() and cancel() on it. Each changed signal from the updater runs
 * redraw(), which throws the content away and builds the version card, the status card and the
 * button row afresh from the updater's current values.
 */
#include "screens/home/update_app_screen.h"

#include "helper/color_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"
#include "ui/home_drawer.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Registers the screen during static initialisation. The version is the first route value; the
// pointer form of any_cast gives null for another type instead of throwing, so a missing or
// foreign value leaves the version empty.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("UpdateAppScreen"), [](const RouteTarget &t) {
        QString version;
        if (!t.values.empty())
            if (const auto *v = std::any_cast<QString>(&t.values.front())) version = *v;
        return std::make_unique<UpdateAppScreen>(version);
    });
    return true;
}();

// Makes a wrapping label that shows its text literally, so markup in a server text is not
// rendered. The object name is set only when one is given.
QLabel *plain(const QString &text, const QString &css, QWidget *parent, const char *name = "")
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText); // the version comes from the server
    l->setText(text);
    l->setWordWrap(true);
    l->setStyleSheet(css);
    if (*name) l->setObjectName(QString::fromLatin1(name));
    return l;
}

// The style is bound to the object name, so background and border stay on the card and don't
// spread to the labels inside it. The name must therefore work as a style sheet id.
QFrame *card(QWidget *parent, const char *name)
{
    auto *c = new QFrame(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; border: 1px solid %3; }")
                         .arg(QString::fromLatin1(name), trevko::css(trevko::theme().surface),
                              trevko::css(trevko::theme().divider)));
    return c;
}

// Builds both looks of the page's buttons. A transparent background takes the text colour for its
// border, which gives an outlined button, as for CANCEL in red; a filled one has a border in its
// own background colour. When disabled, %4 serves as background and border alike.
QPushButton *button(const QString &text, const QString &icon, const QColor &bg, const QColor &fg, QWidget *parent,
                    const char *name)
{
    auto *b = new QPushButton(trevko::icon(icon, 20, fg), text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(46);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                                    " font-weight: 700; font-size: 15px; padding: 0 18px; }"
                                    "QPushButton:disabled { background: %4; color: %5; border-color: %4; }")
                         .arg(trevko::css(bg), trevko::css(fg), trevko::css(bg == Qt::transparent ? fg : bg),
                              trevko::css(trevko::lightGray()), trevko::css(trevko::grayColor())));
    return b;
}

} // namespace

// The same value feeds the updater's default configuration and the CURRENT pill, so the two can't
// disagree.
QString UpdateAppScreen::runningVersion() { return HomeDrawer::programVersion(); }

// Delegates with the default configuration; the other constructor lets the caller supply its own.
UpdateAppScreen::UpdateAppScreen(QString version, QWidget *parent)
    : UpdateAppScreen(version, AppUpdater::defaultConfig(runningVersion()), parent)
{
}

// The updater and m_body must both exist before the closing redraw(), which reads the one and adds
// to the other.
UpdateAppScreen::UpdateAppScreen(QString version, AppUpdater::Config config, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("UpdateAppScreen"));
    trevko::pageBackground(this);
    // A child: closing the screen disposes it, which aborts a running transfer.
    m_updater = new AppUpdater(version, std::move(config), this);
    connect(m_updater, &AppUpdater::changed, this, [this] { redraw(); });
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->addWidget(trevkoAppBar::trevkoAP2(QStringLiteral("Update Available"), this));
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("updatePage"));
    page->setStyleSheet(QStringLiteral("#updatePage { background: transparent; }"));
    m_body = new QVBoxLayout(page);
    m_body->setContentsMargins(20, 20, 20, 20);
    scroll->setWidget(page);
    col->addWidget(scroll, 1);
    redraw();
}

// Rebuilds everything below the app bar. A signal may arrive while a button of the old content is
// still handling its click, so that content is hidden and detached now and deleted later from the
// event loop.
void UpdateAppScreen::redraw()
{
    if (m_content) {
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    // Created before the cards, because versionCard(), statusCard() and buttons() use it as their
    // parent.
    m_content = new QWidget;
    m_content->setMinimumWidth(520);
    m_content->setMaximumWidth(640);
    auto *col = new QVBoxLayout(m_content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    col->addWidget(versionCard());
    col->addWidget(statusCard());
    col->addWidget(buttons());
    col->addStretch(1);
    m_body->addWidget(m_content, 0, Qt::AlignHCenter);
}

QWidget *UpdateAppScreen::versionCard()
{
    const auto &th = trevko::theme();
    QFrame *c = card(m_content, "versionCard");
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(20, 18, 20, 18);
    col->addWidget(plain(QStringLiteral("A new Windows version is available"),
                         QStringLiteral("font-size: 19px; font-weight: 700; color: %1; border: none;").arg(trevko::css(th.onSurface)),
                         c, "headline"));
    col->addWidget(plain(QStringLiteral("Click \"Download & Update\" to install it now."),
                         QStringLiteral("font-size: 14px; color: %1; border: none;").arg(trevko::css(th.hint)), c, "hint"));
    auto *pills = new QHBoxLayout;
    pills->setSpacing(12);
    // Builds one small frame with a caption above a version. The highlighted one takes the base
    // colour for border and value and a 12 % tint of it as background; the other uses the neutral
    // theme colours.
    auto pill = [&](const QString &label, const QString &value, bool highlight, const char *name) {
        auto *p = new QFrame(c);
        p->setObjectName(QString::fromLatin1(name));
        const QColor bg = highlight ? trevko::withOpacity(trevko::baseColor(), 0.12) : th.pageBg;
        const QColor border = highlight ? trevko::baseColor() : th.divider;
        p->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 18px; }")
                             .arg(QString::fromLatin1(name), trevko::css(bg), trevko::css(border)));
        auto *v = new QVBoxLayout(p);
        v->setContentsMargins(16, 8, 16, 8);
        v->addWidget(plain(label, QStringLiteral("font-size: 11px; font-weight: 700; color: %1; border: none;")
                                      .arg(trevko::css(th.hint)), p, "label"));
        v->addWidget(plain(value, QStringLiteral("font-size: 16px; font-weight: 700; color: %1; border: none;")
                                      .arg(trevko::css(highlight ? trevko::baseColor() : th.onSurface)), p, "value"));
        return p;
    };
    pills->addWidget(pill(QStringLiteral("CURRENT"), runningVersion(), false, "currentPill"));
    auto *arrow = new QLabel(c);
    arrow->setPixmap(trevko::iconPixmap(QStringLiteral("arrow_forward"), 24, th.hint));
    arrow->setStyleSheet(QStringLiteral("border: none;"));
    pills->addWidget(arrow);
    pills->addWidget(pill(QStringLiteral("NEW"), m_updater->version(), true, "newPill"));
    pills->addStretch(1);
    col->addLayout(pills);
    return c;
}

QWidget *UpdateAppScreen::statusCard()
{
    const auto &th = trevko::theme();
    const UpdateStage stage = m_updater->stage();
    QFrame *c = card(m_content, "statusCard");
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(20, 18, 20, 18);
    auto *row = new QHBoxLayout;
    auto *icon = new QLabel(c);
    icon->setObjectName(QStringLiteral("stageIcon"));
    icon->setStyleSheet(QStringLiteral("border: none;"));
    // These are the values for Idle; the other stages replace them in the switch.
    QString glyph = QStringLiteral("info");
    QColor colour = th.hint;
    QString fallback = QStringLiteral("Ready to download");
    switch (stage) {
    case UpdateStage::Error:
        glyph = QStringLiteral("error");
        colour = trevko::redColor();
        fallback = QStringLiteral("Update failed");
        break;
    case UpdateStage::Done:
        glyph = QStringLiteral("check_circle");
        colour = trevko::greenColor();
        fallback = QStringLiteral("Done");
        break;
    case UpdateStage::Downloading:
        glyph = QStringLiteral("cloud_download");
        colour = trevko::baseColor();
        fallback = QStringLiteral("Downloading\u2026");
        break;
    case UpdateStage::Idle:
        break;
    }
    icon->setPixmap(trevko::iconPixmap(glyph, 28, colour));
    // A pixmap doesn't tell which icon it came from, so the glyph's name is kept on the label as a
    // property.
    icon->setProperty("glyph", glyph);
    row->addWidget(icon, 0, Qt::AlignTop);
    // The updater's own text wins; the stage's fallback fills in only while that text is empty.
    const QString status = m_updater->statusText().isEmpty() ? fallback : m_updater->statusText();
    row->addWidget(plain(status, QStringLiteral("font-size: 16px; font-weight: 600; color: %1; border: none;")
                                     .arg(trevko::css(stage == UpdateStage::Error ? trevko::redColor() : th.onSurface)),
                         c, "status"),
                   1);
    col->addLayout(row);
    const std::optional<double> progress = m_updater->progress();
    // The bar also shows outside a download as long as the updater reports a progress. The
    // optional is tested, not its number, so a progress of 0 counts as known and shows 0 %.
    if (stage == UpdateStage::Downloading || progress) {
        auto *bar = new QProgressBar(c);
        bar->setObjectName(QStringLiteral("progressBar"));
        bar->setTextVisible(false);
        bar->setFixedHeight(8);
        if (progress) {
            // Progress is a fraction of 1. The bar cuts off to thousandths while the label rounds
            // to whole per cent: 0.9975 sets the bar to 997 and reads "100%".
            bar->setRange(0, 1000);
            bar->setValue(int(*progress * 1000));
        } else {
            bar->setRange(0, 0); // indeterminate
        }
        col->addWidget(bar);
        if (progress)
            col->addWidget(plain(QString::number(*progress * 100, 'f', 0) + QLatin1Char('%'),
                                 QStringLiteral("font-size: 13px; color: %1; border: none;").arg(trevko::css(th.hint)), c,
                                 "percent"));
    }
    // The details box needs both the error stage and a text; without a text only the red status
    // line shows.
    if (stage == UpdateStage::Error && m_updater->errorText()) {
        QLabel *box = plain(*m_updater->errorText(),
                            QStringLiteral("font-family: monospace; font-size: 13px; color: %1; background: %2;"
                                           " border: 1px solid %3; border-radius: 8px; padding: 10px;")
                                .arg(trevko::css(trevko::redColor()),
                                     trevko::css(trevko::withOpacity(trevko::redColor(), 0.06)),
                                     trevko::css(trevko::withOpacity(trevko::redColor(), 0.3))),
                            c, "errorText");
        // Lets the user select the error message and copy it.
        box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        col->addWidget(box);
    }
    return c;
}

// While a download runs, CANCEL is the only button in the row. In the other stages LATER closes
// the page, and beside it stands the button that starts the updater.
QWidget *UpdateAppScreen::buttons()
{
    auto *w = new QWidget(m_content);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const UpdateStage stage = m_updater->stage();
    AppUpdater *updater = m_updater;
    if (stage == UpdateStage::Downloading) {
        auto *cancel = button(QStringLiteral("CANCEL"), QStringLiteral("close"), Qt::transparent, trevko::redColor(), w,
                              "cancel");
        connect(cancel, &QPushButton::clicked, updater, [updater] { updater->cancel(); });
        row->addWidget(cancel, 1);
        return w;
    }
    auto *later = button(QStringLiteral("LATER"), QStringLiteral("schedule"), Qt::transparent, trevko::baseColor(), w,
                         "later");
    connect(later, &QPushButton::clicked, this, [this] { trevkoNav::pop(this); });
    row->addWidget(later, 1);
    // Only label and icon differ on a retry; the click calls the same start() as the first
    // attempt.
    const bool retry = stage == UpdateStage::Error;
    // "&&": a single ampersand would mark a shortcut and not be shown.
    auto *go = button(retry ? QStringLiteral("RETRY") : QStringLiteral("DOWNLOAD && UPDATE"),
                      retry ? QStringLiteral("refresh") : QStringLiteral("download"), trevko::baseColor(), Qt::white, w,
                      "download");
    // After Done there is nothing left to start, so the button stays visible but greyed out, and
    // LATER remains usable.
    go->setEnabled(stage != UpdateStage::Done);
    // Queued: the button is rebuilt by the redraw the start causes.
    connect(go, &QPushButton::clicked, updater, [updater] { updater->start(); }, Qt::QueuedConnection);
    // With stretch factors 2 and 1, this button gets about twice the width of LATER.
    row->addWidget(go, 2);
    return w;
}
