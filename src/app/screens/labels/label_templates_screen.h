#pragma once
// The entry to label design and printing (route "LabelDesigner"): the
// outlet's label templates, newest first, one card each, with a new label
// from a preset or a custom size, and per card print, duplicate, rename,
// set as default and delete; tapping a card opens the designer.

#include "database/db_label_template.h"
#include "labels/label_template.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class LabelTemplatesScreen : public QWidget {
    Q_OBJECT
public:
    using Row = LabelTemplateRow<LabelTemplate>;

    explicit LabelTemplatesScreen(QWidget *parent = nullptr);

    bool loading() const { return m_loading; }
    const QString &outletId() const { return m_outletId; }
    const std::vector<Row> &rows() const { return m_rows; }

    QCoro::Task<void> load();
    QCoro::Task<void> newTemplate();
    QCoro::Task<void> openDesigner(LabelTemplate tpl);
    void openBulkPrint(const LabelTemplate &tpl);
    QCoro::Task<void> duplicate(LabelTemplate tpl);
    QCoro::Task<void> rename(LabelTemplate tpl);
    QCoro::Task<void> setDefault(QString templateId);
    QCoro::Task<void> remove(LabelTemplate tpl);

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    QWidget *card(const Row &row, int index, QWidget *parent);
    QString newId() const;

    QString m_outletId;
    std::vector<Row> m_rows;
    bool m_loading = true;

    QStackedWidget *m_body = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    QPushButton *m_fab = nullptr;
};
