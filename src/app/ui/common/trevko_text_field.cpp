/*
 * Provides form fields drawn as a bordered box with an optional label above and an error line
 * below, and a search box with suggestions. TrevkoBoxedField builds the frame but leaves it empty
 * until the subclass, having set its inset or suffix, calls setEditor; validation and saving then
 * read the subclass's text(). In TrevkoTextField an edit goes through edited() to the controller
 * and then to onChange, while controller changes come back through setText(). TrevkoAutoComplete
 * does not use that base: it wraps a TrevkoSearch on a controller of its own, copies each change
 * to the caller's controller and refills its list.
 */
#include "ui/common/trevko_text_field.h"

#include "ui/common/base_text.h"

#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The border rule selects by the object name "box", so it reaches the frame alone and not the
// labels inside it. Renaming the frame would lose the border and the error colour. The editors'
// own borders are removed so that only the frame shows.
QString boxSheet(bool error, bool filled)
{
    const auto &t = trevko::theme();
    return QStringLiteral("#box { border: 1px solid %1; border-radius: 4px; background: %2; }"
                          "QLineEdit, QPlainTextEdit { border: none; background: transparent; color: %3;"
                          " font-size: 15px; }")
        .arg(error ? trevko::css(trevko::darkRed()) : trevko::css(trevko::dividerColor()),
             filled ? trevko::css(t.pageBg) : QStringLiteral("transparent"), trevko::css(t.onSurface));
}

// A ready widget wins over an icon name. Null means neither was given, and setEditor then adds
// nothing to the row.
QWidget *iconOrWidget(const QString &icon, QWidget *widget, QWidget *parent)
{
    if (widget) return widget;
    if (icon.isEmpty()) return nullptr;
    auto *l = new QLabel(parent);
    l->setPixmap(trevko::iconPixmap(icon, 22, trevko::theme().icon));
    return l;
}

// These hints steer on-screen keyboards; they do not filter what a hardware keyboard types. That
// is why the Number kind also gets a formatter in TrevkoTextField.
Qt::InputMethodHints hintsFor(KeyboardKind k)
{
    switch (k) {
    case KeyboardKind::Number: return Qt::ImhDigitsOnly;
    case KeyboardKind::Phone: return Qt::ImhDialableCharactersOnly;
    case KeyboardKind::Email: return Qt::ImhEmailCharactersOnly;
    case KeyboardKind::Decimal: return Qt::ImhFormattedNumbersOnly;
    case KeyboardKind::Multiline: return Qt::ImhMultiLine;
    default: return Qt::ImhNone;
    }
}

} // namespace

// --- TrevkoBoxedField -----------------------------------------------------------

TrevkoBoxedField::TrevkoBoxedField(const BoxDecoration &deco, QWidget *parent)
    : TrevkoFormField(parent), m_deco(deco)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    if (!deco.label.isEmpty()) {
        m_label = new QLabel(deco.label, this);
        m_label->setObjectName(QStringLiteral("label"));
        m_label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;")
                                   .arg(trevko::css(trevko::theme().smallText)));
        lay->addWidget(m_label);
    }
    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("box"));
    m_box->setStyleSheet(boxSheet(false, deco.filled));
    lay->addWidget(m_box);
    // The error line exists from the start but hidden, so it takes no room in the layout until
    // showError reveals it.
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::darkRed())));
    m_error->setWordWrap(true);
    m_error->hide();
    lay->addWidget(m_error);
}

