/*
 * Edits the parts of a PLU code with a live example beneath the fields. Each field shares a text
 * controller with the dialog; load() fills the controllers through PluHelper, while refresh() and
 * save() read them back. A text change clears the error and redraws the example, so the example
 * follows input that has not been saved.
 */
#include "ui/settings/plu_format_dialog.h"

#include "database/key_const.h"
#include "rules/plu_helper.h"
#include "rules/pos_settings.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

PluFormatDialog::PluFormatDialog(QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("PluFormatDialog"), tr_("custom_plu_format"), parent),
      m_prefixCtrl(new TextController(QString(), this)), m_productCtrl(new TextController(QString(), this)),
      m_weightCtrl(new TextController(QString(), this))
{
    const auto &t = trevko::theme();
    auto *hint = new QLabel(tr_("plu_hint"), this);
    hint->setObjectName(QStringLiteral("pluHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(t.hint)));
    body()->addWidget(hint);
    m_prefix = field(QStringLiteral("plu_prefix"), QStringLiteral("prefix"), m_prefixCtrl, QStringLiteral("#"), false);
    // The first argument is the caption's translation key, not the setting: the caption uses
    // plu_product_len, whereas save() writes plu_prod_len. The "5" is passed as a hint and is not
    // put into the controller.
    m_product = field(QStringLiteral("plu_product_len"), QStringLiteral("productLen"), m_productCtrl, QStringLiteral("5"), true);
    m_weight = field(QStringLiteral("plu_weight_len"), QStringLiteral("weightLen"), m_weightCtrl, QStringLiteral("5"), true);
    m_sampleBox = new QLabel(this);
    m_sampleBox->setTextFormat(Qt::RichText);
    m_sampleBox->setObjectName(QStringLiteral("pluExample"));
    m_sampleBox->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 6px; padding: 8px; }")
                                   .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.10))));
    body()->addWidget(m_sampleBox);
    m_errorLabel = new QLabel(this);
    m_errorLabel->setObjectName(QStringLiteral("pluError"));
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    body()->addWidget(m_errorLabel);
    auto *saveBtn = new TrevkoButton(tr_("txt_save").toUpper(), [this] { save(); }, TrevkoButton::Opts{.curved = true});
    saveBtn->setObjectName(QStringLiteral("save"));
    body()->addWidget(saveBtn);
    // Connected after both labels exist, because refresh() uses them without a null check.
    for (TextController *c : {m_prefixCtrl, m_productCtrl, m_weightCtrl})
        connect(c, &TextController::textChanged, this, [this] {
            m_error.clear();
            refresh();
        });
    refresh();
    load();
}

// Puts a caption and a field side by side at widths of 4 to 3. The controller belongs to the
// dialog and is only lent to the field through the options.
TrevkoTextField *PluFormatDialog::field(const QString &labelKey, const QString &name, TextController *ctrl,
                                        const QString &hint, bool digits)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *label = new QLabel(trevko::tr(labelKey), this);
    label->setWordWrap(true);
    row->addWidget(label, 4);
    TextFieldOpts opts;
    opts.ctrl = ctrl;
    opts.hintTxt = hint;
    opts.textInputType = digits ? KeyboardKind::Number : KeyboardKind::Text;
    auto *f = new TrevkoTextField(QString(), opts, this);
    f->setObjectName(name);
    row->addWidget(f, 3);
    body()->addLayout(row);
    return f;
}

QCoro::Task<void> PluFormatDialog::load()
{
    // The dialog can be closed while a read is awaited. The coroutine then resumes without it, so
    // the guard is tested before members are touched.
    QPointer<PluFormatDialog> self(this);
    try {
        const QString prefix = co_await PluHelper::prefix();
        const int product = co_await PluHelper::productLen();
        const int weight = co_await PluHelper::weightLen();
        if (!self) co_return;
        // The three values are read before the first one is shown, so a failed read leaves the
        // three controllers as they were instead of half filled.
        m_prefixCtrl->setText(prefix);
        m_productCtrl->setText(QString::number(product));
        m_weightCtrl->setText(QString::number(weight));
    } catch (const std::exception &e) {
        qInfo().noquote() << "PluFormatDialog:" << e.what();
    }
    if (!self) co_return;
    m_error.clear();
    // Reached after a failed read too: loaded() says that the attempt is over, not that it
    // succeeded.
    m_loaded = true;
    refresh();
}

QString PluFormatDialog::sample() const
{
    return possettings::pluSample(m_prefixCtrl->text(), m_productCtrl->text(), m_weightCtrl->text());
}

void PluFormatDialog::refresh()
{
    const QString example = sample();
    m_sampleBox->setVisible(!example.isEmpty());
    // The label shows rich text and the example comes from typed input, so it is escaped; a "<"
    // then appears as a character and does not start a tag.
    m_sampleBox->setText(tr_("plu_example") + QStringLiteral(": <b>") + example.toHtmlEscaped() + QStringLiteral("</b>"));
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_errorLabel->setText(m_error);
}

void PluFormatDialog::save()
{
    const int product = possettings::pluLength(m_productCtrl->text());
    const int weight = possettings::pluLength(m_weightCtrl->text());
    // Both lengths are checked before the first write, so a bad one leaves the three settings
    // untouched. The message lasts until the next text change clears it.
    if (!possettings::pluLengthOk(product) || !possettings::pluLengthOk(weight)) {
        m_error = tr_("plu_invalid_len");
        refresh();
        return;
    }
    KeyConst::saveString(QStringLiteral("plu_prefix"), m_prefixCtrl->text().trimmed());
    // The parsed number is stored, not the typed text, whereas the prefix above is stored as typed
    // apart from outer spaces.
    KeyConst::saveString(QStringLiteral("plu_prod_len"), QString::number(product));
    KeyConst::saveString(QStringLiteral("plu_weight_len"), QString::number(weight));
    toast(tr_("txt_save"));
    trevkoNav::closeDialog(this, QVariant(QStringLiteral("saved")));
}
