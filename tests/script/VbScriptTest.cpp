// The VBScript interpreter through its two entry points and a fake host:
// programs with the result they must leave in Var("R"), failures with
// their line, column and message, and the bounds on depth and time.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "script/VbScript.h"
#include "tests/script/VbFakeHost.h"
#include "tests/support/ScopedLocale.h"
#include "values/Limits.h"

namespace brenko::test {
namespace {

using script::RunVbModule;
using script::RunVbStatement;

// Turns a UTF-8 literal into a QString, so the umlauts, ß and € in the German scripts and expected
// texts reach the interpreter and the comparisons intact.
QString q(const char* utf8) { return QString::fromUtf8(utf8); }

// Runs f on a thread of its own with a stack of that many bytes.
void runOnSmallStack(size_t bytes, const std::function<void()>& f) {
    // The attribute must be initialised before its stack size can be set. ASSERT_EQ returns from
    // this void function on failure, so a failed step means no thread is created and f never runs.
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer that pthread_create needs.
    // The std::function travels through the void* argument and is cast back before it is called.
    auto body = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    // pthread_create takes a non-const void*, hence the const_cast. The body only reads f through
    // a const pointer.
    ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&f)), 0);
    // Joining blocks until f has returned. Everything f captures by reference, such as the fixture
    // and the test's local strings, therefore stays alive for the whole run on the other thread.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

QString failureText(const script::ScriptOutcome& o) {
    if (!o.failure) return QStringLiteral("ok");
    return QStringLiteral("%1:%2 %3").arg(o.failure->line).arg(o.failure->column).arg(o.failure->description);
}

class VbScriptTest : public ::testing::Test {
protected:
    // Runs the program and hands back what it left in R, or its failure.
    QString result(const char* code) {
        // A final line is appended that copies the script variable R into the host variable R. It
        // starts on a line of its own, so failures in the tested code keep their own line numbers.
        // If the code fails earlier, the copy never runs.
        const QString program = q(code) + QStringLiteral("\r\nVar(\"R\") = R");
        const script::ScriptOutcome o = RunVbModule(program, {}, host);
        // The "Fehler " prefix lets a single expected-text column hold both results and failures,
        // as in "Fehler 1:1 Überlauf".
        if (o.failure) return QStringLiteral("Fehler ") + failureText(o);
        // The value comes back as the host stores it, so numbers and truths arrive already
        // formatted as German text, such as "0,5" or "Wahr".
        return host.vars.value(QStringLiteral("R"));
    }
    // Unlike result, this runs the code exactly as given and names no procedure to call. It
    // returns the bare location text or "ok", without the "Fehler " prefix.
    QString failure(const QString& code) { return failureText(RunVbModule(code, {}, host)); }

    // Members are built in declaration order, so the locale is in place before the host exists and
    // lasts for the whole test. The expected texts assume decimal commas, dd.MM.yyyy dates and
    // Wahr/Falsch for truths.
    ScopedLocale locale{QStringLiteral("de_DE")};
    // A single host serves every case of a table within a test. Its vars, log and answers carry
    // over from one run to the next unless a test resets them.
    FakeScriptHost host;
};

// One row of a table: the script in UTF-8 and the text that run must give back for it.
struct Case {
    const char* code;
    const char* expected;
};

// EXPECT rather than ASSERT lets every case run even after one fails. The code streamed into the
// message identifies the failing row.
void checkAll(const std::function<QString(const char*)>& run, std::initializer_list<Case> cases) {
    for (const Case& c : cases) EXPECT_EQ(run(c.code), q(c.expected)) << c.code;
}

TEST_F(VbScriptTest, OperatorsFollowVbPrecedenceAndVariantRules) {
    // Worked precedence cases. "-2 ^ 2" gives -4 because ^ binds tighter than unary minus. "2 ^ 3
    // ^ 2" gives 64, so ^ groups from the left: (2^3)^2. "1 + 2 & 3 + 4" gives "37" because both
    // sums happen before &. Integer widens to Long at 32768, and Long widens to Double past
    // 2147483647.
    checkAll([this](const char* c) { return result(c); }, {
        {"R = 2 + 3 * 4", "14"},
        {"R = -2 ^ 2", "-4"},
        {"R = 2 ^ 3 ^ 2", "64"},
        {"R = 2 ^ -1", "0,5"},
        {"R = 7 \\ 2 & \"|\" & 7 Mod 3 & \"|\" & -7 Mod 3", "3|1|-1"},
        // Integer division and Mod round their operands to even first.
        {"R = 2.5 \\ 1 & \"|\" & 3.5 \\ 1 & \"|\" & 5.5 Mod 2", "2|4|0"},
        {"R = 1 / 4", "0,25"},
        {"R = 10 / 4 * 2", "5"},
        {"R = 1 + 2 & 3 + 4", "37"},
        {"R = \"3\" + 4", "7"},
        {"R = \"3\" & 4", "34"},
        {"R = \"a\" + \"b\"", "ab"},
        {"R = TypeName(1) & TypeName(40000) & TypeName(2147483648) & TypeName(1.5) & TypeName(\"x\") & TypeName(True)",
         "IntegerLongDoubleDoubleStringBoolean"},
        {"x = 32767: x = x + 1: R = TypeName(x) & x", "Long32768"},
        {"x = 2147483647: x = x + 1: R = TypeName(x) & \" \" & x", "Double 2147483648"},
        {"x = 200 * 200: R = TypeName(x) & x", "Long40000"},
        {"R = TypeName(\"1\" + 1) & TypeName(Empty + 1) & TypeName(1 / 1)", "DoubleIntegerDouble"},
        {"R = True + True", "-2"},
        {"R = CStr(True) & CStr(False)", "WahrFalsch"},
        {"R = (Not 0) & \"|\" & (5 And 3) & \"|\" & (5 Or 3) & \"|\" & (5 Xor 3) & \"|\" & (True Eqv False) & \"|\" & (False Imp True)",
         "-1|1|7|6|Falsch|Wahr"},
        {"R = Not True Or True And False", "0"},  // a truth reaches the script as -1 / 0
        {"R = CStr(Not True Or True And False)", "Falsch"},
        {"R = (1 < 2) & (\"a\" < \"b\") & (\"B\" < \"a\") & (2 <= 2) & (3 <> 3)", "WahrWahrWahrWahrFalsch"},
        // A text beside a literal number compares as a number ...
        {"x = \"10\": R = (x = 10) & \"|\" & (x > 9)", "Wahr|Wahr"},
        // ... two variables put every number below every text.
        {"x = \"10\": y = 10: R = (x = y) & \"|\" & (y < x) & \"|\" & (\"10\" = \"10.0\")", "Falsch|Wahr|Falsch"},
        {"R = (e = 0) & \"|\" & (e = \"\") & \"|\" & IsEmpty(e) & \"|\" & (e + 1)", "Wahr|Wahr|Wahr|1"},
        {"n = Null: R = IsNull(n + 1) & \"|\" & IsNull(n & \"\") & \"|\" & (n & \"x\") & \"|\" & IsNull(n = 1)",
         "Wahr|Falsch|x|Wahr"},
        {"If Null Then R = \"ja\" Else R = \"nein\"", "nein"},
        {"R = 1.5 + 1.5 & \"|\" & 0.1 + 0.2", "3|0,3"},
        {"R = &HFF & \"|\" & &H8000 & \"|\" & &O17 & \"|\" & &HFFFF&", "255|-32768|15|65535"},
        {"R = #2026-12-14# + 1", "15.12.2026"},
        {"R = #2026-12-14# - #2026-12-01#", "13"},
        {"R = \"Zeile\" & vbCrLf & vbTab & \"x\"", "Zeile\r\n\tx"},
        {"R = 1 _\n  + 2", "3"},
        // Appending to a text in place must keep what the right side reads.
        {"s = \"ab\": s = s & Len(s) & s: R = s", "ab2ab"},
        {"s = \"a\": t = s: s = s & \"b\": R = s & t", "aba"},
        {"s = \"a\": s = s & Null & 1.5: R = s", "a1,5"},
        {"s = 1: s = s & 2: R = TypeName(s) & s", "String12"},
        {"Function F(): x = x & \"!\": F = \"f\": End Function\nx = \"a\": x = x & F(): R = x", "af"},
        {"For i = 1 To 5: s = s & i & \",\": Next: R = s", "1,2,3,4,5,"},
        {"Rem Kommentar\nR = 5 ' noch einer", "5"},
    });
}

