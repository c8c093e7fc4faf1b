// The compiled form of a VBScript module: a tree whose names are resolved to
// slots (module variables, a procedure's locals, constants, procedures and
// built-in functions) before anything runs, so that the interpreter looks
// up no names while it runs.
#pragma once
#include <QString>
#include <memory>
#include <vector>

#include "script/VbValue.h"

namespace brenko::script::vb {

struct Proc;

enum class Ek : uint8_t {
    Constant,     // value
    Global,       // slot in the module's variables
    Local,        // slot in the procedure's frame
    RefParam,     // slot of a ByRef parameter: the frame holds a pointer
    Undefined,    // a name Option Explicit did not declare (error 500)
    Index,        // a (the variable) with args: an array item
    Item,         // a (any expression) with args: an item of the array it gives
    CallProc,     // proc with args
    CallBuiltin,  // builtin with args
    Member,       // a . name with args (hasArgs: written with brackets)
    Unary,        // op Sub: negation; any other op: Not
    BinaryOp,     // op, a, b
    // Only while parsing: a name, with args when bracketed.
    Name,
};

struct Expr {
    Ek kind = Ek::Constant;
    Op op = Op::Add;
    bool hasArgs = false;
    bool literal = false;      // a literal or constant: comparisons with texts are numeric
    bool parenthesised = false;
    int slot = -1;
    int builtin = -1;
    int line = 0, column = 0;
    int depth = 1;             // height of the subtree, bounded while parsing
    Value value;
    QString name;
    Proc* proc = nullptr;
    std::unique_ptr<Expr> a, b;
    std::vector<std::unique_ptr<Expr>> args;

    Expr() = default;
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;
    ~Expr();
};
using ExprPtr = std::unique_ptr<Expr>;

// A chain of 100,000 operators is freed in a loop, not in 100,000 nested
// destructors.
inline Expr::~Expr() {
    if (!a && !b && args.empty()) return;
    std::vector<ExprPtr> pending;
    auto adopt = [&pending](Expr& e) {
        if (e.a) pending.push_back(std::move(e.a));
        if (e.b) pending.push_back(std::move(e.b));
        for (auto& x : e.args) pending.push_back(std::move(x));
        e.args.clear();
    };
    adopt(*this);
    while (!pending.empty()) {
        ExprPtr e = std::move(pending.back());
        pending.pop_back();
        adopt(*e);
    }
}

enum class Sk : uint8_t {
    Assign,       // target = value
    Set,          // Set target = value
    Call,         // target is a call, member or name
    If,           // branches (cond, body); a branch without cond is Else
    For,          // target = a To b Step c
    ForEach,      // target In a
    Do,           // cond checked before (pre) or after; until inverts it
    Select,       // a; branches with items; without items: Case Else
    Exit,         // exitWhat
    OnErrorResume,
    OnErrorGoto0,
    Dim,          // targets with sizes (ReDim: redim, preserve)
    Erase,
    Const,        // a constant no folding could compute: target = value
};

enum class ExitWhat : uint8_t { Do, For, Proc };

struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using Block = std::vector<StmtPtr>;

// A Select Case item: value, lo To hi, or Is op value.
struct CaseItem {
    ExprPtr a, b;
    bool range = false;
    bool is = false;
    Op op = Op::Eq;
};

struct Branch {
    ExprPtr cond;
    std::vector<CaseItem> items;
    Block body;
};

struct DimItem {
    ExprPtr target;
    std::vector<ExprPtr> sizes;
    bool array = false;   // written with brackets
};

struct Stmt {
    Sk kind = Sk::Call;
    int line = 0, column = 0;
    bool pre = true, until = false, redim = false, preserve = false;
    bool parenByVal = false;   // Name (x): the bracket makes the argument a value
    bool append = false;       // x = x & a & b …, with no call that could change x
    ExitWhat exitWhat = ExitWhat::Do;
    ExprPtr target, a, b, c;
    Block body;
    std::vector<Branch> branches;
    std::vector<DimItem> dims;
};

struct Param {
    QString name;
    bool byRef = true;
};

struct Proc {
    QString name;
    bool isFunction = false;
    int line = 0, column = 0;
    std::vector<Param> params;
    int locals = 0;   // slots: the function's value (slot 0 of a Function), parameters, the rest
    int firstParam = 0;
    Block body;
};

struct Program {
    std::vector<std::unique_ptr<Proc>> procs;
    Block body;
    int globals = 0;
    bool explicitNames = false;
    int valueSlot = -1;   // the global that holds a one-statement expression's value
};

// Where parsing stopped and why.
struct SyntaxError {
    int line = 0, column = 0;
    QString message;
};

// Parses and resolves a module; a syntax error, an unavailable construct or
// a nesting past the limit gives the error instead.
bool Compile(const QString& code, Program& out, SyntaxError& error);
// One statement, or one expression whose value the run leaves in the global
// out.valueSlot (a name no code can write).
bool CompileStatement(const QString& code, Program& out, SyntaxError& error);
inline constexpr const char* kValueName = " value";

// How deep the tree may nest (blocks, brackets, operator chains).
inline constexpr int kMaxNesting = 200;

}  // namespace brenko::script::vb
