#pragma once
// A one-line label that cuts its text with an ellipsis when it is too wide
// for the space it is given (QLabel only clips).

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = QString(), QWidget *parent = nullptr);

    void setFullText(const QString &text);
    QString fullText() const { return m_full; }
    // The text as drawn at the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != m_full; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    QString m_full;
};
