// The tree-walking interpreter of a compiled VBScript module. One instance
// per run: the module's variables, the Err object and the call frames.
#pragma once
#include "script/ScriptHost.h"
#include "script/VbTree.h"

namespace brenko::script::vb {

// Ends a run whatever On Error says: the host's interruption, the call
// depth limit.
struct Fatal {
    QString description;
};

class Interp {
public:
    Interp(const Program& program, ScriptHost& host);

    // Runs the module's statements, then the procedure when it is not empty.
    // The failure carries the line and column of the statement that failed.
    std::optional<ScriptFailure> run(const QString& procedure);
    const Value& global(int slot) const { return globals_[size_t(slot)]; }

    ScriptHost& host;
    Error err;              // the Err object
    uint32_t rndSeed = 0x50000;
    float lastRnd = 0;
    // How deep calls may nest.
    static constexpr int kMaxCallDepth = 1000;

private:
    enum class Flow : uint8_t { Normal, ExitDo, ExitFor, ExitProc };
    struct Frame {
        Value* locals = nullptr;
        Value** refs = nullptr;
        bool resumeNext = false;
    };

    Flow block(const Block& b);
    Flow statement(const Stmt& s);
    Flow forLoop(const Stmt& s);
    Flow forEach(const Stmt& s);
    Flow doLoop(const Stmt& s);
    Flow select(const Stmt& s);
    void dim(const Stmt& s);
    void erase(const Stmt& s);
    void callStatement(const Stmt& s);
    bool condition(const Expr& e);
    void append(const Stmt& s);

    Value eval(const Expr& e);
    Value binaryChain(const Expr& e);
    const Value* stored(const Expr& e);   // a variable or constant in place; else null
    Value& slot(const Expr& e);           // Global, Local, RefParam
    Value& lvalue(const Expr& e);         // the above and array items
    void assign(const Expr& target, Value v);
    Value callProc(const Proc& p, const std::vector<ExprPtr>& args, bool byValue);
    Value callBuiltin(const Expr& e);
    Value member(const Expr& e, const Value* assigned);
    // Every loop turn and call: the host is asked at least every 1,024
    // steps, and at most every millisecond when single steps are slow.
    void tick() {
        if ((++ticks_ & 15u) == 0) poll();
    }
    void poll();

    const Program& prog_;
    std::vector<Value> globals_;
    Frame* frame_ = nullptr;
    int depth_ = 0;
    unsigned ticks_ = 0;
    int64_t lastPollNs_ = 0;
    const Stmt* current_ = nullptr;
};

}  // namespace brenko::script::vb
