#pragma once
// The outlet's variation groups ("Single": one option is taken) and add-on
// groups ("Multi": between a minimum and a maximum), and the group form that
// adds or changes one on the outlet server. The form closes with true once
// the server accepted the save; the list reloads whenever a form closes.

#include "rules/item_master_lists.h"
#include "screens/itemmaster/master_list.h"
#include "screens/itemmaster/master_widgets.h"

#include <optional>
#include <vector>

class ItemMasterChip;
class QBoxLayout;
class TrevkoTextField;

class VarList : public MasterListScreen {
    Q_OBJECT
public:
    explicit VarList(QWidget *parent = nullptr);

protected:
    QCoro::Task<Json> request() override;
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;
    void addClick() override;
};

class VarScreen : public masterUi::FormDialog {
    Q_OBJECT
public:
    // `group`: the group's row map, or nothing to add one.
    explicit VarScreen(std::optional<Json> group = std::nullopt, QWidget *parent = nullptr);

    bool isNew() const { return !m_group.has_value(); }
    // The values as they stand (typed texts arrive on save).
    const itemmaster::GroupDraft &draft() const { return m_d; }
    int optionCount() const { return int(m_options.size()); }

    void setType(const QString &type);
    void addOption();
    void removeOption(int index);
    QCoro::Task<void> addClick();
    QCoro::Task<void> sendVariation();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    struct OptionRow {
        Json option; // keeps the server's other keys
        QWidget *row = nullptr;
        TrevkoTextField *name = nullptr;
        TrevkoTextField *price = nullptr;
    };
    void buildForm();
    void redraw();
    void renumber();
    QWidget *optionRow(size_t index);

    std::optional<Json> m_group;
    itemmaster::GroupDraft m_d;
    std::vector<OptionRow> m_options;
    bool m_portrait = true;
    QBoxLayout *m_typeBox = nullptr;
    ItemMasterChip *m_singleChip = nullptr;
    ItemMasterChip *m_multiChip = nullptr;
    TrevkoTextField *m_min = nullptr;
    TrevkoTextField *m_max = nullptr;
    QVBoxLayout *m_optionColumn = nullptr;
};
