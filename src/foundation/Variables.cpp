/*
 * Implements the script variable: a value tagged with its type, read as any other type through the
 * As methods and replaced through the SetAs methods, each of which calls the change handler.
 * Operators act in place on the left operand. Arithmetic and numeric comparison first turn string
 * operands into integers or floats, and string comparison works on the AsString texts. Failed
 * conversions, division by zero and integer overflow raise EScriptException. TVarList holds named
 * variables found by name ignoring case.
 */
#include "foundation/Variables.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

#include "foundation/StoredValues.h"
#include "foundation/SysUtil2.h"

namespace quillon {
namespace {

// A '+' in front is accepted like a '-'; from_chars itself only knows the '-'.
std::string_view WithoutPlus(std::string_view text) {
    // Example: "+5" becomes "5", while "+-5" and a lone "+" are left as they are and then fail to
    // parse.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

// A finite decimal number filling the whole text ("1.5", ".5", "-2", "1e5").
// "inf" and "nan" are no numbers here.
bool ParseFloat(std::string_view text, double& value) {
    text = WithoutPlus(text);
    const std::size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
    // The first character after an optional '-' must be a digit or '.'. That turns away "inf",
    // "nan", "-" and an empty text before from_chars sees them. A value outside the range of
    // double fails through ec.
    if (first >= text.size() || (text[first] != '.' && (text[first] < '0' || text[first] > '9')))
        return false;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool ParseDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
    value = 0;
    // The caller has already checked the length of the text, so at + count never passes its end.
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

// "YYYY-MM-DD hh:mm:ss" or "YYYY-MM-DD".
bool ParseDateTime(std::string_view text, TDateTime& value) {
    // Only the two fixed lengths are accepted, so a one-digit month or a trailing space fails
    // before any digit is read.
    if (text.size() != 10 && text.size() != 19) return false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!ParseDigits(text, 0, 4, year) || text[4] != '-' || !ParseDigits(text, 5, 2, month) ||
        text[7] != '-' || !ParseDigits(text, 8, 2, day))
        return false;
    if (text.size() == 19 &&
        (text[10] != ' ' || !ParseDigits(text, 11, 2, hour) || text[13] != ':' ||
         !ParseDigits(text, 14, 2, minute) || text[16] != ':' || !ParseDigits(text, 17, 2, second)))
        return false;
    TDateTime date = 0, time = 0;
    // Range checks on month, day and time are left to TryEncodeDate and TryEncodeTime. Example: a
    // date value of -1 with a time of 0.25 gives -1.25, not -0.75.
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return false;
    // Before the zero day the time of day still counts forward from midnight.
    value = date >= 0 ? date + time : date - time;
    return true;
}

// False for values outside the years 1 to 9999, which have no such text.
bool FormatDateTime(TDateTime value, std::string& text) {
    // Far beyond year 9999 either way; keeps the decoding within its integers.
    if (!(std::fabs(value) < 1e7)) return false;
    // Years outside 1 to 9999 would not fill the four-digit field.
    const DateParts d = DecodeDate(value);
    if (d.year < 1 || d.year > 9999) return false;
    const TimeParts t = DecodeTime(value);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                  t.hour, t.minute, t.second);
    text = buffer;
    return true;
}

std::string FormatFloat(double value) {
    char buffer[64];
    // Without a format, to_chars gives the shortest text that reads back to the same double, in
    // fixed or exponent form, whichever is shorter: 0.1 gives "0.1" and 1e20 gives "1e+20".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Rounded half away from zero; false when the result does not fit.
bool RoundToInteger(double value, std::int64_t& result) {
    // Example: 2.5 gives 3 and -2.5 gives -3. NaN fails the range test below because every
    // comparison with NaN is false, and the infinities lie outside it.
    const double rounded = std::round(value);
    // 2^63 is exact as a double; every double below it converts.
    constexpr double kLimit = 9223372036854775808.0;
    if (!(rounded >= -kLimit && rounded < kLimit)) return false;
    result = static_cast<std::int64_t>(rounded);
    return true;
}

bool IsFloating(TVariableType type) {
    return type == vtFloat || type == vtDateTime;
}

[[noreturn]] void DivisionByZero() {
    throw EScriptException("Division by zero");
}

[[noreturn]] void IntegerOverflow() {
    throw EScriptException("Integer overflow");
}

std::int64_t DivideWhole(std::int64_t a, std::int64_t b) {
    if (b == 0) DivisionByZero();
    // This is the only quotient of two int64 values that does not fit. Division otherwise
    // truncates toward zero, so -7 / 2 is -3.
    if (a == std::numeric_limits<std::int64_t>::min() && b == -1) IntegerOverflow();
    return a / b;
}

std::int64_t Remainder(std::int64_t a, std::int64_t b) {
    if (b == 0) DivisionByZero();
    // min % -1 overflows in the machine's division although the remainder is 0.
    return b == -1 ? 0 : a % b;
}

}  // namespace

void TCustomVariable::ConversionFailed() const {
    throw EScriptException("Illegal type conversion on " + name_);
}

void TCustomVariable::Changed() {
    // onChange_ may be empty. Each setter calls this after the new value is in place, so a handler
    // reads the new value.
    if (onChange_) onChange_(*this);
}

bool TCustomVariable::AsBoolean() const {
    switch (type_) {
        case vtNone:
            return false;
        case vtBoolean:
            return boolean_;
        case vtInteger:
            return integer_ != 0;
        case vtFloat:
        case vtDateTime:
            return float_ != 0;
        case vtString:
            // A string is true when it is a non-zero whole number or begins with T, t, Y or y, so
            // "0" and "no" are false.
            return StoredFlagIsTrue(string_);
    }
    return false;
}

std::int64_t TCustomVariable::AsInteger() const {
    std::int64_t result = 0;
    switch (type_) {
        case vtNone:
            break;
        case vtBoolean:
            result = boolean_ ? 1 : 0;
            break;
        case vtInteger:
            result = integer_;
            break;
        case vtFloat:
        case vtDateTime:
            // Example: 2.5 reads as 3. A float beyond the int64 range, or NaN, raises the
            // conversion error.
            if (!RoundToInteger(float_, result)) ConversionFailed();
            break;
        case vtString:
            if (!ParseWholeNumber(string_, result)) ConversionFailed();
            break;
    }
    return result;
}

double TCustomVariable::AsFloat() const {
    double result = 0;
    switch (type_) {
        case vtNone:
            break;
        case vtBoolean:
            result = boolean_ ? 1 : 0;
            break;
        case vtInteger:
            result = static_cast<double>(integer_);
            break;
        case vtFloat:
        case vtDateTime:
            result = float_;
            break;
        case vtString:
            if (!ParseFloat(string_, result)) ConversionFailed();
            break;
    }
    return result;
}

TDateTime TCustomVariable::AsDateTime() const {
    TDateTime result = 0;
    switch (type_) {
        case vtNone:
        case vtBoolean:
            // A boolean reads as day count 0 whether it is true or false.
            break;
        case vtInteger:
            result = static_cast<double>(integer_);
            break;
        case vtFloat:
        case vtDateTime:
            result = float_;
            break;
        case vtString:
            if (!ParseDateTime(string_, result)) ConversionFailed();
            break;
    }
    return result;
}

std::string TCustomVariable::AsString() const {
    std::string result;
    switch (type_) {
        case vtNone:
            break;
        case vtBoolean:
            // Booleans print as "1" and "0", which AsBoolean and AsInteger both read back.
            result.assign(1, boolean_ ? '1' : '0');
            break;
        case vtInteger:
            result = std::to_string(integer_);
            break;
        case vtFloat:
            result = FormatFloat(float_);
            break;
        case vtDateTime:
            // A date-time prints as "YYYY-MM-DD hh:mm:ss", which ParseDateTime reads back. Dates
            // outside the years 1 to 9999 raise the conversion error.
            if (!FormatDateTime(float_, result)) ConversionFailed();
            break;
        case vtString:
            result = string_;
            break;
    }
    return result;
}

void TCustomVariable::SetAsBoolean(bool value) {
    type_ = vtBoolean;
    boolean_ = value;
    // Every non-string setter clears string_, so a stale text is not kept alongside the new value.
    string_.clear();
    Changed();
}

void TCustomVariable::SetAsInteger(std::int64_t value) {
    type_ = vtInteger;
    integer_ = value;
    string_.clear();
    Changed();
}

void TCustomVariable::SetAsFloat(double value) {
    type_ = vtFloat;
    float_ = value;
    string_.clear();
    Changed();
}

void TCustomVariable::SetAsDateTime(TDateTime value) {
    type_ = vtDateTime;
    float_ = value;
    string_.clear();
    Changed();
}

void TCustomVariable::SetAsString(std::string value) {
    type_ = vtString;
    string_ = std::move(value);
    Changed();
}

void TCustomVariable::Clear() {
    type_ = vtNone;
    // Only the type and the text are reset. The numeric fields keep their old values but are not
    // read while the type is vtNone.
    string_.clear();
    Changed();
}

void TCustomVariable::MakeNumeric() {
    if (type_ != vtString) return;
    std::int64_t whole = 0;
    double number = 0;
    // Whole numbers are tried first, so "7" stays an integer and only "7.5" or "1e3" becomes a
    // float. A string that is neither raises the conversion error and leaves the variable
    // unchanged.
    if (ParseWholeNumber(string_, whole))
        SetAsInteger(whole);
    else if (ParseFloat(string_, number))
        SetAsFloat(number);
    else
        ConversionFailed();
}

void TCustomVariable::Arithmetic(TCustomVariable& other, ArithmeticOp op) {
    // Both operands are converted in place, this one first, so the change handler of other may
    // fire too; that is why other is not const.
    MakeNumeric();
    other.MakeNumeric();
    // Example: "3" plus 4 gives integer 7, and "3" plus 4.5 gives float 7.5. A date-time operand
    // makes the result a float, not a date-time.
    if (IsFloating(type_) || IsFloating(other.type_)) {
        const double a = AsFloat();
        const double b = other.AsFloat();
        double result = 0;
        switch (op) {
            case ArithmeticOp::Add:
                result = a + b;
                break;
            case ArithmeticOp::Subtract:
                result = a - b;
                break;
            case ArithmeticOp::Multiply:
                result = a * b;
                break;
            case ArithmeticOp::Divide:
                // Float division by zero raises instead of giving an infinity or NaN.
                if (b == 0) DivisionByZero();
                result = a / b;
                break;
        }
        SetAsFloat(result);
        return;
    }
    const std::int64_t a = AsInteger();
    const std::int64_t b = other.AsInteger();
    std::int64_t result = 0;
    bool overflow = false;
    switch (op) {
        case ArithmeticOp::Add:
            overflow = __builtin_add_overflow(a, b, &result);
            break;
        case ArithmeticOp::Subtract:
            overflow = __builtin_sub_overflow(a, b, &result);
            break;
        case ArithmeticOp::Multiply:
            overflow = __builtin_mul_overflow(a, b, &result);
            break;
        case ArithmeticOp::Divide:
            // With two integers, division truncates, so 7 divided by 2 gives 3, not 3.5.
            result = DivideWhole(a, b);
            break;
    }
    // The builtins store the wrapped result and report the overflow, which is raised before the
    // variable changes.
    if (overflow) IntegerOverflow();
    SetAsInteger(result);
}

std::partial_ordering TCustomVariable::CompareNumbers(TCustomVariable& other) {
    MakeNumeric();
    other.MakeNumeric();
    // Mixed integer and float compare as doubles, so "10" equals 10.0. A NaN float compares
    // unordered, which makes Equal and all four Less/Greater tests false and NotEqual true.
    if (IsFloating(type_) || IsFloating(other.type_)) return AsFloat() <=> other.AsFloat();
    return AsInteger() <=> other.AsInteger();
}

// Texts compare byte by byte, so "10" is less than "9". AsString of a date-time outside the years
// 1 to 9999 raises.
std::strong_ordering TCustomVariable::CompareStrings(const TCustomVariable& other) const {
    // std::string compares its bytes as unsigned characters.
    return AsString() <=> other.AsString();
}

void TCustomVariable::And(const TCustomVariable& other) {
    // Two integers combine bit by bit, so 6 And 3 gives 2. Any other pair reduces to booleans, so
    // integer 6 And string "3" gives true.
    if (type_ == vtInteger && other.type_ == vtInteger)
        SetAsInteger(integer_ & other.integer_);
    else
        SetAsBoolean(AsBoolean() && other.AsBoolean());
}

void TCustomVariable::Or(const TCustomVariable& other) {
    if (type_ == vtInteger && other.type_ == vtInteger)
        SetAsInteger(integer_ | other.integer_);
    else
        SetAsBoolean(AsBoolean() || other.AsBoolean());
}

void TCustomVariable::Xor(const TCustomVariable& other) {
    if (type_ == vtInteger && other.type_ == vtInteger)
        SetAsInteger(integer_ ^ other.integer_);
    else
        SetAsBoolean(AsBoolean() != other.AsBoolean());
}

void TCustomVariable::Add(TCustomVariable& other) {
    Arithmetic(other, ArithmeticOp::Add);
}

void TCustomVariable::Subtract(TCustomVariable& other) {
    Arithmetic(other, ArithmeticOp::Subtract);
}

void TCustomVariable::Multiply(TCustomVariable& other) {
    Arithmetic(other, ArithmeticOp::Multiply);
}

void TCustomVariable::Divide(TCustomVariable& other) {
    Arithmetic(other, ArithmeticOp::Divide);
}

void TCustomVariable::IntDivide(const TCustomVariable& other) {
    // Unlike Divide, both operands are read through AsInteger without MakeNumeric, so floats round
    // first: 7.6 div 2 gives 4.
    const std::int64_t a = AsInteger();
    const std::int64_t b = other.AsInteger();
    SetAsInteger(DivideWhole(a, b));
}

void TCustomVariable::Modulo(const TCustomVariable& other) {
    const std::int64_t a = AsInteger();
    const std::int64_t b = other.AsInteger();
    // The remainder takes the sign of a: -7 mod 2 gives -1.
    SetAsInteger(Remainder(a, b));
}

void TCustomVariable::Concat(const TCustomVariable& other) {
    // Both operands are read before the setter runs, so x Concat x doubles the text.
    SetAsString(AsString() + other.AsString());
}

void TCustomVariable::Equal(TCustomVariable& other) {
    SetAsBoolean(CompareNumbers(other) == 0);
}

void TCustomVariable::NotEqual(TCustomVariable& other) {
    SetAsBoolean(CompareNumbers(other) != 0);
}

void TCustomVariable::Less(TCustomVariable& other) {
    SetAsBoolean(CompareNumbers(other) < 0);
}

void TCustomVariable::LessOrEqual(TCustomVariable& other) {
    SetAsBoolean(CompareNumbers(other) <= 0);
}

void TCustomVariable::Greater(TCustomVariable& other) {
    SetAsBoolean(CompareNumbers(other) > 0);
}

void TCustomVariable::GreaterOrEqual(TCustomVariable& other) {
    SetAsBoolean(CompareNumbers(other) >= 0);
}

void TCustomVariable::StrEqual(const TCustomVariable& other) {
    SetAsBoolean(CompareStrings(other) == 0);
}

void TCustomVariable::StrNotEqual(const TCustomVariable& other) {
    SetAsBoolean(CompareStrings(other) != 0);
}

void TCustomVariable::StrLess(const TCustomVariable& other) {
    SetAsBoolean(CompareStrings(other) < 0);
}

void TCustomVariable::StrLessOrEqual(const TCustomVariable& other) {
    SetAsBoolean(CompareStrings(other) <= 0);
}

void TCustomVariable::StrGreater(const TCustomVariable& other) {
    SetAsBoolean(CompareStrings(other) > 0);
}

void TCustomVariable::StrGreaterOrEqual(const TCustomVariable& other) {
    SetAsBoolean(CompareStrings(other) >= 0);
}

int TVarList::Count() const {
    return static_cast<int>(items_.size());
}

TVariable& TVarList::Add(std::string name) {
    return items_.emplace_back(std::move(name));
}

TVariable* TVarList::Find(std::string_view name) {
    return const_cast<TVariable*>(std::as_const(*this).Find(name));
}

const TVariable* TVarList::Find(std::string_view name) const {
    // The first variable whose name matches ignoring case is returned, so for a name added twice
    // with Add, only the earlier one is ever found.
    for (const TVariable& item : items_)
        if (SameText(item.Name(), name)) return &item;
    return nullptr;
}

TVariable& TVarList::operator[](int index) {
    // An index outside 0 to Count() - 1 raises Exception instead of reading past the list.
    if (index < 0 || index >= Count())
        throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<std::size_t>(index)];
}

void TVarList::Clear() {
    items_.clear();
}

}  // namespace quillon
