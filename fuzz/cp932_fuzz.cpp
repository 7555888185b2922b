// The bytes of a text file through the decoding of a loaded document, and the
// CP932 byte length of what comes out and of arbitrary UTF-16 (lone
// surrogates included, as pasted text can hold them).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/cp932.h"

namespace {

[[noreturn]] void Fault(const char* what, qsizetype expected, qsizetype actual) {
    std::fprintf(stderr, "fuzz_cp932: %s (%lld against %lld)\n", what, (long long)expected,
                 (long long)actual);
    std::abort();
}

// Every unit counts one byte or two; a surrogate pair counts two in all.
void CheckLength(const QString& text) {
    const int bytes = platform::Cp932ByteLength(text);
    if (bytes < text.size() || bytes > 2 * text.size())
        Fault("CP932 length outside one to two bytes a unit", text.size(), bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = platform::DecodeTextFile(bytes);
    const bool cp932 = !bytes.startsWith("\xEF\xBB\xBF") && !QByteArrayView(bytes).isValidUtf8();
    // A CP932 character is one or two bytes and an unreadable byte becomes one
    // replacement character: no part of the file may be dropped.
    if (cp932 && 2 * text.size() < bytes.size())
        Fault("CP932 decoding dropped text", bytes.size(), text.size());
    CheckLength(text);

    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size / 2 * 2);
    CheckLength(units);
    return 0;
}
