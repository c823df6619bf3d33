#include "platform/TextEncoding.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace qv {

namespace {

// One iconv conversion descriptor, closed with the object.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the whole input; at a sequence that cannot be converted, appends "?" and asks
    // skip(position) how many input bytes to pass over.
    template <typename SkipFn>
    std::string Run(const std::string& input, SkipFn skip) {
        std::string out;
        out.reserve(input.size() * 2 + 8);
        char buffer[1024];
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            const size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            const int err = errno;
            out.append(buffer, static_cast<size_t>(outPtr - buffer));
            if (rc != static_cast<size_t>(-1)) continue;
            if (err == E2BIG) continue;
            // EILSEQ (cannot convert or malformed) or EINVAL (cut off at the end).
            out.push_back('?');
            const auto* at = reinterpret_cast<const unsigned char*>(in);
            size_t n = skip(at, inLeft);
            if (n == 0) n = 1;
            if (n > inLeft) n = inLeft;
            in += n;
            inLeft -= n;
            iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        }
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        return out;
    }

private:
    iconv_t cd_;
};

// Length of the UTF-8 sequence that starts at p: its lead byte's length as far as the following
// bytes are continuation bytes (at least 1).
size_t Utf8SequenceLength(const unsigned char* p, size_t left) {
    size_t want = 1;
    if (p[0] >= 0xC2 && p[0] <= 0xDF) want = 2;
    else if (p[0] >= 0xE0 && p[0] <= 0xEF) want = 3;
    else if (p[0] >= 0xF0 && p[0] <= 0xF4) want = 4;
    size_t n = 1;
    while (n < want && n < left && (p[n] & 0xC0) == 0x80) ++n;
    return n;
}

bool IsCp932TrailByte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

}  // namespace

std::string Utf8ToCp932(const std::string& utf8) {
    Converter converter("CP932", "UTF-8");
    return converter.Run(utf8, Utf8SequenceLength);
}

std::string Cp932ToUtf8(const std::string& cp932) {
    Converter converter("UTF-8", "CP932");
    return converter.Run(cp932, [](const unsigned char* p, size_t left) -> size_t {
        // A lead byte with a proper trail byte is one (unmapped) character; otherwise only the
        // offending byte is dropped, so that an ASCII byte after it survives.
        if (IsCp932LeadByte(p[0]) && left >= 2 && IsCp932TrailByte(p[1])) return 2;
        return 1;
    });
}

bool IsCp932LeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace qv
