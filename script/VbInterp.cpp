/*
 * A tree-walking interpreter that runs a compiled Program: run executes the top-level body and
 * then, if one is named, a procedure, turning any thrown error into a ScriptFailure placed at the
 * statement in current_. statement dispatches each statement kind to its handler, eval computes
 * expression values, and slot, lvalue and assign locate the storage a name or index writes to.
 * frame_ points at the running procedure's Frame of locals, by-reference pointers and its On Error
 * Resume Next flag; block consults that flag to record an Error in err instead of rethrowing it.
 * callProc builds each new frame and puts the caller's back when it returns or throws.
 */
#include "script/VbInterp.h"

#include <time.h>

#include <new>

#include "platform/StackRoom.h"
#include "script/VbBuiltins.h"
#include "values/Limits.h"

namespace brenko::script::vb {

Interp::Interp(const Program& program, ScriptHost& h) : host(h), prog_(program), globals_(size_t(program.globals)) {}

// frame_ points at this stack frame, so it is only valid while run is executing.
std::optional<ScriptFailure> Interp::run(const QString& procedure) {
    Frame top;
    frame_ = &top;
    auto failure = [this](const QString& description) {
        return ScriptFailure{current_ ? current_->line : 0, current_ ? current_->column : 0, description};
    };
    try {
        block(prog_.body);
        if (!procedure.isEmpty()) {
            const Proc* found = nullptr;
            for (const auto& p : prog_.procs)
                if (p->name.compare(procedure, Qt::CaseInsensitive) == 0) found = p.get();
            if (!found) return ScriptFailure{0, 0, ErrorText(35) + QStringLiteral(": '") + procedure + u'\''};
            // Cleared so that a failure before the procedure's first statement, such as calling a
            // procedure that takes parameters with none (error 450), reports 0, 0 and not the last
            // top-level line.
            current_ = nullptr;
            callProc(*found, {}, false);
        }
    } catch (const Error& e) {
        return failure(e.description);
    } catch (const Fatal& f) {
        return failure(f.description);
    } catch (const std::bad_alloc&) {
        // Running out of memory and a text that grows too long both report the text of error 7.
        return failure(ErrorText(7));
    } catch (const TextTooLong&) {
        return failure(ErrorText(7));
    }
    return std::nullopt;
}

void Interp::poll() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Monotonic time in nanoseconds: 3 s and 5 ns give 3000000005.
    const int64_t ns = int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    // The host is asked only when ticks_ is a multiple of 1024 or at least 1 ms has passed since
    // it was last asked.
    if ((ticks_ & 1023u) != 0 && ns - lastPollNs_ < 1000000) return;
    lastPollNs_ = ns;
    if (host.interrupted()) throw Fatal{host.interruptionText()};
}

// A non-Normal flow, from an Exit, returns at once so the enclosing loop or procedure can act on
// it.
Interp::Flow Interp::block(const Block& b) {
    for (const auto& s : b) {
        try {
            const Flow f = statement(*s);
            if (f != Flow::Normal) return f;
        } catch (const Error& e) {
            // With On Error Resume Next the error is kept in err and the next statement of this
            // same block runs.
            if (!frame_->resumeNext) throw;
            err = e;
            if (err.source.isEmpty()) err.source = QStringLiteral("VBScript-Laufzeitfehler");
        }
    }
    return Flow::Normal;
}

