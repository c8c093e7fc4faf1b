// The parser of VBScript: tokens (VbLexer.h) into the tree of VbTree.h. It
// is recursive descent; every level that can nest (blocks, brackets, unary
// operators) counts itself against kMaxNesting and the stack room, and
// operator chains are built as loops, so no input can exhaust the stack.
#include "platform/StackRoom.h"
#include "script/VbLexer.h"
#include "script/VbTree.h"

namespace brenko::script::vb {

// Called by Compile and CompileStatement once parsing has succeeded. Its SyntaxErrors are reported
// the same way as the parser's.
void Resolve(Program& program);   // VbResolve.cpp

namespace {

class Parser {
public:
    // The token list must end with Tk::End, as Tokenize guarantees. peek and take clamp to that
    // last token.
    Parser(std::vector<Token> tokens, Program& program) : t_(std::move(tokens)), prog_(program) {}

    // block(true) also stops at a stray closing keyword such as Next or End. The End check then
    // reports it as a syntax error.
    void module() {
        prog_.body = block(true);
        if (peek().kind != Tk::End) unexpected();
    }

    // One statement or one expression; an expression's tree goes to value.
    void statementOrExpression(ExprPtr& value) {
        skipSeparators();
        startLine_ = peek().line;
        startColumn_ = peek().column;
        // name = …, name(…) = …, a.b = … are assignments; anything else that
        // reads as an expression is one.
        const size_t start = pos_;
        bool assignment = false;
        // This is a trial parse of the target. If "=" follows it, the line is an assignment.
        // Otherwise the position is reset and the line is parsed again. "x = 1" becomes an
        // assignment, not the comparison x = 1.
        if (peek().kind == Tk::Ident) {
            try {
                postfix();
                assignment = peek().kind == Tk::Sym && peek().sy == Sy::Eq;
            } catch (const SyntaxError&) {
            }
            pos_ = start;
        }
        // An expression counts only if it takes up all the input. "x + 1" becomes the value.
        // "MsgBox 1" fails that test, because a Number follows the name, so it falls back to
        // module() as a statement.
        if (!assignment && startsExpression()) {
            try {
                ExprPtr e = expression();
                skipSeparators();
                if (peek().kind == Tk::End) {
                    value = std::move(e);
                    return;
                }
            } catch (const SyntaxError&) {
            }
            pos_ = start;
        }
        module();
    }

private:
    // --- tokens
    const Token& peek(size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
    // The returned reference stays valid because t_ is never changed after construction.
    const Token& take() {
        const Token& t = t_[pos_];
        if (pos_ + 1 < t_.size()) ++pos_;
        return t;
    }
    bool isKw(Kw k, size_t ahead = 0) const { return peek(ahead).kind == Tk::Keyword && peek(ahead).kw == k; }
    bool isSym(Sy s) const { return peek().kind == Tk::Sym && peek().sy == s; }
    bool isWord(const char* w) const {
        return peek().kind == Tk::Ident && peek().text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool acceptKw(Kw k) {
        if (!isKw(k)) return false;
        take();
        return true;
    }
    bool acceptSym(Sy s) {
        if (!isSym(s)) return false;
        take();
        return true;
    }
    [[noreturn]] void fail(const QString& message) { throw ErrorAt(peek().line, peek().column, message); }
    [[noreturn]] void unexpected() {
        if (peek().kind == Tk::End) fail(QStringLiteral("Unerwartetes Ende des Codes"));
        fail(QStringLiteral("Syntaxfehler"));
    }
    void expectKw(Kw k, const char* what) {
        if (!acceptKw(k)) fail(QStringLiteral("'%1' erwartet").arg(QLatin1String(what)));
    }
    void expectSym(Sy s, const char* what) {
        if (!acceptSym(s)) fail(QStringLiteral("'%1' erwartet").arg(QLatin1String(what)));
    }
    QString name() {
        if (peek().kind != Tk::Ident) fail(QStringLiteral("Bezeichner erwartet"));
        return take().text;
    }
    bool atSeparator() const {
        return peek().kind == Tk::Newline || peek().kind == Tk::Colon || peek().kind == Tk::End;
    }
    // On one line, If a Then b Else c (End If tolerated) ends at Else.
    bool atStatementEnd() const {
        // Inside a one-line If, "Else" and "End If" end a statement just as a line break does.
        return atSeparator() || (oneLineIf_ > 0 && (isKw(Kw::Else) || (isKw(Kw::EndKw) && isKw(Kw::If, 1))));
    }
    void skipSeparators() {
        while (peek().kind == Tk::Newline || peek().kind == Tk::Colon) take();
    }
    void endOfStatement() {
        if (!atStatementEnd()) fail(QStringLiteral("Anweisungsende erwartet"));
    }
    // A line break (or ":"), as after the head of a block statement.
    void lineEnd() {
        if (!atSeparator()) fail(QStringLiteral("Anweisungsende erwartet"));
    }

    // --- nesting
    struct Nest {
        // Each parse function that can nest creates one of these first. When the level is not ok,
        // parsing stops with a SyntaxError instead of recursing further.
        explicit Nest(Parser& p) : level(p.depth_, kMaxNesting) {
            if (!level.ok()) p.fail(QStringLiteral("Zu viele verschachtelte Ausdrücke oder Blöcke"));
        }
        NestingLevel level;
    };

    ExprPtr node(Ek kind, const Token& at) {
        auto e = std::make_unique<Expr>();
        e->kind = kind;
        e->line = at.line;
        e->column = at.column;
        return e;
    }
    // Depth as the evaluator recurses: a left operand chain is evaluated in
    // a loop, so only right operands and unary operators add to it.
    void setDepth(Expr& e) {
        // Left-leaning chains stay flat: (a+b)+c has depth 2, because a+b is max(1, 1+1) = 2 and
        // the outer node is max(2, 1+1) = 2. a+(b+c) has depth max(1, 2+1) = 3. Any node whose
        // depth exceeds kMaxNesting is rejected.
        int d = 1;
        if (e.kind == Ek::BinaryOp) d = std::max(e.a->depth, e.b->depth + 1);
        else {
            if (e.a) d = std::max(d, e.a->depth + 1);
            if (e.b) d = std::max(d, e.b->depth + 1);
            for (const auto& x : e.args) d = std::max(d, x->depth + 1);
        }
        e.depth = d;
        if (d > kMaxNesting) throw ErrorAt(e.line, e.column, QStringLiteral("Zu viele verschachtelte Ausdrücke oder Blöcke"));
    }
    ExprPtr binary(Op op, ExprPtr a, ExprPtr b, const Token& at) {
        ExprPtr e = node(Ek::BinaryOp, at);
        e->op = op;
        e->a = std::move(a);
        e->b = std::move(b);
        setDepth(*e);
        return e;
    }
    ExprPtr unary(Op op, ExprPtr a, const Token& at) {
        ExprPtr e = node(Ek::Unary, at);
        e->op = op;
        e->a = std::move(a);
        setDepth(*e);
        return e;
    }

    // --- expressions, lowest precedence first
    bool startsExpression() const {
        const Token& t = peek();
        switch (t.kind) {
        case Tk::Ident: case Tk::Number: case Tk::String: case Tk::Date: return true;
        case Tk::Sym: return t.sy == Sy::LParen || t.sy == Sy::Minus || t.sy == Sy::Plus;
        case Tk::Keyword:
            return t.kw == Kw::Not || t.kw == Kw::True || t.kw == Kw::False || t.kw == Kw::Empty ||
                   t.kw == Kw::Null || t.kw == Kw::Nothing || t.kw == Kw::New;
        default: return false;
        }
    }

    // Only this entry point and the recursive forms (Not, signs, brackets) create a Nest. The
    // binary levels below loop instead of recursing. Precedence climbs from Imp through Eqv, Xor,
    // Or, And, Not, comparisons, "&", "+ -", Mod, "\", "* /" and signs to "^".
    ExprPtr expression() {
        Nest n(*this);
        ExprPtr e = eqvLevel();
        while (isKw(Kw::Imp)) {
            const Token& at = take();
            e = binary(Op::Imp, std::move(e), eqvLevel(), at);
        }
        return e;
    }
    ExprPtr eqvLevel() {
        ExprPtr e = xorLevel();
        while (isKw(Kw::Eqv)) {
            const Token& at = take();
            e = binary(Op::Eqv, std::move(e), xorLevel(), at);
        }
        return e;
    }
    ExprPtr xorLevel() {
        ExprPtr e = orLevel();
        while (isKw(Kw::Xor)) {
            const Token& at = take();
            e = binary(Op::Xor, std::move(e), orLevel(), at);
        }
        return e;
    }
    ExprPtr orLevel() {
        ExprPtr e = andLevel();
        while (isKw(Kw::Or)) {
            const Token& at = take();
            e = binary(Op::Or, std::move(e), andLevel(), at);
        }
        return e;
    }
    ExprPtr andLevel() {
        ExprPtr e = notLevel();
        while (isKw(Kw::And)) {
            const Token& at = take();
            e = binary(Op::And, std::move(e), notLevel(), at);
        }
        return e;
    }
    ExprPtr notLevel() {
        if (isKw(Kw::Not)) {
            Nest n(*this);
            const Token& at = take();
            return unary(Op::And, notLevel(), at);   // any op but Sub: Not
        }
        return comparison();
    }
    // Comparisons chain to the left: "a = b = c" parses as (a = b) = c. Any other symbol ends the
    // chain.
    ExprPtr comparison() {
        ExprPtr e = concatenation();
        for (;;) {
            Op op;
            if (isKw(Kw::Is)) op = Op::Is;
            else if (peek().kind != Tk::Sym) break;
            else {
                switch (peek().sy) {
                case Sy::Eq: op = Op::Eq; break;
                case Sy::Ne: op = Op::Ne; break;
                case Sy::Lt: op = Op::Lt; break;
                case Sy::Gt: op = Op::Gt; break;
                case Sy::Le: op = Op::Le; break;
                case Sy::Ge: op = Op::Ge; break;
                default: return e;
                }
            }
            const Token& at = take();
            e = binary(op, std::move(e), concatenation(), at);
        }
        return e;
    }
    ExprPtr concatenation() {
        ExprPtr e = additive();
        while (isSym(Sy::Amp)) {
            const Token& at = take();
            e = binary(Op::Concat, std::move(e), additive(), at);
        }
        return e;
    }
    ExprPtr additive() {
        ExprPtr e = modulo();
        while (isSym(Sy::Plus) || isSym(Sy::Minus)) {
            const Token& at = take();
            e = binary(at.sy == Sy::Plus ? Op::Add : Op::Sub, std::move(e), modulo(), at);
        }
        return e;
    }
    ExprPtr modulo() {
        ExprPtr e = intDivision();
        while (isKw(Kw::Mod)) {
            const Token& at = take();
            e = binary(Op::Mod, std::move(e), intDivision(), at);
        }
        return e;
    }
    ExprPtr intDivision() {
        ExprPtr e = multiplicative();
        while (isSym(Sy::Backslash)) {
            const Token& at = take();
            e = binary(Op::IntDiv, std::move(e), multiplicative(), at);
        }
        return e;
    }
    ExprPtr multiplicative() {
        ExprPtr e = negation();
        while (isSym(Sy::Star) || isSym(Sy::Slash)) {
            const Token& at = take();
            e = binary(at.sy == Sy::Star ? Op::Mul : Op::Div, std::move(e), negation(), at);
        }
        return e;
    }
    // Unary minus binds weaker than "^": -2 ^ 2 is -4.
    ExprPtr negation() {
        // A leading "+" leaves the operand's tree unchanged. Repeated signs such as "- -x"
        // recurse, so each one is counted by Nest.
        if (isSym(Sy::Minus) || isSym(Sy::Plus)) {
            Nest n(*this);
            const Token& at = take();
            ExprPtr operand = negation();
            return at.sy == Sy::Minus ? unary(Op::Sub, std::move(operand), at) : std::move(operand);
        }
        return power();
    }
    ExprPtr power() {
        ExprPtr e = postfix();
        // Chains to the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64.
        while (isSym(Sy::Caret)) {
            const Token& at = take();
            e = binary(Op::Pow, std::move(e), exponent(), at);
        }
        return e;
    }
    // The right operand of "^" may carry its own signs, so 2 ^ -1 parses. It does not reach the
    // lower levels, so no "*" or "+" joins it unless it is bracketed.
    ExprPtr exponent() {
        if (isSym(Sy::Minus) || isSym(Sy::Plus)) {
            Nest n(*this);
            const Token& at = take();
            ExprPtr operand = exponent();
            return at.sy == Sy::Minus ? unary(Op::Sub, std::move(operand), at) : std::move(operand);
        }
        return postfix();
    }

    // An argument left out ("f(1, , 3)") is the value Missing.
    ExprPtr argument() {
        // "f(1, , 3)" yields three arguments, the middle one Missing. A call without brackets that
        // ends in a comma also gets a trailing Missing.
        if (isSym(Sy::Comma) || isSym(Sy::RParen) || atStatementEnd()) {
            Value missing;
            missing.type = Type::Missing;
            return constant(peek(), missing);
        }
        return expression();
    }

    std::vector<ExprPtr> bracketArguments() {
        std::vector<ExprPtr> args;
        expectSym(Sy::LParen, "(");
        // "f()" gives an empty list, not one Missing argument.
        if (acceptSym(Sy::RParen)) return args;
        for (;;) {
            args.push_back(argument());
            if (acceptSym(Sy::RParen)) break;
            expectSym(Sy::Comma, ")");
        }
        return args;
    }

    ExprPtr postfix() {
        ExprPtr e = primary();
        for (;;) {
            // Only the first bracket after a name or member becomes its argument list. A second
            // bracket is handled by the next branch.
            if (isSym(Sy::LParen) && (e->kind == Ek::Name || e->kind == Ek::Member) && !e->hasArgs) {
                e->args = bracketArguments();
                e->hasArgs = true;
                setDepth(*e);
            } else if (isSym(Sy::LParen) && !e->parenthesised &&
                       (((e->kind == Ek::Name || e->kind == Ek::Member) && e->hasArgs) || e->kind == Ek::Item)) {
                // Split(t)(0): an item of the array a call returns.
                ExprPtr item = node(Ek::Item, peek());
                item->name = e->name;
                item->a = std::move(e);
                item->args = bracketArguments();
                setDepth(*item);
                e = std::move(item);
            } else if (isSym(Sy::Dot) && !e->parenthesised && e->kind != Ek::Constant) {
                const Token& at = take();
                ExprPtr m = node(Ek::Member, at);
                // Keyword tokens are allowed as member names because they keep their written text.
                if (peek().kind != Tk::Ident && peek().kind != Tk::Keyword) fail(QStringLiteral("Bezeichner erwartet"));
                m->name = take().text;
                m->a = std::move(e);
                setDepth(*m);
                e = std::move(m);
            } else {
                return e;
            }
        }
    }

    ExprPtr constant(const Token& at, Value v) {
        ExprPtr e = node(Ek::Constant, at);
        e->value = std::move(v);
        // The literal flag marks constants that came from the source text. argument() also uses
        // this path for Missing.
        e->literal = true;
        return e;
    }

    ExprPtr primary() {
        const Token& t = peek();
        switch (t.kind) {
        case Tk::Number:
            take();
            // The token flags choose the value type: "5" gives whole, "5.0" or "3000000000" gives
            // number, and "5&" gives longInt.
            if (t.longSuffix) return constant(t, Value::longInt(int64_t(t.number)));
            return constant(t, t.whole ? Value::whole(int64_t(t.number)) : Value::number(t.number));
        case Tk::String: take(); return constant(t, Value::text(t.text));
        case Tk::Date: take(); return constant(t, Value::date(t.number));
        case Tk::Ident: {
            take();
            // Names that this runtime rejects fail here, wherever they appear in an expression.
            checkAvailable(t);
            ExprPtr e = node(Ek::Name, t);
            e->name = t.text;
            return e;
        }
        case Tk::Keyword:
            switch (t.kw) {
            case Kw::True: take(); return constant(t, Value::boolean(true));
            case Kw::False: take(); return constant(t, Value::boolean(false));
            case Kw::Empty: take(); return constant(t, Value());
            case Kw::Null: take(); return constant(t, Value::null());
            case Kw::Nothing: take(); return constant(t, Value::object(ObjectId::Nothing));
            case Kw::New: throw ErrorAt(t.line, t.column, Unavailable(QStringLiteral("New")));
            default: break;
            }
            break;
        case Tk::Sym:
            if (t.sy == Sy::LParen) {
                Nest n(*this);
                take();
                ExprPtr e = expression();
                expectSym(Sy::RParen, ")");
                // The parenthesised flag makes postfix refuse "." and indexing on the bracketed
                // result.
                e->parenthesised = true;
                return e;
            }
            break;
        default: break;
        }
        fail(QStringLiteral("Ausdruck erwartet"));
    }

    void checkAvailable(const Token& t) {
        static const char* const names[] = {"CreateObject", "GetObject", "Eval", "Execute", "ExecuteGlobal", "GetRef", "LoadPicture"};
        for (const char* n : names)
            if (t.text.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
                throw ErrorAt(t.line, t.column, Unavailable(QLatin1String(n)));
    }

    // --- statements
    Block block(bool topLevel) {
        // Stops at End or at any keyword that closes or splits an enclosing block, and leaves it
        // for the caller to expect. Procedure definitions are allowed only in the top-level block.
        Nest n(*this);
        Block b;
        for (;;) {
            skipSeparators();
            const Token& t = peek();
            if (t.kind == Tk::End) break;
            if (t.kind == Tk::Keyword && (t.kw == Kw::EndKw || t.kw == Kw::Else || t.kw == Kw::ElseIf ||
                                          t.kw == Kw::Case || t.kw == Kw::Loop || t.kw == Kw::Next || t.kw == Kw::Wend))
                break;
            const bool modifier = isKw(Kw::Private) || isKw(Kw::Public);
            if (isKw(Kw::Sub) || isKw(Kw::Function) ||
                (modifier && (isKw(Kw::Sub, 1) || isKw(Kw::Function, 1)))) {
                if (!topLevel) fail(QStringLiteral("Prozedurdefinition ist hier nicht zulässig"));
                // Private or Public before Sub or Function is consumed and has no further effect.
                if (modifier) take();
                procedure();
                continue;
            }
            // Statements that return null, namely Option Explicit and Stop, add nothing to the
            // block, but their statement end is still checked.
            if (StmtPtr s = statement()) b.push_back(std::move(s));
            endOfStatement();
        }
        return b;
    }

    StmtPtr stmt(Sk kind, const Token& at) {
        auto s = std::make_unique<Stmt>();
        s->kind = kind;
        s->line = at.line;
        s->column = at.column;
        return s;
    }

    void procedure() {
        const Token& at = peek();
        const bool isFunction = take().kw == Kw::Function;
        auto p = std::make_unique<Proc>();
        p->isFunction = isFunction;
        p->line = at.line;
        p->column = at.column;
        p->name = name();
        // "Sub f" and "Sub f()" both give an empty parameter list.
        if (acceptSym(Sy::LParen) && !acceptSym(Sy::RParen)) {
            for (;;) {
                Param param;
                if (acceptKw(Kw::ByVal)) param.byRef = false;
                else acceptKw(Kw::ByRef);
                param.name = name();
                // A parameter written as "a()" is accepted. The brackets are dropped.
                if (acceptSym(Sy::LParen)) expectSym(Sy::RParen, ")");
                for (const Param& q : p->params)
                    if (q.name.compare(param.name, Qt::CaseInsensitive) == 0)
                        fail(QStringLiteral("Name bereits definiert"));
                p->params.push_back(param);
                if (acceptSym(Sy::RParen)) break;
                expectSym(Sy::Comma, ")");
            }
        }
        lineEnd();
        inProc_ = isFunction ? 2 : 1;
        // The loop counts are saved and zeroed for the body. Exit Do and Exit For inside a
        // procedure then see only loops within it. They are restored afterwards.
        const int loops = loops_, fors = fors_;
        loops_ = fors_ = 0;
        p->body = block(false);
        inProc_ = 0;
        loops_ = loops;
        fors_ = fors;
        expectKw(Kw::EndKw, isFunction ? "End Function" : "End Sub");
        expectKw(isFunction ? Kw::Function : Kw::Sub, isFunction ? "End Function" : "End Sub");
        // Duplicate procedure names are checked only after the body has parsed, and without regard
        // to case. The error points at the Sub or Function keyword.
        for (const auto& q : prog_.procs)
            if (q->name.compare(p->name, Qt::CaseInsensitive) == 0)
                throw ErrorAt(at.line, at.column, QStringLiteral("Name bereits definiert"));
        // Procedures go to prog_.procs, not into the block being built, so their definitions never
        // run as statements.
        prog_.procs.push_back(std::move(p));
        lineEnd();
    }

    StmtPtr statement() {
        const Token& t = peek();
        if (t.kind == Tk::Ident) return nameStatement();
        if (t.kind != Tk::Keyword) fail(QStringLiteral("Anweisung erwartet"));
        switch (t.kw) {
        case Kw::Dim: take(); return dim(t, false);
        case Kw::Private: case Kw::Public:
            take();
            // "Private Const" and "Public Const" become Const statements. Any other Private or
            // Public is a declaration like Dim.
            if (acceptKw(Kw::Const)) return constants(t);
            return dim(t, false);
        case Kw::ReDim: take(); return dim(t, true);
        case Kw::Const: take(); return constants(t);
        case Kw::If: return ifStatement();
        case Kw::For: return forStatement();
        case Kw::Do: return doStatement();
        case Kw::While: return whileStatement();
        case Kw::Select: return selectStatement();
        case Kw::Exit: return exitStatement();
        case Kw::On: return onError();
        case Kw::Option: {
            take();
            if (!isWord("explicit")) fail(QStringLiteral("'Explicit' erwartet"));
            take();
            // Option Explicit only sets a program-wide flag; it yields no statement.
            prog_.explicitNames = true;
            return nullptr;
        }
        case Kw::Call: {
            take();
            StmtPtr s = stmt(Sk::Call, t);
            if (peek().kind != Tk::Ident) fail(QStringLiteral("Bezeichner erwartet"));
            s->target = postfix();
            return s;
        }
        case Kw::Set: {
            take();
            StmtPtr s = stmt(Sk::Set, t);
            if (peek().kind != Tk::Ident) fail(QStringLiteral("Bezeichner erwartet"));
            s->target = postfix();
            expectSym(Sy::Eq, "=");
            s->a = expression();
            return s;
        }
        case Kw::Erase: {
            take();
            StmtPtr s = stmt(Sk::Erase, t);
            if (peek().kind != Tk::Ident) fail(QStringLiteral("Bezeichner erwartet"));
            // Erase takes only a plain name; no brackets or members are read.
            s->target = primary();
            return s;
        }
        case Kw::Stop: take(); return nullptr;
        case Kw::Class: throw ErrorAt(t.line, t.column, Unavailable(QStringLiteral("Class")));
        case Kw::With: throw ErrorAt(t.line, t.column, Unavailable(QStringLiteral("With")));
        case Kw::GoTo: throw ErrorAt(t.line, t.column, Unavailable(QStringLiteral("GoTo")));
        default: fail(QStringLiteral("Anweisung erwartet"));
        }
    }

    // name = value, name(args) = value, a.b = value, or a call:
    // name, name args, name(args), a.b args …
    StmtPtr nameStatement() {
        const Token& at = peek();
        if (at.text.compare(u"Execute", Qt::CaseInsensitive) == 0 ||
            at.text.compare(u"ExecuteGlobal", Qt::CaseInsensitive) == 0)
            checkAvailable(at);
        const size_t start = pos_;
        ExprPtr target = postfix();
        if (acceptSym(Sy::Eq)) {
            StmtPtr s = stmt(Sk::Assign, at);
            s->target = std::move(target);
            s->a = expression();
            return s;
        }
        StmtPtr s = stmt(Sk::Call, at);
        // No arguments without brackets follow. "f (x)" with exactly one bracketed argument gets
        // parenByVal, while "f(x, y)" does not.
        if (atStatementEnd()) {
            // Name (x): the bracket is the argument's, which passes it by value.
            s->parenByVal = target->hasArgs && target->args.size() == 1;
            s->target = std::move(target);
            return s;
        }
        // Arguments without brackets: read the callee again, without them.
        pos_ = start;
        ExprPtr callee = node(Ek::Name, peek());
        callee->name = take().text;
        while (acceptSym(Sy::Dot)) {
            ExprPtr m = node(Ek::Member, peek());
            if (peek().kind != Tk::Ident && peek().kind != Tk::Keyword) fail(QStringLiteral("Bezeichner erwartet"));
            m->name = take().text;
            m->a = std::move(callee);
            callee = std::move(m);
        }
        callee->hasArgs = true;
        for (;;) {
            callee->args.push_back(argument());
            if (!acceptSym(Sy::Comma)) break;
        }
        setDepth(*callee);
        s->target = std::move(callee);
        return s;
    }

    StmtPtr dim(const Token& at, bool redim) {
        StmtPtr s = stmt(Sk::Dim, at);
        s->redim = redim;
        // Preserve is recognised only after ReDim; after Dim it is read as the first name.
        if (redim && isWord("preserve")) {
            take();
            s->preserve = true;
        }
        for (;;) {
            DimItem item;
            const Token& nt = peek();
            item.target = node(Ek::Name, nt);
            item.target->name = name();
            if (isSym(Sy::LParen)) {
                item.array = true;
                item.sizes = bracketArguments();
                // "Dim a()" declares an array with no sizes; "ReDim a()" is an error.
                if (redim && item.sizes.empty()) fail(QStringLiteral("Ausdruck erwartet"));
            } else if (redim) {
                fail(QStringLiteral("'(' erwartet"));
            }
            s->dims.push_back(std::move(item));
            if (!acceptSym(Sy::Comma)) break;
        }
        return s;
    }

    // Each constant's value expression is stored as the item's only entry in sizes.
    StmtPtr constants(const Token& at) {
        StmtPtr s = stmt(Sk::Const, at);
        for (;;) {
            DimItem item;
            item.target = node(Ek::Name, peek());
            item.target->name = name();
            expectSym(Sy::Eq, "=");
            item.sizes.push_back(expression());
            s->dims.push_back(std::move(item));
            if (!acceptSym(Sy::Comma)) break;
        }
        return s;
    }

    // Statements up to the end of the line, for the one-line If.
    Block lineStatements() {
        Nest n(*this);
        Block b;
        // While this count is positive, atStatementEnd also stops at Else and End If. In a nested
        // one-line If the Else therefore goes to the innermost If.
        ++oneLineIf_;
        for (;;) {
            if (peek().kind == Tk::Newline || peek().kind == Tk::End || isKw(Kw::Else) ||
                (isKw(Kw::EndKw) && isKw(Kw::If, 1)))
                break;
            if (peek().kind == Tk::Colon) {
                take();
                continue;
            }
            if (StmtPtr st = statement()) b.push_back(std::move(st));
            endOfStatement();
        }
        --oneLineIf_;
        return b;
    }

    StmtPtr ifStatement() {
        const Token& at = take();
        StmtPtr s = stmt(Sk::If, at);
        Branch first;
        first.cond = expression();
        expectKw(Kw::Then, "Then");
        // What follows Then picks the form. A line break or the end of input means a block If.
        // Anything else, a ":" included, starts the one-line form.
        if (peek().kind != Tk::Newline && peek().kind != Tk::End) {
            // One line: If c Then a : b Else c : d
            if (peek().kind == Tk::Colon) take();
            first.body = lineStatements();
            s->branches.push_back(std::move(first));
            if (acceptKw(Kw::Else)) {
                Branch otherwise;
                otherwise.body = lineStatements();
                s->branches.push_back(std::move(otherwise));
            }
            // An "End If" on the same line is tolerated.
            if (isKw(Kw::EndKw) && isKw(Kw::If, 1)) {
                take();
                take();
            }
            return s;
        }
        first.body = block(false);
        s->branches.push_back(std::move(first));
        // Each ElseIf adds a branch with a condition. The final Else branch has none.
        while (isKw(Kw::ElseIf)) {
            take();
            Branch b;
            b.cond = expression();
            expectKw(Kw::Then, "Then");
            b.body = block(false);
            s->branches.push_back(std::move(b));
        }
        if (acceptKw(Kw::Else)) {
            Branch b;
            b.body = block(false);
            s->branches.push_back(std::move(b));
        }
        expectKw(Kw::EndKw, "End If");
        expectKw(Kw::If, "End If");
        return s;
    }

    StmtPtr forStatement() {
        const Token& at = take();
        StmtPtr s;
        // "Each", "In" and "Step" are not keywords, so they are matched by spelling.
        if (isWord("each")) {
            take();
            s = stmt(Sk::ForEach, at);
            s->target = node(Ek::Name, peek());
            s->target->name = name();
            if (!isWord("in")) fail(QStringLiteral("'In' erwartet"));
            take();
            s->a = expression();
        } else {
            s = stmt(Sk::For, at);
            s->target = node(Ek::Name, peek());
            s->target->name = name();
            expectSym(Sy::Eq, "=");
            s->a = expression();
            expectKw(Kw::To, "To");
            s->b = expression();
            if (isWord("step")) {
                take();
                s->c = expression();
            }
        }
        lineEnd();
        ++fors_;
        s->body = block(false);
        --fors_;
        expectKw(Kw::Next, "Next");
        // A name after Next is consumed but not compared with the loop variable.
        if (peek().kind == Tk::Ident) take();
        return s;
    }

    StmtPtr doStatement() {
        const Token& at = take();
        StmtPtr s = stmt(Sk::Do, at);
        // The condition may stand at the top or at the bottom of the loop, not at both. A bare "Do
        // … Loop" has none.
        if (isKw(Kw::While) || isKw(Kw::Until)) {
            s->until = take().kw == Kw::Until;
            s->a = expression();
        }
        lineEnd();
        ++loops_;
        s->body = block(false);
        --loops_;
        expectKw(Kw::Loop, "Loop");
        if (isKw(Kw::While) || isKw(Kw::Until)) {
            if (s->a) fail(QStringLiteral("Anweisungsende erwartet"));
            s->until = take().kw == Kw::Until;
            // The pre flag is cleared to mark a condition tested after the body.
            s->pre = false;
            s->a = expression();
        }
        return s;
    }

    StmtPtr whileStatement() {
        const Token& at = take();
        // While … Wend becomes a Do statement with its condition at the top.
        StmtPtr s = stmt(Sk::Do, at);
        s->a = expression();
        lineEnd();
        ++whiles_;
        s->body = block(false);
        --whiles_;
        expectKw(Kw::Wend, "Wend");
        return s;
    }

    StmtPtr selectStatement() {
        const Token& at = take();
        expectKw(Kw::Case, "Case");
        StmtPtr s = stmt(Sk::Select, at);
        s->a = expression();
        lineEnd();
        skipSeparators();
        bool sawElse = false;
        while (isKw(Kw::Case)) {
            // Case Else must be the last branch; a Case after it fails.
            if (sawElse) fail(QStringLiteral("'End Select' erwartet"));
            take();
            Branch b;
            if (acceptKw(Kw::Else)) {
                sawElse = true;
            } else {
                for (;;) {
                    CaseItem item;
                    if (acceptKw(Kw::Is)) {
                        item.is = true;
                        if (peek().kind != Tk::Sym) fail(QStringLiteral("Vergleichsoperator erwartet"));
                        switch (take().sy) {
                        case Sy::Eq: item.op = Op::Eq; break;
                        case Sy::Ne: item.op = Op::Ne; break;
                        case Sy::Lt: item.op = Op::Lt; break;
                        case Sy::Gt: item.op = Op::Gt; break;
                        case Sy::Le: item.op = Op::Le; break;
                        case Sy::Ge: item.op = Op::Ge; break;
                        default: fail(QStringLiteral("Vergleichsoperator erwartet"));
                        }
                        // After "Is" and its operator, the operand is read at concatenation level,
                        // so "Case Is < a = b" cannot hold a second comparison.
                        item.a = concatenation();
                    } else {
                        // A case list may mix values, ranges and Is tests, as in "Case 1, 3 To 5,
                        // Is > 9".
                        item.a = expression();
                        if (acceptKw(Kw::To)) {
                            item.range = true;
                            item.b = expression();
                        }
                    }
                    b.items.push_back(std::move(item));
                    if (!acceptSym(Sy::Comma)) break;
                }
            }
            b.body = block(false);
            s->branches.push_back(std::move(b));
        }
        expectKw(Kw::EndKw, "End Select");
        expectKw(Kw::Select, "End Select");
        return s;
    }

    StmtPtr exitStatement() {
        const Token& at = take();
        StmtPtr s = stmt(Sk::Exit, at);
        // The word after Exit is remembered so that Sub and Function can be told apart after it is
        // consumed.
        const Token& what = peek();
        if (acceptKw(Kw::Do)) {
            if (loops_ == 0) throw ErrorAt(at.line, at.column, QStringLiteral("'Exit Do' außerhalb einer 'Do'-Schleife"));
            s->exitWhat = ExitWhat::Do;
        } else if (acceptKw(Kw::For)) {
            if (fors_ == 0) throw ErrorAt(at.line, at.column, QStringLiteral("'Exit For' außerhalb einer 'For'-Schleife"));
            s->exitWhat = ExitWhat::For;
        } else if (acceptKw(Kw::Sub) || acceptKw(Kw::Function)) {
            // Exit Sub is allowed only in a Sub and Exit Function only in a Function. Outside a
            // procedure both fail.
            if (inProc_ != (what.kw == Kw::Function ? 2 : 1))
                throw ErrorAt(at.line, at.column, QStringLiteral("Ungültige 'Exit'-Anweisung"));
            s->exitWhat = ExitWhat::Proc;
        } else {
            fail(QStringLiteral("'Do', 'For', 'Sub' oder 'Function' erwartet"));
        }
        return s;
    }

    StmtPtr onError() {
        const Token& at = take();
        if (!isWord("error")) fail(QStringLiteral("'Error' erwartet"));
        take();
        if (isWord("resume")) {
            take();
            if (!acceptKw(Kw::Next)) fail(QStringLiteral("'Next' erwartet"));
            return stmt(Sk::OnErrorResume, at);
        }
        if (acceptKw(Kw::GoTo)) {
            // Only the number 0 is accepted after GoTo; any other target is reported as
            // unavailable.
            if (peek().kind == Tk::Number && peek().number == 0) {
                take();
                return stmt(Sk::OnErrorGoto0, at);
            }
            throw ErrorAt(at.line, at.column, Unavailable(QStringLiteral("On Error GoTo")));
        }
        fail(QStringLiteral("'Resume Next' oder 'GoTo 0' erwartet"));
    }

public:
    // The position of the first token is public so that CompileStatement can give the generated
    // assignment that position.
    int startLine_ = 1, startColumn_ = 1;

private:
    std::vector<Token> t_;
    size_t pos_ = 0;
    Program& prog_;
    // Nesting level shared by all Nest guards.
    int depth_ = 0;
    // Depth of one-line If bodies currently being read; see atStatementEnd.
    int oneLineIf_ = 0;
    int inProc_ = 0;   // 1 Sub, 2 Function
    // Counts of enclosing Do and For loops, checked by exitStatement.
    int loops_ = 0, fors_ = 0, whiles_ = 0;
};

}  // namespace

bool Compile(const QString& code, Program& out, SyntaxError& error) {
    // Errors from the lexer, the parser and Resolve all end up in error. On failure, out keeps
    // whatever the parser had already added to it.
    try {
        Parser parser(Tokenize(code), out);
        parser.module();
        Resolve(out);
        return true;
    } catch (const SyntaxError& e) {
        error = e;
        return false;
    }
}

bool CompileStatement(const QString& code, Program& out, SyntaxError& error) {
    try {
        Parser parser(Tokenize(code), out);
        ExprPtr valueExpr;
        parser.statementOrExpression(valueExpr);
        // With no value expression the input was parsed as statements, which are already in
        // out.body.
        if (valueExpr) {
            // The expression becomes the body's only statement: an assignment
            // to a hidden slot that the caller reads.
            auto s = std::make_unique<Stmt>();
            s->kind = Sk::Assign;
            s->line = parser.startLine_;
            s->column = parser.startColumn_;
            s->target = std::make_unique<Expr>();
            s->target->kind = Ek::Name;
            s->target->name = QString::fromLatin1(kValueName);
            s->a = std::move(valueExpr);
            out.body.push_back(std::move(s));
        }
        Resolve(out);
        return true;
    } catch (const SyntaxError& e) {
        error = e;
        return false;
    }
}

}  // namespace brenko::script::vb
