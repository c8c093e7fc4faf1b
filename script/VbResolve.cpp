// Name resolution: turns every name of the parsed tree into a slot, a
// constant, a procedure or a built-in function, once, before the code runs.
//
// Module variables are those the module declares (Dim, ReDim, Const) and
// those its own statements use without declaring; a procedure's name that is
// none of its parameters or declarations means the module variable of that
// name, else a local of its own. Under Option Explicit an undeclared name
// becomes a node that raises error 500 when it runs, as VBScript reports it
// then and not before.
#include <QHash>

#include "script/VbBuiltins.h"
#include "script/VbTree.h"

namespace brenko::script::vb {

namespace {

// One entry of a scope. Var is a plain variable, Ref a ByRef parameter, Constant a folded value
// with no slot (-1), ConstVar a Const whose value is computed at run time into its own slot, and
// Result a function's own name, which holds its return value.
struct Sym {
    enum Kind { Var, Ref, Constant, ConstVar, Result } kind = Var;
    int slot = -1;
    Value value;
};

class Resolver {
public:
    explicit Resolver(Program& p) : prog_(p) {}

    // Procedure names are registered first, so module statements can call procedures defined
    // further down. Module declarations are made before any module statement, so a name used
    // before its Dim still gets the declared slot and not an implicit one. Procedures come last,
    // so implicit module variables made by the body are already visible to them.
    void run() {
        for (const auto& p : prog_.procs) procs_.insert(p->name.toLower(), p.get());
        declare(prog_.body);
        block(prog_.body);
        for (const auto& p : prog_.procs) procedure(*p);
        prog_.globals = int(globalCount_);
    }

private:
    [[noreturn]] static void fail(int line, int column, const QString& message) {
        throw SyntaxError{line, column, message};
    }

    // Inside a procedure, new names go to its locals; at module level they go to the globals.
    QHash<QString, Sym>& scope() { return proc_ ? locals_ : globals_; }

    // Slots are numbered densely from 0 in each scope; the final count becomes Program::globals or
    // Proc::locals.
    int newSlot() { return proc_ ? localCount_++ : globalCount_++; }

    // Declarations count for the whole procedure (or module), wherever they
    // stand in it, as in VBScript.
    void declare(const Block& b) {
        // Nested statements (If branches, loop bodies) are searched too, so a Dim inside a loop
        // still declares for the whole scope. A repeated Dim keeps the first slot, while a
        // repeated Const fails.
        for (const auto& s : b) {
            switch (s->kind) {
            case Sk::Dim:
                for (const auto& d : s->dims) {
                    const QString n = d.target->name.toLower();
                    auto& sc = scope();
                    if (!sc.contains(n)) sc.insert(n, Sym{Sym::Var, newSlot(), {}});
                }
                break;
            case Sk::Const:
                for (auto& d : s->dims) {
                    const QString n = d.target->name.toLower();
                    // A Const item keeps its value expression as the first entry of sizes.
                    const Expr* v = d.sizes.front().get();
                    if (scope().contains(n)) fail(d.target->line, d.target->column, QStringLiteral("Name bereits definiert"));
                    // A literal (or a negated one) is folded into every use.
                    if (v->kind == Ek::Constant) {
                        scope().insert(n, Sym{Sym::Constant, -1, v->value});
                    } else if (v->kind == Ek::Unary && v->op == Op::Sub && v->a->kind == Ek::Constant &&
                               v->a->value.isNumeric()) {
                        // Const k = -5 folds to Negate(5), so every use of k reads -5 directly. A
                        // negated non-numeric literal is not folded and falls through to a slot.
                        scope().insert(n, Sym{Sym::Constant, -1, Negate(v->a->value)});
                    } else {
                        // Any other value, e.g. Const a = 2 * 3, gets a slot; its statement is
                        // kept so the value is stored when it runs.
                        scope().insert(n, Sym{Sym::ConstVar, newSlot(), {}});
                    }
                }
                break;
            default:
                for (const auto& br : s->branches) declare(br.body);
                declare(s->body);
                break;
            }
        }
    }