// Call this once, at the point where m_deco and m_vInset are final: both are read here and later
// changes to them have no effect on the row. A second call would fail to install its layout,
// because the box already has one.
void TrevkoBoxedField::setEditor(QWidget *editor)
{
    auto *row = new QHBoxLayout(m_box);
    // An inset of 5 gives 5 + 5 = 10 pixels above and below the editor; an inset of 0 gives 5.
    row->setContentsMargins(10, 5 + m_vInset, 10, 5 + m_vInset);
    row->setSpacing(6);
    if (QWidget *lead = iconOrWidget(m_deco.icon, m_deco.iconWidget, m_box)) {
        // A widget supplied by the caller still has its old parent, so it is moved into the box,
        // which then owns it.
        lead->setParent(m_box);
        lead->setObjectName(QStringLiteral("leadingIcon"));
        row->addWidget(lead, 0, Qt::AlignVCenter);
    }
    if (!m_deco.preTxt.isEmpty()) {
        auto *pre = new QLabel(m_deco.preTxt, m_box);
        pre->setObjectName(QStringLiteral("preTxt"));
        pre->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(trevko::css(trevko::theme().onSurface)));
        row->addWidget(pre, 0, Qt::AlignVCenter);
    }
    editor->setParent(m_box);
    row->addWidget(editor, 1);
    if (QWidget *trail = iconOrWidget(m_deco.suffixIcon, m_deco.suffixWidget, m_box)) {
        trail->setParent(m_box);
        // A name the widget already has is kept, as with the "eye" button of TrevkoPwd.
        trail->setObjectName(trail->objectName().isEmpty() ? QStringLiteral("suffixIcon") : trail->objectName());
        row->addWidget(trail, 0, Qt::AlignVCenter);
    }
}

void TrevkoBoxedField::showError(const std::optional<QString> &err)
{
    // The red border and the error line both depend on whether there is a result, so a present but
    // empty message still marks the field. An absent one restores the normal border and hides the
    // line.
    m_error->setText(err.value_or(QString()));
    m_error->setVisible(err.has_value());
    m_box->setStyleSheet(boxSheet(err.has_value(), m_deco.filled));
}

std::optional<QString> TrevkoBoxedField::validate()
{
    std::optional<QString> err;
    // No validator means the field is valid, and the call also clears an error left from an
    // earlier check.
    if (m_validator) err = m_validator(text());
    showError(err);
    return err;
}

void TrevkoBoxedField::save()
{
    if (m_save) m_save(text());
}

// isHidden() asks whether the label itself was hidden. isVisible() would also be false while the
// surrounding window is not shown, and the error would then be missed.
QString TrevkoBoxedField::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

// --- TrevkoTextField --------------------------------------------------------------

