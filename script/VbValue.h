// The VBScript Variant: a tagged value with the language's subtypes, and the
// conversions and operators between them. Numbers and dates are written and
// read in the runtime's locale profile (platform/Locale.h), as the runtime
// itself writes them.
#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace brenko::script::vb {

// The numbers are those of VarType.
enum class Type : uint8_t {
    Empty = 0, Null = 1, Integer = 2, Long = 3, Single = 4, Double = 5, Currency = 6,
    Date = 7, String = 8, Object = 9, Missing = 10, Boolean = 11, Byte = 17, Array = 255
};

// The objects code can hold: Nothing and the two built-in objects.
enum class ObjectId : uint8_t { Nothing, Host, Err };

struct Array;

// A run-time error with VBScript's number; the description is ours.
struct Error {
    int number = 0;
    QString description;
    QString source;
};
[[noreturn]] void Raise(int number);
[[noreturn]] void Raise(int number, const QString& description);
// The description of a number this interpreter raises itself.
QString ErrorText(int number);

struct Value {
    Type type = Type::Empty;
    union {
        int64_t i;   // Integer, Long, Byte, Boolean (-1 / 0)
        double d;    // Single, Double, Currency, Date
        ObjectId obj;
    };
    QString s;
    std::shared_ptr<Array> arr;   // shared until written (copy on write)

    Value() : i(0) {}
    static Value integer(int64_t v) { Value r; r.type = Type::Integer; r.i = v; return r; }
    static Value longInt(int64_t v) { Value r; r.type = Type::Long; r.i = v; return r; }
    static Value number(double v) { Value r; r.type = Type::Double; r.d = v; return r; }
    static Value date(double v) { Value r; r.type = Type::Date; r.d = v; return r; }
    static Value boolean(bool v) { Value r; r.type = Type::Boolean; r.i = v ? -1 : 0; return r; }
    static Value text(QString v) { Value r; r.type = Type::String; r.s = std::move(v); return r; }
    static Value null() { Value r; r.type = Type::Null; return r; }
    static Value object(ObjectId id) { Value r; r.type = Type::Object; r.obj = id; return r; }
    // Integer when it fits 16 bits, else Long, else Double.
    static Value whole(int64_t v);

    bool isIntegral() const {
        return type == Type::Integer || type == Type::Long || type == Type::Byte || type == Type::Boolean;
    }
    bool isNumeric() const {
        return isIntegral() || type == Type::Double || type == Type::Single || type == Type::Currency ||
               type == Type::Date || type == Type::Empty;
    }
};

// Arrays: column-major, so that ReDim Preserve (which changes only the last
// dimension) keeps a prefix of the items.
struct Array {
    std::vector<int> upper;   // per dimension; lower bounds are 0
    std::vector<Value> items;
    bool fixed = false;       // declared with sizes by Dim: no ReDim
    int depth = 1;            // at least the nesting of arrays in its items
};

// How deep arrays may hold arrays: freeing them recurses once per level.
inline constexpr int kMaxArrayNesting = 1000;
// The depth an array takes on holding v; error 28 past the bound.
int DepthHolding(const Value& v);

// Most items an array may hold: beyond it an array is error 7.
inline constexpr int64_t kMaxArrayItems = 4 * 1024 * 1024;
std::shared_ptr<Array> MakeArray(const std::vector<int>& upper);
// The item at the indices; error 9 outside the bounds.
Value& ArrayItem(Array& a, const Value* indices, int count);
// Makes v's array its own before a write.
Array& OwnArray(Value& v);

// Conversions; errors 13 (type), 94 (Null), 6 (overflow) as VBScript has them.
double ToDouble(const Value& v);
int64_t ToLong(const Value& v);             // rounded to even, Long range
int64_t ToInteger(const Value& v);          // Integer range
bool ToBool(const Value& v);
QString ToText(const Value& v);             // Null: error 94
QString ToTextOrEmpty(const Value& v);      // Null: ""
double ToDate(const Value& v);
QString NumberText(double d, int significant);
QString DateText(double serial);
// A text as a number in the locale (with "&H", "&O"); false if it is none.
bool TextToNumber(const QString& text, double& out);
bool TextToDate(const QString& text, double& out);
QString TypeName(const Value& v);
int VarType(const Value& v);
// Rounds half to even, as CInt and the integer operators do.
double RoundEven(double d);

// The length of a text about to be built: error 7 past the text ceiling.
void CheckTextLength(int64_t chars);

enum class Op : uint8_t {
    Add, Sub, Mul, Div, IntDiv, Mod, Pow, Concat,
    Eq, Ne, Lt, Gt, Le, Ge, Is,
    And, Or, Xor, Eqv, Imp
};
Value Binary(Op op, const Value& a, const Value& b, bool literalA = false, bool literalB = false);
Value Negate(const Value& a);
Value Not(const Value& a);
// -1, 0, 1, or 2 when either side is Null. A literal side makes a mixed
// number-text comparison numeric.
int Compare(const Value& a, const Value& b, bool literalA, bool literalB, bool textCompare = false);

}  // namespace brenko::script::vb
