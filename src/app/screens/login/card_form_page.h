#pragma once
// A signed-in page that holds one form card: the app bar over a scrolling
// page with the card centred in it, as wide as the window allows. The
// outlet's profile and the quote request are drawn on it.

#include <QWidget>

class QFrame;
class QVBoxLayout;

class CardFormPage : public QWidget {
    Q_OBJECT
public:
    // The page is named "<prefix>Page", the card "<prefix>Card".
    CardFormPage(const QString &objectName, const QString &prefix, QWidget *parent = nullptr);

protected:
    QFrame *card() const { return m_card; }
    // Where the fields and buttons go.
    QVBoxLayout *cardColumn() const { return m_cardColumn; }
    // Puts the filled card on the page.
    void placeCard();
    void resizeEvent(QResizeEvent *e) override;

private:
    QVBoxLayout *m_page;
    QFrame *m_card;
    QVBoxLayout *m_cardColumn;
};