TrevkoTextField::TrevkoTextField(const QString &label, TextFieldOpts opts, QWidget *parent)
    : TrevkoBoxedField(trevkoCustom::trevkoBoxDecoration(opts.hintTxt, label,
                                                         {.context = parent ? parent : this,
                                                          .icon = opts.iconData,
                                                          .iconWidget = opts.iconWidget,
                                                          .preTxt = opts.preTxt,
                                                          .suffixIcon = opts.suffix,
                                                          .suffixWidget = opts.suffixWidget}),
                       parent),
      m_opts(std::move(opts)), m_ctrl(m_opts.ctrl)
{
    setObjectName(QStringLiteral("TrevkoTextField"));
    // The opts parameter has been moved from by now, so everything from here on reads m_opts.
    m_validator = m_opts.validatorFun;
    m_save = m_opts.savelVal;
    const bool multi = m_opts.textInputType == KeyboardKind::Multiline;
    // Only the multi-line keyboard gets the roomier inset.
    m_vInset = multi ? 5 : 0;
    // When a controller is given its text wins and val is ignored.
    const QString initial = m_ctrl ? m_ctrl->text() : m_opts.val;
    // The multi-line keyboard is enough by itself; otherwise either line count above 1 selects the
    // larger editor. A maxLine of 3 with a plain keyboard therefore gives a QPlainTextEdit, but
    // without the roomier inset.
    const bool manyLines = multi || m_opts.maxLine.value_or(1) > 1 || m_opts.minLine.value_or(1) > 1 ||
                           (multi && !m_opts.maxLine);
    if (manyLines) {
        m_multi = new QPlainTextEdit(this);
        m_multi->setObjectName(QStringLiteral("editor"));
        m_multi->setPlainText(initial);
        m_multi->setPlaceholderText(m_opts.hintTxt);
        m_multi->setReadOnly(m_opts.isReadOnly);
        m_multi->setInputMethodHints(hintsFor(m_opts.textInputType));
        const int lineH = m_multi->fontMetrics().lineSpacing();
        const int minL = m_opts.minLine.value_or(1);
        // With a line spacing of 18 and two lines the minimum is 2 * 18 + 12 = 48 pixels. Without
        // maxLine there is no upper limit from here.
        m_multi->setMinimumHeight(minL * lineH + 12);
        if (m_opts.maxLine) m_multi->setMaximumHeight(*m_opts.maxLine * lineH + 12);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] {
            QString t = m_multi->toPlainText();
            // QPlainTextEdit has no length limit of its own, so the excess is cut after the
            // change: with a limit of 5, "abcdefg" becomes "abcde".
            if (m_opts.maxLen && t.size() > *m_opts.maxLen) {
                t.truncate(*m_opts.maxLen);
                // Blocking the signal keeps setPlainText from entering this handler again, so
                // edited() runs once, with the shortened text. The cursor must then be moved,
                // since setPlainText puts it at the start.
                QSignalBlocker b(m_multi);
                m_multi->setPlainText(t);
                m_multi->moveCursor(QTextCursor::End);
            }
            edited(t);
        });
        // Mouse presses on a scrolling editor go to its viewport, so a filter on the editor itself
        // would not see them.
        m_multi->viewport()->installEventFilter(this);
        setEditor(m_multi);
    } else {
        m_line = new TrevkoLineEdit(this);
        m_line->setObjectName(QStringLiteral("editor"));
        m_line->setTextKeep(initial);
        m_line->setPlaceholderText(m_opts.hintTxt);
        m_line->setReadOnly(m_opts.isReadOnly);
        m_line->setEchoMode(m_opts.isPwd ? QLineEdit::Password : QLineEdit::Normal);
        m_line->setAlignment(m_opts.txtAlign | Qt::AlignVCenter);
        m_line->setInputMethodHints(hintsFor(m_opts.textInputType));
        if (m_opts.maxLen) m_line->setMaxLength(*m_opts.maxLen);
        Formatters f = m_opts.inputFormatters;
        // The digits rule goes ahead of the caller's formatters in the list. It is added to a
        // copy, so m_opts keeps the caller's own list.
        if (m_opts.textInputType == KeyboardKind::Number) f.insert(f.begin(), std::make_shared<DigitsOnlyFormatter>());
        m_line->setFormatters(std::move(f));
        m_line->setMinimumHeight(36);
        connect(m_line, &TrevkoLineEdit::valueEdited, this, [this](const QString &t) { edited(t); });
        m_line->installEventFilter(this);
        setEditor(m_line);
    }
    if (m_ctrl) {
        connect(m_ctrl, &TextController::textChanged, this, [this](const QString &t) {
            // The comparison ends the round trip from edited() to the controller and back here, so
            // typing does not reset the editor.
            if (t != text()) setText(t);
        });
    }
}

QWidget *TrevkoTextField::editor() const
{
    // The constructor creates exactly one of the two editors; text() and setText() rely on that
    // when they fall back to m_multi.
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_multi);
}

QString TrevkoTextField::text() const { return m_line ? m_line->text() : m_multi->toPlainText(); }

void TrevkoTextField::setText(const QString &t)
{
    if (m_line) m_line->setTextKeep(t);
    else if (m_multi->toPlainText() != t) {
        // With the signal blocked, text set from code does not pass through edited(), so the
        // multi-line editor does not report it to onChange. Equal text is skipped above because
        // setPlainText would lose the cursor position and the undo history.
        QSignalBlocker b(m_multi);
        m_multi->setPlainText(t);
    }
}

void TrevkoTextField::edited(const QString &t)
{
    // The controller is updated first, so an onChange routine that reads it finds the new text.
    if (m_ctrl) m_ctrl->setText(t);
    if (m_opts.onChange) m_opts.onChange(t);
}

bool TrevkoTextField::eventFilter(QObject *o, QEvent *e)
{
    // The routine runs from the event loop once the press has been handled, so opening a dialog in
    // it does not hold up the editor. The call is dropped if the field is destroyed first.
    if (e->type() == QEvent::MouseButtonPress && m_opts.onClick) {
        // Read-only fields still take the tap.
        QTimer::singleShot(0, this, [this] {
            if (m_opts.onClick) m_opts.onClick();
        });
    }
    // The press is not consumed, so the editor still takes the focus and places its cursor.
    return TrevkoBoxedField::eventFilter(o, e);
}

void TrevkoTextField::showEvent(QShowEvent *e)
{
    TrevkoBoxedField::showEvent(e);
    // This happens at every show, so a field that is hidden and shown again takes the focus back.
    if (m_opts.autofocus) editor()->setFocus();
}