Interp::Flow Interp::statement(const Stmt& s) {
    // Recorded first, so an error thrown anywhere below is reported at this statement.
    current_ = &s;
    switch (s.kind) {
    case Sk::Assign:
        // The in-place append is taken only when the compiler marked the statement and the target
        // already holds a text.
        if (s.append && slot(*s.target).type == Type::String) append(s);
        else assign(*s.target, eval(*s.a));
        break;
    case Sk::Set: assign(*s.target, eval(*s.a)); break;
    case Sk::Call: callStatement(s); break;
    case Sk::If:
        for (const Branch& br : s.branches) {
            // A branch without a condition is the Else; the first branch that holds runs and the
            // rest are skipped.
            if (br.cond && !condition(*br.cond)) continue;
            return block(br.body);
        }
        break;
    case Sk::For: return forLoop(s);
    case Sk::ForEach: return forEach(s);
    case Sk::Do: return doLoop(s);
    case Sk::Select: return select(s);
    case Sk::Exit:
        return s.exitWhat == ExitWhat::Do ? Flow::ExitDo : (s.exitWhat == ExitWhat::For ? Flow::ExitFor : Flow::ExitProc);
    case Sk::OnErrorResume:
        // Both On Error forms also clear err.
        frame_->resumeNext = true;
        err = {};
        break;
    case Sk::OnErrorGoto0:
        frame_->resumeNext = false;
        err = {};
        break;
    case Sk::Dim: dim(s); break;
    case Sk::Erase: erase(s); break;
    case Sk::Const:
        // A Const keeps its value expression as the first entry of sizes.
        for (const DimItem& d : s.dims) slot(*d.target) = eval(*d.sizes.front());
        break;
    }
    return Flow::Normal;
}

// Null counts as False. Under On Error Resume Next a condition that fails
// counts as True: VBScript goes on with the next statement, which is the
// first one inside the block.
bool Interp::condition(const Expr& e) {
    try {
        const Value c = eval(e);
        return c.type != Type::Null && ToBool(c);
    } catch (const Error& failure) {
        if (!frame_->resumeNext) throw;
        err = failure;
        return true;
    }
}

// x = x & a & b …, x a text: the right operands in their order, then
// appended to x where it stands.
void Interp::append(const Stmt& s) {
    const Expr* n = s.a.get();
    // Two terms, x & a: n->b is the only operand to evaluate.
    if (n->a->kind != Ek::BinaryOp) {
        const QString tail = ToTextOrEmpty(eval(*n->b));
        Value& x = slot(*s.target);
        CheckTextLength(int64_t(x.s.size()) + tail.size());
        x.s.append(tail);
        return;
    }
    std::vector<const Expr*> rights;
    // For x = x & a & b the tree is ((x & a) & b): this collects b, then a, stopping at the
    // leftmost x, which is never evaluated.
    for (; n->kind == Ek::BinaryOp; n = n->a.get()) rights.push_back(n->b.get());
    QString tail;
    // Walking backwards evaluates the operands left to right, a before b.
    for (auto it = rights.rbegin(); it != rights.rend(); ++it) {
        const QString t = ToTextOrEmpty(eval(**it));
        CheckTextLength(int64_t(tail.size()) + t.size());
        tail += t;
    }
    // Fetched after the operands have run, so the text is appended to x as they left it.
    Value& x = slot(*s.target);
    CheckTextLength(int64_t(x.s.size()) + tail.size());
    x.s.append(tail);
}

void Interp::callStatement(const Stmt& s) {
    const Expr& t = *s.target;
    switch (t.kind) {
    // Call with the arguments in parentheses passes them by value.
    case Ek::CallProc: callProc(*t.proc, t.args, s.parenByVal); break;
    // The result is dropped; an undefined name raises its own error through eval.
    case Ek::CallBuiltin: case Ek::Member: case Ek::Undefined: eval(t); break;
    default: Raise(35, ErrorText(35) + QStringLiteral(": '") + t.name + u'\'');
    }
}

