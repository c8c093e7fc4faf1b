// The variable store: one ordered table of upper-case names and text values.
// Row order is creation order; the first row always has the empty name.
// A hash index from name to row keeps lookups fast with thousands of names;
// it always points at the first row of a name, so "first match wins" holds
// even for a restored table that repeats a name.
//
// This class knows nothing of special names or substitution: GetVar, SetVar
// and the other script-level operations live in core/Variables.h. Callers
// never keep a row reference or index across anything that may run script
// code (a special assignment, a substitution): rows move when the table
// grows and vanish when it is cleared.
#pragma once
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "values/ClStack.h"
#include "values/NameIndex.h"

namespace brenko {

struct VarRow {
    QString name;
    QString value;
};

using VarRows = std::vector<VarRow>;

// What a line plan may keep of a row's text, known once read and forgotten
// with every store. The text stays what scripts see; the number is exactly
// what reading that text back gives, and is kept for the canonical form of
// a whole number ("0" or an optional "-", a digit 1-9 and at most 14 more
// digits), which every reader of numbers reads alike, and for a decimal a
// plan wrote from a number as digits with one "." or "," (what the
// calculation reads from that text).
//
// A whole number stored by a plan keeps only the number: its digits are
// written when something first reads the text (they do not depend on the
// locale), so a loop that only counts never formats.
struct VarMeta {
    enum : uint8_t { Unknown = 0, Known = 1 };
    uint8_t state = Unknown;
    bool integer = false;     // canonical whole number; num holds it
    bool decimal = false;     // a plan's decimal; num holds the text's reading
    bool brackets = false;    // holds "[" or "]"
    bool pilcrow = false;     // holds the line-break mark
    bool textPending = false; // integer whose digits are not written yet
    double num = 0;

    // num is what the calculation reads from the text.
    bool number() const { return integer || decimal; }
};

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
        return i < 0 ? QString() : valueAt(i);
    }
    // Stores under an already upper-cased name, appending a row if needed.
    void set(const QString& upperName, const QString& value) {
        int i = find(upperName);
        if (i >= 0) {
            setAt(i, value);
            return;
        }
        index_.emplace(upperName, int(rows_.size()));
        rows_.push_back(VarRow{upperName, value});
        meta_.emplace_back();
    }
    void setAt(int row, const QString& value) {
        // A pending text is dropped with its row's meta below.
        rows_[size_t(row)].value = value;
        meta_[size_t(row)] = VarMeta();
    }
    // The row's text to be written in place; the writer calls written()
    // once it has changed it.
    QString& textForWrite(int row) {
        valueAt(row);
        return rows_[size_t(row)].value;
    }
    void written(int row) { meta_[size_t(row)] = VarMeta(); }
    // Reduces the table to its blank first row.
    void clear() {
        rows_.assign(1, VarRow{});
        meta_.assign(1, VarMeta());
        index_.clear();
        index_.emplace(QString(), 0);
        ++epoch_;
    }

    // For line plans: a row index stays valid while the epoch is unchanged
    // (rows are only appended in between).
    uint64_t epoch() const { return epoch_; }
    const QString& valueAt(int row) const {
        if (meta_[size_t(row)].textPending) writeDigits(row);
        return rows_[size_t(row)].value;
    }
    // The length of the row's text, without writing pending digits.
    [[gnu::always_inline]] qsizetype sizeAt(int row) const {
        const VarMeta& m = meta_[size_t(row)];
        if (!m.textPending) return rows_[size_t(row)].value.size();
        return pendingSize(m);
    }

private:
    [[gnu::noinline]] static qsizetype pendingSize(const VarMeta& m) {
        // Digits by comparison, not by division (|num| < 1e15).
        static constexpr uint64_t kPowers[] = {10ull,
                                               100ull,
                                               1000ull,
                                               10000ull,
                                               100000ull,
                                               1000000ull,
                                               10000000ull,
                                               100000000ull,
                                               1000000000ull,
                                               10000000000ull,
                                               100000000000ull,
                                               1000000000000ull,
                                               10000000000000ull,
                                               100000000000000ull};
        const uint64_t u = uint64_t(m.num < 0 ? -m.num : m.num);
        qsizetype n = m.num < 0 ? 2 : 1;
        for (uint64_t p : kPowers) {
            if (u < p) break;
            ++n;
        }
        return n;
    }