TEST_F(VbScriptTest, ArithmeticErrorsCarryVbNumbers) {
    // Most failures report column 1, the start of the statement. The Null case reports 1:11
    // because "y = CStr(x)" starts at column 11, after "x = Null: ". 0 / 0 counts as an overflow,
    // not a division by zero.
    checkAll([this](const char* c) { return result(c); }, {
        {"R = 1 / 0", "Fehler 1:1 Division durch Null"},
        {"R = 5 \\ 0", "Fehler 1:1 Division durch Null"},
        {"R = 5 Mod 0", "Fehler 1:1 Division durch Null"},
        {"R = 0 / 0", "Fehler 1:1 Überlauf"},
        {"R = \"abc\" * 2", "Fehler 1:1 Typen unverträglich"},
        {"R = CInt(40000)", "Fehler 1:1 Überlauf"},
        {"R = 10 ^ 400", "Fehler 1:1 Überlauf"},
        {"x = Null: y = CStr(x)", "Fehler 1:11 Unzulässige Verwendung von Null"},
        {"R = Sqr(-1)", "Fehler 1:1 Ungültiger Prozeduraufruf oder ungültiges Argument"},
    });
}

TEST_F(VbScriptTest, ControlStatements) {
    // Step -3 from 10 visits 10, 7, 4 and 1. After a loop the counter holds one step past the end,
    // so "For i = 1 To 3" leaves 4. When the start is already past the end, the body never runs
    // and the counter keeps its start value of 5. In a one-line If, everything after Then up to
    // Else belongs to the Then branch.
    checkAll([this](const char* c) { return result(c); }, {
        {"x = 5\nIf x > 10 Then\n  R = \"a\"\nElseIf x > 3 Then\n  R = \"b\"\nElse\n  R = \"c\"\nEnd If", "b"},
        {"x = 1\nIf x = 1 Then R = \"y\": R = R & \"z\" Else R = \"n\"", "yz"},
        {"x = 2\nIf x = 1 Then R = \"y\": R = R & \"z\" Else R = \"n\": R = R & \"m\"", "nm"},
        {"If 1 Then If 0 Then R = \"a\" Else R = \"b\"", "b"},
        {"If 1 Then R = \"a\": R = R & \"b\" End If", "ab"},
        {"If 0 Then R = \"a\" Else R = \"b\" End If: R = R & \"c\"", "bc"},
        {"For i = 10 To 1 Step -3: R = R & i & \",\": Next", "10,7,4,1,"},
        {"For i = 1 To 3: Next: R = i", "4"},
        {"For i = 5 To 1: R = \"nie\": Next: R = R & i", "5"},
        {"For x = 0 To 1 Step 0.25: s = s + x: Next: R = s", "2,5"},
        // The bounds are read once; the body may change the counter.
        {"n = 3\nFor i = 1 To n\n  n = 10: c = c + 1\nNext\nR = c", "3"},
        {"For i = 1 To 10\n  i = i + 1: c = c + 1\nNext\nR = c", "5"},
        {"a = Array(1, 2, 3): For Each v In a: s = s + v: Next: R = s", "6"},
        {"i = 0: Do While i < 5: i = i + 2: Loop: R = i", "6"},
        {"i = 10: Do: i = i + 1: Loop Until True: R = i", "11"},
        {"i = 0: Do: i = i + 1: Loop While i < 3: R = i", "3"},
        {"i = 0: Do Until i >= 4: i = i + 1: Loop: R = i", "4"},
        {"i = 0: While i < 3: i = i + 1: Wend: R = i", "3"},
        {"For i = 1 To 10\n  If i = 4 Then Exit For\nNext\nDo\n  j = j + 1\n  If j = 7 Then Exit Do\nLoop\nR = i & \",\" & j", "4,7"},
        // Exit Do inside a For inside a Do leaves both the For and the Do.
        {"Do\n  For i = 1 To 5\n    If i = 2 Then Exit Do\n  Next\n  R = \"nie\"\nLoop\nR = R & i", "2"},
        {"Function Kind(x)\n  Select Case x\n    Case 1, 2: Kind = \"klein\"\n    Case 3 To 5: Kind = \"mittel\"\n"
         "    Case \"a\": Kind = \"text\"\n    Case Is > 100: Kind = \"riesig\"\n    Case Else: Kind = \"sonst\"\n"
         "  End Select\nEnd Function\nR = Kind(2) & Kind(4) & Kind(500) & Kind(\"a\") & Kind(50)",
         "kleinmittelriesigtextsonst"},
        {"Select Case \"b\"\nCase \"a\"\n  R = 1\nEnd Select\nR = R & \"x\"", "x"},
    });
}

