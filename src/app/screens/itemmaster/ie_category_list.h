#pragma once
// The income and expense categories that cash paid into or out of the
// drawer is booked under, and the editor that adds, renames, switches on or
// off, or deletes one on the outlet server. The editor closes with true
// after a stored change; the list loads again whenever it closes.

#include "screens/itemmaster/master_list.h"
#include "screens/itemmaster/master_widgets.h"

#include <optional>

class ItemMasterChip;

class IECategoryList : public MasterListScreen {
    Q_OBJECT
public:
    explicit IECategoryList(QWidget *parent = nullptr);

protected:
    QCoro::Task<Json> request() override;
    QWidget *rowUI(const Json &row, int index, QWidget *parent) override;
    void addClick() override;
};

class IECategoryScreen : public masterUi::FormDialog {
    Q_OBJECT
public:
    // `category`: the category's map from the list, or nothing to add one.
    explicit IECategoryScreen(std::optional<Json> category = std::nullopt, QWidget *parent = nullptr);

    bool isNew() const { return !m_category.has_value(); }
    QString categoryName() const { return m_name; }
    QString status() const { return m_status; }

    void setStatus(const QString &status);
    QCoro::Task<void> addClick();
    QCoro::Task<void> delClick();
    QCoro::Task<void> SendCategory(bool isDel = false);

private:
    std::optional<Json> m_category;
    QString m_name;
    QString m_status = QStringLiteral("active");
    ItemMasterChip *m_active = nullptr;
    ItemMasterChip *m_inactive = nullptr;
};
