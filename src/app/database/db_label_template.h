#pragma once
// The outlet's label layouts (tbllabeltemplate), one row per template, the
// template's whole JSON in `json` and its id, name, version and default mark
// in columns of their own. The table is created on first use (upsert and
// getAll call ensure).
//
// Every write names the outlet and touches only that outlet's rows: a
// template id of another outlet is never marked, renamed, deleted or taken
// over. When the database cannot be opened the writes do nothing and getAll
// answers an empty list; a failing statement throws to the caller.
//
// The template type T (the label designer's LabelTemplate) needs: QString
// members `id` and `name`, an integer member `version`, `QString
// toJsonString() const` and `static T fromJsonString(const QString &)`
// (which answers its default template for a text it cannot read).

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
}

template <class T>
struct LabelTemplateRow {
    T labelTemplate;
    bool isDefault = false;
};

class DBLabelTemplate {
public:
    static const char *createStatement();
    // Runs the CREATE statement; a failure is swallowed (the next statement reports it).
    static void ensure(SQLite::Database &db);

    // Stores the template for the outlet (a new row, or the same id again:
    // the row is replaced whole and keeps its default mark). Throws
    // std::invalid_argument when the id is another outlet's template.
    template <class T>
    static void upsert(const T &tpl, const QString &outletId)
    {
        upsertJson(tpl.id, tpl.name, tpl.toJsonString(), static_cast<int64_t>(tpl.version), outletId);
    }

    // The outlet's templates, the last written first. A row whose JSON does
    // not read back as its own template (the fallback template of an
    // unreadable text) keeps the row's id, so its card still reaches the row
    // and saving it writes that row instead of a new "tpl".
    template <class T>
    static std::vector<LabelTemplateRow<T>> getAll(const QString &outletId)
    {
        std::vector<LabelTemplateRow<T>> out;
        for (const Stored &s : getStored(outletId)) {
            T tpl = T::fromJsonString(s.json);
            tpl.id = s.id;
            out.push_back({std::move(tpl), s.isDefault});
        }
        return out;
    }

    // Renames the outlet's template. The listed name comes from the stored
    // JSON, so the name inside it is rewritten too (an unreadable text is
    // written as the template the list shows for it, under the row's id).
    template <class T>
    static void rename(const QString &outletId, const QString &templateId, const QString &newName)
    {
        std::optional<QString> json;
        if (const std::optional<QString> stored = storedJson(outletId, templateId)) {
            T tpl = T::fromJsonString(*stored);
            tpl.id = templateId;
            tpl.name = newName;
            json = tpl.toJsonString();
        }
        renameRow(outletId, templateId, newName, json);
    }

    // The outlet's default becomes this template (one statement: no reader
    // sees the outlet without a default, and another outlet's template with
    // this id is left alone).
    static void setDefault(const QString &outletId, const QString &templateId);
    // Removes the outlet's template with this id; another id changes nothing.
    static void remove(const QString &outletId, const QString &templateId);

    // --- the JSON-level operations the templates above use --------------------
    struct Stored {
        QString id;
        QString name;
        QString json; // NULL reads as ""
        bool isDefault = false;
    };
    static void upsertJson(const QString &id, const QString &name, const QString &json, int64_t version,
                           const QString &outletId);
    static std::vector<Stored> getStored(const QString &outletId);
    static std::optional<QString> storedJson(const QString &outletId, const QString &templateId);
    // newJson, when given, replaces the json column as well.
    static void renameRow(const QString &outletId, const QString &templateId, const QString &newName,
                          const std::optional<QString> &newJson);
    // The updated_at text of now: local date, "T", time with milliseconds.
    static QString nowText();
};