TEST_F(VbScriptTest, ProceduresPassByReferenceUnlessToldOtherwise) {
    // Worked left-to-right case: x starts at 1. In "x + Bump()" x is read as 1, then Bump raises
    // it to 11 and returns 1, giving 2. In "Bump() + x" Bump first raises x to 21 and returns 1,
    // giving 22. "Inc (x)" passes a copy, so x stays 1, while y and z become 2.
    checkAll([this](const char* c) { return result(c); }, {
        {"Sub Twice(a, ByVal b)\n  a = a * 2: b = b * 2\nEnd Sub\nx = 3: y = 4\nTwice x, y\nR = x & \",\" & y", "6,4"},
        // A bracketed argument is a value, Call keeps the reference.
        {"Sub Inc(a): a = a + 1: End Sub\nx = 1: Inc (x): y = 1: Call Inc(y): z = 1: Inc z\nR = x & y & z", "122"},
        {"Sub Inc(ByRef a): a = a + 1: End Sub\nx = 1: Inc x + 0\nR = x", "1"},
        {"Function Fak(n)\n  If n <= 1 Then Fak = 1 Else Fak = n * Fak(n - 1)\nEnd Function\nR = Fak(10)", "3628800"},
        {"Function F(x)\n  F = \"a\"\n  If x Then Exit Function\n  F = \"b\"\nEnd Function\nR = F(True) & F(False)", "ab"},
        {"Sub S(x)\n  If x Then Exit Sub\n  R = R & \"s\"\nEnd Sub\nS True: S False", "s"},
        {"Sub SetIt: g = 5: End Sub\ng = 1\nSetIt\nR = g", "5"},
        {"Sub L: Dim h: h = 5: End Sub\nL\nR = \"[\" & h & \"]\"", "[]"},
        {"Function Empty0(): End Function\nR = TypeName(Empty0())", "Empty"},
        {"Private Function Add(a, b)\n  Add = a + b\nEnd Function\nR = Add(2, 3) + Add(Add(1, 1), 1)", "8"},
        {"Call Later()\nSub Later(): R = \"spät\": End Sub", "spät"},
        {"Function Max(a, b): If a > b Then Max = a Else Max = b\nEnd Function\nR = Max(3, 7)", "7"},
        {"Sub Swap(a, b): Dim t: t = a: a = b: b = t: End Sub\nx = \"1\": y = \"2\": Swap x, y: R = x & y", "21"},
        // Operands are read left to right: a call on the right sees the
        // variable after the left one was read.
        {"Function Bump(): x = x + 10: Bump = 1: End Function\nx = 1: R = x + Bump() & \"|\" & Bump() + x", "2|22"},
        {"Dim arr(2)\nSub Fill(a): a(1) = \"f\": End Sub\nFill arr\nR = arr(1)", "f"},
        {"Function MakeList(): MakeList = Array(\"a\", \"b\"): End Function\nR = MakeList()(1) & Split(\"x y z\")(2) & Array(Array(1, 2))(0)(1)",
         "bz2"},
        {"R = Len(\"abc\")(0)", "Fehler 1:1 Typen unverträglich"},
    });
}

TEST_F(VbScriptTest, ArraysAndDeclarations) {
    // ReDim Preserve may only grow the last dimension. Changing the first one fails at 1:16, where
    // the second ReDim starts. UBound on an unsized dynamic array fails at column 10. Erase on a
    // fixed array empties its items but keeps the bounds, so UBound stays 2.
    checkAll([this](const char* c) { return result(c); }, {
        {"Dim a()\nReDim a(2)\na(0) = \"x\": a(2) = \"z\"\nReDim Preserve a(4)\na(4) = \"w\"\nR = UBound(a) & a(0) & a(2) & a(4) & LBound(a)",
         "4xzw0"},
        {"Dim m(2, 3)\nFor i = 0 To 2: For j = 0 To 3: m(i, j) = i * 10 + j: Next: Next\n"
         "R = m(2, 3) & \",\" & m(1, 2) & \",\" & UBound(m, 2) & \",\" & UBound(m, 1)", "23,12,3,2"},
        {"ReDim m(1, 1): m(0, 1) = 5: ReDim Preserve m(1, 3): R = m(0, 1) & UBound(m, 2)", "53"},
        // Arrays are values: a copy does not share its items.
        {"a = Array(1, 2): b = a: b(0) = 9: R = a(0) & b(0)", "19"},
        {"Dim f(2): f(1) = 5: Erase f: R = IsEmpty(f(1)) & UBound(f)", "Wahr2"},
        {"a = Array(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12): R = UBound(a) & a(11)", "1112"},
        {"a = Array(): R = UBound(a)", "-1"},
        {"Dim a(): For Each v In a: n = n + 1: Next: R = \"[\" & n & \"]\"", "[]"},
        {"Dim a(): R = UBound(a)", "Fehler 1:10 Index außerhalb des gültigen Bereichs"},
        {"Dim a(1): a(0) = Array(1, Array(\"tief\")): x = a(0): y = x(1): R = y(0)", "tief"},
        {"Const Pi2 = 6.28, Name = \"n\": R = Pi2 & Name", "6,28n"},
        {"Const Neg = -5: Const Both = \"a\" & \"b\": R = Neg & Both", "-5ab"},
        {"Dim a, b, c: a = 1: b = 2: c = a + b: R = c", "3"},
        // For Each walks the items in storage order: the first index fastest.
        {"Dim m(1, 1): m(0, 0) = 1: m(1, 0) = 2: m(0, 1) = 3: m(1, 1) = 4: For Each v In m: s = s & v: Next: R = s", "1234"},
        {"ReDim m(1, 1): ReDim Preserve m(2, 1)", "Fehler 1:16 Index außerhalb des gültigen Bereichs"},
        {"Set o = Nothing: R = (o Is Nothing) & IsObject(o) & (Brenko Is Nothing)", "WahrWahrFalsch"},
        {"d = #2026-12-14#: R = (d = \"14.12.2026\") & (d < \"15.12.2026\")", "WahrWahr"},
    });
}

