#pragma once
// MenuUI: the billing screen's category menu, a left column or (menu_ui
// "horizontal") a top strip of categories, and beside or below it the item
// grid of the selected category. The grid is always discarded and made anew
// on a category change, so no items, scroll position or page count carry
// over. There is one menu at a time, reached through globalKey().

#include "model/master_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QListWidget;
class QListWidgetItem;
class QBoxLayout;
class QVBoxLayout;
class QVariantAnimation;
class MenuCuisineDish;

class MenuUI : public QWidget {
    Q_OBJECT
public:
    // catIds: comma-separated category ids; absent, "" or "0" for all.
    explicit MenuUI(std::optional<QString> catIds, QWidget *parent = nullptr);
    ~MenuUI() override;

    static MenuUI *globalKey();

    QCoro::Task<void> setMenu(std::optional<QString> catIds);
    QCoro::Task<void> cuisineClick();
    void changeTab(int index);
    // As a tap on category `index`.
    void tapCategory(int index);

    int selectedIndex() const { return m_selectedIndex; }
    // The selection's move: the position left and how far the fill has moved (0..1).
    int previousIndex() const { return m_prevIndex; }
    double selectionProgress() const;
    void setSelectedIndex(int i) { m_selectedIndex = i; }
    const std::optional<std::vector<CuisinePojo>> &categories() const { return m_categories; }
    // The category ids of the last setMenu.
    const std::optional<QString> &catIds() const { return m_catIds; }
    bool horizontal() const { return m_horizontal; }
    // The grid in view, or null (progress marker or nothing).
    MenuCuisineDish *grid() const { return m_grid; }
    QListWidget *categoryList() const { return m_list; }
    // Called with the position a tap or changeTab selects.
    std::function<void(int)> onSelectedIndex;

private:
    QCoro::Task<void> start();
    void buildFrame();
    void fillList();
    void setGridArea(bool progress);
    void noteSelected();
    void select(int index);

    std::optional<QString> m_catIds;
    std::optional<std::vector<CuisinePojo>> m_categories;
    int m_selectedIndex = 0;
    int m_prevIndex = -1;
    QVariantAnimation *m_selAnim = nullptr;
    quint64 m_clickGen = 0;
    bool m_horizontal = false;
    QBoxLayout *m_root = nullptr;
    QWidget *m_body = nullptr;
    QListWidget *m_list = nullptr;
    QWidget *m_gridArea = nullptr;
    QVBoxLayout *m_gridLayout = nullptr;
    QPointer<MenuCuisineDish> m_grid;
    QPointer<QWidget> m_gridContent;
};
