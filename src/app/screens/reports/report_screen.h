#pragma once
// The frame most report screens share: one server request for a range of
// days shown on one screen. It holds the reply and the range, draws the app
// bar (portrait, or a page of its own), the filter bar with its two date
// fields and the search control, and the body by the reply's state
// (loading, offline, failed, shown). It runs the load, the search, the
// e-mail, print and printer set-up actions, and hands its e-mail and print
// actions to the report hub when the hub shows it in its panel.
//
// A report subclasses it: its title, request, body and, where it departs,
// its filter, reply handling, actions and print data; its constructor ends
// with start(). ReportScreen::registerReport makes a report reachable by its
// route name and from the hub's panel.

#include "helper/request_ticket.h"
#include "model/record_rules.h"
#include "print/slip_data.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/reports/send_email_dialog.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QVBoxLayout;
class TextController;

class ReportScreen : public QWidget {
    Q_OBJECT
public:
    using Action = std::function<QCoro::Task<void>()>;
    // The actions a report hands to the hub; the ones it does not have are empty.
    struct Actions {
        Action email;
        Action print;
    };
    using ActionFun = std::function<void(QWidget *context, Actions actions)>;
    // Where the report is: a page of its own, or the hub's landscape panel.
    struct Host {
        ActionFun actionFun;
        bool inPanel = false;
    };
    enum class State { Loading, Offline, Failed, Refused, Shown };
    enum class FilterLook { Band, Panel, None };

    ~ReportScreen() override;

    // --- state -------------------------------------------------------------------
    const std::optional<Json> &reply() const { return m_reply; }
    const Json &rows() const { return m_rows; }
    QDate startDate() const { return m_start.date(); }
    QDate endDate() const { return m_end.date(); }
    // The range the figures shown were asked for (the pickers may have moved
    // since); the pickers' range until an answer came. A slip of them names it.
    QDate askedStart() const { return m_asked ? m_asked->start : startDate(); }
    QDate askedEnd() const { return m_asked ? m_asked->end : endDate(); }
    bool isPortrait() const { return m_portrait; }
    bool inPanel() const { return m_host.inPanel; }
    State state() const;
    // The two date fields' texts ("dd MMMM yyyy").
    QString startText() const;
    QString endText() const;
    TrevkoRefreshList *list() const { return m_list; }

    // --- what the user does ---------------------------------------------------------
    // Clears the reply (the busy marker shows) and loads.
    virtual void search();
    // Pull-to-refresh: loads without clearing the reply.
    virtual void refresh();
    // Opens the date picker for the start (or end) date; no load follows.
    QCoro::Task<void> pickDate(bool start);
    virtual QCoro::Task<void> emailAction();
    virtual QCoro::Task<void> printAction();
    QCoro::Task<void> printerSetup();
    virtual QCoro::Task<void> load();
    // Redraws once the frame is laid out again.
    void redraw();

    // --- the reports --------------------------------------------------------------------
    using Factory = std::function<std::unique_ptr<QWidget>(Host host)>;
    // Makes the report the screen `screen` of the route table and the hub's
    // panel report for `route`.
    static void registerReport(const QString &route, const QString &screen, Factory factory);
    // The report of a hub row in the panel, or null when it is not built.
    static std::unique_ptr<QWidget> createForPanel(const QString &route, ActionFun actionFun);
    static bool hasPanelReport(const QString &route);

