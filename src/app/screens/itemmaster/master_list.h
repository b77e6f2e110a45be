#pragma once
// The frame of the item master's list screens (variation groups, taxes,
// payment types, categories, income and expense categories, members): the
// rows as the server sent them, the reply of the last load, the app bar in
// portrait only (in landscape the hub's panel frames the screen), and one
// soft panel with the busy marker, the no-network panel with its retry, or
// the add button over the rows.
//
// The reply is absent while the first load runs (and after a retry is
// asked for), the server's map when it answered with one, and an empty map
// once a list arrived. A reload after a dialog keeps the rows on screen
// until its reply is in.

#include "model/record_rules.h"
#include "helper/request_ticket.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

class MasterListScreen : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString objectName;
        QString titleKey;
        QString addKey;
        int firstLoadMs = 0;   // 0: on the next turn of the event loop
        bool clearRows = true; // rows emptied before each load
    };
    explicit MasterListScreen(Config config, QWidget *parent = nullptr);
    ~MasterListScreen() override;

    const std::optional<Json> &listReply() const { return m_reply; }
    const Json &rows() const { return m_rows; }
    bool isPortrait() const { return m_portrait; }
    // Loads the rows (see above) and redraws while shown.
    QCoro::Task<void> getData();
    // True once a load has run to its end (for tests and the hub).
    int loadsDone() const { return m_loads; }

signals:
    void loadFinished();

protected:
    // The load request.
    virtual QCoro::Task<Json> request() = 0;
    // A list arrived (before the rows are drawn).
    virtual void listArrived(const Json &list) { Q_UNUSED(list); }
    // One row of the list.
    virtual QWidget *rowUI(const Json &row, int index, QWidget *parent) = 0;
    // The add button's action.
    virtual void addClick() = 0;
    // Inner spacing of the panel.
    virtual int panelSpacing() const { return 10; }

    // Opens a form over this screen and reloads when it closes: always, or
    // only when it answered true.
    QCoro::Task<void> openForm(QWidget *form, bool reloadOnlyOnTrue);
    void redraw();
    Json m_rows = Json::array();

    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<void> start();
    void retry();

    Config m_config;
    std::optional<Json> m_reply;
    LatestOnly m_loadTickets;
    bool m_portrait = true;
    int m_loads = 0;
    QVBoxLayout *m_root;
    QWidget *m_body = nullptr;
};