    // Slot layout: the result slot first for a Function, then the parameters in order, then
    // declared and implicit locals. For Function f(a, ByRef b): f=0, a=1, b=2, firstParam=1; for a
    // Sub, firstParam is 0.
    void procedure(Proc& p) {
        proc_ = &p;
        locals_.clear();
        localCount_ = 0;
        if (p.isFunction) locals_.insert(p.name.toLower(), Sym{Sym::Result, localCount_++, {}});
        p.firstParam = localCount_;
        for (const Param& q : p.params) locals_.insert(q.name.toLower(), Sym{q.byRef ? Sym::Ref : Sym::Var, localCount_++, {}});
        declare(p.body);
        block(p.body);
        p.locals = localCount_;
        proc_ = nullptr;
    }

    // Locals are searched before globals, so a procedure's declaration hides a module variable of
    // the same name. At module level only globals are searched.
    const Sym* lookup(const QString& lower) {
        if (proc_) {
            const auto it = locals_.constFind(lower);
            if (it != locals_.constEnd()) return &*it;
        }
        const auto it = globals_.constFind(lower);
        return it != globals_.constEnd() ? &*it : nullptr;
    }

    void block(Block& b) {
        for (auto& s : b) statement(*s);
    }

    void statement(Stmt& s) {
        switch (s.kind) {
        case Sk::Assign: case Sk::Set:
            // Both sides must be resolved before appends() compares the target's kind and slot
            // with the leftmost operand.
            expr(s.a);
            target(s.target);
            s.append = s.kind == Sk::Assign && appends(*s.target, *s.a);
            break;
        case Sk::Call:
            expr(s.target);
            break;
        case Sk::If:
            for (auto& br : s.branches) {
                if (br.cond) expr(br.cond);
                block(br.body);
            }
            break;
        case Sk::For:
            expr(s.a);
            expr(s.b);
            if (s.c) expr(s.c);
            // The bounds are resolved before the loop variable, so an implicit variable in a bound
            // gets its slot first.
            loopVariable(s.target);
            block(s.body);
            break;
        case Sk::ForEach:
            expr(s.a);
            loopVariable(s.target);
            block(s.body);
            break;
        case Sk::Do:
            if (s.a) expr(s.a);
            block(s.body);
            break;
        case Sk::Select:
            expr(s.a);
            for (auto& br : s.branches) {
                for (auto& item : br.items) {
                    expr(item.a);
                    if (item.b) expr(item.b);
                }
                block(br.body);
            }
            break;
        case Sk::Dim:
            for (auto& d : s.dims) {
                for (auto& size : d.sizes) expr(size);
                // declare() has already entered the name, so lookup finds it; any sizes are
                // resolved before it.
                variable(*d.target, true);
            }
            break;
        case Sk::Erase:
            variable(*s.target, false);
            break;
        case Sk::Const: {
            // Folded constants need nothing at run time.
            std::vector<DimItem> kept;
            // Folded constants are dropped from the statement; ConstVar items stay, with their
            // target bound to the slot that declare() gave them.
            for (auto& d : s.dims) {
                const Sym* sym = lookup(d.target->name.toLower());
                if (sym && sym->kind == Sym::Constant) continue;
                expr(d.sizes.front());
                d.target->kind = proc_ && locals_.contains(d.target->name.toLower()) ? Ek::Local : Ek::Global;
                d.target->slot = sym->slot;
                kept.push_back(std::move(d));
            }
            s.dims = std::move(kept);
            break;
        }
        default: break;
        }
    }

    // x = x & a & b …: the interpreter appends to x in place, so that a
    // text built up in a loop costs its length, not its length squared. Only
    // when nothing on the right can change x (no procedure call).
    static bool appends(const Expr& target, const Expr& value) {
        if (target.kind != Ek::Global && target.kind != Ek::Local && target.kind != Ek::RefParam) return false;
        const Expr* n = &value;
        if (n->kind != Ek::BinaryOp) return false;
        std::vector<const Expr*> rights;
        while (n->kind == Ek::BinaryOp) {
            if (n->op != Op::Concat) return false;
            rights.push_back(n->b.get());
            n = n->a.get();
        }
        // Kind and slot must both match, so a local and a global that share a slot number are not
        // confused.
        if (n->kind != target.kind || n->slot != target.slot) return false;
        while (!rights.empty()) {
            const Expr* e = rights.back();
            rights.pop_back();
            // Every node under the right-hand operands is checked; one procedure call or member
            // access anywhere disables the append.
            if (e->kind == Ek::CallProc || e->kind == Ek::Member) return false;
            if (e->a) rights.push_back(e->a.get());
            if (e->b) rights.push_back(e->b.get());
            for (const auto& x : e->args) rights.push_back(x.get());
        }
        return true;
    }

