/*
 * Collects the lines of an export as text and encodes them only in Bytes, so one fixture can be
 * written in either form. Key and Value go through Line, which returns the fixture for chaining; a
 * value belongs to the key line before it, so the order of calls matters.
 */
#include "RegFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

QString Quoted(QString text)
{
    // Backslashes go first, or those added in front of quotes would be doubled as well.
    text.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    text.replace(QLatin1String("\""), QLatin1String("\\\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

RegFixture& RegFixture::Key(const QString& path)
{
    return Line(QStringLiteral("[HKEY_LOCAL_MACHINE\\%1]").arg(path));
}

RegFixture& RegFixture::Value(const QString& name, const QString& text)
{
    return Line((name.isEmpty() ? QStringLiteral("@") : Quoted(name)) + QLatin1Char('=') + Quoted(text));
}

RegFixture& RegFixture::Line(const QString& line)
{
    lines << line;
    return *this;
}

QByteArray RegFixture::Bytes(RegEncoding encoding) const
{
    const QString header = encoding == RegEncoding::Utf16 ? QStringLiteral("Windows Registry Editor Version 5.00")
                                                          : QStringLiteral("REGEDIT4");
    QString text = header + QLatin1String("\r\n\r\n");
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    if (encoding == RegEncoding::Utf8)
        return text.toUtf8();
    QByteArray bytes("\xFF\xFE");
    // Two bytes for the mark and two per UTF-16 unit, so 10 units make 22 bytes; resizing keeps
    // the mark in front.
    bytes.resize(2 + text.size() * 2);
    qToLittleEndian<quint16>(text.utf16(), text.size(), bytes.data() + 2);
    return bytes;
}

bool RegFixture::Write(const QString& path, RegEncoding encoding) const
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(Bytes(encoding)) >= 0;
}
