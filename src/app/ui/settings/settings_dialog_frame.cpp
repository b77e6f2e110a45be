/*
 * Builds the common look of the settings dialogs and fits their size to the window they appear in.
 * A derived dialog fills body() in its constructor and may end it with addCloseSaveRow; the sizing
 * waits for showEvent, which calls the virtual fitToWindow. TallDialogFrame shares none of that
 * layout and only limits its own width and height when shown.
 */
#include "ui/settings/settings_dialog_frame.h"

#include "apis/api_response.h"
#include "helper/dimen_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

SettingsDialogFrame::SettingsDialogFrame(const QString &name, const QString &title, QWidget *parent) : QFrame(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_StyledBackground);
    // The selector carries the object name so that the background and rounded corners apply to
    // this frame and not to frames inside it. It must be the same name that was set as objectName
    // above.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; }")
                      .arg(name, trevko::css(trevko::theme().surface)));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget *bar = trevkoAppBar::trevkoAP(title, this);
    // The button is looked up by its object name in the bar; if it is not found, the accessible
    // name is simply not set.
    if (auto *close = bar->findChild<QToolButton *>(QStringLiteral("trevkoCloseBtn1")))
        close->setAccessibleName(trevko::tr(QStringLiteral("txt_close")));
    outer->addWidget(bar);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(16, 16, 16, 16);
    m_body->setSpacing(12);
    outer->addLayout(m_body);
}

QString SettingsDialogFrame::tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

void SettingsDialogFrame::showEvent(QShowEvent *e)
{
    // Done on each showing, not in the constructor, because the window the dialog belongs to is
    // known by then.
    fitToWindow(window());
    QFrame::showEvent(e);
}

void SettingsDialogFrame::fitToWindow(const QWidget *window)
{
    const int minW = int(DimenHelper::contextBoxWidth(window, QStringLiteral("min")));
    const int maxW = int(DimenHelper::contextBoxWidth(window, QStringLiteral("max")));
    setMinimumWidth(minW);
    // The maximum never falls below the minimum: with a minimum of 400 and a maximum of 360 the
    // width is held at 400.
    setMaximumWidth(std::max(minW, maxW));
}

void SettingsDialogFrame::toast(const QString &text) { ApiResponse().showMsg(this, text); }

void SettingsDialogFrame::addCloseSaveRow(std::function<void()> save)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *closeBtn = new TrevkoButtonRed(tr_("txt_close"), [this] { trevkoNav::closeDialog(this); });
    closeBtn->setObjectName(QStringLiteral("close"));
    auto *saveBtn = new TrevkoButton(tr_("txt_save"), std::move(save));
    saveBtn->setObjectName(QStringLiteral("save"));
    row->addWidget(closeBtn, 1);
    row->addWidget(saveBtn, 1);
    body()->addLayout(row);
}

QToolButton *entryRemoveButton(QWidget *parent, QObject *owner, std::function<void()> remove)
{
    auto *close = new QToolButton(parent);
    close->setObjectName(QStringLiteral("remove"));
    close->setAutoRaise(true);
    close->setIcon(trevko::icon(QStringLiteral("close"), 16, trevko::theme().icon));
    // Using owner as the context object drops the connection when owner is destroyed, so remove
    // cannot run on captures that died with it.
    QObject::connect(close, &QToolButton::clicked, owner, std::move(remove));
    return close;
}

void TallDialogFrame::showEvent(QShowEvent *e)
{
    const QWidget *win = window();
    const int minW = int(DimenHelper::contextBoxWidth(win, QStringLiteral("min"))) - 20;
    const int maxW = int(DimenHelper::contextBoxWidth(win, QStringLiteral("max"))) - 20;
    // A box minimum of 300 gives 280 here. One below 20 would turn negative, which is not a valid
    // widget size, so it is raised to 0.
    setMinimumWidth(std::max(0, minW));
    setMaximumWidth(std::max(minW, maxW));
    // A window 800 high allows 740. One 320 high would leave 260, so the floor of 300 applies
    // instead.
    if (win) setMaximumHeight(std::max(300, win->height() - 60));
    QFrame::showEvent(e);
}