TEST_F(VbScriptTest, OnErrorResumeNextAndTheErrObject) {
    checkAll([this](const char* c) { return result(c); }, {
        {"On Error Resume Next\nx = 1 / 0\nR = Err.Number & \"|\" & Err.Description\nErr.Clear\nR = R & \"|\" & Err.Number",
         "11|Division durch Null|0"},
        {"On Error Resume Next\nErr.Raise 1000, \"Quelle\", \"Eigener Fehler\"\nR = Err.Number & Err.Source & Err.Description\n"
         "On Error GoTo 0\nR = R & Err", "1000QuelleEigener Fehler0"},
        {"Function Bad(): Bad = 1 / 0: R = \"nicht hier\": End Function\nOn Error Resume Next\nx = Bad()\nR = R & \"weiter \" & Err.Number",
         "weiter 11"},
        // The handler belongs to the procedure that switched it on.
        {"Sub Quiet: On Error Resume Next: x = 1 / 0: R = \"still \" & Err.Number: End Sub\nQuiet\nR = R & \"|\" & (1 / 0)",
         "Fehler 3:1 Division durch Null"},
        {"On Error Resume Next\nR = \"a\"\nR = R & Undefiniert(1)\nR = R & \"b\"", "ab"},
        {"On Error Resume Next\nErr.Raise 13\nR = Err.Description", "Typen unverträglich"},
        // A failing condition lets the block run, as VBScript goes on with
        // the statement after the failed one.
        {"On Error Resume Next\nIf 1 / 0 Then R = \"drin\"\nR = R & Err.Number", "drin11"},
        {"On Error Resume Next\nIf False Then\nElseIf CInt(\"x\") Then\n  R = \"zwei\"\nEnd If\nR = R & Err.Number", "zwei13"},
        {"On Error Resume Next\nx = CInt(\"abc\")\nR = Err.Number\nOn Error GoTo 0\ny = 1 / 0", "Fehler 5:1 Division durch Null"},
        {"Err.Raise vbObjectError + 1, \"Q\", \"eigen\"", "Fehler 1:1 eigen"},
        {"Err.Raise 5", "Fehler 1:1 Ungültiger Prozeduraufruf oder ungültiges Argument"},
    });
}

TEST_F(VbScriptTest, TextFunctions) {
    // Worked Replace cases: start 3 on "abcabc" returns only the part from position 3, "cabc",
    // which loses its b and becomes "cac". A count of 2 on "aaa" gives "bba". Compare mode 1 makes
    // InStr find "b" in "ABC" at 2, and makes Replace and StrComp ignore case.
    checkAll([this](const char* c) { return result(c); }, {
        {"R = Len(\"Hallo\") & Left(\"Hallo\", 2) & Right(\"Hallo\", 2) & Mid(\"Hallo\", 2, 3) & Mid(\"Hallo\", 4)", "5Haloalllo"},
        {"R = Mid(\"abc\", 5) & \"|\" & Left(\"abc\", 10) & \"|\" & Len(12345)", "|abc|5"},
        {"R = InStr(\"abcabc\", \"c\") & InStr(4, \"abcabc\", \"c\") & InStr(\"abc\", \"x\") & InStrRev(\"abcabc\", \"b\") & InStr(1, \"ABC\", \"b\", 1)",
         "36052"},
        {"R = Replace(\"a-b-c\", \"-\", \"+\") & Replace(\"aXbxc\", \"x\", \"_\", 1, -1, 1) & Replace(\"abcabc\", \"b\", \"\", 3) & Replace(\"aaa\", \"a\", \"b\", 1, 2)",
         "a+b+ca_b_ccacbba"},
        {"R = UCase(\"äbß\") & LCase(\"ÄB\") & \"[\" & Trim(\"  x  \") & \"][\" & LTrim(\" y \") & \"][\" & RTrim(\" z \") & \"]\"",
         "ÄBßäb[x][y ][ z]"},
        {"R = Space(2) & String(3, \"ab\") & String(2, 65) & StrReverse(\"abc\")", "  aaaAAcba"},
        {"R = StrComp(\"a\", \"b\") & StrComp(\"B\", \"b\", 1) & StrComp(\"b\", \"a\")", "-101"},
        {"p = Split(\"a,b,,c\", \",\"): R = UBound(p) & Join(p, \"|\") & UBound(Split(\"\")) & Join(Split(\"x y\"))", "3a|b||c-1x y"},
        {"p = Split(\"a,b,c\", \",\", 2): R = UBound(p) & p(1)", "1b,c"},
        {"R = Chr(65) & Asc(\"a\") & ChrW(8364) & AscW(\"€\") & Chr(128) & Asc(\"€\")", "A97€8364€128"},
        {"R = Join(Filter(Array(\"Apfel\", \"Birne\", \"apfelsaft\"), \"apfel\", True, 1), \",\") & \"|\" & Join(Filter(Array(\"Apfel\", \"Birne\", \"apfelsaft\"), \"Apfel\", False), \",\")",
         "Apfel,apfelsaft|Birne,apfelsaft"},
        {"R = Len(Null) & IsNull(Left(Null, 1)) & IsNull(UCase(Null))", "WahrWahr"},
        {"R = Left(\"abc\", -1)", "Fehler 1:1 Ungültiger Prozeduraufruf oder ungültiges Argument"},
        {"R = Asc(\"\")", "Fehler 1:1 Ungültiger Prozeduraufruf oder ungültiges Argument"},
    });
}

TEST_F(VbScriptTest, ConversionsInTheGermanLocale) {
    // CInt and CLng round halves to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2. Under de_DE,
    // "1.234,5" reads the dot as a thousands separator. A Single divided by an Integer prints with
    // Double precision, but Single by Single prints only 7 digits. Hex(-1) gives FFFF as an
    // Integer and FFFFFFFF when written -1&.
    checkAll([this](const char* c) { return result(c); }, {
        {"R = CInt(2.5) & CInt(3.5) & CInt(\"12\") & CLng(-2.5)", "2412-2"},
        {"R = CDbl(\"1,5\") + 1", "2,5"},
        {"R = CDbl(\"1.234,5\")", "1234,5"},
        {"R = CStr(1.5) & \"|\" & CStr(1E+20) & \"|\" & CStr(0.00001) & \"|\" & CStr(-0.5)", "1,5|1E+20|1E-05|-0,5"},
        {"R = CSng(1) / 3", "0,333333333333333"},
        {"R = CStr(CSng(1) / CSng(3))", "0,3333333"},
        {"R = Int(-1.5) & Fix(-1.5) & Int(1.7) & Round(2.5) & Round(3.5) & \"|\" & Round(2.567, 2) & \"|\" & Round(-2.5)",
         "-2-1124|2,57|-2"},
        {"R = Abs(-3) & Sgn(-2) & Sgn(0) & Hex(255) & Hex(-1) & Oct(8) & Hex(-1&)", "3-10FFFFFF10FFFFFFFF"},
        {"R = IsNumeric(\"1,5\") & IsNumeric(\"abc\") & IsNumeric(Empty) & IsDate(\"14.12.2026\") & IsArray(Array()) & IsObject(Brenko)",
         "WahrFalschWahrWahrWahrWahr"},
        {"R = VarType(\"x\") & VarType(1) & VarType(Array()) & VarType(Null) & TypeName(Nothing) & TypeName(CByte(3)) & TypeName(CCur(1)) & TypeName(CSng(1))",
         "8282041NothingByteCurrencySingle"},
        {"R = CBool(\"Wahr\") & CBool(0) & CBool(\"True\") & CBool(5)", "WahrFalschWahrWahr"},
        {"R = CCur(1.23456)", "1,2346"},
        {"R = CByte(256)", "Fehler 1:1 Überlauf"},
        {"R = CInt(-32768.4) & CLng(2147483647.4)", "-327682147483647"},
        {"R = CInt(-32768.6)", "Fehler 1:1 Überlauf"},
        {"R = CLng(2147483648#)", "Fehler 1:1 Überlauf"},
        {"Var(\"X\") = Array(1)", "Fehler 1:1 Typen unverträglich"},
        {"R = CLng(\"x\")", "Fehler 1:1 Typen unverträglich"},
    });
}

