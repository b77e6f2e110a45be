#pragma once
// Ticks predefined comments for one cart line. It works on the caller's own
// records: a tick changes the caller's ItemCmtPojo at once, also when the
// dialog is then closed without submitting. Submit closes with a map:
//   "list"   -> the same list (std::vector<ItemCmtPojo>) with its ticks,
//   "selcmt" -> the ticked comments in list order joined with "," ("" for none).
// Open with trevkoAlert::openAlertDialog(context, new ItemCmtDialog(&list)).
// Rows are named "comment<i>", the button "submit".

#include "model/master_records.h"

#include <QMetaType>
#include <QVariantMap>
#include <QWidget>

#include <vector>

Q_DECLARE_METATYPE(std::vector<ItemCmtPojo>)

class QVBoxLayout;

class ItemCmtDialog : public QWidget {
    Q_OBJECT
public:
    explicit ItemCmtDialog(std::vector<ItemCmtPojo> *comments, QWidget *parent = nullptr);

    // The ticked comments' texts joined with ",", in list order.
    static QString selectedText(const std::vector<ItemCmtPojo> &comments);
    // Inverts the tick of the entry at index (as a tap on its row).
    void toggle(size_t index);
    QVariantMap result() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void redraw();
    std::vector<ItemCmtPojo> *m_comments;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_body = nullptr;
};
