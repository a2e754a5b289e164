/*
 * Makes a spin box hold minutes since midnight (0 to 1440, steps of 15) while showing and parsing
 * them as hh:mm; validate accepts only complete times with minutes under 60 and a total no later
 * than 24:00.
 */
#include "ui/MinutesBox.h"

#include <QRegularExpression>

namespace quillon {
namespace {

constexpr int kMinutesPerDay = 1440;

// "h:mm" or "hh:mm"; the captures are the hours and minutes.
const QRegularExpression& TimePattern() {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    return pattern;
}

}  // namespace

TMinutesBox::TMinutesBox(QWidget* parent) : QSpinBox(parent) {
    setRange(0, kMinutesPerDay);
    setSingleStep(15);
}

// Example: 605 shows as 10:05, and 1440 as 24:00.
QString TMinutesBox::textFromValue(int minutes) const {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int TMinutesBox::valueFromText(const QString& text) const {
    const QRegularExpressionMatch match = TimePattern().match(text.trimmed());
    // Text that doesn't parse keeps the current value rather than becoming 0.
    if (!match.hasMatch()) return value();
    return match.captured(1).toInt() * 60 + match.captured(2).toInt();
}

QValidator::State TMinutesBox::validate(QString& text, int& /*pos*/) const {
    const QRegularExpressionMatch match = TimePattern().match(text.trimmed());
    // Incomplete text such as "1:" is Intermediate, so the user can keep typing; "25:00" (1500
    // minutes) is Invalid.
    if (!match.hasMatch()) return QValidator::Intermediate;
    const int minutes = match.captured(1).toInt() * 60 + match.captured(2).toInt();
    return match.captured(2).toInt() < 60 && minutes <= kMinutesPerDay ? QValidator::Acceptable
                                                                        : QValidator::Invalid;
}

}  // namespace quillon