TEST_F(VbScriptTest, DatesInTheGermanLocale) {
    // 14.12.2026 is a Monday, as the FormatDateTime case shows, so Weekday gives 2 when Sunday is
    // day 1 and 1 with vbMonday. Adding a month to 31 January clamps to 28 February. DateSerial
    // with month 13 rolls into the next year, and day 0 steps back to the last day of the month
    // before.
    checkAll([this](const char* c) { return result(c); }, {
        {"R = CStr(#2026-12-14#)", "14.12.2026"},
        {"R = CStr(#12/14/2026#)", "14.12.2026"},
        {"R = CStr(#2026-12-14 14:30:00#) & \"|\" & #2:05 PM#", "14.12.2026 14:30:00|14:05:00"},
        {"d = DateSerial(2026, 12, 14): R = Year(d) & \"-\" & Month(d) & \"-\" & Day(d) & \" \" & Weekday(d) & \" \" & Weekday(d, vbMonday)",
         "2026-12-14 2 1"},
        {"R = DateAdd(\"m\", 1, #2026-01-31#) & \"|\" & DateAdd(\"d\", -14, #2026-12-14#) & \"|\" & DateAdd(\"h\", 25, #2026-12-14#)",
         "28.02.2026|30.11.2026|15.12.2026 01:00:00"},
        {"R = DateAdd(\"yyyy\", 1, #2024-02-29#) & \"|\" & DateAdd(\"ww\", 1, #2026-12-28#)", "28.02.2025|04.01.2027"},
        {"R = DateDiff(\"d\", #2026-12-01#, #2026-12-14#) & \"|\" & DateDiff(\"m\", #2026-01-31#, #2026-02-01#) & \"|\" & DateDiff(\"yyyy\", #2025-12-31#, #2026-01-01#) & \"|\" & DateDiff(\"n\", #10:00#, #11:30#) & \"|\" & DateDiff(\"d\", #2026-12-14#, #2026-12-01#)",
         "13|1|1|90|-13"},
        {"R = FormatDateTime(#2026-12-14#, 1) & \"|\" & FormatDateTime(#14:05:09#, 4) & \"|\" & FormatDateTime(#2026-12-14#, vbShortDate) & \"|\" & FormatDateTime(#14:05:09#, 3)",
         "Montag, 14. Dezember 2026|14:05|14.12.2026|14:05:09"},
        {"R = MonthName(3) & WeekdayName(1) & WeekdayName(2, True) & MonthName(12, True)", "MärzSonntagMoDez"},
        {"R = DateSerial(2026, 13, 1) & \"|\" & TimeSerial(14, 90, 0) & \"|\" & DateSerial(2026, 3, 0)", "01.01.2027|15:30:00|28.02.2026"},
        {"R = DatePart(\"q\", #2026-08-01#) & DatePart(\"y\", #2026-02-01#) & DatePart(\"ww\", #2026-01-04#)", "3322"},
        {"R = (CDate(\"14.12.2026\") = #2026-12-14#) & \"|\" & DateValue(\"14.12.2026 10:00\") & \"|\" & TimeValue(\"14.12.2026 10:00\")",
         "Wahr|14.12.2026|10:00:00"},
        {"R = FormatNumber(1234.5) & \"|\" & FormatNumber(-0.5, 1) & \"|\" & FormatCurrency(3) & \"|\" & FormatPercent(0.25, 0) & \"|\" & FormatNumber(-1234.567, 2, , -1)",
         "1.234,50|-0,5|3,00 €|25%|(1.234,57)"},
        {"R = Hour(#14:30:15#) & Minute(#14:30:15#) & Second(#14:30:15#)", "143015"},
        // Differences count the boundaries crossed, not whole units.
        {"R = DateDiff(\"h\", #2026-12-14 23:59:00#, #2026-12-15 00:01:00#) & DateDiff(\"ww\", #2026-12-12#, #2026-12-14#) & DateDiff(\"w\", #2026-12-01#, #2026-12-14#) & DateDiff(\"s\", #10:00:00#, #10:01:01#)",
         "11161"},
        // Before day 0 the fraction still counts forward from midnight.
        {"R = TimeSerial(-1, 0, 0) & \"|\" & CDbl(TimeSerial(-1, 0, 0)) & \"|\" & DateSerial(26, 1, 1) & \"|\" & Year(\"14.12.2026\")",
         "29.12.1899 23:00:00|-1,95833333333333|01.01.2026|2026"},
        {"R = TypeName(Now) & TypeName(Date) & TypeName(Time) & TypeName(Timer) & (Now >= Date)", "DateDateDateSingleWahr"},
    });
}

TEST_F(VbScriptTest, RandomNumbersRepeatFromTheSameSeed) {
    // Rnd with a negative argument followed by Randomize with the same seed restarts the same
    // sequence, so a and b must match. Both must also lie in [0, 1).
    EXPECT_EQ(result("Rnd -1: Randomize 5: a = Rnd: Rnd -1: Randomize 5: b = Rnd: R = (a = b) & (a >= 0) & (a < 1)"),
              q("WahrWahrWahr"));
    // Rnd(0) repeats the number drawn last without advancing, and the next plain Rnd must differ
    // from it.
    EXPECT_EQ(result("x = Rnd: R = (Rnd(0) = x) & (Rnd <> x)"), q("WahrWahr"));
}

