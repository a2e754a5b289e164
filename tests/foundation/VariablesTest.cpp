/*
 * Tests the script variables. TVariable holds a value of one type at a time and reads it as a
 * boolean, integer, float, date-time or text, converting on demand. When a reading has no valid
 * form it raises an EScriptException whose message names the variable. The operator methods of
 * TCustomVariable overwrite the left operand with the result and may turn a text operand into a
 * number in place, which fires that operand's change handler. TVarList holds variables found by
 * name without regard to case and keeps each at a fixed address.
 */
#include "foundation/Variables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace quillon {
namespace {

// The int64 limits, used to probe overflow and the exact range of conversions.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// Each helper builds a variable through one setter. The name, "a" unless given, is the one error
// messages report.
TVariable Bool(bool value, const char* name = "a") {
    TVariable v(name);
    v.SetAsBoolean(value);
    return v;
}
TVariable Int(std::int64_t value, const char* name = "a") {
    TVariable v(name);
    v.SetAsInteger(value);
    return v;
}
TVariable Flt(double value, const char* name = "a") {
    TVariable v(name);
    v.SetAsFloat(value);
    return v;
}
TVariable Date(TDateTime value, const char* name = "a") {
    TVariable v(name);
    v.SetAsDateTime(value);
    return v;
}
TVariable Str(const char* value, const char* name = "a") {
    TVariable v(name);
    v.SetAsString(value);
    return v;
}

// The message of the EScriptException raised by action, or "" when none is.
std::string ScriptError(const std::function<void()>& action) {
    // Exceptions of any other type pass through this helper.
    try {
        action();
    } catch (const EScriptException& e) {
        return e.what();
    }
    return {};
}

// A new variable is empty, and Clear returns a used one to vtNone. In that state every reading
// gives false, 0 or empty text.
TEST(Variables, EmptyReadsAsFalseZeroAndEmptyText) {
    TVariable v("x");
    EXPECT_TRUE(v.IsEmpty());
    EXPECT_FALSE(v.AsBoolean());
    EXPECT_EQ(v.AsInteger(), 0);
    EXPECT_EQ(v.AsFloat(), 0.0);
    EXPECT_EQ(v.AsDateTime(), 0.0);
    EXPECT_EQ(v.AsString(), "");

    v.SetAsString("abc");
    v.Clear();
    EXPECT_EQ(v.Type(), vtNone);
    EXPECT_EQ(v.AsInteger(), 0);
}

TEST(Variables, ReadingsOfNonTextTypes) {
    struct Case {
        TVariable v;
        bool asBoolean;
        std::int64_t asInteger;
        double asFloat;
        TDateTime asDateTime;
        const char* asString;
    };
    // Each row gives a value and its five readings. Float and date readings round to the nearest
    // integer, so 1.5 days gives 2, and booleans read as 1 and 0. A date reads as text counted
    // from day 0 at 1899-12-30, so 1.5 is 12:00 on the next day.
    const Case cases[] = {
        {Bool(true), true, 1, 1, 0, "1"},
        {Bool(false), false, 0, 0, 0, "0"},
        {Int(-42), true, -42, -42, -42, "-42"},
        {Int(0), false, 0, 0, 0, "0"},
        {Int(kMin), true, kMin, -9223372036854775808.0, -9223372036854775808.0,
         "-9223372036854775808"},
        {Flt(2.5), true, 3, 2.5, 2.5, "2.5"},  // rounded half away from zero
        {Flt(-2.5), true, -3, -2.5, -2.5, "-2.5"},
        {Flt(2.4999), true, 2, 2.4999, 2.4999, "2.4999"},
        {Flt(0.0), false, 0, 0, 0, "0"},
        {Date(1.5), true, 2, 1.5, 1.5, "1899-12-31 12:00:00"},
        {Date(0.0), false, 0, 0, 0, "1899-12-30 00:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asString);
        EXPECT_EQ(c.v.AsBoolean(), c.asBoolean);
        EXPECT_EQ(c.v.AsInteger(), c.asInteger);
        EXPECT_EQ(c.v.AsFloat(), c.asFloat);
        EXPECT_EQ(c.v.AsDateTime(), c.asDateTime);
        EXPECT_EQ(c.v.AsString(), c.asString);
    }
}

// Text is true when it is a nonzero whole number ("-3", "007") or starts with y or t in either
// case ("y0", "Tuesday"). "-0", decimals, exponents, hex, a leading space and other words are
// false.
TEST(Variables, TextAsBoolean) {
    for (const char* text : {"yes", "True", "5", "-3", "+2", "007", "t", "Y", "y0", "Tuesday"})
        EXPECT_TRUE(Str(text).AsBoolean()) << text;
    for (const char* text : {"no", "0", "-0", "1.5", "", "abc", "false", " 5", "1e3", "0x1"})
        EXPECT_FALSE(Str(text).AsBoolean()) << text;
}

TEST(Variables, TextAsInteger) {
    struct Good {
        const char* text;
        std::int64_t value;
    };
    // A whole number may carry one sign and leading zeros and must fit in int64, so both limits
    // pass and a value one beyond either fails.
    const Good good[] = {
        {"42", 42},
        {"-7", -7},
        {"+8", 8},
        {"007", 7},
        {"0", 0},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
    };
    for (const Good& g : good) EXPECT_EQ(Str(g.text).AsInteger(), g.value) << g.text;

    // Anything else, including blanks around the number, decimals, exponents and hex, raises the
    // conversion error naming the variable, here count.
    for (const char* text : {"", "abc", "1.5", "12x", " 1", "1 ", "9223372036854775808",
                             "-9223372036854775809", "+-1", "+", "-", "1e3", "0x10"}) {
        EXPECT_EQ(ScriptError([&] { Str(text, "count").AsInteger(); }),
                  "Illegal type conversion on count")
            << text;
    }
}

TEST(Variables, TextAsFloat) {
    struct Good {
        const char* text;
        double value;
    };
    // Float text uses a dot, may omit the digits on either side of it, and may carry an exponent.
    const Good good[] = {
        {"1.5", 1.5}, {"-0.25", -0.25}, {"1e5", 1e5}, {"2.5E-3", 2.5e-3},
        {".5", 0.5},  {"+2", 2},        {"10", 10},   {"5.", 5},
    };
    for (const Good& g : good) EXPECT_EQ(Str(g.text).AsFloat(), g.value) << g.text;

    // Refused texts include a comma, infinities and NaN, values beyond the double range such as
    // 1e400, a lone dot or sign, an exponent with no digits before it, blanks, and hex floats.
    for (const char* text : {"", "1,5", "abc", "1.5x", "inf", "-inf", "nan", "1e400", ".", "-",
                             "e5", " 1.5", "0x1p3"}) {
        EXPECT_EQ(ScriptError([&] { Str(text, "ratio").AsFloat(); }),
                  "Illegal type conversion on ratio")
            << text;
    }
}

TEST(Variables, FloatsOutsideTheIntegerRangeDoNotConvert) {
    // -2^63 is exactly the int64 minimum and converts. 2^63 is one past kMax, and -9.3e18, 1e300,
    // NaN and infinity also lie outside the range, so each raises the error.
    EXPECT_EQ(Flt(-9223372036854775808.0).AsInteger(), kMin);
    for (double value : {9223372036854775808.0, -9.3e18, 1e300, std::nan(""),
                         std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(ScriptError([&] { Flt(value, "f").AsInteger(); }), "Illegal type conversion on f")
            << value;
    }
}

// A float reads as the shortest text that parses back to the same double, switching to an exponent
// for large values such as 1e20.
TEST(Variables, FloatTextIsShortestAndReadsBack) {
    EXPECT_EQ(Flt(0.1).AsString(), "0.1");
    EXPECT_EQ(Flt(100.0).AsString(), "100");
    EXPECT_EQ(Flt(-0.25).AsString(), "-0.25");
    EXPECT_EQ(Flt(1e20).AsString(), "1e+20");
    EXPECT_EQ(Flt(0.1 + 0.2).AsString(), "0.30000000000000004");

    // Each value, down to the smallest denormal, must parse back from its text equal to the
    // original.
    for (double value :
         {0.1 + 0.2, 1.0 / 3.0, 123456789.125, -1e-300, std::numeric_limits<double>::max(),
          std::numeric_limits<double>::min(), std::numeric_limits<double>::denorm_min()}) {
        const TVariable back = Str(Flt(value).AsString().c_str());
        EXPECT_EQ(back.AsFloat(), value) << Flt(value).AsString();
    }
}

TEST(Variables, DateTimeText) {
    struct Case {
        TDateTime value;
        const char* text;
    };
    // Dates from year 1 to 9999 are written as YYYY-MM-DD hh:mm:ss, including those before day 0,
    // and the same text parses back.
    const Case cases[] = {
        {EncodeDateTime(2024, 2, 29, 13, 5, 9), "2024-02-29 13:05:09"},
        {EncodeDateTime(1850, 7, 1, 6, 0, 0), "1850-07-01 06:00:00"},  // before day 0
        {EncodeDateTime(1, 1, 1, 0, 0, 0), "0001-01-01 00:00:00"},
        {EncodeDateTime(9999, 12, 31, 23, 59, 59), "9999-12-31 23:59:59"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Date(c.value).AsString(), c.text);
        EXPECT_DOUBLE_EQ(Str(c.text).AsDateTime(), c.value) << c.text;
    }
    // A date with no time part is accepted and reads as EncodeDate of that day.
    EXPECT_EQ(Str("2024-02-29").AsDateTime(), EncodeDate(2024, 2, 29));
    // The milliseconds are not part of the text.
    EXPECT_EQ(Date(EncodeDateTime(2024, 1, 2, 3, 4, 5, 999)).AsString(), "2024-01-02 03:04:05");

    // Parsing is strict. Impossible days such as 2023-02-29, one-digit fields, other layouts, hour
    // 24, second 60, a missing seconds field, a T separator, trailing blanks, year 0 and a sign
    // are all refused.
    for (const char* text :
         {"", "2024-02-30", "2023-02-29", "2024-2-29", "29.02.2024", "2024-02-29 24:00:00",
          "2024-02-29 13:05", "2024-02-29T13:05:09", "2024-02-29 13:05:09 ", "0000-01-01",
          "2024-02-29 13:05:60", "+024-02-29", "42"}) {
        EXPECT_EQ(ScriptError([&] { Str(text, "when").AsDateTime(); }),
                  "Illegal type conversion on when")
            << text;
    }
}

TEST(Variables, DateTimesOutsideTheCalendarHaveNoText) {
    // Only values from year 1 up to the last second of 9999 have text. One second later, one day
    // earlier, huge values and non-finite values raise the error.
    const TDateTime lastSecond = EncodeDateTime(9999, 12, 31, 23, 59, 59);
    for (TDateTime value : {lastSecond + 1.0 / 86400, EncodeDate(1, 1, 1) - 1, 1e300, std::nan(""),
                            -std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(ScriptError([&] { Date(value, "when").AsString(); }),
                  "Illegal type conversion on when")
            << value;
    }
}

using NumericOp = void (TCustomVariable::*)(TCustomVariable&);
using PlainOp = void (TCustomVariable::*)(const TCustomVariable&);

// The result type follows the readings: two whole operands give vtInteger, while a float, a date,
// or text with a point or an exponent gives vtFloat. Integer division truncates toward zero, so 7
// / 2 is 3 and -7 / 2 is -3. An empty left operand counts as 0, so 0 - 5 is -5, and 2024-01-01
// plus 1 gives its day count plus one, 45293.
TEST(Variables, Arithmetic) {
    struct Case {
        TVariable a, b;
        NumericOp op;
        TVariableType type;
        const char* result;
    };
    const TDateTime day = EncodeDate(2024, 1, 1);
    const Case cases[] = {
        {Str("7"), Str("5"), &TCustomVariable::Add, vtInteger, "12"},
        {Str("7"), Str("5"), &TCustomVariable::Subtract, vtInteger, "2"},
        {Str("7"), Str("5"), &TCustomVariable::Multiply, vtInteger, "35"},
        {Str("7"), Str("2"), &TCustomVariable::Divide, vtInteger, "3"},
        {Str("-7"), Int(2), &TCustomVariable::Divide, vtInteger, "-3"},
        {Str("7"), Str("2.0"), &TCustomVariable::Divide, vtFloat, "3.5"},
        {Int(7), Flt(2), &TCustomVariable::Divide, vtFloat, "3.5"},
        {Str("1.5"), Int(1), &TCustomVariable::Add, vtFloat, "2.5"},
        {Str("1e3"), Int(1), &TCustomVariable::Add, vtFloat, "1001"},
        {Date(day), Int(1), &TCustomVariable::Add, vtFloat, "45293"},
        {Bool(true), Int(1), &TCustomVariable::Add, vtInteger, "2"},
        {TVariable("a"), Str("5"), &TCustomVariable::Subtract, vtInteger, "-5"},
        {Int(kMax), Int(-1), &TCustomVariable::Add, vtInteger, "9223372036854775806"},
    };
    for (const Case& c : cases) {
        // Both operands are copied, because an operation may change b as well as a.
        TVariable a = c.a, b = c.b;
        SCOPED_TRACE(c.a.AsString() + " with " + c.b.AsString());
        (a.*c.op)(b);
        EXPECT_EQ(a.Type(), c.type);
        EXPECT_EQ(a.AsString(), c.result);
    }
}

// Text operands are replaced by their numbers: "2.50" becomes the float 2.5 and keeps that type
// after Add, and a comparison converts its right operand too. Adding a variable to itself also
// works, 21 + 21 giving 42.
TEST(Variables, ArithmeticTurnsTextOperandsIntoNumbersInPlace) {
    TVariable a = Str("05");
    TVariable b = Str("2.50", "b");
    a.Add(b);
    EXPECT_EQ(a.Type(), vtFloat);
    EXPECT_EQ(a.AsString(), "7.5");
    EXPECT_EQ(b.Type(), vtFloat);
    EXPECT_EQ(b.AsString(), "2.5");

    TVariable c = Str("10", "c");
    TVariable d = Str("9", "d");
    c.Less(d);
    EXPECT_EQ(d.Type(), vtInteger);

    TVariable self = Str("21");
    self.Add(self);
    EXPECT_EQ(self.AsString(), "42");
}

TEST(Variables, OperatorErrors) {
    struct Case {
        TVariable a, b;
        std::function<void(TVariable&, TVariable&)> op;
        const char* message;
    };
    const auto add = [](TVariable& a, TVariable& b) { a.Add(b); };
    const auto subtract = [](TVariable& a, TVariable& b) { a.Subtract(b); };
    const auto multiply = [](TVariable& a, TVariable& b) { a.Multiply(b); };
    const auto divide = [](TVariable& a, TVariable& b) { a.Divide(b); };
    const auto intDivide = [](TVariable& a, TVariable& b) { a.IntDivide(b); };
    const auto modulo = [](TVariable& a, TVariable& b) { a.Modulo(b); };
    const auto less = [](TVariable& a, TVariable& b) { a.Less(b); };
    // The message names the operand whose text has no number: "a" for the left and "b" for the
    // right. Any divisor whose reading is zero fails, including -0.0, and for Modulo also 0.4,
    // whose integer reading rounds to 0. The overflow rows reach 2^63 or -2^63 - 1 as kMax + 1,
    // kMin - 1, 2^62 * 2, and kMin divided by -1.
    const Case cases[] = {
        {Str("abc"), Int(1, "b"), add, "Illegal type conversion on a"},
        {Int(1), Str("", "b"), add, "Illegal type conversion on b"},
        {Int(1), Str("1,5", "b"), less, "Illegal type conversion on b"},
        {Str("1.5"), Int(1, "b"), intDivide, "Illegal type conversion on a"},
        {Int(1), Int(0, "b"), divide, "Division by zero"},
        {Int(1), Str("0", "b"), divide, "Division by zero"},
        {Flt(1), Flt(0.0, "b"), divide, "Division by zero"},
        {Int(0), Flt(-0.0, "b"), divide, "Division by zero"},
        {Int(1), Int(0, "b"), intDivide, "Division by zero"},
        {Int(1), Flt(0.4, "b"), modulo, "Division by zero"},
        {Int(kMax), Int(1, "b"), add, "Integer overflow"},
        {Int(kMin), Int(1, "b"), subtract, "Integer overflow"},
        {Int(kMax / 2 + 1), Int(2, "b"), multiply, "Integer overflow"},
        {Int(kMin), Int(-1, "b"), divide, "Integer overflow"},
        {Int(kMin), Int(-1, "b"), intDivide, "Integer overflow"},
    };
    for (const Case& c : cases) {
        // Copies, because the operation changes its operands.
        TVariable a = c.a, b = c.b;
        EXPECT_EQ(ScriptError([&] { c.op(a, b); }), c.message)
            << c.a.AsString() << " with " << c.b.AsString();
    }
}

// IntDivide and Modulo work on the integer readings and give vtInteger in each case. 7.6 reads as
// 8, so 8 div 2 is 4. Division truncates and the remainder takes the dividend's sign, so -7 mod 3
// is -1 and 7 mod -3 is 1. kMin mod -1 gives 0 rather than an overflow.
TEST(Variables, IntDivideAndModuloUseIntegerReadings) {
    struct Case {
        TVariable a, b;
        PlainOp op;
        std::int64_t result;
    };
    const Case cases[] = {
        {Flt(7.6), Int(2), &TCustomVariable::IntDivide, 4},
        {Str("-7"), Str("2"), &TCustomVariable::IntDivide, -3},
        {Str("7"), Str("3"), &TCustomVariable::Modulo, 1},
        {Int(-7), Int(3), &TCustomVariable::Modulo, -1},
        {Int(7), Int(-3), &TCustomVariable::Modulo, 1},
        {Int(kMin), Int(-1), &TCustomVariable::Modulo, 0},
        {Bool(true), Int(5), &TCustomVariable::Modulo, 1},
    };
    for (const Case& c : cases) {
        // Only a is copied; the right operand is taken as const by these operations.
        TVariable a = c.a;
        (a.*c.op)(c.b);
        EXPECT_EQ(a.Type(), vtInteger);
        EXPECT_EQ(a.AsInteger(), c.result) << c.a.AsString() << " with " << c.b.AsString();
    }
}

// Numbers compare by value across types, so a date of 2.0 equals the integer 2 and an empty
// variable compares as 0. Text comparison uses unsigned bytes with case, so 'B' (0x42) sorts
// before 'a' (0x61) and \xE9 sorts after 'z'.
TEST(Variables, Comparisons) {
    struct Case {
        TVariable a, b;
        std::function<void(TVariable&, TVariable&)> op;
        bool result;
    };
    const auto equal = [](TVariable& a, TVariable& b) { a.Equal(b); };
    const auto notEqual = [](TVariable& a, TVariable& b) { a.NotEqual(b); };
    const auto less = [](TVariable& a, TVariable& b) { a.Less(b); };
    const auto lessOrEqual = [](TVariable& a, TVariable& b) { a.LessOrEqual(b); };
    const auto greater = [](TVariable& a, TVariable& b) { a.Greater(b); };
    const auto greaterOrEqual = [](TVariable& a, TVariable& b) { a.GreaterOrEqual(b); };
    const auto strEqual = [](TVariable& a, TVariable& b) { a.StrEqual(b); };
    const auto strNotEqual = [](TVariable& a, TVariable& b) { a.StrNotEqual(b); };
    const auto strLess = [](TVariable& a, TVariable& b) { a.StrLess(b); };
    const auto strLessOrEqual = [](TVariable& a, TVariable& b) { a.StrLessOrEqual(b); };
    const auto strGreater = [](TVariable& a, TVariable& b) { a.StrGreater(b); };
    const auto strGreaterOrEqual = [](TVariable& a, TVariable& b) { a.StrGreaterOrEqual(b); };
    const Case cases[] = {
        // Numbers compare by value, texts by byte order with case.
        {Str("10"), Str("9"), greater, true},
        {Str("10"), Str("9"), strGreater, false},
        {Str("1.0"), Str("1"), equal, true},
        {Str("1.0"), Str("1"), strEqual, false},
        {Str("1.0"), Int(1), notEqual, false},
        {Int(2), Flt(2.5), less, true},
        {Flt(2.5), Int(2), lessOrEqual, false},
        {Int(3), Str("3"), greaterOrEqual, true},
        {Int(kMax), Int(kMax - 1), greater, true},  // not rounded through a double
        {Date(2.0), Int(2), equal, true},
        {Bool(true), Int(1), equal, true},
        {TVariable("a"), Int(0), greaterOrEqual, true},
        {Str("abc"), Str("abd"), strLess, true},
        {Str("a"), Str("B"), strLess, false},
        {Str("B"), Str("a"), strLessOrEqual, true},
        {Str("ab"), Str("a"), strGreaterOrEqual, true},
        {Str("\xE9"), Str("z"), strGreater, true},  // bytes above 127 sort last
        {Str("x"), Str("X"), strNotEqual, true},
        {Int(5), Str("5"), strEqual, true},
    };
    // Each comparison stores its outcome in a as a vtBoolean.
    for (const Case& c : cases) {
        TVariable a = c.a, b = c.b;
        c.op(a, b);
        EXPECT_EQ(a.Type(), vtBoolean);
        EXPECT_EQ(a.AsBoolean(), c.result) << c.a.AsString() << " with " << c.b.AsString();
    }
}

TEST(Variables, LogicalOperators) {
    struct Case {
        TVariable a, b;
        PlainOp op;
        TVariableType type;
        const char* result;
    };
    // Two integers combine bitwise: 12 is 1100 and 10 is 1010, giving 1000 = 8 for And, 1110 = 14
    // for Or and 0110 = 6 for Xor.
    const Case cases[] = {
        {Int(12), Int(10), &TCustomVariable::And, vtInteger, "8"},
        {Int(12), Int(10), &TCustomVariable::Or, vtInteger, "14"},
        {Int(12), Int(10), &TCustomVariable::Xor, vtInteger, "6"},
        // Anything but two integers works on the boolean readings.
        {Int(2), Bool(true), &TCustomVariable::And, vtBoolean, "1"},
        {Str("4"), Int(4), &TCustomVariable::Xor, vtBoolean, "0"},
        {Str("yes"), Str("no"), &TCustomVariable::And, vtBoolean, "0"},
        {Str("yes"), Str("no"), &TCustomVariable::Or, vtBoolean, "1"},
        {Flt(0.0), TVariable("b"), &TCustomVariable::Or, vtBoolean, "0"},
        {Bool(true), Bool(true), &TCustomVariable::Xor, vtBoolean, "0"},
    };
    // For the other pairs, Str("4") xor Int(4) is true xor true, giving false, and an empty
    // variable reads as false.
    for (const Case& c : cases) {
        TVariable a = c.a;
        (a.*c.op)(c.b);
        EXPECT_EQ(a.Type(), c.type);
        EXPECT_EQ(a.AsString(), c.result) << c.a.AsString() << " with " << c.b.AsString();
    }
}

// Concat appends the text readings and leaves a vtString. true reads as "1" and 1.5 as "1.5", an
// empty variable adds nothing, and concatenating a with itself doubles "111.5".
TEST(Variables, ConcatJoinsStringForms) {
    TVariable a = Int(1);
    a.Concat(Bool(true));
    EXPECT_EQ(a.Type(), vtString);
    EXPECT_EQ(a.AsString(), "11");
    a.Concat(Flt(1.5));
    a.Concat(TVariable("e"));
    a.Concat(a);
    EXPECT_EQ(a.AsString(), "111.5111.5");
}

// The handler runs after every setter, Clear and Concat, even when the value does not change, as
// the two SetAsInteger(4) calls show. Types appear as numbers: 0 for vtNone, 1 vtBoolean, 2
// vtInteger, 3 vtFloat, 4 vtDateTime, 5 vtString.
TEST(Variables, OnChangeFiresAfterEveryChange) {
    TVariable v = Str("3", "v");
    std::vector<std::string> seen;
    v.SetOnChange([&](TCustomVariable& changed) {
        seen.push_back(std::to_string(changed.Type()) + ":" + changed.AsString());
    });
    v.SetAsInteger(4);
    v.SetAsInteger(4);
    v.SetAsBoolean(false);
    v.SetAsFloat(0.5);
    v.SetAsDateTime(0);
    v.SetAsString("x");
    v.Clear();
    v.Concat(Str("y"));
    EXPECT_EQ(seen, (std::vector<std::string>{"2:4", "2:4", "1:0", "3:0.5", "4:1899-12-30 00:00:00",
                                              "5:x", "0:", "5:y"}));

    // A text operand turned into a number is a change of that operand too.
    seen.clear();
    TVariable a = Int(1);
    // Removing the handler first keeps SetAsString("2") out of seen. The later Add converts v to
    // the integer 2, which fires the new handler once.
    v.SetOnChange(nullptr);
    v.SetAsString("2");
    v.SetOnChange([&](TCustomVariable& changed) { seen.push_back(changed.AsString()); });
    a.Add(v);
    EXPECT_EQ(seen, std::vector<std::string>{"2"});
    EXPECT_EQ(a.AsInteger(), 3);
}

// Find matches whole names without regard to case and returns the first of several namesakes, or
// nullptr when none matches. Indexing outside 0 to Count() - 1 throws, and Clear empties the list.
TEST(VarList, LooksUpByNameIgnoringCase) {
    TVarList list;
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Find("id"), nullptr);

    list.Add("Id").SetAsInteger(7);
    list.Add("title").SetAsString("Home");
    list.Add("ID").SetAsInteger(8);  // a later namesake is not found by name
    ASSERT_EQ(list.Count(), 3);
    ASSERT_NE(list.Find("iD"), nullptr);
    EXPECT_EQ(list.Find("iD")->AsInteger(), 7);
    const TVarList& constList = list;
    EXPECT_EQ(constList.Find("TITLE")->AsString(), "Home");
    EXPECT_EQ(list.Find("titl"), nullptr);
    EXPECT_EQ(list[1].Name(), "title");
    EXPECT_EQ(list[2].AsInteger(), 8);

    EXPECT_THROW(list[3], Exception);
    EXPECT_THROW(list[-1], Exception);

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Find("id"), nullptr);
}

// A reference returned by Add stays valid after a thousand more additions, so the list keeps its
// variables at fixed addresses.
TEST(VarList, VariablesStayInPlaceAsTheListGrows) {
    TVarList list;
    TVariable& first = list.Add("first");
    first.SetAsString("kept");
    for (int i = 0; i < 1000; ++i) list.Add("v" + std::to_string(i)).SetAsInteger(i);
    EXPECT_EQ(&first, list.Find("FIRST"));
    EXPECT_EQ(first.AsString(), "kept");
    EXPECT_EQ(list.Find("v999")->AsInteger(), 999);
}

}  // namespace
}  // namespace quillon