    // A name that must be a variable (Dim, ReDim, Erase).
    void variable(Expr& e, bool declaration) {
        const QString lower = e.name.toLower();
        const Sym* sym = lookup(lower);
        // An Erase of an unknown name is resolved as an ordinary name through a temporary node.
        // That may create an implicit variable or an Undefined node; a procedure or built-in
        // result is rejected below.
        if (!sym && !declaration) {
            ExprPtr holder = std::make_unique<Expr>();
            holder->kind = Ek::Name;
            holder->name = e.name;
            holder->line = e.line;
            holder->column = e.column;
            name(*holder);
            if (holder->kind == Ek::Global || holder->kind == Ek::Local || holder->kind == Ek::RefParam ||
                holder->kind == Ek::Undefined) {
                e.kind = holder->kind;
                e.slot = holder->slot;
                e.builtin = holder->builtin;
                return;
            }
        }
        if (!sym || sym->kind == Sym::Constant || sym->kind == Sym::ConstVar)
            fail(e.line, e.column, QStringLiteral("Variable erwartet: '%1'").arg(e.name));
        e.kind = sym->kind == Sym::Ref ? Ek::RefParam : (proc_ && locals_.contains(lower) ? Ek::Local : Ek::Global);
        e.slot = sym->slot;
    }

    void loopVariable(ExprPtr& e) {
        // Resolved like any name, so For i can create an implicit i; it must end up as a variable
        // or as an Undefined node.
        name(*e);
        if (e->kind != Ek::Global && e->kind != Ek::Local && e->kind != Ek::RefParam && e->kind != Ek::Undefined)
            fail(e->line, e->column, QStringLiteral("Variable erwartet: '%1'").arg(e->name));
    }

    void target(ExprPtr& e) {
        if (e->kind == Ek::Name) {
            // Checked before expr(): after resolution a ConstVar looks like a plain Local or
            // Global and would pass the switch below.
            const Sym* sym = lookup(e->name.toLower());
            if (sym && (sym->kind == Sym::Constant || sym->kind == Sym::ConstVar))
                fail(e->line, e->column, QStringLiteral("Unzulässige Zuweisung: '%1'").arg(e->name));
        }
        expr(e);
        switch (e->kind) {
        // Index covers a(i) = …, Member covers obj.p = …, and Undefined leaves the error to run
        // time. A built-in is accepted only when its table entry is marked assignable.
        case Ek::Global: case Ek::Local: case Ek::RefParam: case Ek::Index: case Ek::Undefined: case Ek::Member:
            return;
        case Ek::CallBuiltin:
            if (BuiltinAt(e->builtin).assign) return;
            break;
        default: break;
        }
        fail(e->line, e->column, QStringLiteral("Unzulässige Zuweisung: '%1'").arg(e->name));
    }

    // Every node of an expression, without recursion: the tree may be a long
    // operator chain.
    void expr(ExprPtr& root) {
        std::vector<Expr*> todo{root.get()};
        while (!todo.empty()) {
            Expr* e = todo.back();
            todo.pop_back();
            // A parent is handled before its children, so member() still sees its base as an
            // unresolved Name. Children are popped in the order args, b, a, which sets the order
            // in which implicit slots are numbered.
            if (e->kind == Ek::Name) name(*e);
            else if (e->kind == Ek::Member) member(*e);
            if (e->a) todo.push_back(e->a.get());
            if (e->b) todo.push_back(e->b.get());
            for (auto& x : e->args) todo.push_back(x.get());
        }
    }

    // Brenko.X and Err.X are built-in calls when no variable hides the object.
    void member(Expr& e) {
        // A base with arguments, such as Err(1).X, is not treated as the object. A variable,
        // constant or procedure named Brenko or Err hides the object.
        if (e.a->kind != Ek::Name || e.a->hasArgs) return;
        const QString base = e.a->name.toLower();
        if (lookup(base) || procs_.contains(base)) return;
        ObjectId object;
        if (base == u"brenko") object = ObjectId::Host;
        else if (base == u"err") object = ObjectId::Err;
        else return;
        const int id = FindMember(object, e.name.toLower());
        if (id < 0) {
            // Left to the run: error 438 when it runs.
            e.a->kind = Ek::Constant;
            e.a->value = Value::object(object);
            return;
        }
        // A known member drops its base and becomes a built-in call, whose argument count is
        // checked against the table.
        e.a.reset();
        e.kind = Ek::CallBuiltin;
        e.builtin = id;
        checkCount(e);
    }

