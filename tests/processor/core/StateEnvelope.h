#pragma once

#include <cstdint>
#include <cstring>
#include <string>

// A state block as the framework wraps an XML text: magic number, the text's
// length with its terminating zero, the text, the zero. Built by hand so a
// test can wrap any bytes, XML or not.
inline std::string stateEnvelope(const std::string& text)
{
    std::string bytes(8, '\0');
    const std::uint32_t magic = 0x21324356u, length = (std::uint32_t) text.size() + 1u;
    std::memcpy(bytes.data(), &magic, 4);
    std::memcpy(bytes.data() + 4, &length, 4);
    return bytes + text + '\0';
}