Interp::Flow Interp::forLoop(const Stmt& s) {
    // Bounds and step are evaluated once, before the first pass; the step defaults to Integer 1.
    const Value from = eval(*s.a);
    const Value to = eval(*s.b);
    const Value step = s.c ? eval(*s.c) : Value::integer(1);
    if (s.target->kind == Ek::Undefined) eval(*s.target);
    Value& counter = slot(*s.target);
    counter = from;
    // When from, to and step are all integral the test and the step stay in 64-bit integers.
    const bool whole = from.isIntegral() && to.isIntegral() && step.isIntegral();
    const double end = whole ? 0 : ToDouble(to);
    const double by = whole ? 0 : ToDouble(step);
    for (;;) {
        // The body may change the counter, even to a text.
        if (whole && counter.isIntegral()) {
            // With a step of 0 or more the loop stops once the counter passes the end: For i = 1
            // To 3 runs 1, 2, 3 and stops at 4.
            if (step.i >= 0 ? counter.i > to.i : counter.i < to.i) break;
        } else {
            const double c = ToDouble(counter);
            // Reached also when the bounds are whole but the body made the counter non-integral.
            const double e = whole ? double(to.i) : end;
            if ((whole ? step.i >= 0 : by >= 0) ? c > e : c < e) break;
        }
        tick();
        const Flow f = block(s.body);
        if (f == Flow::ExitFor) break;
        if (f != Flow::Normal) return f;
        if (whole && (counter.type == Type::Integer || counter.type == Type::Long)) {
            // In place: a number holds no text and no array.
            const int64_t next = counter.i + step.i;
            // The new counter is Long when any of the four values is Long or it leaves the Integer
            // range, so 32767 + 1 gives Long 32768; beyond 32 bits it becomes a double.
            const bool isLong = counter.type == Type::Long || from.type == Type::Long || to.type == Type::Long ||
                                step.type == Type::Long;
            if (next >= INT32_MIN && next <= INT32_MAX) {
                counter.type = isLong || next < -32768 || next > 32767 ? Type::Long : Type::Integer;
                counter.i = next;
            } else {
                counter = Value::number(double(next));
            }
        } else {
            // Any other case steps through the general addition, with its type rules.
            counter = Binary(Op::Add, counter, step);
        }
    }
    return Flow::Normal;
}

Interp::Flow Interp::forEach(const Stmt& s) {
    const Value group = eval(*s.a);
    // Only arrays can be walked; anything else raises 451.
    if (group.type != Type::Array)
        Raise(451, QStringLiteral("Objekt ist keine Auflistung"));
    if (s.target->kind == Ek::Undefined) eval(*s.target);
    const std::shared_ptr<Array> items = group.arr;   // the loop walks the array as it was
    for (const Value& item : items->items) {
        tick();
        // Each item is copied into the loop variable before the body runs.
        slot(*s.target) = item;
        const Flow f = block(s.body);
        if (f == Flow::ExitFor) break;
        if (f != Flow::Normal) return f;
    }
    return Flow::Normal;
}

Interp::Flow Interp::doLoop(const Stmt& s) {
    // Until negates the test; since a failing condition under On Error Resume Next counts as True,
    // a Do Until ends on it.
    auto holds = [&] {
        const bool b = condition(*s.a);
        return s.until ? !b : b;
    };
    for (;;) {
        tick();
        // A test before the body is checked on the first pass too; a Do without a condition runs
        // until an Exit leaves it.
        if (s.a && s.pre && !holds()) break;
        const Flow f = block(s.body);
        if (f == Flow::ExitDo) break;
        if (f != Flow::Normal) return f;
        if (s.a && !s.pre && !holds()) break;
    }
    return Flow::Normal;
}

Interp::Flow Interp::select(const Stmt& s) {
    const Value v = eval(*s.a);
    // The literal flags go to Compare and Binary with each operand.
    const bool lit = s.a->literal;
    for (const Branch& br : s.branches) {
        bool match = br.items.empty();   // Case Else
        for (const CaseItem& item : br.items) {
            const Value a = eval(*item.a);
            if (item.range) {
                const Value b = eval(*item.b);
                // Case 1 To 5 with v = 3 matches, since 3 is at least 1 and at most 5; a Compare
                // result of 2 never matches.
                const int lo = Compare(v, a, lit, item.a->literal), hi = Compare(v, b, lit, item.b->literal);
                match = lo != 2 && hi != 2 && lo >= 0 && hi <= 0;
            } else if (item.is) {
                // Case Is > 3 applies the operator; only a Boolean True counts as a match.
                const Value r = Binary(item.op, v, a, lit, item.a->literal);
                match = r.type == Type::Boolean && r.i != 0;
            } else {
                match = Compare(v, a, lit, item.a->literal) == 0;
            }
            if (match) break;
        }
        // Only the first matching branch runs; Case Else, with no items, always matches.
        if (match) return block(br.body);
    }
    return Flow::Normal;
}

