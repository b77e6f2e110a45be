/*
 * Offers three kinds of download and runs the one that was picked. Each option row carries its own
 * value and closes the dialog with it, while the cancel button closes it with none. ask() shows
 * the dialog and turns the outcome into an optional text; manualDownload() builds on ask() and
 * goes on to the download dialog only when there is a value. The value passes unchanged from the
 * row to SyncDialog, so both must agree on its spelling.
 */
#include "ui/dialog/sync_choice_dialog.h"

#include "database/key_const.h"
#include "ui/common/dialog_surface.h"
#include "ui/dialog/sync_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// One option row: tapping anywhere on it closes the dialog with its value.
class OptionRow : public QFrame {
public:
    // The value also becomes part of the object name and of the style selector, so it has to be a
    // plain word, and a different one for each row.
    OptionRow(const QString &icon, const QString &title, const QString &desc, const QString &value, QWidget *parent)
        : QFrame(parent), m_value(value)
    {
        setObjectName(QStringLiteral("option_") + value);
        setCursor(Qt::PointingHandCursor);
        // The class has no Q_OBJECT, so style sheets know it as QFrame; the object name keeps the
        // border off the labels inside.
        setStyleSheet(QStringLiteral("QFrame#option_%1{border:1px solid palette(mid);border-radius:10px;}").arg(value));
        auto *row = new QHBoxLayout(this);
        auto *ic = new QLabel(icon);
        ic->setStyleSheet(QStringLiteral("font-size:20px;"));
        row->addWidget(ic);
        auto *texts = new QVBoxLayout;
        auto *t = new QLabel(title);
        t->setObjectName(QStringLiteral("title"));
        t->setStyleSheet(QStringLiteral("font-weight:bold;"));
        auto *d = new QLabel(desc);
        d->setObjectName(QStringLiteral("description"));
        d->setWordWrap(true);
        texts->addWidget(t);
        texts->addWidget(d);
        row->addLayout(texts, 1);
        row->addWidget(new QLabel(QStringLiteral("\u203A")));
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        // The position is relative to the row, so letting go after dragging off it picks nothing:
        // in a row 300 wide, a release at x 310 is ignored.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
            trevkoNav::closeDialog(this, QVariant(m_value));
        QFrame::mouseReleaseEvent(e);
    }

private:
    QString m_value;
};

} // namespace

SyncChoiceDialog::SyncChoiceDialog(QWidget *parent) : QWidget(parent)
{
    // A card of its own over the item grid, not a see-through layer.
    trevko::dialogSurface(this, QStringLiteral("SyncChoiceDialog"));
    // At most 360, and 16 less than the screen on either side when centred: a screen 320 wide
    // gives 288, one of 1280 gives 360. Without a screen the 360 stands.
    int maxWidth = 360;
    if (const QScreen *s = screen()) maxWidth = std::min(maxWidth, s->availableGeometry().width() - 32);
    setMaximumWidth(maxWidth);
    auto *col = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(new QLabel(QStringLiteral("\u21BB")));
    auto *title = new QLabel(QStringLiteral("What to sync?"));
    title->setStyleSheet(QStringLiteral("font-weight:bold;font-size:16px;"));
    titleRow->addWidget(title, 1);
    col->addLayout(titleRow);
    auto *hint = new QLabel(QStringLiteral("Skipping items saves time on large catalogs."));
    hint->setWordWrap(true);
    col->addWidget(hint);
    col->addWidget(new OptionRow(QStringLiteral("\u25A6"), QStringLiteral("Item Master"),
                                 QStringLiteral("Categories & all items (prices, stock). Use after item changes."),
                                 QStringLiteral("items"), this));
    col->addWidget(new OptionRow(QStringLiteral("\u2699"), QStringLiteral("Config"),
                                 QStringLiteral("Settings, permissions, profile, payment modes, taxes, offers. No items."),
                                 QStringLiteral("config"), this));
    col->addWidget(new OptionRow(QStringLiteral("\u2601"), QStringLiteral("All"),
                                 QStringLiteral("Everything \u2014 config + item master."), QStringLiteral("all"), this));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    col->addWidget(cancel, 0, Qt::AlignRight);
}

QCoro::Task<std::optional<QString>> SyncChoiceDialog::ask(QWidget *context)
{
    auto *content = new SyncChoiceDialog;
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, content);
    std::optional<QString> out;
    // A result that is no text, or an empty one, counts as no choice, so callers need to test only
    // for a missing value.
    if (r && r->canConvert<QString>()) {
        const QString v = r->toString();
        if (!v.isEmpty()) out = v;
    }
    co_return out;
}

QCoro::Task<std::optional<QString>> SyncChoiceDialog::manualDownload(QWidget *context)
{
    const std::optional<QString> type = co_await ask(context);
    // Returns before anything is stored, so cancelling leaves updatetime as it was.
    if (!type) co_return type;
    // Stored before the download dialog is even created, so the download starts with the emptied
    // value.
    KeyConst::saveString(QStringLiteral("updatetime"), QString());
    auto *dlg = new SyncDialog(true, false, *type);
    // The outcome of this dialog is not looked at: the returned kind says what was chosen, not
    // that the download succeeded.
    co_await trevkoAlert::openAlertDialog(context, dlg, false);
    co_return type;
}
