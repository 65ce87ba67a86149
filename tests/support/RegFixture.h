#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The two forms of a registry export: "Windows Registry Editor Version 5.00" in UTF-16LE with
// a byte-order mark, as `reg export` writes it, and "REGEDIT4" in UTF-8.
enum class RegEncoding
{
    Utf16,
    Utf8
};

// Builds a registry export file (".reg") line by line.
class RegFixture
{
public:
    // "[HKEY_LOCAL_MACHINE\path]"
    RegFixture& Key(const QString& path);
    // "name"="text" with backslashes and quotes escaped; an empty name writes the default value "@".
    RegFixture& Value(const QString& name, const QString& text);
    // Any line, as it stands.
    RegFixture& Line(const QString& line);

    // The header, an empty line, then the lines, each ended by CR LF.
    QByteArray Bytes(RegEncoding encoding) const;
    // Writes the file, creating its folder; false when it cannot be written.
    bool Write(const QString& path, RegEncoding encoding = RegEncoding::Utf16) const;

private:
    QStringList lines;
};