public:
    // Writes the row's text (sizeAt characters) to out; pending digits are
    // written there only.
    qsizetype copyText(int row, QChar* out) const {
        const VarMeta& m = meta_[size_t(row)];
        if (m.textPending) return writeNumber(m.num, out);
        const QString& v = rows_[size_t(row)].value;
        std::copy_n(v.constData(), v.size(), out);
        return v.size();
    }
    // What the row's text holds, worked out on first use after a store.
    const VarMeta& metaAt(int row) const {
        VarMeta& m = meta_[size_t(row)];
        if (m.state == VarMeta::Unknown) [[unlikely]] describeRow(row);
        return m;
    }
    // Stores a canonical whole number (|v| < 1e15); its text, what
    // NumberToText gives for it, is written on first read.
    void setIntegerAt(int row, double v) {
        v += 0.0;   // no negative zero (-0 + 0 is +0)
        VarMeta& m = meta_[size_t(row)];
        m = VarMeta();
        m.state = VarMeta::Known;
        m.integer = true;
        m.textPending = true;
        m.num = v;
        pending_ = true;
    }
    // Appends to the row's text in place; what is known of the text stays
    // known (a growing text is never scanned whole again).
    void appendAt(int row, QStringView tail) { appendAt(row, tail, describe(tail)); }
    // The same with describe(tail) known to the caller. Inlined: a loop
    // that grows a text calls it once per round.
    [[gnu::always_inline]] void appendAt(int row, QStringView tail, const VarMeta& tailMeta) {
        VarMeta& cur = meta_[size_t(row)];
        QString& text = rows_[size_t(row)].value;
        if (cur.textPending) writeDigits(row);
        if (cur.state == VarMeta::Unknown) [[unlikely]] describeRow(row);
        appendText(text, tail);
        // Field by field: the meta stays where it is.
        cur.brackets = cur.brackets | tailMeta.brackets;
        cur.pilcrow = cur.pilcrow | tailMeta.pilcrow;
        // A whole number may have grown into another one.
        if (text.size() > kLongestWhole) {   // describeNumber's own first test, without the copy
            cur.integer = false;
            cur.decimal = false;
        } else {
            cur = describeNumber(text, cur);
        }
    }
    static VarMeta describe(QStringView text) {
        VarMeta m;
        m.state = VarMeta::Known;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u'[' || u == u']') m.brackets = true;
            else if (u == 0x00B6) m.pilcrow = true;
        }
        return describeNumber(text, m);
    }
    // The longest text of a whole number: a sign and 15 digits.
    static constexpr qsizetype kLongestWhole = 16;
    static VarMeta describeNumber(QStringView text, VarMeta m) {
        m.integer = false;
        m.decimal = false;
        const qsizetype n = text.size();
        if (n == 0 || n > kLongestWhole) return m;
        qsizetype i = text[0] == u'-' ? 1 : 0;
        const qsizetype digits = n - i;
        if (digits < 1 || digits > 15) return m;
        if (text[i] == u'0' && (digits > 1 || i == 1)) return m;
        int64_t v = 0;
        for (; i < n; ++i) {
            const char16_t u = text[i].unicode();
            if (u < u'0' || u > u'9') return m;
            v = v * 10 + (u - u'0');
        }
        m.integer = true;
        m.num = text[0] == u'-' ? -double(v) : double(v);
        return m;
    }
    // Stores the text a plan made of a number (NumberToText, at the locale
    // of now). A decimal written as digits with one separator keeps what the
    // calculation reads from that text, so that the next computation need
    // not read it.
    void setNumberTextAt(int row, const QString& text) {
        setAt(row, text);
        const qsizetype n = text.size();
        qsizetype i = n > 0 && text[0] == u'-' ? 1 : 0;
        qsizetype separator = -1;
        for (qsizetype k = i; k < n; ++k) {
            const char16_t u = text[k].unicode();
            if ((u == u'.' || u == u',') && separator < 0) separator = k;
            else if (u < u'0' || u > u'9') return;
        }
        // Digits on both sides; a negative zero is left out.
        if (separator <= i || separator == n - 1) return;
        VarMeta& m = meta_[size_t(row)];
        m.state = VarMeta::Known;
        m.num = readDecimal(text);
        m.decimal = !(i == 1 && m.num == 0);
    }
    int count() const { return int(rows_.size()); }
    // Writes the digits of every row that has them pending.
    const VarRows& rows() const {
        if (pending_) {
            for (size_t i = 0; i < rows_.size(); ++i)
                if (meta_[i].textPending) writeDigits(int(i));
            pending_ = false;
        }
        return rows_;
    }
    // Replaces the whole table (restoring a saved copy); rebuilds the index
    // keeping the first row of each name.
    void assign(VarRows rows) {
        if (rows.empty() || !rows.front().name.isEmpty()) rows.insert(rows.begin(), VarRow{});
        rows_ = std::move(rows);
        meta_.assign(rows_.size(), VarMeta());
        ++epoch_;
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
    // The calculation's reading of a decimal (values/Evaluator.cpp).
    static double readDecimal(QStringView text);
    // The digits of a whole number (|v| < 1e15), what NumberToText gives.
    static qsizetype writeNumber(double v, QChar* out) {
        char16_t buf[24];
        int n = 0;
        uint64_t u = uint64_t(v < 0 ? -v : v);
        do {
            buf[n++] = char16_t(u'0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0) buf[n++] = u'-';
        for (int i = 0; i < n; ++i) out[i] = QChar(buf[n - 1 - i]);
        return n;
    }
    // One character straight into the room the buffer already has (Qt
    // grows it geometrically on the calls that need more); the terminating
    // null is kept inside that room too.
    [[gnu::always_inline]] static void appendText(QString& text, QStringView tail) {
        QString::DataPointer& d = text.data_ptr();
        // The room after the text, as freeSpaceAtEnd() gives it, worked out
        // here: the callers' loops are too large for it to be inlined.
        using Data = QTypedArrayData<char16_t>;
        Data* h = d.d_ptr();
        if (tail.size() == 1 && h && !h->isShared() &&
            h->alloc - (d.data() - Data::dataStart(h, alignof(Data::AlignmentDummy))) - d.size >= 2) {
            char16_t* at = d.data() + d.size;
            at[0] = tail[0].unicode();
            at[1] = 0;
            ++d.size;
            return;
        }
        text.append(tail);
    }
    // Kept out of line so that metaAt stays small enough to inline.
    [[gnu::noinline]] void describeRow(int row) const { meta_[size_t(row)] = describe(rows_[size_t(row)].value); }
    void writeDigits(int row) const {
        VarMeta& m = meta_[size_t(row)];
        QString& text = rows_[size_t(row)].value;
        QChar buf[24];
        text.resize(writeNumber(m.num, buf));
        std::copy_n(buf, text.size(), text.data());
        m.textPending = false;
    }

    // Texts are written on read: both may change behind a const reader.
    mutable VarRows rows_;
    mutable std::vector<VarMeta> meta_;   // parallel to rows_
    mutable bool pending_ = false;        // some row may have pending digits
    NameIndex index_;
    uint64_t epoch_ = 0;
};

}  // namespace brenko
