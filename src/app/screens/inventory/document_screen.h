#pragma once
// The base of the stock, recipe and transfer document screens: the app bar,
// the body that shows the state of the list's reply, the item pane with its
// search (and, where a document scans, the keyboard-wedge listener) beside
// the line pane with its optional total and the "done" button, the redraw of
// the lines, the other party's button and load where a document has one,
// and the counts of loads and of running requests. A document screen says
// what its rows and lines are and what "done" sends.

#include "model/record_rules.h"
#include "screens/inventory/document_frame.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class BarcodeKeyboardListener;
class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class TextController;

namespace party {
class Choice;
}

class DocumentScreen : public QWidget {
    Q_OBJECT
public:
    ~DocumentScreen() override;

    TextController *searchController() const { return m_search; }
    // Loads finished so far, and whether a load or send is running.
    int loadsFinished() const { return m_loadsFinished; }
    bool isBusy() const { return m_running.any(); }
    // Whether "done" runs (its confirmation and the send).
    bool isSending() const { return m_sending > 0; }

    // Loads the document's list (and what the document loads after it).
    virtual QCoro::Task<void> getData() = 0;
    // A tap on a line.
    virtual QCoro::Task<void> editLine(int index) = 0;
    // The "done" button.
    QCoro::Task<void> done();

signals:
    void redrawn();
    void loadFinished();
    void sendFinished(bool stored);

protected:
    // The list loads once the subclass is complete.
    DocumentScreen(const char *screenName, const char *titleKey, QWidget *parent);

    // The app-bar actions: the other party's button, when there is one.
    virtual QList<QWidget *> appBarActions();
    // Runs after every list load: loads the other party's list, when there
    // is one.
    virtual QCoro::Task<void> afterLoad();
    // The "done" button's rule once the send counts as running.
    virtual QCoro::Task<void> confirmSend() = 0;
    // Whether the list shows its blank page.
    virtual bool isListEmpty() const { return false; }
    // What the redraw shows besides the body and the lines.
    virtual void redrawMore() {}

    // The item rows: how many, one row (its taps handled by the row), and
    // whether a row stays shown for the search text.
    virtual int itemCount() const = 0;
    virtual QWidget *itemRow(int index, QWidget *list) = 0;
    virtual bool searchRow(QWidget *row, const QString &q) = 0;
    // The lines: how many, one line's row (tapping it edits the line), and
    // the total the total row shows.
    virtual int lineCount() const = 0;
    virtual QWidget *lineRow(int index, std::function<void()> onTap) = 0;
    virtual double totalQty() const { return 0; }

    // The item pane ("itemPanel") over a list named `listName`, with the
    // listener around `scanPlaceholder` when there is one.
    QFrame *itemPane(const QString &listName, int spacing, QWidget *scanPlaceholder = nullptr);
    // The line pane ("linePanel"): the lines, the total row if asked, then
    // the "done" button.
    QWidget *linePane(bool totalRow);
    // The two panes side by side with the divider between them ("panels").
    QWidget *panes(QWidget *items, QWidget *lines, int margin);
    // The body over the loaded content; its retry loads the list again.
    void setBody(QWidget *content);
    // A scanned code; none when the document does not scan.
    virtual void scanned(const QString &) {}

    // Whether the item pane is on screen (scans count only then).
    bool itemPaneShown() const;
    // Draws the app bar again (its actions show the screen's choices). A
    // document with actions of its own calls it at the end of its constructor.
    void rebuildAppBar();
    void redraw();
    void rebuildItems();
    void applySearch();
    void redrawLines();
    void toast(const QString &key);
    // Nothing to send is a toast ("txt_fill_data"); answers whether so.
    bool nothingToSend();
    // While "done" runs the lines stay as they are: its success clears the
    // lines it sent, and a line scanned or changed meanwhile would go with
    // them unsent. True, with a toast, when a change is refused for that.
    bool refuseWhileSending();
    // Called with each send's reply, under the key taken before it went (the
    // screen may have closed meanwhile): a send whose outcome is unknown
    // makes the next "done" ask before it sends the lines again.
    static void noteSendOutcome(const QString &key, const Json &reply);
    // The key its sends' lost answers are kept under: one per kind of document.
    QString sendKey() const;
    // A load done: counted, then loadFinished.
    void finishLoad();
    // Counts a load for isBusy() that a helper of the screen runs (+1, -1).
    void countRunning(int delta) { m_running.add(delta); }
    // The document's other party (a supplier or location), kept by the
    // subclass.
    void setParty(party::Choice *choice) { m_otherParty = choice; }

    // Counts a running load or send for isBusy().
    struct Running : RunningCount::Guard {
        explicit Running(DocumentScreen *s) : Guard(s, s->m_running) {}
    };

    // The state of the list load: none while loading, the reply when it
    // was a map, an empty map after a list.
    std::optional<Json> m_listReply;
    QVBoxLayout *m_root;
    QList<QWidget *> m_rows;

    template <typename Row>
    QList<Row *> shownRows() const
    {
        QList<Row *> out;
        for (QWidget *r : m_rows)
            if (!r->isHidden()) out.append(static_cast<Row *>(r));
        return out;
    }

private:
    const char *m_titleKey;
    party::Choice *m_otherParty = nullptr;
    int m_loadsFinished = 0;
    int m_sending = 0;
    RunningCount m_running;
    TextController *m_search;
    QWidget *m_appBar = nullptr;
    DocumentBody *m_body = nullptr;
    QFrame *m_items = nullptr;
    QScrollArea *m_itemScroll = nullptr;
    QVBoxLayout *m_lineList = nullptr;
    QLabel *m_total = nullptr;
    BarcodeKeyboardListener *m_listener = nullptr;
};

// A document screen whose lines are Line records.
template <typename Line>
class LinesDocumentScreen : public DocumentScreen {
protected:
    using DocumentScreen::DocumentScreen;
    int lineCount() const override { return int(m_lines.size()); }

    std::vector<Line> m_lines;
};

// An answer of a line's dialog applied to the lines: the line deleted, put
// in place where it is now (`at`: a scan while the dialog was open may have
// merged into it) as `edited` makes it, or added back when it is gone. A
// delete takes only what the dialog showed: what `left` finds merged into
// the line since (a scan meanwhile) stays as the line.
template <typename Line, typename Answer, typename Edited, typename Left>
void applyLineAnswer(std::vector<Line> &lines, std::optional<size_t> at, const Line &before, const Answer &a,
                     Edited edited, Left left)
{
    if (a.kind == Answer::Kind::Delete) {
        if (!at) return;
        if (std::optional<Line> rest = left(before, lines[*at])) lines[*at] = *rest;
        else lines.erase(lines.begin() + std::ptrdiff_t(*at));
    } else if (at) {
        lines[*at] = edited(before, lines[*at], a.line);
    } else {
        lines.push_back(a.line);
    }
}
