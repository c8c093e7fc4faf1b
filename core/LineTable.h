// The script line table: what the loader filled, indexed by signed 16-bit
// line numbers; -1 is "no line".
#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "values/Limits.h"

namespace brenko {

struct LinePlan;

using LineNo = int16_t;
inline constexpr LineNo kNoLine = -1;

struct ScriptLine {
    int32_t id = 0;        // command id; 0 = no operation
    QString arg;           // argument text as stored in the file
    uint16_t flags = 0;    // bit 0: disabled
    bool disabled() const { return flags & 1; }
    // Built the second time the line runs (core/Plans.h); never part of
    // what the line is.
    mutable bool ranOnce = false;
    mutable std::shared_ptr<LinePlan> plan;
};

class LineTable {
public:
    LineNo count() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool valid(int index) const { return index >= 0 && index < count_; }
    const ScriptLine& at(int index) const { return lines_[size_t(index)]; }
    // Changes with every change of the table, so that indexes built from it
    // (the labels) know when to rebuild.
    uint64_t version() const { return version_; }
    // The plan of every line that has none (core/Plans.h), one per table
    // version and name generation.
    mutable std::shared_ptr<LinePlan> noPlan;

    void clear() {
        lines_.clear();
        count_ = 0;
        bump();
    }
    // Room for index i (the loader stores, then sets the count at the end).
    ScriptLine& slot(int index) {
        bump();
        if (size_t(index) >= lines_.size()) lines_.resize(size_t(index) + 1);
        return lines_[size_t(index)];
    }
    void setCount(int n) {
        bump();
        count_ = LineNo(n);
        lines_.resize(size_t(n));
    }
    // Appends a line after the last one; false (and nothing appended) when the
    // table is full, so the 16-bit count can never wrap.
    bool append(const ScriptLine& line) {
        if (count_ >= kMaxLines) return false;
        lines_.resize(size_t(count_));
        lines_.push_back(line);
        ++count_;
        bump();
        return true;
    }
    // Drops lines from index n on (macros remove what they appended).
    void truncate(int n) {
        if (n >= 0 && n < count_) setCount(n);
    }
    // Drops the lines from index n on and gives the table back the version
    // it had when it held exactly the lines before n (a macro's copy taken
    // out again), so that what was built for that version (the label index,
    // line plans) stays valid. Versions are never given out twice.
    void restore(int n, uint64_t version) {
        truncate(n);
        version_ = version;
    }

private:
    void bump() { version_ = ++issued_; }

    std::vector<ScriptLine> lines_;
    LineNo count_ = 0;
    uint64_t version_ = 0;
    uint64_t issued_ = 0;   // the highest version given out
};

}  // namespace brenko
