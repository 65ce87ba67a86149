#include "records/AppVersion.h"

#include <tuple>
#include <vector>

namespace {

// A part read as a decimal number, as QString::toInt reads it (0 for anything else). Plain digits,
// nearly every part, are read directly: a version is parsed for each installed module.
qint32 ReadNumber(const QStringRef& part)
{
    constexpr int SafeDigits = 9; // any nine digits fit in qint32
    if (part.isEmpty() || part.size() > SafeDigits)
        return part.toInt(nullptr, 10);
    qint32 number = 0;
    for (const QChar c : part) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return part.toInt(nullptr, 10);
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

AppVersion FromNumbers(const std::vector<qint32>& numbers)
{
    switch (numbers.size()) {
    case 1:
        return {numbers[0], -1, -1, -1};
    case 2:
        return {numbers[0], numbers[1], -1, -1};
    case 3:
        return {0, numbers[0], numbers[1], numbers[2]};
    default:
        return {numbers[0], numbers[1], numbers[2], numbers[3]};
    }
}

} // namespace

bool AppVersion::IsValid() const
{
    return minor >= 0 && patch >= 0 && build >= 0;
}

QString AppVersion::ToString() const
{
    QString text = QString("%1.%2.%3.%4").arg(major).arg(minor).arg(patch).arg(build, 4, 10, QChar('0'));
    if (major == 0)
        text.remove(0, 2);
    return text;
}

bool operator<(const AppVersion& left, const AppVersion& right)
{
    return std::tie(left.major, left.minor, left.patch, left.build)
           < std::tie(right.major, right.minor, right.patch, right.build);
}

bool operator==(const AppVersion& left, const AppVersion& right)
{
    return std::tie(left.major, left.minor, left.patch, left.build)
           == std::tie(right.major, right.minor, right.patch, right.build);
}

QStringList ExpandDateVersion(QStringList parts)
{
    const int year = ReadNumber(QStringRef(&parts.first()));
    if (year >= 24 && year <= 1999)
        parts.first() = QString::number(year + 2000);
    if (parts.size() >= 2) {
        const QString monthDay = parts.at(1);
        const int headLength = monthDay.size() / 2;
        if (headLength > 0) {
            parts.insert(1, monthDay.left(headLength));
            parts[2] = monthDay.right(monthDay.size() - headLength);
        }
    }
    return parts;
}

AppVersion ParseVersion(const QString& text)
{
    std::vector<qint32> numbers;
    for (int start = 0;;) {
        const int dot = text.indexOf(QLatin1Char('.'), start);
        const int end = dot < 0 ? text.size() : dot;
        numbers.push_back(ReadNumber(text.midRef(start, end - start)));
        if (dot < 0)
            break;
        start = dot + 1;
    }
    if (numbers.front() < 24)
        return FromNumbers(numbers);
    // Date versions, the rare case, are rewritten as texts.
    numbers.clear();
    for (const QString& part : ExpandDateVersion(text.split(QLatin1Char('.'), Qt::KeepEmptyParts)))
        numbers.push_back(ReadNumber(QStringRef(&part)));
    return FromNumbers(numbers);
}
