// The command table: one row per command id, merged from every subsystem's
// own table at start-up, so that adding a command is adding a row.
#pragma once
#include <QString>
#include <array>
#include <span>

#include "core/CommandId.h"

namespace brenko {

struct Runtime;

// How the executor prepares the argument text before the handler runs.
enum class ArgPrep : uint8_t {
    Substitute,       // substitute, then "¶" -> CR LF
    Raw,              // handed over as stored; the handler substitutes its parts
    SubstituteKeep,   // substitute just before the handler, "¶" kept
};

// A handler takes the prepared argument text and returns an answer code
// (0 when it has none).
using Handler = int (*)(Runtime& rt, const QString& arg);

struct CommandRow {
    CommandId id;
    Handler handler;
    ArgPrep prep;
};

inline constexpr int kLastBuiltinId = +CommandId::LastBuiltin;

class CommandTable {
public:
    CommandTable();
    void add(std::span<const CommandRow> rows);
    Handler handler(CommandId id) const { return handler(+id); }
    Handler handler(int id) const { return (id >= 0 && id <= kLastBuiltinId) ? handlers_[size_t(id)] : nullptr; }
    ArgPrep prep(int id) const {
        if (id > kLastBuiltinId) return ArgPrep::SubstituteKeep;
        return (id >= 0) ? prep_[size_t(id)] : ArgPrep::Raw;
    }

private:
    std::array<Handler, kLastBuiltinId + 1> handlers_{};
    std::array<ArgPrep, kLastBuiltinId + 1> prep_{};
};

// Fills the table with the rows of the values and the interpreter core.
void registerKernelCommands(CommandTable& table);

}  // namespace brenko
