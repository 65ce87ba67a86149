/*
 * Turns dotted version text into four ordered numbers and back. ParseVersion splits the text,
 * sends it through ExpandDateVersion when the first part is 24 or more, and lets FromNumbers place
 * the numbers; the comparisons rank the fields from major down to build.
 */
#include "records/AppVersion.h"

#include <tuple>
#include <vector>

namespace {

// Needs at least one number and reads just the first four. Three numbers go below a zero major:
// "1.2.3" becomes {0, 1, 2, 3}, and ToString drops that zero again, giving "1.2.0003".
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
    const int year = parts.first().toInt(nullptr, 10);
    if (year >= 24 && year <= 1999)
        parts.first() = QString::number(year + 2000);
    if (parts.size() >= 2) {
        const QString monthDay = parts.at(1);
        // "512" splits into "5" and "12"; a single character has an empty head and stays whole.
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
    // Keeping empty parts leaves at least one entry even for empty text, so first() and
    // FromNumbers have something to read.
    QStringList parts = text.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.first().toInt(nullptr, 10) >= 24)
        parts = ExpandDateVersion(parts);
    std::vector<qint32> numbers;
    for (const QString& part : parts)
        numbers.push_back(part.toInt(nullptr, 10));
    return FromNumbers(numbers);
}
