#pragma once
// The item editor's variation-group picker: two tabs (single-choice
// variations, multi-choice add-ons) over the outlet's groups; "ok" closes
// with the ticked ids (a QStringList), "cancel" and the close button with
// nothing. The caller's list is never changed.

#include "model/record_rules.h"

#include <QFrame>
#include <QStringList>

class QVBoxLayout;
class QWidget;

class VariationDialog : public QFrame {
    Q_OBJECT
public:
    VariationDialog(QStringList assignedGroupIds, Json variationGroups, QWidget *parent = nullptr);

    const QStringList &selectedIds() const { return m_selectedIds; }
    bool showSingle() const { return m_showSingle; }
    // A tap on the tab "variation" (true) or "add_ons" (false).
    void tapTab(bool single);
    // A tap on the row of a group.
    void tapRow(const QString &groupId);
    void ok();
    void cancel();

private:
    void redraw();

    QStringList m_assigned;
    Json m_groups;
    QStringList m_selectedIds;
    bool m_showSingle = true;
    QWidget *m_tabs = nullptr;
    QVBoxLayout *m_rows = nullptr;
};