TEST_F(VbScriptTest, TheBrenkoObjectCallsTheHost) {
    // Stored under the upper-case name. The script reads it back as both "in" and "IN", and the
    // expected "abcabc" requires both spellings to find it.
    host.vars.insert(QStringLiteral("IN"), QStringLiteral("abc"));
    host.labels << QStringLiteral("Da");
    host.onCall = [this](const QString&) { host.vars.insert(QStringLiteral("GERUFEN"), QStringLiteral("1")); };
    const script::ScriptOutcome o = RunVbModule(q(
        "Brenko.Var(\"X\") = 1.5\r\n"
        "Var(\"Y\") = Brenko.Var(\"in\") & Var(\"IN\")\r\n"
        "Brenko.Aufruf \"Marke\"\r\n"
        "Aufruf(\"Zweite\")\r\n"
        "Var(\"Z\") = Var(\"GERUFEN\") & Brenko.GeheZu(\"Da\") & GeheZu(\"Fehlt\") & \"[\" & Brenko.Version & \"]\"\r\n"
        "Brenko.RaiseError \"Text\", \"Titel\", True, False\r\n"
        "Set b = Brenko\r\n"
        "b.Var(\"W\") = b.Var(\"IN\") & TypeName(b)\r\n"
        "Var \"V\", \"zwei Argumente\"\r\n"),
        {}, host);
    // RaiseError is only handed to the host and logged. It does not fail the run, so the whole
    // script reaches its end.
    EXPECT_EQ(failureText(o), q("ok"));
    // The script assigned 1.5, and the host receives it as German text with a decimal comma.
    EXPECT_EQ(host.vars.value("X"), q("1,5"));
    EXPECT_EQ(host.vars.value("Y"), q("abcabc"));
    // GeheZu gives Wahr for the known label "Da" and Falsch for "Fehlt". Version contributes
    // nothing between the brackets with this host.
    EXPECT_EQ(host.vars.value("Z"), q("1WahrFalsch[]"));
    EXPECT_EQ(host.vars.value("W"), q("abcObject"));
    EXPECT_EQ(host.vars.value("V"), q("zwei Argumente"));
    // The log keeps call order. Aufruf and GeheZu log the same way whether called through Brenko
    // or bare, and RaiseError logs its two truths as 1 and 0.
    EXPECT_EQ(host.log, QStringList({q("Aufruf Marke"), q("Aufruf Zweite"), q("GeheZu Da"), q("GeheZu Fehlt"),
                                     q("RaiseError Text|Titel|1|0")}));
}

// A label that Aufruf raises may run VBScript again: each run has its own
// variables and its own Err.
TEST_F(VbScriptTest, AufrufMayRunCodeAgain) {
    host.onCall = [this](const QString& label) {
        const script::ScriptOutcome inner =
            RunVbModule(q("x = \"innen\": Var(\"INNEN\") = x & Err.Number\r\nErr.Raise 9"), {}, host);
        host.vars.insert(QStringLiteral("INNERFEHLER"), label + u' ' + failureText(inner));
    };
    // After the nested run the outer x is still "aussen" and its Err.Number is still 11. The inner
    // failure neither leaks into nor clears the outer state.
    EXPECT_EQ(result("On Error Resume Next\nx = \"aussen\": y = 1 / 0\nAufruf \"L\"\nR = x & Err.Number"), q("aussen11"));
    EXPECT_EQ(host.vars.value("INNEN"), q("innen0"));
    // Error number 9 shows up as the out-of-range text. Its position 2:1 is the Err.Raise line of
    // the inner program.
    EXPECT_EQ(host.vars.value("INNERFEHLER"), q("L 2:1 Index außerhalb des gültigen Bereichs"));
}

TEST_F(VbScriptTest, DialogsGoThroughTheHost) {
    // The answer MsgBox returns to the script, which is why a becomes 6.
    host.messageAnswer = 6;
    host.inputAnswer = q("Eingabe");
    // vbYesNo + vbQuestion reaches the host as 36. The statement form of MsgBox passes 0 buttons
    // and an empty title, as the log shows.
    EXPECT_EQ(result("a = MsgBox(\"Frage?\", vbYesNo + vbQuestion, \"Titel\")\nMsgBox \"Nur so\"\nR = a & InputBox(\"Name?\", \"T\", \"Vorgabe\")"),
              q("6Eingabe"));
    // Without an answer, InputBox yields empty text, so the brackets stay empty. The log keeps
    // growing across both result calls because the host is shared.
    host.inputAnswer.reset();
    EXPECT_EQ(result("R = \"[\" & InputBox(\"Noch?\") & \"]\""), q("[]"));
    EXPECT_EQ(host.log, QStringList({q("MsgBox Frage?|36|Titel"), q("MsgBox Nur so|0|"), q("InputBox Name?|T|Vorgabe"),
                                     q("InputBox Noch?||")}));
}

TEST_F(VbScriptTest, SyntaxErrorsAreFoundBeforeAnythingRuns) {
    struct Row {
        const char* code;
        const char* expected;
    };
    // Worked position: "x = (1 + 2" is 10 characters long, so the missing bracket is reported at
    // column 11, just past the end. A missing End If is reported at 4:1, the empty line after the
    // final line break.
    const Row rows[] = {
        {"MsgBox \"a\"\nIf x Then\nx = 1\n", "4:1 'End If' erwartet"},
        {"MsgBox \"a\"\nx = (1 + 2", "2:11 ')' erwartet"},
        {"For i = 1 To 3\nx = 1", "2:6 'Next' erwartet"},
        {"x = \"abc", "1:5 Nicht abgeschlossene Zeichenfolgenkonstante"},
        {"Do\nLoop Until", "2:11 Ausdruck erwartet"},
        {"x = 1 +", "1:8 Ausdruck erwartet"},
        {"Exit Do", "1:1 'Exit Do' außerhalb einer 'Do'-Schleife"},
        {"Sub S\nExit Function\nEnd Sub", "2:1 Ungültige 'Exit'-Anweisung"},
        {"x = 1 $ 2", "1:7 Ungültiges Zeichen"},
        {"Sub A\nSub B\nEnd Sub\nEnd Sub", "2:1 Prozedurdefinition ist hier nicht zulässig"},
        {"If 1 Then\nSub B\nEnd Sub\nEnd If", "2:1 Prozedurdefinition ist hier nicht zulässig"},
        {"Dim x: x = Len()", "1:12 Falsche Anzahl an Argumenten: 'Len'"},
        {"Const K = 1: K = 2", "1:14 Unzulässige Zuweisung: 'K'"},
        {"Sub S\nEnd Sub\nS = 1", "3:1 Unzulässige Zuweisung: 'S'"},
        {"x = 1 2", "1:7 Anweisungsende erwartet"},
        {"Loop", "1:1 Syntaxfehler"},
        {"End If", "1:1 Syntaxfehler"},
        {"Select Case 1\nCase Else\nCase 2\nEnd Select", "3:1 'End Select' erwartet"},
        {"Sub S\nEnd Sub\nSub s\nEnd Sub", "3:1 Name bereits definiert"},
        {"x = #31.12.2026#", "1:5 Ungültiges Datum"},
        {"On Error GoTo Marke", "1:1 On Error GoTo ist in dieser Laufzeitumgebung nicht verfügbar"},
    };
    for (const Row& r : rows) {
        // The log is cleared for each row because the host is shared. The following check then
        // proves that no statement ran; rows that begin with MsgBox would otherwise have logged a
        // call.
        host.log.clear();
        EXPECT_EQ(failure(q(r.code)), q(r.expected)) << r.code;
        EXPECT_TRUE(host.log.isEmpty()) << r.code;
    }
}

