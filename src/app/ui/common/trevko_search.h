#pragma once
// The pill-shaped search box; Enter or the search button runs searchClick.

#include "ui/common/trevko_form.h"

#include <QPointer>

class QPushButton;
class QLabel;

struct SearchOpts {
    std::optional<QString> hintTxt;    // default: the translated "txt_search"
    std::function<void()> searchClick;
    Validator validatorFun;
    std::function<void(const QString &)> savelVal;
    QWidget *prefix = nullptr;          // a leading icon button
    QWidget *suffix = nullptr;          // a trailing control
    TextCap txtCap = TextCap::None;
};

class TrevkoSearch : public TrevkoFormField {
    Q_OBJECT
public:
    TrevkoSearch(TextController *ctrl, SearchOpts opts = {}, QWidget *parent = nullptr);
    std::optional<QString> validate() override;
    void save() override;
    QString errorText() const override { return m_errorText; }
    TrevkoLineEdit *lineEdit() const { return m_line; }
    // The leading widget (prefix or grey search icon), or null.
    QWidget *leading() const { return m_leading; }
    // The trailing widget (suffix or search button), or null.
    QWidget *trailing() const { return m_trailing; }
    QPushButton *searchButton() const { return m_searchBtn; }
    int leftInset() const { return m_leftInset; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    SearchOpts m_opts;
    QPointer<TextController> m_ctrl;
    TrevkoLineEdit *m_line;
    QWidget *m_leading = nullptr;
    QWidget *m_trailing = nullptr;
    QPushButton *m_searchBtn = nullptr;
    QLabel *m_error;
    QString m_errorText;
    int m_leftInset = 0;
};
