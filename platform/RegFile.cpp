#include "platform/RegFile.h"

#include <QStringView>
#include <QtEndian>

#include <cctype>

namespace {

const QLatin1String MachineHive("HKEY_LOCAL_MACHINE");
const QLatin1String Dword("dword:");

// Registry names compare without regard to letter case, a UTF-16 unit at a time as in Windows.
// Qt's folding of a whole string is not used: a lone surrogate makes it shift the rest of the
// text, so a name would not fold the same way twice.
QString Folded(QString text)
{
    for (QChar& c : text)
        c = c.toCaseFolded();
    return text;
}

QString Text(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    const bool marked = bytes.startsWith("\xFF\xFE");
    // Every export begins with an ASCII header, which in UTF-16LE is a letter and a zero byte.
    if (!marked && !(bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0'))
        return QString::fromUtf8(bytes.constData(), bytes.size());
    const int begin = marked ? 2 : 0;
    QString text((bytes.size() - begin) / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(bytes.constData() + begin, text.size(), text.data());
    return text;
}

// The quoted text whose opening quote is at `pos`, and `pos` moved past its closing quote; none
// when the text is not closed. "\\" and "\"" stand for a backslash and a quote; any other
// backslash is taken literally.
std::optional<QString> ReadQuoted(QStringView line, int& pos)
{
    QString text;
    for (++pos; pos < line.size(); ++pos) {
        if (line.at(pos) == u'"') {
            ++pos;
            return text;
        }
        if (line.at(pos) == u'\\' && pos + 1 < line.size() && (line.at(pos + 1) == u'\\' || line.at(pos + 1) == u'"'))
            ++pos;
        text += line.at(pos);
    }
    return std::nullopt;
}

// Up to eight hex digits, read as QSettings reads a DWORD on Windows: a signed 32-bit number.
std::optional<QString> ReadDword(QStringView digits)
{
    if (digits.isEmpty() || digits.size() > 8)
        return std::nullopt;
    for (const QChar c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return std::nullopt;
    }
    return QString::number(static_cast<qint32>(digits.toUInt(nullptr, 16)));
}

class RegFileParser
{
public:
    void OnLine(QStringView line)
    {
        if (line.startsWith(u'['))
            OnKeyLine(line);
        else if (key)
            OnValueLine(line);
    }

    RegFile file;

private:
    // "[HKEY_LOCAL_MACHINE\...]" makes its key the current one; other hives, deletions ("[-...]")
    // and malformed key lines leave none, and the values after them are dropped.
    void OnKeyLine(QStringView line)
    {
        key.reset();
        if (!line.endsWith(u']'))
            return;
        const QStringView path = line.mid(1, line.size() - 2);
        if (!path.startsWith(MachineHive, Qt::CaseInsensitive))
            return;
        QStringView below = path.mid(MachineHive.size());
        if (!below.isEmpty() && !below.startsWith(u'\\'))
            return;
        key = Folded(below.mid(below.isEmpty() ? 0 : 1).toString());
    }

    // A `"name"="text"`, `@="text"` or `"name"=dword:...` line; any other is dropped.
    void OnValueLine(QStringView line)
    {
        int pos = 0;
        std::optional<QString> name;
        if (line.startsWith(u'@')) {
            name.emplace();
            pos = 1;
        } else if (line.startsWith(u'"')) {
            name = ReadQuoted(line, pos);
        }
        if (!name)
            return;
        const QStringView rest = line.mid(pos).trimmed();
        if (!rest.startsWith(u'='))
            return;
        const QStringView data = rest.mid(1).trimmed();
        std::optional<QString> text;
        if (data.startsWith(u'"')) {
            int end = 0;
            text = ReadQuoted(data, end);
            if (end != data.size())
                return;
        } else if (data.startsWith(Dword, Qt::CaseInsensitive)) {
            text = ReadDword(data.mid(Dword.size()));
        }
        if (text)
            file.keys[*key].insert(Folded(*name), *text);
    }

    std::optional<QString> key; // the current key, folded; none outside an HKEY_LOCAL_MACHINE key
};

} // namespace

std::optional<QString> RegFile::Find(const QString& keyPath, const QString& valueName) const
{
    const auto key = keys.constFind(Folded(keyPath));
    if (key == keys.constEnd())
        return std::nullopt;
    const auto value = key->constFind(Folded(valueName));
    if (value == key->constEnd())
        return std::nullopt;
    return *value;
}

RegFile ParseRegFile(const QByteArray& bytes)
{
    QString text = Text(bytes);
    text.replace(QChar(u'\0'), QChar(u'\n'));
    // Logical lines: physical ones trimmed and joined where one ends in a backslash; the
    // continuation's leading blanks go, as in the wrapped hex lines that regedit writes.
    RegFileParser parser;
    QString joined;
    bool continued = false;
    for (int start = 0; start <= text.size();) {
        const int feed = text.indexOf(QChar(u'\n'), start);
        const int end = feed < 0 ? text.size() : feed;
        const QStringView physical = QStringView(text).mid(start, end - start).trimmed();
        start = end + 1;
        if (!continued && physical.isEmpty())
            continue;
        if (continued)
            joined.append(physical.data(), int(physical.size()));
        else
            joined = physical.toString();
        continued = joined.endsWith(u'\\');
        if (continued)
            joined.chop(1);
        else
            parser.OnLine(joined);
    }
    if (continued)
        parser.OnLine(joined);
    return std::move(parser.file);
}
