#pragma once
// The outlet configuration from a "sync_data" reply, turned into settings.
// `writes` gives every write in the order it is made (a key may come twice:
// the later value stays); `apply` stores them through KeyConst.

#include "model/record_rules.h"

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class ConfigSettings {
public:
    using Write = std::pair<QString, QString>;

    // `fromHome`: the download was started from the home screen (the canteen
    // rule then leaves quick mode alone). `now` is the local time text stored
    // as `updatetime`.
    static std::vector<Write> writes(const Json &reply, bool fromHome, const QString &now);

    // Stores the writes in one transaction, skipping the keys in `skip`, and
    // drops a chosen terminal the lists stored now do not hold.
    static void apply(const std::vector<Write> &writes, const QStringList &skip = {});

    // The custom customer fields of the reply, replacing the stored ones.
    static void replaceCustomFields(const Json &reply);
};
