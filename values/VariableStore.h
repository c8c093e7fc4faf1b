// The variable store: one ordered table of upper-case names and text values.
// Row order is creation order; the first row always has the empty name.
// An index keeps lookups fast with thousands of names.
#pragma once
#include <QHash>
#include <QString>
#include <vector>

namespace brenko {

struct VarRow {
    QString name;
    QString value;
};

class VariableStore {
public:
    VariableStore() { clear(); }

    // Exact lookup of an already upper-cased name; -1 when missing.
    int find(const QString& upperName) const {
        auto it = index_.constFind(upperName);
        return it == index_.cend() ? -1 : *it;
    }
    QString get(const QString& upperName) const {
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
        index_.insert(upperName, int(rows_.size()));
        rows_.push_back(VarRow{upperName, value});
    }
    void clear() {
        rows_.assign(1, VarRow{});
        index_.clear();
        index_.insert(QString(), 0);
    }
    const std::vector<VarRow>& rows() const { return rows_; }
    // Replaces the whole table (restoring a saved copy); rebuilds the index
    // keeping the first row of each name.
    void assign(std::vector<VarRow> rows) {
        if (rows.empty() || !rows.front().name.isEmpty()) rows.insert(rows.begin(), VarRow{});
        rows_ = std::move(rows);
        index_.clear();
        for (size_t i = 0; i < rows_.size(); ++i)
            if (!index_.contains(rows_[i].name)) index_.insert(rows_[i].name, int(i));
    }

private:
    std::vector<VarRow> rows_;
    QHash<QString, int> index_;
};

}  // namespace brenko
