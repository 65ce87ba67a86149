#include "installed/RegFile.h"

#include <QSet>
#include <QStringView>
#include <QtEndian>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>
#include <utility>
#include <vector>

namespace {

const QLatin1String kMachineHive("HKEY_LOCAL_MACHINE");
const QLatin1String kDword("dword:");

ushort LowerAscii(ushort c)
{
    return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c;
}

// Writes the ASCII lower case of `name` to `out`; false, leaving `out` unfinished, when the name is
// not all ASCII. Four characters at a time, each in a 16-bit lane: adding 0x3F sets a lane's bit 7
// from "A" (0x41) on and adding 0x25 from "[" (0x5B) on, so a capital gets bit 7 only from the
// first sum, which shifted to bit 5 is the 0x20 it gains.
bool LowerAsciiInto(QStringView name, ushort* out)
{
    const ushort* const chars = reinterpret_cast<const ushort*>(name.utf16());
    const int size = int(name.size());
    int i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 four;
        std::memcpy(&four, chars + i, sizeof four);
        if (four & 0xFF80FF80FF80FF80u)
            return false;
        const quint64 capitals = (four + 0x003F003F003F003Fu) & ~(four + 0x0025002500250025u) & 0x0080008000800080u;
        four |= capitals >> 2;
        std::memcpy(out + i, &four, sizeof four);
    }
    for (; i < size; ++i) {
        if (chars[i] >= 0x80)
            return false;
        out[i] = LowerAscii(chars[i]);
    }
    return true;
}

// Registry names compare without regard to letter case; they are stored and looked up folded.
// They are nearly always ASCII, whose folding is its lower case: that is done without Unicode's
// tables, which cost many times more for each of the thousands of names of a large export.
// `folded` is a buffer that the parser reuses from one name to the next.
void FoldInto(QStringView name, QString& folded)
{
    folded.resize(int(name.size()));
    if (!LowerAsciiInto(name, reinterpret_cast<ushort*>(folded.data())))
        folded = name.toString().toCaseFolded();
}

// Whether `text` starts with the ASCII `prefix` in any letter case. ASCII text is compared
// without Unicode's tables; other text by them, as the Kelvin sign matches a "k" there.
bool StartsWithAnyCase(QStringView text, QLatin1String prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (int i = 0; i < prefix.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c >= 0x80)
            return text.startsWith(prefix, Qt::CaseInsensitive);
        if (LowerAscii(c) != LowerAscii(ushort(prefix.at(i).unicode())))
            return false;
    }
    return true;
}

// The order of the names of one key, for a binary search: any strict order serves, and length
// first, then the bytes, costs less than the alphabetical one.
bool NameLess(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    return std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) < 0;
}

