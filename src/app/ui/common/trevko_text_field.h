#pragma once
// The shared text inputs: the general boxed field, the secret-entry field
// and the customer finder. Values live in the caller's TextController or
// reach the caller through the change and save routines.

#include "model/customer_records.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"

#include <QPointer>

class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QToolButton;
class TrevkoSearch;

// The boxed frame with label above and error text below, shared by fields.
class TrevkoBoxedField : public TrevkoFormField {
    Q_OBJECT
public:
    std::optional<QString> validate() override;
    void save() override;
    QString errorText() const override;
    // The field's text.
    virtual QString text() const = 0;
    QFrame *box() const { return m_box; }
    // Vertical content inset of the box: 5 (roomier) or 0.
    int verticalInset() const { return m_vInset; }

protected:
    TrevkoBoxedField(const BoxDecoration &deco, QWidget *parent);
    // Puts the editor and the decoration's icons into the box.
    void setEditor(QWidget *editor);
    void showError(const std::optional<QString> &err);

    BoxDecoration m_deco;
    Validator m_validator;
    std::function<void(const QString &)> m_save;
    QFrame *m_box;
    QLabel *m_label = nullptr;
    QLabel *m_error;
    int m_vInset = 0;
};

struct TextFieldOpts {
    QString hintTxt;
    QString val;                      // used only without ctrl
    TextController *ctrl = nullptr;   // not owned
    QString preTxt;
    QString iconData;                 // Material icon name
    QWidget *iconWidget = nullptr;    // or a ready control
    QString suffix;
    QWidget *suffixWidget = nullptr;
    Validator validatorFun;
    std::function<void(const QString &)> savelVal;
    std::function<void(const QString &)> onChange;
    std::function<void()> onClick;
    KeyboardKind textInputType = KeyboardKind::Text;
    Formatters inputFormatters;
    bool isReadOnly = false;
    bool isPwd = false;
    std::optional<int> minLine, maxLine, maxLen;
    TextCap txtCap = TextCap::None;
    Qt::Alignment txtAlign = Qt::AlignLeading;
    bool autofocus = false;
};

class TrevkoTextField : public TrevkoBoxedField {
    Q_OBJECT
public:
    explicit TrevkoTextField(const QString &label, TextFieldOpts opts = {}, QWidget *parent = nullptr);
    QString text() const override;
    void setText(const QString &t);
    // The single-line editor, or null for a multi-line field.
    TrevkoLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_multi; }
    QWidget *editor() const;
    const TextFieldOpts &opts() const { return m_opts; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void edited(const QString &t);
    TextFieldOpts m_opts;
    TrevkoLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    QPointer<TextController> m_ctrl;
};

// The secret-entry field; the text starts hidden and the eye button flips it.
class TrevkoPwd : public TrevkoBoxedField {
    Q_OBJECT
public:
    TrevkoPwd(const QString &label, const QString &emptyMsg, bool numeric, bool lock,
              std::function<void(const QString &)> save, QWidget *parent = nullptr);
    QString text() const override;
    bool isShown() const { return m_shown; }
    TrevkoLineEdit *lineEdit() const { return m_line; }
    QToolButton *eyeButton() const { return m_eye; }

private:
    void redraw();
    TrevkoLineEdit *m_line;
    QToolButton *m_eye;
    bool m_shown = false;
};

// A search box over customers with a list of matches under it.
class TrevkoAutoComplete : public QWidget {
    Q_OBJECT
public:
    // The customers offered for a typed text (asked on every change).
    using Suggest = std::function<std::vector<CustomerPojo>(const QString &text)>;
    TrevkoAutoComplete(Suggest suggest, TextController *ctrl, std::function<void()> search, Validator validator,
                       std::optional<QString> lastPhone, const QString &hint, QWidget *parent = nullptr);
    // Offers the matches of a fixed list.
    TrevkoAutoComplete(std::vector<CustomerPojo> customers, TextController *ctrl, std::function<void()> search,
                       Validator validator, std::optional<QString> lastPhone, const QString &hint,
                       QWidget *parent = nullptr);
    // The customers offered for a text, in list order.
    static std::vector<CustomerPojo> matches(const std::vector<CustomerPojo> &customers, const QString &text);
    TrevkoSearch *search() const { return m_search; }
    QListWidget *options() const { return m_options; }
    QLabel *lastPhoneLink() const { return m_lastLink; }
    // Picks the option at `row` (as a tap would).
    void pickOption(int row);
    // Puts a text into the box, as the host fills it (no list opens).
    void setText(const QString &text);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void onText(const QString &t);
    Suggest m_suggest;
    std::vector<CustomerPojo> m_shown;
    QPointer<TextController> m_callerCtrl;
    TextController *m_own;
    TrevkoSearch *m_search;
    QListWidget *m_options;
    QLabel *m_lastLink = nullptr;
    std::optional<QString> m_lastPhone;
    std::function<void()> m_searchFn;
    bool m_fillLast = false;
};
