#pragma once

#include <compare>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/DateTime.h"
#include "foundation/Exceptions.h"

namespace quillon {

// Raised by a failed conversion of a variable ("Illegal type conversion on <name>")
// and by operators that have no result ("Division by zero", "Integer overflow").
class EScriptException : public Exception {
public:
    using Exception::Exception;
};

enum TVariableType : std::uint8_t {
    vtNone = 0,
    vtBoolean = 1,
    vtInteger = 2,
    vtFloat = 3,
    vtDateTime = 4,
    vtString = 5,
};

// A named value of one of the types above. Reading it as another type converts;
// a text that does not convert raises EScriptException. An empty variable
// (vtNone) reads as false, 0 and "".
//
// Texts are independent of the user's locale so that they can be stored and read
// back: a float is written as the shortest text that reads back to the same
// double, with "." as decimal point; a date-time as "YYYY-MM-DD hh:mm:ss" (read
// back in that form or as a date alone). Floats and date-times read as integers
// are rounded half away from zero. As a boolean a text is true when it is a whole
// number other than 0 or begins with "T", "t", "Y" or "y".
class TCustomVariable {
public:
    using ChangeHandler = std::function<void(TCustomVariable&)>;

    TCustomVariable() = default;
    explicit TCustomVariable(std::string name) : name_(std::move(name)) {}
    virtual ~TCustomVariable() = default;
    TCustomVariable(const TCustomVariable&) = default;
    TCustomVariable& operator=(const TCustomVariable&) = default;
    TCustomVariable(TCustomVariable&&) noexcept = default;
    TCustomVariable& operator=(TCustomVariable&&) noexcept = default;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    TVariableType Type() const { return type_; }
    bool IsEmpty() const { return type_ == vtNone; }

    bool AsBoolean() const;
    std::int64_t AsInteger() const;
    double AsFloat() const;
    TDateTime AsDateTime() const;
    std::string AsString() const;

    void SetAsBoolean(bool value);
    void SetAsInteger(std::int64_t value);
    void SetAsFloat(double value);
    void SetAsDateTime(TDateTime value);
    void SetAsString(std::string value);
    void Clear();

    // Called after every change of the value.
    void SetOnChange(ChangeHandler handler) { onChange_ = std::move(handler); }

    // Operators: the result replaces this variable's value and type; comparisons
    // give a boolean. `other` may be this variable itself.
    //
    // And, Or, Xor: bitwise when both are integers, else logical on the boolean
    // readings.
    void And(const TCustomVariable& other);
    void Or(const TCustomVariable& other);
    void Xor(const TCustomVariable& other);
    // Arithmetic and numeric comparison first turn each string operand, in place,
    // into an integer, or a float when its text is no whole number (so `other`
    // may change type too). They work on floats when either side is a float or
    // a date-time, else on integers; Divide of two integers divides whole.
    void Add(TCustomVariable& other);
    void Subtract(TCustomVariable& other);
    void Multiply(TCustomVariable& other);
    void Divide(TCustomVariable& other);
    void Equal(TCustomVariable& other);
    void NotEqual(TCustomVariable& other);
    void Less(TCustomVariable& other);
    void LessOrEqual(TCustomVariable& other);
    void Greater(TCustomVariable& other);
    void GreaterOrEqual(TCustomVariable& other);
    // On the integer readings; the remainder takes the sign of this value.
    void IntDivide(const TCustomVariable& other);
    void Modulo(const TCustomVariable& other);
    // The string forms joined, and compared by byte order with case.
    void Concat(const TCustomVariable& other);
    void StrEqual(const TCustomVariable& other);
    void StrNotEqual(const TCustomVariable& other);
    void StrLess(const TCustomVariable& other);
    void StrLessOrEqual(const TCustomVariable& other);
    void StrGreater(const TCustomVariable& other);
    void StrGreaterOrEqual(const TCustomVariable& other);

private:
    enum class ArithmeticOp { Add, Subtract, Multiply, Divide };

    [[noreturn]] void ConversionFailed() const;
    void Changed();
    // A string value becomes an integer or a float; other types stay.
    void MakeNumeric();
    void Arithmetic(TCustomVariable& other, ArithmeticOp op);
    std::partial_ordering CompareNumbers(TCustomVariable& other);
    std::strong_ordering CompareStrings(const TCustomVariable& other) const;

    std::string name_;
    TVariableType type_ = vtNone;
    bool boolean_ = false;
    std::int64_t integer_ = 0;
    double float_ = 0;  // vtFloat and vtDateTime
    std::string string_;
    ChangeHandler onChange_;
};

class TVariable : public TCustomVariable {
public:
    using TCustomVariable::TCustomVariable;
};

// An ordered list of variables, looked up by name ignoring case. References to
// its variables stay valid while variables are added, until Clear.
class TVarList {
public:
    int Count() const;
    TVariable& Add(std::string name);        // appends a new empty variable
    TVariable* Find(std::string_view name);  // the first of that name; nullptr when absent
    const TVariable* Find(std::string_view name) const;
    TVariable& operator[](int index);  // raises Exception outside 0..Count()-1
    void Clear();

private:
    std::deque<TVariable> items_;
};

}  // namespace quillon