    void checkCount(const Expr& e) {
        const Builtin& b = BuiltinAt(e.builtin);
        const int n = int(e.args.size());
        if (n < b.minArgs || n > b.maxArgs)
            fail(e.line, e.column, QStringLiteral("Falsche Anzahl an Argumenten: '%1'").arg(e.name));
    }

    // Order of precedence: declared or implicit symbol, procedure, Brenko, Err, built-in constant,
    // built-in function, and only then an Undefined node or a new implicit variable.
    void name(Expr& e) {
        const QString lower = e.name.toLower();
        if (const Sym* sym = lookup(lower)) {
            switch (sym->kind) {
            case Sym::Constant:
                if (e.hasArgs) fail(e.line, e.column, QStringLiteral("Typen unverträglich: '%1'").arg(e.name));
                e.kind = Ek::Constant;
                e.value = sym->value;
                e.literal = true;
                return;
            case Sym::Result:
                // Inside Function f, f(x) with arguments falls through to the procedure lookup as
                // a recursive call, while a bare f is the result slot.
                if (e.hasArgs) break;   // the function calls itself
                [[fallthrough]];
            default: {
                const Ek kind = sym->kind == Sym::Ref ? Ek::RefParam
                                                      : (proc_ && locals_.contains(lower) ? Ek::Local : Ek::Global);
                e.literal = sym->kind == Sym::ConstVar;
                // A variable written with arguments, a(1), becomes an Index node whose child a
                // holds the variable's kind and slot.
                if (e.hasArgs) {
                    auto base = std::make_unique<Expr>();
                    base->kind = kind;
                    base->slot = sym->slot;
                    base->line = e.line;
                    base->column = e.column;
                    e.a = std::move(base);
                    e.kind = Ek::Index;
                } else {
                    e.kind = kind;
                    e.slot = sym->slot;
                }
                return;
            }
            }
        }
        if (Proc* p = procs_.value(lower)) {
            e.kind = Ek::CallProc;
            e.proc = p;
            return;
        }
        if (lower == u"brenko") {
            if (e.hasArgs) fail(e.line, e.column, QStringLiteral("Typen unverträglich: '%1'").arg(e.name));
            e.kind = Ek::Constant;
            e.value = Value::object(ObjectId::Host);
            return;
        }
        if (lower == u"err" && !e.hasArgs) {   // its default property
            e.kind = Ek::CallBuiltin;
            e.builtin = FindMember(ObjectId::Err, QStringLiteral("number"));
            return;
        }
        Value constant;
        if (!e.hasArgs && FindBuiltinConstant(lower, constant)) {
            e.kind = Ek::Constant;
            e.value = constant;
            e.literal = true;
            return;
        }
        const int id = FindBuiltin(lower);
        if (id >= 0) {
            e.kind = Ek::CallBuiltin;
            e.builtin = id;
            checkCount(e);
            return;
        }
        // A name with arguments that matches nothing never becomes a variable; it becomes an
        // Undefined node carrying code 35 for the run.
        if (e.hasArgs) {
            e.kind = Ek::Undefined;
            e.builtin = 35;
            return;
        }
        // kValueName is exempt from Option Explicit and can always be created implicitly.
        if (prog_.explicitNames && e.name != QLatin1String(kValueName)) {
            e.kind = Ek::Undefined;
            e.builtin = 500;
            return;
        }
        // An implicit variable: of the procedure, or of the module.
        const int slot = newSlot();
        scope().insert(lower, Sym{Sym::Var, slot, {}});
        e.kind = proc_ ? Ek::Local : Ek::Global;
        e.slot = slot;
        // valueSlot is set only when kValueName is created implicitly at module level.
        if (!proc_ && e.name == QLatin1String(kValueName)) prog_.valueSlot = slot;
    }

    Program& prog_;
    QHash<QString, Sym> globals_, locals_;
    QHash<QString, Proc*> procs_;
    Proc* proc_ = nullptr;
    int globalCount_ = 0, localCount_ = 0;
};

}  // namespace

// Resolution ends at the first SyntaxError thrown by fail(), which leaves the tree partly
// rewritten.
void Resolve(Program& program) { Resolver(program).run(); }

}  // namespace brenko::script::vb
