/*
 * Offers the categories as chips that switch on and off and stores the chosen ids as JSON. The
 * constructor builds the widgets and calls getData(), which loads and draws before the dialog is
 * shown. A chip tap goes to choose(), which changes m_selected and calls redraw(); that rebuilds
 * the chips and also decides which buttons or message are visible. acceptAll() and submit() write
 * the same setting and close, and differ only in the ids they store.
 */
#include "ui/settings/category_dialog.h"

#include "database/db_cuisine.h"
#include "database/key_const.h"
#include "helper/dimen_helper.h"
#include "rules/pos_settings.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/flow_layout.h"
#include "ui/common/clear_layout.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <exception>

CategoryDialog::CategoryDialog(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("CategoryDialog"));
    setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps the background and the rounded corners from spreading
    // to child frames.
    setStyleSheet(QStringLiteral("QFrame#CategoryDialog { background: %1; border-radius: 8px; }")
                      .arg(trevko::css(trevko::theme().surface)));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(10);
    v->addWidget(AlertDialogStyle::title(this, trevko::tr(QStringLiteral("select_category")), QStringLiteral("category")));
    m_chips = new QWidget(this);
    m_chips->setObjectName(QStringLiteral("chips"));
    m_flow = new FlowLayout(8, 6, m_chips);
    m_flow->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_chips);
    // Nothing to choose: said, rather than a spinner that never ends.
    m_none = new QLabel(trevko::tr(QStringLiteral("no_category_found")), this);
    m_none->setObjectName(QStringLiteral("noCategories"));
    m_none->setAlignment(Qt::AlignCenter);
    m_none->setWordWrap(true);
    m_none->hide();
    v->addWidget(m_none);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    const QString css = AlertDialogStyle::textButtonStyle(trevko::baseColor());
    m_all = new QPushButton(trevko::tr(QStringLiteral("btn_all_accept")), this);
    m_all->setObjectName(QStringLiteral("acceptAll"));
    m_all->setFlat(true);
    m_all->setStyleSheet(css);
    connect(m_all, &QPushButton::clicked, this, &CategoryDialog::acceptAll);
    actions->addWidget(m_all);
    m_submit = new QPushButton(trevko::tr(QStringLiteral("btn_submit")), this);
    m_submit->setObjectName(QStringLiteral("submit"));
    m_submit->setFlat(true);
    m_submit->setStyleSheet(css);
    connect(m_submit, &QPushButton::clicked, this, &CategoryDialog::submit);
    actions->addWidget(m_submit);
    v->addLayout(actions);
    // Local reads only: the chips are there when the dialog takes its size.
    getData();
}

void CategoryDialog::showEvent(QShowEvent *e)
{
    // The limits depend on the window the dialog sits in, so they are worked out when it is shown
    // and not in the constructor.
    const int minW = int(DimenHelper::contextBoxWidth(window(), QStringLiteral("min")));
    const int maxW = int(DimenHelper::contextBoxWidth(window(), QStringLiteral("max")));
    setMinimumWidth(minW);
    // Guards against a maximum below the minimum: with 400 and 350 both limits become 400 and the
    // width is fixed.
    setMaximumWidth(std::max(minW, maxW));
    QFrame::showEvent(e);
}

void CategoryDialog::getData()
{
    try {
        // The categories are read first because the initial selection is worked out from their
        // ids. If this read throws, the list stays empty and the dialog shows its "none found"
        // message; if only the next step throws, the chips appear with nothing selected.
        m_categories = DBCuisine::getCuisines(false);
        m_selected = possettings::initialCategorySelection(KeyConst::retriveString(QStringLiteral("show_category")),
                                                           possettings::categoryIds(m_categories));
    } catch (const std::exception &e) {
        qInfo().noquote() << "CategoryDialog:" << e.what();
    }
    // Set after a failure too, since redraw() shows neither the message nor the buttons before it
    // is true.
    m_loaded = true;
    redraw();
}

void CategoryDialog::choose(int index, bool selected)
{
    if (index < 0 || index >= int(m_categories.size())) return;
    // A category without an id is handled under the empty text, here as well as in redraw(), so
    // both look up the same entry.
    possettings::toggleCategory(m_selected, m_categories[size_t(index)].cuisineId.value_or(QString()), selected);
    redraw();
}

void CategoryDialog::redraw()
{
    // Possibly redrawn from a tap on that chip: let the event end first.
    trevko::clearLayout(m_flow);
    QPointer<CategoryDialog> self(this);
    // The chips carry an index into m_categories. It stays valid because that list is filled once,
    // from the constructor, and not changed afterwards.
    for (int i = 0; i < int(m_categories.size()); ++i) {
        const CuisinePojo &cat = m_categories[size_t(i)];
        // The state shown comes from m_selected and not from the old chip, so a redraw cannot
        // drift from what submit() stores.
        const bool on = m_selected.contains(cat.cuisineId.value_or(QString()));
        TrevkoChipButton *chip = trevkoCustom::chipUI1(cat.cuisineName.value_or(QString()), on, this,
                                                       [self, i](bool sel) {
                                                           if (self) self->choose(i, sel);
                                                       },
                                                       18);
        chip->setObjectName(QStringLiteral("category_%1").arg(i));
        chip->setParent(m_chips);
        m_flow->addWidget(chip);
        // Changing a widget's parent hides it in Qt, so the chip has to be shown again after
        // setParent().
        chip->show();
    }
    // Tells the layout around the chips that their size may have changed with the new content.
    m_chips->updateGeometry();
    const bool some = m_loaded && !m_categories.empty();
    m_none->setVisible(m_loaded && m_categories.empty());
    // With three categories: none selected shows only "accept all", one or two show both buttons,
    // and all three show only "submit".
    m_all->setVisible(some && m_selected.size() != qsizetype(m_categories.size()));
    m_submit->setVisible(some && !m_selected.isEmpty());
}

void CategoryDialog::acceptAll()
{
    // Takes the ids from the loaded categories and does not look at m_selected, so taps made
    // before have no effect on what is stored.
    KeyConst::saveString(QStringLiteral("show_category"),
                         possettings::categoryJson(possettings::categoryIds(m_categories)));
    trevkoNav::closeDialog(this);
}

void CategoryDialog::submit()
{
    // The button is hidden while nothing is selected, but submit() is public, so the rule is
    // checked here again. An empty selection neither stores nor closes.
    if (m_selected.isEmpty()) return;
    KeyConst::saveString(QStringLiteral("show_category"), possettings::categoryJson(m_selected));
    trevkoNav::closeDialog(this);
}
