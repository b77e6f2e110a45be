#pragma once
// The outlet's profile (route "Profile", from the admin dashboard): name,
// phone, address and tax number, sent to the server and, once it accepted
// them, mirrored into the settings that receipts and screens read.

#include "screens/login/card_form_page.h"

#include <QString>
#include <qcoro/qcorotask.h>

class TextController;

class ProfileScreen : public CardFormPage {
    Q_OBJECT
public:
    explicit ProfileScreen(QWidget *parent = nullptr);

    // Reads the four settings into the fields.
    void getInfo();
    // The save button: validates, then sends.
    void submit();
    QCoro::Task<void> updateProfile();

    QString name() const { return m_name; }
    QString phone() const { return m_phone; }
    QString address() const { return m_address; }
    QString taxNo() const { return m_taxNo; }

private:
    QString m_name, m_phone, m_address, m_taxNo;
    TextController *m_nameCtrl, *m_phoneCtrl, *m_addressCtrl, *m_taxCtrl;
    bool m_sending = false;
};
