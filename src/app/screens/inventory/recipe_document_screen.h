#pragma once
// The recipe (raw-material) twin of the stock-document screen: the flat
// recipe list with a search, the lines from the recipe quantity dialog
// (merged on item, date and unit) and the "done" button that sends them in
// one request. The four recipe documents (recipe_documents.h) use it. No
// barcode entry, no total.

#include "model/stock_records.h"
#include "rules/recipe_document.h"
#include "screens/inventory/document_screen.h"

#include <optional>
#include <vector>

class ItemRecipeRow;

class RecipeDocumentScreen : public LinesDocumentScreen<ReceipeStockPojo> {
    Q_OBJECT
public:
    explicit RecipeDocumentScreen(const recipedoc::DocConfig &config, QWidget *parent = nullptr);
    ~RecipeDocumentScreen() override;

    const recipedoc::DocConfig &config() const { return m_cfg; }
    const std::optional<Json> &listReply() const { return m_listReply; }
    const std::vector<ReceipeStockPojo> &recipeItems() const { return m_items; }
    const std::vector<ReceipeStockPojo> &lines() const { return m_lines; }
    QList<ItemRecipeRow *> shownItems() const;

    QCoro::Task<void> getData() override;
    QCoro::Task<void> openItem(ReceipeStockPojo item);
    QCoro::Task<void> editLine(int index) override;
    void punchLine(const ReceipeStockPojo &line);

protected:
    QCoro::Task<void> confirmSend() override;
    virtual Json body(const QString &note);
    virtual QCoro::Task<Json> post(Json body);
    virtual stockdoc::SuccessTest successTest() const { return m_cfg.success; }
    // After a stored send; returns whether the list reloads.
    virtual bool afterSuccess();

    QCoro::Task<bool> setSendData(QString note);
    std::vector<ReceipeStockPojo> &mutableLines() { return m_lines; }

    bool isListEmpty() const override { return m_items.empty(); }
    int itemCount() const override { return int(m_items.size()); }
    QWidget *itemRow(int index, QWidget *list) override;
    bool searchRow(QWidget *row, const QString &q) override;
    QWidget *lineRow(int index, std::function<void()> onTap) override;

private:
    const recipedoc::DocConfig &m_cfg;
    std::vector<ReceipeStockPojo> m_items;
};
