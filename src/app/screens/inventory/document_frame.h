#pragma once
// Pieces the inventory screens share: the body that shows the state of the
// list's reply and its error page, the count of what is running, the two
// panes of the documents (the item pane with its search and the line pane),
// the scrolling lists inside them and the first load.

#include "model/record_rules.h"

#include <QPointer>
#include <QStackedWidget>

#include <functional>
#include <optional>

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TextController;

// The busy marker until the list's reply is in, the no-network page (its
// retry given) for "success" 101, the error text for 102, a blank page for
// an empty list, else the content.
class DocumentBody : public QStackedWidget {
    Q_OBJECT
public:
    DocumentBody(QWidget *content, std::function<void()> retry, QWidget *parent = nullptr);
    void showFor(const std::optional<Json> &reply, bool empty);

private:
    QWidget *m_busy, *m_noNet, *m_error, *m_blank, *m_content;
};

// What a screen has running (loads, sends) for its isBusy(). A Guard counts
// one for as long as it lives; a screen gone by then is left alone.
class RunningCount {
public:
    bool any() const { return m_count > 0; }
    void add(int delta) { m_count += delta; }

    class Guard {
    public:
        Guard(QObject *screen, RunningCount &count) : m_screen(screen), m_count(&count) { m_count->add(1); }
        ~Guard()
        {
            if (m_screen) m_count->add(-1);
        }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;

    private:
        QPointer<QObject> m_screen;
        RunningCount *m_count;
    };

private:
    int m_count = 0;
};

namespace documentFrame {

// A scrolling view of the content; the panel's own background shows through.
QScrollArea *scroller(QWidget *content, QWidget *parent,
                      Qt::ScrollBarPolicy horizontal = Qt::ScrollBarAlwaysOff);

// The page of a list whose reply failed ("listError": the error text).
QLabel *errorPage(QWidget *context);

// The item pane ("itemPanel"): the search over the list, the scan target
// when there is one, then the scrolling list (named `listName`, rows spaced
// `spacing`, ending with a stretch); `scroll` gets the list's scroller.
QFrame *itemPane(TextController *search, QWidget *scanTarget, const QString &listName, int spacing,
                 QScrollArea **scroll);

// The line pane ("linePanel"): its column, which starts with the scrolling
// list ("lineList"); `lines` gets the list's layout (ending with a stretch)
// and `col` the column for what follows the list.
QWidget *linePane(QVBoxLayout **col, QVBoxLayout **lines);

// Starts the screen's first getData() once the event loop is back: the
// screen, and any subclass of it, is complete by then.
template <typename Screen>
void loadSoon(Screen *screen)
{
    QPointer<Screen> self(screen);
    QMetaObject::invokeMethod(
        screen,
        [self] {
            if (self) self->getData();
        },
        Qt::QueuedConnection);
}

// Puts the app bar in place of the one shown (`current`), or at the top.
void replaceBar(QVBoxLayout *root, QWidget *&current, QWidget *bar);

} // namespace documentFrame
