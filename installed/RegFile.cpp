#include "installed/RegFile.h"

#include <QtEndian>

#include <cctype>
#include <utility>

namespace {

const QLatin1String kMachineHive("HKEY_LOCAL_MACHINE");

// Registry names compare without regard to letter case; they are stored and looked up folded.
// They are nearly always ASCII, whose folding is its lower case: that is done without Unicode's
// tables, which cost many times more for each of the thousands of names of a large export.
QString Fold(const QString& name)
{
    const ushort* const chars = name.utf16();
    bool upper = false;
    for (int i = 0; i < name.size(); ++i) {
        if (chars[i] >= 0x80)
            return name.toCaseFolded();
        upper = upper || (chars[i] >= u'A' && chars[i] <= u'Z');
    }
    if (!upper)
        return name;
    QString folded(name.size(), Qt::Uninitialized);
    ushort* const out = reinterpret_cast<ushort*>(folded.data());
    for (int i = 0; i < name.size(); ++i)
        out[i] = chars[i] >= u'A' && chars[i] <= u'Z' ? chars[i] + (u'a' - u'A') : chars[i];
    return folded;
}

QString FromUtf16Le(const char* data, int size)
{
    QString text(size / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(data, text.size(), text.data());
    return text;
}

QString DecodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return FromUtf16Le(bytes.constData() + 2, bytes.size() - 2);
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    // Every export begins with an ASCII header, which in UTF-16LE is a letter and a zero byte.
    if (bytes.size() >= 2 && bytes.at(0) != '\0' && bytes.at(1) == '\0')
        return FromUtf16Le(bytes.constData(), bytes.size());
    // Given its size, so that a NUL byte does not end the text.
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

// Calls `visit` with each logical line that is not blank: physical lines (ended by a line feed or
// a NUL), trimmed, joined where one ends in a backslash; the continuation's leading blanks go, as
// in the wrapped hex lines that regedit writes. One line at a time, and blank lines cost only
// their scan, so a file of nothing but line ends is read quickly in no more memory than its text.
template <typename Visit>
void ForEachLogicalLine(const QString& text, Visit visit)
{
    const ushort* const chars = text.utf16();
    const int size = text.size();
    QString line;
    bool continued = false;
    int start = 0;
    for (int end = 0; end <= size; ++end) {
        if (end < size && chars[end] != u'\n' && chars[end] != 0)
            continue;
        if (end == start && !continued) {
            start = end + 1;
            continue;
        }
        const QStringRef physical = text.midRef(start, end - start).trimmed();
        start = end + 1;
        if (!continued && physical.isEmpty())
            continue;
        if (continued)
            line += physical;
        else
            line = physical.toString();
        continued = line.endsWith(QLatin1Char('\\'));
        if (continued)
            line.chop(1);
        else
            visit(line);
    }
    if (continued)
        visit(line);
}

// The folded key path of a "[HKEY_LOCAL_MACHINE\...]" line; none for other hives, deletions
// ("[-...]") and malformed key lines.
std::optional<QString> ParseKeyLine(const QString& line)
{
    if (!line.endsWith(QLatin1Char(']')))
        return std::nullopt;
    const QString path = line.mid(1, line.size() - 2);
    if (!path.startsWith(kMachineHive, Qt::CaseInsensitive))
        return std::nullopt;
    if (path.size() == kMachineHive.size())
        return QString();
    if (path.at(kMachineHive.size()) != QLatin1Char('\\'))
        return std::nullopt;
    return Fold(path.mid(kMachineHive.size() + 1));
}

// Reads the quoted text whose opening quote is at `pos` and moves `pos` past its closing quote.
// "\\" and "\"" stand for a backslash and a quote; any other backslash is taken literally.
std::optional<QString> ReadQuoted(const QString& line, int& pos)
{
    QString text;
    // Runs without a quote or a backslash are taken whole.
    int run = ++pos;
    for (; pos < line.size(); ++pos) {
        const QChar c = line.at(pos);
        if (c != QLatin1Char('"') && c != QLatin1Char('\\'))
            continue;
        text += line.midRef(run, pos - run);
        if (c == QLatin1Char('"')) {
            ++pos;
            return text;
        }
        if (pos + 1 < line.size() && (line.at(pos + 1) == QLatin1Char('\\') || line.at(pos + 1) == QLatin1Char('"')))
            ++pos;
        text += line.at(pos);
        run = pos + 1;
    }
    return std::nullopt;
}

// Up to eight hex digits, read as QSettings reads a DWORD on Windows: a signed 32-bit number.
std::optional<QString> ReadDword(const QString& digits)
{
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    for (const QChar c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return std::nullopt;
    }
    return QString::number(static_cast<qint32>(digits.toUInt(nullptr, 16)));
}

// The name and the text of a `"name"="text"`, `@="text"` or `"name"=dword:...` line.
std::optional<std::pair<QString, QString>> ParseValueLine(const QString& line)
{
    int pos = 0;
    QString name;
    if (line.startsWith(QLatin1Char('@'))) {
        pos = 1;
    } else if (line.startsWith(QLatin1Char('"'))) {
        const auto quoted = ReadQuoted(line, pos);
        if (!quoted)
            return std::nullopt;
        name = *quoted;
    } else {
        return std::nullopt;
    }
    const QString rest = line.mid(pos).trimmed();
    if (!rest.startsWith(QLatin1Char('=')))
        return std::nullopt;
    const QString data = rest.mid(1).trimmed();
    if (data.startsWith(QLatin1Char('"'))) {
        int end = 0;
        const auto text = ReadQuoted(data, end);
        if (!text || end != data.size())
            return std::nullopt;
        return std::make_pair(name, *text);
    }
    const QLatin1String dword("dword:");
    if (data.startsWith(dword, Qt::CaseInsensitive)) {
        if (const auto number = ReadDword(data.mid(dword.size())))
            return std::make_pair(name, *number);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> RegFile::Find(const QString& keyPath, const QString& valueName) const
{
    const auto key = keys.constFind(Fold(keyPath));
    if (key == keys.constEnd())
        return std::nullopt;
    const auto value = key->constFind(Fold(valueName));
    if (value == key->constEnd())
        return std::nullopt;
    return *value;
}

RegFile ParseRegFile(const QByteArray& bytes)
{
    RegFile file;
    std::optional<QString> key; // values outside an HKEY_LOCAL_MACHINE key are dropped
    ForEachLogicalLine(DecodeText(bytes), [&](const QString& line) {
        if (line.startsWith(QLatin1Char('['))) {
            key = ParseKeyLine(line);
        } else if (key) {
            if (const auto value = ParseValueLine(line))
                file.keys[*key].insert(Fold(value->first), value->second);
        }
    });
    return file;
}
