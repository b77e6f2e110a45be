#pragma once
// Which categories the billing screen offers (show_category, a JSON array
// of category ids). Every category is a chip; "btn_all_accept" stores all of
// them, "btn_submit" the selection in its order. With no category stored
// locally it says there is none. Closing stores nothing.

#include "model/master_records.h"

#include <QFrame>
#include <QStringList>

#include <vector>

class FlowLayout;
class QPushButton;
class QWidget;

class CategoryDialog : public QFrame {
    Q_OBJECT
public:
    explicit CategoryDialog(QWidget *parent = nullptr);
    const std::vector<CuisinePojo> &categories() const { return m_categories; }
    const QStringList &selection() const { return m_selected; }
    bool loaded() const { return m_loaded; }
    // What selecting (or deselecting) the chip of category `index` does.
    void choose(int index, bool selected);
    void acceptAll();
    void submit();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void getData();
    void redraw();
    std::vector<CuisinePojo> m_categories;
    QStringList m_selected;
    bool m_loaded = false;
    QWidget *m_chips = nullptr;
    FlowLayout *m_flow = nullptr;
    class QLabel *m_none = nullptr;
    QPushButton *m_all = nullptr;
    QPushButton *m_submit = nullptr;
};
