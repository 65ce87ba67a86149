#include "Deflate.h"

namespace {

// Deflate's bit order: fields from their lowest bit up, Huffman codes from their highest bit down.
class BitWriter
{
public:
    void Field(quint32 value, int bits)
    {
        for (int i = 0; i < bits; ++i)
            Bit((value >> i) & 1);
    }
    void Code(quint32 code, int bits)
    {
        for (int i = bits - 1; i >= 0; --i)
            Bit((code >> i) & 1);
    }
    // One literal byte in the fixed Huffman code.
    void Literal(quint8 byte)
    {
        if (byte < 144)
            Code(0x30 + byte, 8);
        else
            Code(0x190 + (byte - 144), 9);
    }
    QByteArray Take()
    {
        if (used > 0)
            bytes.append(char(current));
        return bytes;
    }

private:
    void Bit(quint32 bit)
    {
        current |= quint8(bit << used);
        if (++used == 8) {
            bytes.append(char(current));
            current = 0;
            used = 0;
        }
    }

    QByteArray bytes;
    quint8 current = 0;
    int used = 0;
};

quint32 Adler32(const QByteArray& text, qint64 zeros)
{
    constexpr quint32 Modulus = 65521;
    quint32 a = 1;
    quint32 b = 0;
    for (const char c : text) {
        a = (a + quint8(c)) % Modulus;
        b = (b + a) % Modulus;
    }
    // Each zero adds nothing to a and a to b.
    b = quint32((b + quint64(zeros % Modulus) * a) % Modulus);
    return (b << 16) | a;
}

} // namespace

QByteArray ZlibStream(const QByteArray& text, qint64 zeros)
{
    BitWriter writer;
    writer.Field(1, 1); // the last block
    writer.Field(1, 2); // fixed Huffman codes
    for (const char c : text)
        writer.Literal(quint8(c));
    qint64 left = zeros;
    if (left > 0) {
        writer.Literal(0);
        --left;
    }
    // Copies of the byte before: length 258 (symbol 285), distance 1 (code 0).
    for (; left >= 258; left -= 258) {
        writer.Code(0xC5, 8);
        writer.Code(0, 5);
    }
    for (; left > 0; --left)
        writer.Literal(0);
    writer.Code(0, 7); // end of block

    const quint32 check = Adler32(text, zeros);
    QByteArray stream("\x78\x01", 2);
    stream += writer.Take();
    for (int shift = 24; shift >= 0; shift -= 8)
        stream.append(char((check >> shift) & 0xFF));
    return stream;
}