void Interp::dim(const Stmt& s) {
    for (const DimItem& d : s.dims) {
        if (d.target->kind == Ek::Undefined) eval(*d.target);
        Value& v = slot(*d.target);
        // A scalar Dim leaves an existing value alone.
        if (!d.array) continue;
        if (!s.redim && v.type == Type::Array) continue;   // a Dim met again in a loop keeps its array
        std::vector<int> upper;
        for (const auto& size : d.sizes) {
            const int64_t u = ToLong(eval(*size));
            // An upper bound of -1 is allowed; anything lower raises 9.
            if (u < -1) Raise(9);
            upper.push_back(int(u));
        }
        // ReDim of an array sized by Dim raises 10.
        if (s.redim && v.type == Type::Array && v.arr->fixed) Raise(10);
        std::shared_ptr<Array> fresh = MakeArray(upper);
        // Dim with sizes makes a fixed array; Dim a() and every ReDim make one that ReDim may
        // resize.
        fresh->fixed = !s.redim && !d.sizes.empty();
        if (s.preserve && v.type == Type::Array) fresh->depth = v.arr->depth;
        if (s.preserve && v.type == Type::Array && !v.arr->upper.empty()) {
            const Array& old = *v.arr;
            // Preserve needs the same number of dimensions and the same bounds in all but the
            // last; otherwise it raises 9.
            if (old.upper.size() != upper.size()) Raise(9);
            for (size_t k = 0; k + 1 < upper.size(); ++k)
                if (old.upper[k] != upper[k]) Raise(9);
            // Column-major: the items kept are a prefix.
            const size_t keep = std::min(old.items.size(), fresh->items.size());
            std::copy(old.items.begin(), old.items.begin() + ptrdiff_t(keep), fresh->items.begin());
        }
        Value a;
        a.type = Type::Array;
        a.arr = std::move(fresh);
        v = std::move(a);
    }
}

void Interp::erase(const Stmt& s) {
    if (s.target->kind == Ek::Undefined) eval(*s.target);
    Value& v = slot(*s.target);
    if (v.type != Type::Array) Raise(13);
    // A fixed array keeps its shape and has each item reset to Empty; a resizable one is replaced
    // by a new empty array.
    if (v.arr->fixed) {
        Array& a = OwnArray(v);
        for (Value& item : a.items) item = Value();
    } else {
        v.arr = std::make_shared<Array>();
    }
}

// Only plain variables have a slot; a RefParam leads to the caller's variable or to the local copy
// made in callProc.
Value& Interp::slot(const Expr& e) {
    switch (e.kind) {
    case Ek::Global: return globals_[size_t(e.slot)];
    case Ek::Local: return frame_->locals[e.slot];
    case Ek::RefParam: return *frame_->refs[e.slot];
    default: Raise(501);
    }
}

Value& Interp::lvalue(const Expr& e) {
    if (e.kind != Ek::Index) return slot(e);
    Value& base = slot(*e.a);
    if (base.type != Type::Array) Raise(13, ErrorText(13) + QStringLiteral(": '") + e.name + u'\'');
    Value indices[kMaxBuiltinArgs];
    const int n = int(e.args.size());
    // From 1 to kMaxBuiltinArgs indices are accepted; none or more raise 9.
    if (n > kMaxBuiltinArgs || n == 0) Raise(9);
    for (int k = 0; k < n; ++k) indices[k] = eval(*e.args[size_t(k)]);
    // OwnArray comes before ArrayItem, so the write lands in the array this variable holds.
    return ArrayItem(OwnArray(base), indices, n);
}

void Interp::assign(const Expr& target, Value v) {
    switch (target.kind) {
    case Ek::Global: globals_[size_t(target.slot)] = std::move(v); return;
    case Ek::Local: frame_->locals[target.slot] = std::move(v); return;
    case Ek::RefParam: *frame_->refs[target.slot] = std::move(v); return;
    case Ek::Index: {
        // The depth is taken before the value is moved; the array's depth only grows here.
        const int depth = DepthHolding(v);
        Value& item = lvalue(target);
        Array& a = *slot(*target.a).arr;   // lvalue made it the variable's own
        a.depth = std::max(a.depth, depth);
        item = std::move(v);
        return;
    }
    case Ek::Undefined: eval(target); return;
    case Ek::CallBuiltin: {
        const Builtin& b = BuiltinAt(target.builtin);
        Value args[kMaxBuiltinArgs];
        const int n = int(target.args.size());
        for (int k = 0; k < n; ++k) args[k] = eval(*target.args[size_t(k)]);
        b.assign(*this, args, n, v);
        return;
    }
    // Passing the value selects the member's assignment form.
    case Ek::Member: member(target, &v); return;
    default: Raise(501);
    }
}

