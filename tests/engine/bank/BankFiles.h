#pragma once

// The committed bank documents, read from the source tree
// (ORVANE_BANKS_DIR is set by the test targets).

#include <fstream>
#include <sstream>
#include <string>

namespace bankfixture {

inline std::string readCommittedBank(const std::string& fileName)
{
    std::ifstream in(std::string(ORVANE_BANKS_DIR) + "/" + fileName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace bankfixture
