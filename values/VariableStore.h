// The variable store: one ordered table of upper-case names and text values.
// Row order is creation order; the first row always has the empty name.
// A hash index from name to row keeps lookups fast with thousands of names;
// it always points at the first row of a name, so "first match wins" holds
// even for a restored table that repeats a name.
//
// This class knows nothing of special names or substitution: GetVar, SetVar
// and the other script-level operations live in values/Variables.h. Callers
// never keep a row reference or index across anything that may run script
// code (a special assignment, a substitution): rows move when the table
// grows and vanish when it is cleared.
#pragma once
#include <QString>
#include <QStringView>
#include <vector>

#include "values/ClStack.h"
#include "values/NameIndex.h"

namespace brenko {

struct VarRow {
    QString name;
    QString value;
};

using VarRows = std::vector<VarRow>;

class VariableStore {
public:
    VariableStore() { clear(); }

    // Exact lookup of an already upper-cased name; -1 when missing.
    int find(QStringView upperName) const {
        auto it = index_.find(upperName);
        return it == index_.end() ? -1 : it->second;
    }
    bool contains(QStringView upperName) const { return find(upperName) >= 0; }
    QString get(QStringView upperName) const {
        int i = find(upperName);
        return i < 0 ? QString() : rows_[size_t(i)].value;
    }
    // Stores under an already upper-cased name, appending a row if needed.
    void set(const QString& upperName, const QString& value) {
        int i = find(upperName);
        if (i >= 0) {
            rows_[size_t(i)].value = value;
            return;
        }
        index_.emplace(upperName, int(rows_.size()));
        rows_.push_back(VarRow{upperName, value});
    }
    void setAt(int row, const QString& value) { rows_[size_t(row)].value = value; }
    // Reduces the table to its blank first row.
    void clear() {
        rows_.assign(1, VarRow{});
        index_.clear();
        index_.emplace(QString(), 0);
    }
    int count() const { return int(rows_.size()); }
    const VarRows& rows() const { return rows_; }
    // Replaces the whole table (restoring a saved copy); rebuilds the index
    // keeping the first row of each name.
    void assign(VarRows rows) {
        if (rows.empty() || !rows.front().name.isEmpty()) rows.insert(rows.begin(), VarRow{});
        rows_ = std::move(rows);
        index_.clear();
        index_.reserve(rows_.size());
        // emplace keeps an existing entry: the first row of a name wins.
        for (size_t i = 0; i < rows_.size(); ++i) index_.emplace(rows_[i].name, int(i));
    }

    // The saved copy of command 55: empty while nothing is saved; a saved
    // table always holds at least its blank first row.
    VarRows saved;
    // Sets of (name, value) pairs saved by PushVars around object-property
    // routines, most recent last.
    clStack<VarRows> saveStack;

private:
    VarRows rows_;
    NameIndex index_;
};

}  // namespace brenko