// --- TrevkoPwd ----------------------------------------------------------------------

TrevkoPwd::TrevkoPwd(const QString &label, const QString &emptyMsg, bool numeric, bool lock,
                     std::function<void(const QString &)> save, QWidget *parent)
    : TrevkoBoxedField([&] {
          BoxDecoration d = trevkoCustom::trevkoBoxDecoration(label, label);
          if (lock) d.icon = QStringLiteral("lock");
          return d;
      }(),
                       parent)
{
    setObjectName(QStringLiteral("TrevkoPwd"));
    m_save = std::move(save);
    // The message is captured by value because the validator outlives the constructor's argument.
    // Only an empty text is refused; a single space passes.
    m_validator = [emptyMsg](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return emptyMsg;
        return std::nullopt;
    };
    m_line = new TrevkoLineEdit(this);
    m_line->setObjectName(QStringLiteral("editor"));
    m_line->setPlaceholderText(label);
    m_line->setMinimumHeight(36);
    if (numeric) {
        m_line->setMaxLength(4);
        m_line->setInputMethodHints(Qt::ImhDigitsOnly);
    }
    m_eye = new QToolButton(this);
    m_eye->setObjectName(QStringLiteral("eye"));
    m_eye->setAutoRaise(true);
    m_eye->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    // Must come before setEditor, which reads suffixWidget while it builds the row; set
    // afterwards, the eye would not be placed in it.
    m_deco.suffixWidget = m_eye;
    setEditor(m_line);
    connect(m_eye, &QToolButton::clicked, this, [this] {
        m_shown = !m_shown;
        redraw();
    });
    // Nothing above has set the echo mode or the eye's icon, so this first call gives both their
    // starting state.
    redraw();
}