Value Interp::eval(const Expr& e) {
    switch (e.kind) {
    case Ek::Constant: return e.value;
    case Ek::Global: return globals_[size_t(e.slot)];
    case Ek::Local: return frame_->locals[e.slot];
    case Ek::RefParam: return *frame_->refs[e.slot];
    // The error number is kept in builtin for a name the resolver could not find.
    case Ek::Undefined: Raise(e.builtin, ErrorText(e.builtin) + QStringLiteral(": '") + e.name + u'\'');
    case Ek::Index: {
        const Value& base = slot(*e.a);
        if (base.type != Type::Array) Raise(13, ErrorText(13) + QStringLiteral(": '") + e.name + u'\'');
        Value indices[kMaxBuiltinArgs];
        const int n = int(e.args.size());
        if (n > kMaxBuiltinArgs || n == 0) Raise(9);
        for (int k = 0; k < n; ++k) indices[k] = eval(*e.args[size_t(k)]);
        // The indices may have run code that changed the variable.
        const Value& now = slot(*e.a);
        if (now.type != Type::Array) Raise(13);
        return ArrayItem(*now.arr, indices, n);
    }
    case Ek::Item: {
        // A computed base is a copy, so the indices cannot change it and no second check is
        // needed.
        const Value base = eval(*e.a);
        if (base.type != Type::Array) Raise(13);
        Value indices[kMaxBuiltinArgs];
        const int n = int(e.args.size());
        if (n > kMaxBuiltinArgs || n == 0) Raise(9);
        for (int k = 0; k < n; ++k) indices[k] = eval(*e.args[size_t(k)]);
        return ArrayItem(*base.arr, indices, n);
    }
    case Ek::CallProc: return callProc(*e.proc, e.args, false);
    case Ek::CallBuiltin: return callBuiltin(e);
    case Ek::Member: return member(e, nullptr);
    case Ek::Unary: {
        const Value a = eval(*e.a);
        return e.op == Op::Sub ? Negate(a) : Not(a);
    }
    case Ek::BinaryOp: return binaryChain(e);
    case Ek::Name: break;
    }
    Raise(5);
}

// A left-leaning chain (a + b + c …) runs as a loop, so that a long
// chain needs no deep recursion.
Value Interp::binaryChain(const Expr& e) {
    if (e.a->kind != Ek::BinaryOp) {
        // Variables and constants are read where they are, without a copy;
        // the left one only when the right one cannot run code that would
        // change it.
        const Value* b = stored(*e.b);
        // The left operand is read in place only when the right one is, since evaluating the right
        // could change the left.
        const Value* a = b ? stored(*e.a) : nullptr;
        Value left, right;
        if (!a) {
            left = eval(*e.a);
            a = &left;
        }
        if (!b) {
            right = eval(*e.b);
            b = &right;
        }
        return Binary(e.op, *a, *b, e.a->literal, e.b->literal);
    }
    std::vector<const Expr*> chain;
    const Expr* n = &e;
    // For (a + b) + c the chain holds the outer node and then a + b; n ends at a, and the reversed
    // walk applies + b and then + c.
    while (n->kind == Ek::BinaryOp) {
        chain.push_back(n);
        n = n->a.get();
    }
    Value acc = eval(*n);
    bool literal = n->literal;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const Value b = eval(*(*it)->b);
        acc = Binary((*it)->op, acc, b, literal, (*it)->b->literal);
        // Only the leftmost operand can be a literal; the accumulated value is computed.
        literal = false;
    }
    return acc;
}

// Pointers into storage, used by binaryChain to read without copying; other kinds give null.
const Value* Interp::stored(const Expr& e) {
    switch (e.kind) {
    case Ek::Constant: return &e.value;
    case Ek::Global: return &globals_[size_t(e.slot)];
    case Ek::Local: return &frame_->locals[e.slot];
    case Ek::RefParam: return frame_->refs[e.slot];
    default: return nullptr;
    }
}

