// Taking argument texts apart. Every command handler and several plugins use
// these; the conventions are:
//   options        letters, each optionally followed by a value in single
//                  quotes: T'Hallo'M'Welt'X. Every character outside a value
//                  is a letter (a blank too); no escape for "'"; a value
//                  without its closing quote runs to the end.
//   result part    after the last "|" outside quoted values (SplitLineO)
//   NAME=VALUE     split at the first "=" (SplitVarName)
//   flags          after the first "ÿ" of a name (SplitFlags)
// "Trimmed" means blanks (spaces) only, at both ends, as script texts have
// always been trimmed: tabs and line breaks are content. Where a function
// has a keepSpaces flag, the pieces are trimmed unless it is set.
// None of these fail: missing separators, quotes or letters give empty parts.
#pragma once
#include <QString>
#include <iterator>
#include <QStringView>

namespace brenko {

// Without leading and trailing blanks.
QString TrimBlanks(const QString& text);

// Reads the option at pos (characters already read, 0 at the start) and
// advances pos past it. False, with pos -1, at the end of the text.
bool GetNextOption(const QString& text, qsizetype& pos, QChar& letter, QString& value);

// The options of a text in their order:
//     for (const auto& [letter, value] : Options(text)) ...
struct Option {
    QChar letter;
    QString value;
};
class Options {
public:
    explicit Options(QString text) : text_(std::move(text)) {}

    class iterator {
    public:
        iterator(const QString* text) : text_(text) { advance(); }
        const Option& operator*() const { return current_; }
        iterator& operator++() {
            advance();
            return *this;
        }
        bool operator==(std::default_sentinel_t) const { return pos_ < 0; }

    private:
        void advance() {
            if (pos_ >= 0 && !GetNextOption(*text_, pos_, current_.letter, current_.value)) pos_ = -1;
        }
        const QString* text_;
        qsizetype pos_ = 0;
        Option current_;
    };

    iterator begin() const { return iterator(&text_); }
    std::default_sentinel_t end() const { return {}; }

private:
    QString text_;
};

// The option letters present, upper case, in order ("UL" for U L), values
// skipped: for commands whose options are plain flags.
QString OptionLetters(const QString& text);

// Splits off and returns the part after the last top-level "|" (untrimmed);
// text keeps the part before it. Without "|": returns "", text stays whole.
QString SplitLineO(QString& text, bool keepSpaces = false);
// Where SplitLineO splits: the last "|" outside quoted values (a single "|"
// wherever it stands), or -1 when there is none.
qsizetype LastTopLevelBar(QStringView text);
// Returns the part after the first separator; text keeps the part before it.
// Without the separator: returns "" and text is left as it is.
QString SplitAtFirst(QString& text, const QString& separator, bool keepSpaces = false);
QString SplitAtBar(QString& text, bool keepSpaces = false);
// SplitAtFirst for one character, where a separator inside double quotes
// does not count ("C:\Mein Ordner\x.exe" /s splits after the quote).
QString SplitLine1(QString& text, QChar separator, bool keepSpaces = false);

struct NameValue {
    QString name;
    QString value;
};
// At the first "="; neither part trimmed. Without "=": the whole text is the
// name and the value is empty.
NameValue SplitVarName(const QString& text);

// Returns the part before the first separator and leaves the rest in text.
// Without the separator: returns "" and leaves text whole (the caller takes
// the rest itself).
QString TakeItem(QString& text, const QString& separator, bool keepSpaces = false);
QString TakeItemAtBar(QString& text, bool keepSpaces = false);

// Removes one pair of enclosing double quotes.
void StripQuotes(QString& text);

struct NameFlags {
    QString name;    // before the first "ÿ"
    QString flags;   // from that "ÿ" on, or empty
};
NameFlags SplitFlags(const QString& text);

// Replaces every occurrence; ignoreCase compares by the script's upper-case
// rules.
void ReplaceText(QString& text, const QString& search, const QString& replacement, bool ignoreCase);

// The escapes ^M, ^T and ^E of a text, replaced as DoSubst (core/Substitution.h)
// does first.
void ReplaceEscapes(QString& text);

}  // namespace brenko