void TrevkoPwd::redraw()
{
    m_line->setEchoMode(m_shown ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setIcon(trevko::icon(m_shown ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), 22,
                                trevko::theme().icon));
    // The property names the icon on show and must change together with it.
    m_eye->setProperty("iconName", m_shown ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
}

QString TrevkoPwd::text() const { return m_line->text(); }

// --- TrevkoAutoComplete --------------------------------------------------------------

TrevkoAutoComplete::TrevkoAutoComplete(std::vector<CustomerPojo> customers, TextController *ctrl,
                                       std::function<void()> searchFn, Validator validator,
                                       std::optional<QString> lastPhone, const QString &hint, QWidget *parent)
    : TrevkoAutoComplete(
          [customers = std::move(customers)](const QString &t) { return matches(customers, t); }, ctrl,
          std::move(searchFn), std::move(validator), std::move(lastPhone), hint, parent)
{
}

// The other constructor ends up here too, with its customer list moved into a closure that calls
// matches(). searchFn is copied into m_searchFn for the last-phone link before the body moves it
// into the search box, so both can run it.
TrevkoAutoComplete::TrevkoAutoComplete(Suggest suggest, TextController *ctrl, std::function<void()> searchFn,
                                       Validator validator, std::optional<QString> lastPhone, const QString &hint,
                                       QWidget *parent)
    : QWidget(parent), m_suggest(std::move(suggest)), m_callerCtrl(ctrl), m_own(new TextController({}, this)),
      m_lastPhone(std::move(lastPhone)), m_searchFn(searchFn)
{
    setObjectName(QStringLiteral("TrevkoAutoComplete"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(4);
    m_search = new TrevkoSearch(m_own, {.hintTxt = hint, .searchClick = std::move(searchFn),
                                        .validatorFun = std::move(validator)},
                                this);
    lay->addWidget(m_search);
    // The link is created only for a non-empty phone; otherwise m_lastLink is not assigned here.
    if (m_lastPhone && !m_lastPhone->isEmpty()) {
        m_lastLink = new QLabel(*m_lastPhone + QStringLiteral(" : ") + trevko::tr(QStringLiteral("last_customer_phone")),
                                this);
        m_lastLink->setObjectName(QStringLiteral("lastPhone"));
        m_lastLink->setCursor(Qt::PointingHandCursor);
        m_lastLink->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        m_lastLink->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; text-decoration: underline;")
                                      .arg(trevko::css(trevko::baseText())));
        // QLabel has no clicked signal, so eventFilter watches for the press.
        m_lastLink->installEventFilter(this);
        lay->addWidget(m_lastLink);
    }
    m_options = new QListWidget(this);
    m_options->setObjectName(QStringLiteral("options"));
    // Half the widest dialog box.
    m_options->setFixedWidth(300);
    m_options->setMaximumHeight(220);
    m_options->setStyleSheet(QStringLiteral("QListWidget { background: %1; color: %2; border: 1px solid %3; }")
                                 .arg(trevko::css(trevko::theme().surface), trevko::css(trevko::theme().onSurface),
                                      trevko::css(trevko::theme().divider)));
    m_options->hide();
    // The list is part of the layout rather than a popup, so showing it needs extra height in this
    // widget.
    lay->addWidget(m_options, 0, Qt::AlignLeading);
    connect(m_own, &TextController::textChanged, this, [this](const QString &t) { onText(t); });
    connect(m_options, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { pickOption(m_options->row(it)); });
}

std::vector<CustomerPojo> TrevkoAutoComplete::matches(const std::vector<CustomerPojo> &customers,
                                                      const QString &text)
{
    std::vector<CustomerPojo> out;
    // Every string starts with the empty one, so without this exit an empty box would list all
    // customers.
    if (text.isEmpty()) return out;
    const QString lower = text.toLower();
    for (const auto &c : customers) {
        const QString name = c.name.value_or(QString());
        const QString phone = c.phoneNo.value_or(QString());
        // The name is compared without regard to case and the phone exactly, both from their
        // start: "an" finds "Anna" but not "Joanna", and "98" finds the phone "9812". A missing
        // name or phone counts as empty and cannot match here.
        if (name.toLower().startsWith(lower) || phone.startsWith(text)) out.push_back(c);
    }
    return out;
}

void TrevkoAutoComplete::onText(const QString &t)
{
    // The caller's controller follows every change.
    if (m_callerCtrl) m_callerCtrl->setText(t);
    // m_shown and the list rows are refilled together in the same order, because pickOption uses
    // the clicked row as an index into m_shown. Empty text gives no rows and hides the list
    // without asking the suggest function.
    m_shown = t.isEmpty() || !m_suggest ? std::vector<CustomerPojo>{} : m_suggest(t);
    m_options->clear();
    for (const auto &c : m_shown)
        m_options->addItem(c.name.value_or(QString()) + QLatin1Char(' ') + c.phoneNo.value_or(QString()));
    m_options->setVisible(!m_shown.empty());
}

void TrevkoAutoComplete::pickOption(int row)
{
    // QListWidget::row() gives -1 for an item it does not hold, so the row is checked before it is
    // used as an index.
    if (row < 0 || row >= int(m_shown.size())) return;
    // The phone is copied out first: setting m_own below leads to onText, which replaces m_shown.
    const QString phone = m_shown[size_t(row)].phoneNo.value_or(QString());
    m_search->lineEdit()->setTextKeep(phone);
    m_own->setText(phone);
    // Hiding comes last because onText shows the list again whenever the new text has matches, and
    // a picked phone normally matches its own customer.
    m_options->hide();
}

void TrevkoAutoComplete::setText(const QString &text)
{
    // The line is filled before the controller, so the search box finds equal text when the change
    // comes back to it. The list is hidden last, as in pickOption.
    m_search->lineEdit()->setTextKeep(text);
    m_own->setText(text);
    m_options->hide();
}

bool TrevkoAutoComplete::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_lastLink && e->type() == QEvent::MouseButtonPress) {
        m_fillLast = true;
        // Redraw: the field takes the last phone and the flag goes.
        if (m_fillLast && m_lastPhone) {
            m_search->lineEdit()->setTextKeep(*m_lastPhone);
            m_search->lineEdit()->deselect();
            // This passes through onText to the caller's controller, so the phone is there before
            // the queued search runs.
            m_own->setText(*m_lastPhone);
            m_fillLast = false;
            // The link picks that customer: the search runs for the phone,
            // once this press is done (the search may rebuild this box).
            if (m_searchFn) QMetaObject::invokeMethod(this, m_searchFn, Qt::QueuedConnection);
        }
        // The press on the link ends here; its other events go on to the base class.
        return true;
    }
    return QWidget::eventFilter(o, e);
}