Value Interp::callProc(const Proc& p, const std::vector<ExprPtr>& args, bool byValue) {
    NestingLevel level(depth_, kMaxCallDepth);
    // Too deep a nesting throws Fatal with error 28, which On Error Resume Next cannot catch.
    if (!level.ok()) throw Fatal{ErrorText(28)};
    tick();
    // The argument count must match the parameters exactly, else 450.
    if (args.size() != p.params.size())
        Raise(450, ErrorText(450) + QStringLiteral(": '") + p.name + u'\'');
    // Most procedures have few locals: those live on this frame, the rest
    // on the heap.
    constexpr int kInline = 6;
    Value inlineLocals[kInline];
    Value* inlineRefs[kInline] = {};
    std::vector<Value> heapLocals;
    std::vector<Value*> heapRefs;
    Value* locals = inlineLocals;
    Value** refs = inlineRefs;
    // More than six locals move all locals and pointers to the heap.
    if (p.locals > kInline) {
        heapLocals.resize(size_t(p.locals));
        heapRefs.resize(size_t(p.locals), nullptr);
        locals = heapLocals.data();
        refs = heapRefs.data();
    }
    for (size_t k = 0; k < args.size(); ++k) {
        const int at = p.firstParam + int(k);
        const Expr& arg = *args[k];
        // A reference is passed only for a ByRef parameter whose argument is a plain variable, not
        // in parentheses and not forced by value; every other argument is copied into the local,
        // and refs points at that copy so RefParam reads work alike.
        if (p.params[k].byRef && !byValue && !arg.parenthesised &&
            (arg.kind == Ek::Global || arg.kind == Ek::Local || arg.kind == Ek::RefParam)) {
            refs[at] = &slot(arg);
        } else {
            locals[at] = eval(arg);
            refs[at] = &locals[at];
        }
    }
    // Each procedure starts without On Error Resume Next, whatever its caller set.
    Frame frame{locals, refs, false};
    Frame* caller = frame_;
    frame_ = &frame;
    // The destructor restores the caller's frame even when the body throws.
    struct Restore {
        Interp& in;
        Frame* f;
        ~Restore() { in.frame_ = f; }
    } restore{*this, caller};
    block(p.body);
    // A function's result is local 0, written when the body assigns to its name.
    return p.isFunction ? std::move(locals[0]) : Value();
}

Value Interp::callBuiltin(const Expr& e) {
    const Builtin& b = BuiltinAt(e.builtin);
    const int n = int(e.args.size());
    // Beyond kMaxBuiltinArgs the arguments go into a vector instead of the fixed array.
    if (n > kMaxBuiltinArgs) {   // Array(…) with many items
        std::vector<Value> many;
        many.reserve(size_t(n));
        for (const auto& x : e.args) many.push_back(eval(*x));
        return b.call(*this, many.data(), n);
    }
    Value args[kMaxBuiltinArgs];
    for (int k = 0; k < n; ++k) args[k] = eval(*e.args[size_t(k)]);
    return b.call(*this, args, n);
}

// A member of an object held in a variable (Set x = Brenko: x.Var("A")).
Value Interp::member(const Expr& e, const Value* assigned) {
    const Value object = eval(*e.a);
    // A non-object raises 424, Nothing raises 91, and an unknown member 438.
    if (object.type != Type::Object) Raise(424);
    if (object.obj == ObjectId::Nothing) Raise(91);
    const int id = FindMember(object.obj, e.name.toLower());
    if (id < 0) Raise(438, ErrorText(438) + QStringLiteral(": '") + e.name + u'\'');
    const Builtin& b = BuiltinAt(id);
    const int n = int(e.args.size());
    // The argument count is checked against the member's range before any argument is evaluated.
    if (n < b.minArgs || n > b.maxArgs) Raise(450);
    Value args[kMaxBuiltinArgs];
    for (int k = 0; k < n; ++k) args[k] = eval(*e.args[size_t(k)]);
    if (assigned) {
        // A member without an assign form cannot be written and raises 501.
        if (!b.assign) Raise(501);
        b.assign(*this, args, n, *assigned);
        return {};
    }
    return b.call(*this, args, n);
}

}  // namespace brenko::script::vb