QString FromUtf16Le(const char* data, int size)
{
    QString text(size / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(data, text.size(), text.data());
    return text;
}

// The index of the first `c` in `text` at or after `from`; the text's size when there is none.
int IndexOrEnd(QStringView text, char16_t c, int from)
{
    const qsizetype found = text.indexOf(QChar(c), from);
    return found < 0 ? int(text.size()) : int(found);
}

// The text of an export's bytes, decoded a piece at a time. Every piece but the last ends with a
// line end (a line feed or a NUL), so no line is cut and the pieces read exactly as the whole text
// would.
class TextPieces
{
public:
    TextPieces(const QByteArray& bytes, int pieceBytes)
        : data(bytes.constData())
        , size(bytes.size())
        , pieceBytes(std::max(pieceBytes, 1))
    {
        if (bytes.startsWith("\xFF\xFE")) {
            utf16 = true;
            begin = 2;
        } else if (bytes.startsWith("\xEF\xBB\xBF")) {
            begin = 3;
        } else {
            // Every export begins with an ASCII header, which in UTF-16LE is a letter and a zero byte.
            utf16 = size >= 2 && data[0] != '\0' && data[1] == '\0';
        }
        // A UTF-16 piece holds whole characters.
        if (utf16)
            this->pieceBytes += this->pieceBytes % 2;
        first = begin;
    }

    // Calls `visit` with each piece and whether it is the last.
    template <typename Visit>
    void ForEach(Visit visit)
    {
        for (bool last = false; !last;) {
            const int end = PieceEnd();
            last = end == size;
            if (utf16) {
                visit(QStringView(FromUtf16Le(data + begin, end - begin)), last);
            } else if (begin == first) {
                visit(QStringView(QString::fromUtf8(data + begin, end - begin)), last);
            } else {
                // Decoded from the line end before it, so that the decoder, which drops a
                // byte-order mark only at the start of what it is given, treats the piece as it
                // would inside the whole text.
                visit(QStringView(QString::fromUtf8(data + begin - 1, end - begin + 1)).mid(1), last);
            }
            begin = end;
        }
    }

private:
    // Just past the first line end at or after `begin + pieceBytes`; the end of the bytes when
    // there is none.
    int PieceEnd() const
    {
        const int from = pieceBytes < size - begin ? begin + pieceBytes : size;
        if (from >= size)
            return size;
        if (utf16) {
            // Pieces begin an even number of bytes into the text, so `from` is a character's start.
            for (int i = from; i + 1 < size; i += 2) {
                if (data[i + 1] == '\0' && (data[i] == '\n' || data[i] == '\0'))
                    return i + 2;
            }
            return size;
        }
        const auto* feed = static_cast<const char*>(std::memchr(data + from, '\n', size_t(size - from)));
        const int feedAt = feed ? int(feed - data) : size;
        const auto* nul = static_cast<const char*>(std::memchr(data + from, '\0', size_t(feedAt - from)));
        const int lineEnd = nul ? int(nul - data) : feedAt;
        return std::min(lineEnd + 1, size);
    }

    const char* data;
    int size;
    int pieceBytes;
    bool utf16 = false;
    int first = 0; // where the text begins, after any byte-order mark
    int begin = 0; // where the next piece begins
};

// Calls `visit` with each logical line that is not blank, of a text given a piece at a time:
// physical lines (ended by a line feed or a NUL), trimmed, joined where one ends in a backslash;
// the continuation's leading blanks go, as in the wrapped hex lines that regedit writes. A line
// that stands alone is passed as a view of its piece; only joined lines are copied, into one
// reused buffer, which carries a joined line over from one piece to the next. Line ends are found
// with Qt's vectorised search, each kind looked for again only once passed; a run of line ends
// costs a step each, so a file of nothing but line ends is read quickly.
template <typename Visit>
class LogicalLines
{
public:
    explicit LogicalLines(Visit visit)
        : visit(std::move(visit))
    {
    }

    // `text` ends with a line end unless it is the last piece.
    void Feed(QStringView text, bool last)
    {
        const int size = int(text.size());
        int feed = -1; // the next line feed at or after `start`, else `size`; likewise the next NUL
        int nul = -1;
        // The text's end ends a last physical line, which may be empty; a piece's end ends none.
        for (int start = 0; last ? start <= size : start < size;) {
            if (!continued && start < size && (text.at(start) == u'\n' || text.at(start) == u'\0')) {
                ++start;
                continue;
            }
            if (feed < start)
                feed = IndexOrEnd(text, u'\n', start);
            if (nul < start)
                nul = IndexOrEnd(text, u'\0', start);
            const int end = std::min(feed, nul);
            const QStringView physical = text.mid(start, end - start).trimmed();
            start = end + 1;
            if (!continued) {
                if (physical.isEmpty())
                    continue;
                if (!physical.endsWith(u'\\')) {
                    visit(physical);
                    continue;
                }
                joined.resize(0);
                joined.append(physical.data(), int(physical.size()) - 1);
                continued = true;
                continue;
            }
            joined.append(physical.data(), int(physical.size()));
            continued = joined.endsWith(u'\\');
            if (continued)
                joined.chop(1);
            else
                visit(QStringView(joined));
        }
        if (last && continued)
            visit(QStringView(joined));
    }

private:
    Visit visit;
    QString joined;
    bool continued = false;
};

// The quoted text whose opening quote is at `pos`, and `pos` moved past its closing quote; none
// when the text is not closed. "\\" and "\"" stand for a backslash and a quote; any other
// backslash is taken literally. Text without either is a view of the line; other text is
// unescaped into `buffer`, which is reused.
std::optional<QStringView> ReadQuoted(QStringView line, int& pos, QString& buffer)
{
    bool unescaped = false;
    // Runs without a quote or a backslash are taken whole.
    int run = ++pos;
    for (; pos < line.size(); ++pos) {
        const QChar c = line.at(pos);
        if (c != u'"' && c != u'\\')
            continue;
        const QStringView part = line.mid(run, pos - run);
        if (c == u'"' && !unescaped) {
            ++pos;
            return part;
        }
        if (!unescaped)
            buffer.resize(0);
        unescaped = true;
        buffer.append(part.data(), int(part.size()));
        if (c == u'"') {
            ++pos;
            return QStringView(buffer);
        }
        if (pos + 1 < line.size() && (line.at(pos + 1) == u'\\' || line.at(pos + 1) == u'"'))
            ++pos;
        buffer += line.at(pos);
        run = pos + 1;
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

// Collects the values of an export's logical lines. The lines are only looked at: a string is
// made for each key path once and for each value's text; a value name is made once for all the
// keys that hold a value of that name.
class RegFileParser
{
public:
    void OnLine(QStringView line)
    {
        if (line.startsWith(u'['))
            OnKeyLine(line);
        else if (key >= 0)
            OnValueLine(line);
    }

    // Groups the values by key (a key given more than once gathers the values of all its
    // sections) and orders each key's by name; of the values of one name, the last read counts.
    RegFile Finish()
    {
        // Where each key's values begin once grouped, by the key's number: a counting sort, which
        // keeps the order in which the values were read.
        std::vector<int> starts(size_t(keys.size()) + 1, 0);
        for (const Entry& entry : entries)
            ++starts[size_t(entry.key) + 1];
        std::partial_sum(starts.cbegin(), starts.cend(), starts.begin());
        std::vector<RegValue> grouped(entries.size());
        std::vector<int> next(starts.cbegin(), starts.cend() - 1);
        for (Entry& entry : entries)
            grouped[size_t(next[size_t(entry.key)]++)] = std::move(entry.value);
        entries = {};

        RegFile file;
        file.values.reserve(int(grouped.size()));
        for (auto found = keys.begin(); found != keys.end();) {
            const int number = found->first;
            const auto first = grouped.begin() + starts[size_t(number)];
            const auto last = grouped.begin() + starts[size_t(number) + 1];
            if (first == last) {
                found = keys.erase(found);
                continue;
            }
            const auto nameLess = [](const RegValue& a, const RegValue& b) { return NameLess(a.name, b.name); };
            if (!std::is_sorted(first, last, nameLess))
                std::stable_sort(first, last, nameLess);
            found->first = file.values.size();
            for (auto value = first; value != last; ++value) {
                if (value + 1 == last || value[1].name != value->name)
                    file.values.append(std::move(*value));
            }
            found->count = file.values.size() - found->first;
            ++found;
        }
        file.values.squeeze();
        file.keys = std::move(keys);
        return file;
    }

private:
    struct Entry
    {
        int key = 0; // the key's number, in the order the keys first appear
        RegValue value;
    };

    // "[HKEY_LOCAL_MACHINE\...]" makes its key the current one; other hives, deletions ("[-...]")
    // and malformed key lines leave none, and the values after them are dropped.
    void OnKeyLine(QStringView line)
    {
        key = -1;
        if (!line.endsWith(u']'))
            return;
        const QStringView path = line.mid(1, line.size() - 2);
        if (!StartsWithAnyCase(path, kMachineHive))
            return;
        QStringView below = path.mid(kMachineHive.size());
        if (!below.isEmpty()) {
            if (below.front() != u'\\')
                return;
            below = below.mid(1);
        }
        FoldInto(below, folded);
        const auto known = keys.constFind(folded);
        if (known != keys.constEnd()) {
            key = known->first;
            return;
        }
        key = keys.size();
        keys.insert(QString(folded.constData(), folded.size()), {key, 0});
    }

    // A `"name"="text"`, `@="text"` or `"name"=dword:...` line; any other is dropped.
    void OnValueLine(QStringView line)
    {
        int pos = 0;
        std::optional<QStringView> name;
        if (line.startsWith(u'@')) {
            name.emplace();
            pos = 1;
        } else if (line.startsWith(u'"')) {
            name = ReadQuoted(line, pos, nameBuffer);
        }
        if (!name)
            return;
        const QStringView rest = line.mid(pos).trimmed();
        if (!rest.startsWith(u'='))
            return;
        const QStringView data = rest.mid(1).trimmed();
        QString text;
        if (data.startsWith(u'"')) {
            int end = 0;
            const auto quoted = ReadQuoted(data, end, textBuffer);
            if (!quoted || end != data.size())
                return;
            text = quoted->toString();
        } else if (StartsWithAnyCase(data, kDword)) {
            const auto number = ReadDword(data.mid(kDword.size()));
            if (!number)
                return;
            text = *number;
        } else {
            return;
        }
        FoldInto(*name, folded);
        auto known = names.constFind(folded);
        if (known == names.constEnd())
            known = names.insert(QString(folded.constData(), folded.size()));
        // A value given again at once replaces the one before it here, so a file that repeats one
        // line holds one value, not one per line, until the end.
        if (!entries.empty() && entries.back().key == key && entries.back().value.name == *known) {
            entries.back().value.text = std::move(text);
            return;
        }
        entries.push_back({key, {*known, std::move(text)}});
    }

    // While the file is read, a key's span holds only its number, in `first`.
    QHash<QString, RegFile::Span> keys;
    QSet<QString> names;
    std::vector<Entry> entries;
    int key = -1; // the number of the current key; -1 outside an HKEY_LOCAL_MACHINE key
    // Buffers reused from line to line.
    QString nameBuffer;
    QString textBuffer;
    QString folded;
};

} // namespace

std::optional<QString> RegFile::Find(const QString& keyPath, const QString& valueName) const
{
    // Folded into buffers of the calling thread, which the next lookup reuses: a lookup of many
    // modules, on several threads at once, asks for thousands of values of mixed-case names.
    thread_local QString foldedKey;
    thread_local QString name;
    FoldInto(keyPath, foldedKey);
    const auto key = keys.constFind(foldedKey);
    if (key == keys.constEnd())
        return std::nullopt;
    FoldInto(valueName, name);
    const auto first = values.cbegin() + key->first;
    const auto last = first + key->count;
    const auto value = std::lower_bound(
        first, last, name, [](const RegValue& value, const QString& name) { return NameLess(value.name, name); });
    if (value == last || value->name != name)
        return std::nullopt;
    return value->text;
}

RegFile ParseRegFile(const QByteArray& bytes, int pieceBytes)
{
    RegFileParser parser;
    LogicalLines lines([&parser](QStringView line) { parser.OnLine(line); });
    TextPieces(bytes, pieceBytes).ForEach([&lines](QStringView piece, bool last) { lines.Feed(piece, last); });
    return parser.Finish();
}
