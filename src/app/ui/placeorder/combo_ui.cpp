/*
 * Draws the contents of a combo as a heading with one row per component: a dot, the name and a
 * quantity tag. All of it is built in the constructor and no items are kept, so changed contents
 * need a new widget. The last lines register a factory for it in punchdialogs.
 */
#include "ui/placeorder/combo_ui.h"

#include "flows/punch_dialogs.h"
#include "ui/common/base_text.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QString val(const OptText &t) { return t.value_or(QString()); }
} // namespace

// Joins the translated label and the quantity text, as in "<label>: 2". A missing quantity leaves
// nothing after the colon.
QString ComboUI::qtyTag(const ComboItem &item)
{
    return trevko::tr(QStringLiteral("txt_qty")) + QStringLiteral(": ") + val(item.qty);
}

ComboUI::ComboUI(std::vector<ComboItem> items, const QString &title, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ComboUI"));
    const QColor base = trevko::baseColor();
    const QString text = trevko::css(trevko::theme().onSurface);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(5);

    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    auto *bar = new QFrame(this);
    bar->setFixedSize(4, 22);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(trevko::css(base)));
    head->addWidget(bar);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setFont(trevko::font(18, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(text));
    head->addWidget(heading, 1);
    col->addLayout(head);

    for (size_t i = 0; i < items.size(); ++i) {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("component%1").arg(i));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(4, 0, 0, 0);
        line->setSpacing(8);
        auto *dot = new QFrame(row);
        // A side of 8 with a corner radius of 4 makes the square a circle; change both together.
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(trevko::css(base)));
        line->addWidget(dot);
        auto *name = new QLabel(val(items[i].itemName), row);
        name->setObjectName(QStringLiteral("name"));
        name->setFont(trevko::font(17));
        name->setStyleSheet(QStringLiteral("color: %1;").arg(text));
        // The name takes the spare width, which pushes the tags to the right edge so that they
        // line up.
        line->addWidget(name, 1);
        auto *tag = new QLabel(qtyTag(items[i]), row);
        tag->setObjectName(QStringLiteral("qtyTag"));
        tag->setFont(trevko::font(15, QFont::Bold));
        tag->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 2px 8px;")
                               .arg(trevko::css(trevko::baseText()),
                                    trevko::css(trevko::withOpacity(trevko::baseText(), 0.1))));
        line->addWidget(tag);
        col->addWidget(row);
    }
}

namespace {

// Installed during static initialisation. The factory returns a plain pointer, and the Qt parent
// passed in owns the widget; with a null parent that falls to the caller.
const bool registered = punchdialogs::install([](punchdialogs::Openers &o) {
    o.comboContents = [](QWidget *parent, punchdialogs::ComboContentsArgs a) -> QWidget * {
        return new ComboUI(std::move(a.items), a.title, parent);
    };
});

} // namespace
