#pragma once
// The countries the dial-code picker offers: ISO code, English name and
// telephone dial code ("+" and digits), in the order of their names.

#include <QString>

#include <vector>

namespace countrycodes {

struct Country {
    const char *iso;
    QString name;
    const char *dialCode;
};

const std::vector<Country> &all();
// The first country with this dial code, -1 for none.
int indexOfDialCode(const QString &dialCode);
// The country with this ISO code (any case), -1 for none.
int indexOfIso(const QString &iso);
// The countries whose name or dial code contains the text (any case), or
// whose ISO code is the text; every country for an empty text.
std::vector<int> search(const QString &text);

} // namespace countrycodes