    // The amount formatter's text of a value, after the currency text.
    static QString currencyText();
    QString amount(const QString &value) const;
    QString amount(const Json &value) const;
    static QString requestDate(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

protected:
    ReportScreen(const QString &objectName, Host host, QWidget *parent = nullptr);
    // The first load (unless loadsLate) and the 10 ms step.
    void start();

    // --- what a report says about itself ------------------------------------------------
    virtual QString title() const = 0;
    virtual QCoro::Task<Json> request() = 0;
    // The reply's entries: an object becomes the reply; a list the rows under
    // the reply listReply(). Any other answer leaves the reply as it was.
    virtual void takeAnswer(const Json &answer);
    virtual Json listReply() const { return Json::object(); }
    // Run before each request (a report clears what it will fill).
    virtual void beforeLoad() { m_rows = Json::array(); }
    // For a report whose rows stay on screen while it reloads: a list
    // replaces the rows; any other answer empties them (no rows of the filter
    // before stay under the new one) and an object is kept as the refusal
    // that refusedBody() explains.
    void takeRows(const Json &answer);
    // The body of a refused load (refusalBody of the object takeRows kept);
    // null when the last answer was a list.
    QWidget *refusedBody() const;
    // Keeps (or, with none, drops) the refused answer refusedBody() explains.
    void setRefusal(std::optional<Json> answer) { m_refusal = std::move(answer); }
    // Why a load did not come: the no-network text for 101, the generic
    // error for 102, else the server's message, or "no data" without one.
    static QString failureReason(const Json &reply);
    // failureReason centred in the body (label "refusalText"); null when
    // nothing was refused ("success" 1) or no reason was given (the report's
    // own empty look then shows).
    static QWidget *refusalBody(const Json &reply);
    // The answer is one map of figures: a map whose "success" is other than
    // 1 is the server refusing it, shown with its reason in place of the
    // figures, and nothing is printed from it.
    virtual bool figuresReport() const { return false; }
    // The report's own body in the shown state.
    virtual QWidget *buildBody() = 0;
    // False: the body scrolls by itself and has no pull-to-refresh wrap.
    virtual bool bodyInList() const { return true; }
    virtual bool pullToRefresh() const { return true; }
    virtual FilterLook filterLook() const { return FilterLook::Panel; }
    // The filter bar's content; the frame's is the two date fields (and, in
    // landscape, the search text).
    virtual QWidget *buildFilter();
    virtual bool hasSearch() const { return true; }
    // A line between the filter and the body, in every state (none by default).
    virtual QWidget *aboveBody() { return nullptr; }
    virtual bool showsAppBar() const { return m_portrait || !m_host.inPanel; }
    // The first load waits for the 10 ms step (labels need translations).
    virtual bool loadsLate() const { return false; }
    // Runs in the 10 ms step before the actions are handed over.
    virtual void lateStart() {}
    // The report starts its first load itself (after a list it fetches first).
    virtual bool loadsByItself() const { return false; }
    // Every load clears the reply first (its busy marker shows each time).
    virtual bool clearsOnLoad() const { return false; }

    // --- actions ------------------------------------------------------------------------
    virtual bool hasEmail() const { return false; }
    virtual bool hasPrint() const { return false; }
    virtual bool hasPrinterSetup() const { return hasPrint(); }
    virtual ReportEmailArgs emailArgs() const;
    virtual QString emailTag() const { return {}; }
    virtual QString slipKind() const { return {}; }
    // The slip's data; nothing means "no data" (the toast).
    virtual std::optional<SlipData> printData() const { return std::nullopt; }
    // The toast's translation key when there is nothing to print.
    virtual const char *noDataKey() const { return "txt_no_data"; }

    // --- pieces for reports ------------------------------------------------------------
    QWidget *dateField(bool start, QWidget *parent);
    // The landscape search control: the translated "txt_search" as a text button.
    QWidget *searchText(QWidget *parent, bool onBand);
    QWidget *emptyBody(QWidget *parent) const;
    // The body of a report without rows: "txt_no_data" in the empty-state look.
    static QWidget *noDataBody();
    // A text centred in the body (objectName "noData" for the label).
    static QWidget *emptyText(const QString &text, QWidget *parent = nullptr);
    static QString tx(const char *key);
    // The body of a sales reply, opening with its figures: orders, sales
    // amount, one row per payment mode, cash in and cash out. `col` is set to
    // its column.
    QWidget *salesBody(const Json &reply, QVBoxLayout *&col) const;

    // Whether the load that took `ticket` is still the newest; a request()
    // that fills members between its awaits checks it first.
    bool isLatestLoad(int ticket) const { return m_loads.isLatest(ticket); }
    int currentLoad() const { return m_loads.current(); }

    std::optional<Json> m_reply;
    Json m_rows = Json::array();
    QDateTime m_start;
    QDateTime m_end;

private:
    void doRedraw();
    void clearLayout();
    QWidget *buildAppBar();
    QWidget *buildStateBody();
    QCoro::Task<void> lateStep();

    // What the load whose answer is shown asked for.
    struct Asked {
        QDate start, end;
    };
    std::optional<Asked> m_asked;
    LatestOnly m_loads;
    std::optional<Json> m_refusal;
    Host m_host;
    bool m_portrait = true;
    bool m_redrawQueued = false;
    QVBoxLayout *m_root;
    QPointer<TrevkoRefreshList> m_list;
    TextController *m_startText;
    TextController *m_endText;

protected:
    void resizeEvent(QResizeEvent *e) override;
};

// A report body widget `objectName`; `col` is set to its column (10 px margins).
QWidget *reportBodyColumn(const char *objectName, int spacing, QVBoxLayout *&col);

// A row of the two date fields side by side and, when given, a trailing control.
QWidget *reportDateRow(QWidget *first, QWidget *second, QWidget *trailing, QWidget *parent);
