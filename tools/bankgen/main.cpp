// bankgen: writes the two synthetic syllable banks and their manifest.
//   bankgen --out DIR [--seed N]
// The same seed always gives the same bytes.

#include "bankgen/BankGenerator.h"

#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// Binary mode writes the text byte for byte. The stream state after close reports a failure to
// open, write or flush.
bool writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    out.close();
    return static_cast<bool>(out);
}

int usage()
{
    std::cerr << "usage: bankgen --out DIR [--seed N]\n";
    return 2;
}

} // namespace

// --out and --seed each take the next argument. Any other argument, or a flag with no value after
// it, prints the usage and exits with 2.
int main(int argc, char** argv)
{
    std::string outDir;
    std::uint64_t seed = bankgen::kDefaultSeed;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc)
            outDir = argv[++i];
        else if (arg == "--seed" && i + 1 < argc)
            seed = std::strtoull(argv[++i], nullptr, 10);
        else
            return usage();
    }
    if (outDir.empty())
        return usage();

    // Any exception from generation or from writing is printed, and the program exits with 1.
    try
    {
        const bankgen::GeneratedSet set = bankgen::generateBanks(seed);
        for (const auto& bank : set.banks)
            if (!writeFile(outDir + "/" + bank.recipe.fileName, bank.text))
                throw std::runtime_error("cannot write " + bank.recipe.fileName);
        if (!writeFile(outDir + "/manifest.json", set.manifest))
            throw std::runtime_error("cannot write manifest.json");
    }
    catch (const std::exception& e)
    {
        std::cerr << "bankgen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
