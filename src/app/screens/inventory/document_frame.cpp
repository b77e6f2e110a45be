/*
 * Builds the widgets a document screen is put together from and picks which page its body shows.
 * DocumentBody stacks its pages once and showFor() only switches between them, so a page is hidden
 * rather than rebuilt. itemPane() and linePane() both put their list inside scroller() and hand
 * inner pointers back through out parameters, because the screen fills the lists later. Each list
 * ends with a stretch that has to stay last, so rows are inserted before it.
 */
#include "screens/inventory/document_frame.h"

#include "database/key_const.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

DocumentBody::DocumentBody(QWidget *content, std::function<void()> retry, QWidget *parent)
    : QStackedWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("documentBody"));
    m_busy = TrevkoProgress::CustProgress(this);
    m_noNet = new NoInternetDialog(std::move(retry));
    m_error = documentFrame::errorPage(this);
    m_blank = new QWidget;
    m_blank->setObjectName(QStringLiteral("blankBody"));
    // The stack takes ownership of the pages. The first one added becomes the current page, so the
    // busy marker shows even before showFor() has run.
    for (QWidget *w : {m_busy, m_noNet, m_error, m_blank, m_content}) addWidget(w);
}

void DocumentBody::showFor(const std::optional<Json> &reply, bool empty)
{
    const QString success = reply && reply->is_object() && reply->contains("success")
                                ? rec::textForm((*reply)["success"])
                                : QString();
    // No reply wins over everything, and the codes win over `empty`: a reply with success 102 and
    // no rows shows the error, not the blank page. A reply that is no object, or has no success,
    // leaves the text empty and ends at the blank page or the content.
    QWidget *page = m_content;
    if (!reply) page = m_busy;
    else if (success == QLatin1String("101")) page = m_noNet;
    else if (success == QLatin1String("102")) page = m_error;
    else if (empty) page = m_blank;
    setCurrentWidget(page);
}

namespace documentFrame {

QLabel *errorPage(QWidget *context)
{
    auto *err = new QLabel(KeyConst::apiCatchErrorMsg(context));
    err->setObjectName(QStringLiteral("listError"));
    err->setAlignment(Qt::AlignCenter);
    err->setWordWrap(true);
    return err;
}

QScrollArea *scroller(QWidget *content, QWidget *parent, Qt::ScrollBarPolicy horizontal)
{
    auto *s = new QScrollArea(parent);
    s->setWidgetResizable(true);
    s->setFrameShape(QFrame::NoFrame);
    s->setHorizontalScrollBarPolicy(horizontal);
    s->setWidget(content);
    // The panel's own background shows through.
    s->viewport()->setAutoFillBackground(false);
    // Has to come after setWidget(), which switches the content's background filling on.
    content->setAutoFillBackground(false);
    return s;
}

QFrame *itemPane(TextController *search, QWidget *scanTarget, const QString &listName, int spacing,
                 QScrollArea **scroll)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("itemPanel"));
    box->setStyleSheet(QStringLiteral("#itemPanel { border: 1px solid %1; border-radius: 8px; background: %2; }")
                           .arg(trevko::css(trevko::theme().divider), trevko::css(trevko::theme().surface)));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(8);
    auto *field = new TrevkoSearch(search);
    field->setObjectName(QStringLiteral("itemSearch"));
    col->addWidget(field);
    if (scanTarget) col->addWidget(scanTarget);
    auto *list = new QWidget;
    list->setObjectName(listName);
    auto *rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 4, 0);
    rows->setSpacing(spacing);
    rows->addStretch(1);
    *scroll = scroller(list, box);
    col->addWidget(*scroll, 1);
    return box;
}

QWidget *linePane(QVBoxLayout **col, QVBoxLayout **lines)
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("linePanel"));
    auto *c = new QVBoxLayout(panel);
    c->setContentsMargins(8, 0, 0, 0);
    c->setSpacing(8);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("lineList"));
    auto *l = new QVBoxLayout(list);
    l->setContentsMargins(0, 0, 4, 0);
    l->setSpacing(6);
    l->addStretch(1);
    c->addWidget(scroller(list, panel), 1);
    *col = c;
    *lines = l;
    return panel;
}

void replaceBar(QVBoxLayout *root, QWidget *&current, QWidget *bar)
{
    if (current) {
        root->replaceWidget(current, bar);
        // Hidden and unparented at once, so lookups in the screen no longer find the old bar, but
        // deleted only from the event loop: a handler of one of its own buttons may still be
        // running.
        current->hide();
        current->setParent(nullptr);
        current->deleteLater();
    } else {
        root->insertWidget(0, bar);
    }
    current = bar;
}

} // namespace documentFrame
