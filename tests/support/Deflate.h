#pragma once

#include <QByteArray>

// A zlib stream (as an HTTP body with "Content-Encoding: deflate") that inflates to `text` followed
// by `zeros` zero bytes. The zeros cost about 13 bits per 258 bytes, so a stream of a few MB
// inflates to gigabytes without the test ever holding them.
QByteArray ZlibStream(const QByteArray& text, qint64 zeros = 0);
