#pragma once
// The settings table tblsavepref: one row per setting name (sp_key) with its
// text value (sp_val). Stateless; every operation runs in a transaction of its
// own on the shared handle and throws on a database failure. Read and write
// settings through KeyConst; this class is its storage.

#include "model/row.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Settings rows as getAll gives them: maps with "sp_key" and "sp_val".
using SettingsRows = std::vector<RowMap>;

class DBSavePref {
public:
    // The stored value of a key, or nothing when no row has it (or its value is NULL).
    static std::optional<QString> getValue(const QString &key);
    // Every row ("SELECT * FROM tblsavepref"), in table order.
    static SettingsRows getAll();
    // Inserts a new row; throws when the key is already stored. Gives the row id.
    static int64_t addSP(const QString &key, const QString &value);
    // Sets the value of an existing row; a missing key changes nothing.
    static void updateSP(const QString &key, const QString &value);
    static bool keyExist(const QString &key);
    // Stores the value whether or not the key exists, in one statement
    // (INSERT ... ON CONFLICT DO UPDATE), so two first saves of a key can't
    // collide on the primary key.
    static void save(const QString &key, const QString &value);

    // The value of a key in rows loaded before, or nothing.
    static std::optional<QString> valueIn(const SettingsRows &rows, const QString &key);
};