TEST_F(VbScriptTest, UnavailableConstructsAreNamed) {
    // The column points at the rejected construct itself, for example column 9 for CreateObject
    // after "Set o = ". These failures are reported at the construct's position, just like the
    // syntax errors above.
    const char* const rows[][2] = {
        {"Set o = CreateObject(\"Scripting.FileSystemObject\")", "1:9 CreateObject"},
        {"x = 1\nClass Foo\nEnd Class", "2:1 Class"},
        {"With x\nEnd With", "1:1 With"},
        {"Execute \"x = 1\"", "1:1 Execute"},
        {"ExecuteGlobal \"x = 1\"", "1:1 ExecuteGlobal"},
        {"x = Eval(\"1+1\")", "1:5 Eval"},
        {"Set x = New Foo", "1:9 New"},
        {"x = 1: y = GetObject(\"a\")", "1:12 GetObject"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(failure(q(r[0])), q(r[1]) + q(" ist in dieser Laufzeitumgebung nicht verfügbar")) << r[0];
}

TEST_F(VbScriptTest, RunTimeErrorsNameTheStatement) {
    struct Row {
        const char* code;
        const char* expected;
    };
    // A failure inside a procedure reports the indented statement, 3:3. "Dim q(2): q(3) = 1"
    // reports column 11, where the assignment starts. Space(40000000) alone succeeds, but doubling
    // it fails at column 22, the start of "s = s & s".
    const Row rows[] = {
        {"x = 1\ny = \"a\" * 2", "2:1 Typen unverträglich"},
        {"Sub S\n  z = 1\n  z = 1 / 0\nEnd Sub\nS", "3:3 Division durch Null"},
        {"Dim a(1)\na(5) = 1", "2:1 Index außerhalb des gültigen Bereichs"},
        {"Dim q(2): q(3) = 1", "1:11 Index außerhalb des gültigen Bereichs"},
        {"Dim a(1, 1)\nx = a(1)", "2:1 Index außerhalb des gültigen Bereichs"},
        {"Dim a(1)\nReDim a(3)", "2:1 Dieses Datenfeld ist fixiert oder vorübergehend gesperrt"},
        {"x = Foo(1)", "1:1 Sub oder Function nicht definiert: 'Foo'"},
        {"x = 1\nx(0) = 2", "2:1 Typen unverträglich: 'x'"},
        {"x = Brenko.Gibtsnicht", "1:1 Objekt unterstützt diese Eigenschaft oder Methode nicht: 'Gibtsnicht'"},
        {"Set n = Nothing\nx = n.Var(\"a\")", "2:1 Objektvariable nicht festgelegt"},
        {"x = 5\ny = x.Var(\"a\")", "2:1 Objekt erforderlich"},
        {"For Each v In 5: Next", "1:1 Objekt ist keine Auflistung"},
        {"Sub S(a)\nEnd Sub\nS 1, 2", "3:1 Falsche Anzahl an Argumenten oder ungültige Eigenschaftszuweisung: 'S'"},
        {"Option Explicit\nDim a\na = 1\nb = 2", "4:1 Variable ist nicht definiert: 'b'"},
        {"Option Explicit\nSub S\n  Dim c: c = d\nEnd Sub\nS", "3:10 Variable ist nicht definiert: 'd'"},
        {"s = Space(40000000): s = s & s", "1:22 Nicht genügend Speicher"},
        {"s = String(70000000, \"x\")", "1:1 Nicht genügend Speicher"},
        {"ReDim a(100000, 100000)", "1:1 Nicht genügend Speicher"},
        {"RunMain", "1:1 Sub oder Function nicht definiert: 'RunMain'"},
    };
    // Each row runs on the same host with no reset, because none of these programs writes to it.
    for (const Row& r : rows) EXPECT_EQ(failure(q(r.code)), q(r.expected)) << r.code;
}

TEST_F(VbScriptTest, AHostValueAtTheTextCeilingCanBeReadButNotGrown) {
    // A host value exactly at the ceiling. It can be read and measured, and only growing it must
    // fail.
    host.vars.insert(QStringLiteral("GROSS"), QString(kMaxTextChars, u'x'));
    EXPECT_EQ(failure(q("s = Var(\"gross\")\nVar(\"L\") = Len(s & \"\")\nOn Error Resume Next\nt = s & \"y\"\n"
                        "Var(\"E\") = Err.Number & \" \" & Len(t)\nOn Error GoTo 0\nt = Replace(s, \"x\", \"xy\")")),
              q("7:1 Nicht genügend Speicher"));
    EXPECT_EQ(host.vars.value("L"), QString::number(kMaxTextChars));
    EXPECT_EQ(host.vars.value("E"), q("7 0"));
}

TEST_F(VbScriptTest, AProcedureRunsAfterTheModuleStatements) {
    // Module statements run first, then the named procedure, so A holds "modul" before Main
    // appends to it.
    const QString code = q("Var(\"A\") = \"modul\"\r\nSub Main()\r\n  Var(\"A\") = Var(\"A\") & \"+main\"\r\nEnd Sub\r\n");
    // The name "main" finds Sub Main, so the lookup ignores case.
    EXPECT_EQ(failureText(RunVbModule(code, q("main"), host)), q("ok"));
    EXPECT_EQ(host.vars.value("A"), q("modul+main"));
    // Problems with the named procedure have no place in the source, so they report 0:0. This
    // covers both a missing procedure and a wrong argument count.
    EXPECT_EQ(failureText(RunVbModule(code, q("Fehlt"), host)), q("0:0 Sub oder Function nicht definiert: 'Fehlt'"));
    EXPECT_EQ(failureText(RunVbModule(q("Sub Main(a)\r\nEnd Sub"), q("Main"), host)),
              q("0:0 Falsche Anzahl an Argumenten oder ungültige Eigenschaftszuweisung: 'Main'"));
    // Linux line ends and lone carriage returns are line breaks too.
    EXPECT_EQ(failureText(RunVbModule(q("x = 1\ry = 2\nVar(\"B\") = x + y"), {}, host)), q("ok"));
    EXPECT_EQ(host.vars.value("B"), q("3"));
}

TEST_F(VbScriptTest, OneStatementGivesItsValue) {
    struct Row {
        const char* code;
        const char* value;
        const char* failure;
    };
    // Each row's value is the text of its result. Assignments, statements, arrays and Null give
    // empty text, as does any failed statement. The repeated assignment to A shows that the same
    // statement can run again on the same host.
    const Row rows[] = {
        {"1 + 2", "3", "ok"},
        {"CStr(1.5) & \"x\"", "1,5x", "ok"},
        {"Var(\"A\") = 5", "", "ok"},
        {"Brenko.Aufruf \"L\"", "", "ok"},
        {"MsgBox(\"x\")", "1", "ok"},
        {"Var(\"A\") = 5", "", "ok"},
        {"Var(\"A\")", "5", "ok"},
        {"x = 3: Var(\"B\") = x * 2", "", "ok"},
        {"Array(1)", "", "ok"},
        {"Null", "", "ok"},
        {"x = ", "", "1:5 Ausdruck erwartet"},
        {"1 / 0", "", "1:1 Division durch Null"},
    };
    for (const Row& r : rows) {
        const script::ScriptOutcome o = RunVbStatement(q(r.code), host);
        EXPECT_EQ(failureText(o), q(r.failure)) << r.code;
        EXPECT_EQ(o.value, q(r.value)) << r.code;
    }
    // The statements share the host's variables across calls, so the writes from earlier rows
    // remain here.
    EXPECT_EQ(host.vars.value("A"), q("5"));
    EXPECT_EQ(host.vars.value("B"), q("6"));
    EXPECT_TRUE(host.log.contains(q("Aufruf L")));
}

TEST_F(VbScriptTest, DeepNestingFailsInsteadOfOverflowingTheStack) {
    const QString recursion = q("Function T(n)\n  If n = 0 Then T = 0 Else T = T(n - 1) + 1\nEnd Function\n");
    // A recursion depth of 500 is allowed and returns its count, 500.
    EXPECT_EQ(failure(recursion + q("Var(\"D\") = T(500)")), q("ok"));
    EXPECT_EQ(host.vars.value("D"), q("500"));
    // Column 28 is where "T = T(n - 1) + 1" begins after Else, the statement whose call exceeds
    // the depth.
    EXPECT_EQ(failure(recursion + q("x = T(10000)")), q("2:28 Zu viele verschachtelte Aufrufe"));
    // On Error does not catch it: the run ends.
    EXPECT_EQ(failure(q("Sub S: On Error Resume Next: S: End Sub\nS")), q("1:30 Zu viele verschachtelte Aufrufe"));

    // The failure points at column 104. The brackets start at column 5, so that is the hundredth
    // one, long before the ten-thousandth.
    const QString parens = q("x = ") + QString(10000, u'(') + q("1") + QString(10000, u')');
    EXPECT_EQ(failure(parens), q("1:104 Zu viele verschachtelte Ausdrücke oder Blöcke"));
    QString ifs;
    // Ten thousand nested blocks, each If left open, must fail on the nesting bound before the
    // missing End If matters.
    for (int k = 0; k < 10000; ++k) ifs += q("If 1 Then\n");
    EXPECT_TRUE(failure(ifs).endsWith(q("Zu viele verschachtelte Ausdrücke oder Blöcke")));
    EXPECT_TRUE(failure(q("x = ") + QString(10000, u'-') + q("1")).endsWith(q("Zu viele verschachtelte Ausdrücke oder Blöcke")));
    // Replacing every space yields ten thousand "Not " prefixes, which is a chain of unary
    // operators, each nested in the next.
    EXPECT_TRUE(failure(q("x = ") + QString(10000, u' ').replace(q(" "), q("Not ")) + q("1"))
                    .endsWith(q("Zu viele verschachtelte Ausdrücke oder Blöcke")));

    // Deep in nested handlers the stack may be short: the bound is the room
    // left, not only the count.
    runOnSmallStack(256 * 1024, [&] {
        // Even with only 256 KiB of stack, these runs must end with the nesting message and not
        // crash.
        EXPECT_TRUE(failure(recursion + q("x = T(10000)")).endsWith(q("Zu viele verschachtelte Aufrufe")));
        EXPECT_TRUE(failure(parens).endsWith(q("Zu viele verschachtelte Ausdrücke oder Blöcke")));
    });

    // Arrays in arrays: freeing them recurses, so their nesting is bounded.
    EXPECT_EQ(failure(q("For i = 1 To 100000: a = Array(a): Next")), q("1:22 Datenfelder zu tief verschachtelt"));
    // c = b copies the array, and storing b into c(0) nests one level deeper on each pass. Column
    // 10 is that store, "c(0) = b".
    EXPECT_EQ(failure(q("Dim b(0)\nFor i = 1 To 100000\n  c = b: c(0) = b: b = c\nNext")),
              q("3:10 Datenfelder zu tief verschachtelt"));
    // Three levels of nesting are well within the bound, and the innermost item is read back
    // through copies.
    EXPECT_EQ(failure(q("a = Array(Array(Array(\"innen\"))): x = a(0): y = x(0): Var(\"N\") = y(0)")), q("ok"));
    EXPECT_EQ(host.vars.value("N"), q("innen"));

    // A long flat chain is no nesting: it runs.
    QString chain = q("Var(\"C\") = 0");
    // One hundred thousand additions chain on one level rather than nesting, so the bound never
    // applies and the sum is 100000.
    for (int k = 0; k < 100000; ++k) chain += q(" + 1");
    EXPECT_EQ(failure(chain), q("ok"));
    EXPECT_EQ(host.vars.value("C"), q("100000"));
}

TEST_F(VbScriptTest, TheHostsInterruptionEndsEndlessCode) {
    // Each program loops forever: some without a body, some under On Error Resume Next, and one
    // that resets its counter or calls a Sub in a loop.
    const char* const endless[] = {
        "Do: Loop",
        "On Error Resume Next\nDo\n  x = 1 / 0\nLoop",
        "While True: Wend",
        "For i = 1 To 2: i = 1: Next",
        "Sub S: x = x + 1: End Sub\nOn Error Resume Next\nDo: S: Loop",
    };
    for (const char* code : endless) {
        // The counter is reset for each program because the host is shared.
        host.polls = 0;
        host.pollLimit = 3;
        const QString f = failure(q(code));
        EXPECT_TRUE(f.endsWith(q("Zeitüberschreitung nach 50 ms"))) << code << " " << f.toStdString();
        // With pollLimit 3, each program must be asked exactly four times before it ends. The run
        // must stop polling once it is interrupted, and On Error Resume Next must not catch the
        // timeout.
        EXPECT_EQ(host.polls, 4) << code;
    }
}

}  // namespace
}  // namespace brenko::test
