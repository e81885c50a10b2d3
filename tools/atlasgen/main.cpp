// atlasgen: measures the labial oscillator over activation and tension and
// writes the inverse pitch map's tables as C++ source.
//   atlasgen --out <file.cpp> [--threads n]
//   atlasgen --compare <fresh.cpp> <committed.cpp> [--tolerance t]
#include "AtlasBuilder.h"
#include "AtlasSource.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Exit code 2 marks bad arguments, apart from the 1 that the run failures return.
int usage()
{
    std::fprintf(stderr, "usage: atlasgen --out <file.cpp> [--threads n]\n"
                         "       atlasgen --compare <fresh.cpp> <committed.cpp> [--tolerance t]\n");
    return 2;
}

bool readFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    text = content.str();
    // The read's success is taken from the input stream's state. The caller prints "unreadable"
    // when this fails, because error is still empty then.
    return static_cast<bool>(in);
}

int generate(const std::string& path, int threads)
{
    const atlasgen::AtlasTables tables = atlasgen::buildAtlas(atlasgen::AtlasRecipe{}, threads);
    std::ofstream out(path, std::ios::binary);
    out << atlasgen::atlasSource(tables);
    out.close();
    // The stream is closed before it is checked, so a failure while flushing the write also
    // returns 1.
    if (!out)
    {
        std::fprintf(stderr, "atlasgen: cannot write %s\n", path.c_str());
        return 1;
    }
    return 0;
}

int compare(const std::string& freshPath, const std::string& committedPath, double tolerance)
{
    atlasgen::AtlasTables fresh;
    atlasgen::AtlasTables committed;
    std::string text;
    std::string error;
    // The fresh file is read first, then the committed one. Text is reused for both, and the first
    // failure stops the comparison.
    for (auto [path, tables] : {std::pair{&freshPath, &fresh}, std::pair{&committedPath, &committed}})
    {
        if (!readFile(*path, text) || !atlasgen::readAtlasSource(text, *tables, error))
        {
            std::fprintf(stderr, "atlasgen: %s: %s\n", path->c_str(), error.empty() ? "unreadable" : error.c_str());
            return 1;
        }
    }
    const std::string difference = atlasgen::compareAtlases(fresh, committed, tolerance);
    if (difference.empty())
        return 0;
    // Names the committed path in the regenerate hint, since that is the file to overwrite.
    std::fprintf(stderr, "atlasgen: %s\nregenerate with: atlasgen --out %s\n", difference.c_str(),
                 committedPath.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    // Only the exact argument shapes are accepted; any other count or flag falls through to usage.
    if (mode == "--out" && (argc == 3 || (argc == 5 && std::string(argv[3]) == "--threads")))
    {
        // Without --threads, the thread count comes from the hardware's reported concurrency.
        const int threads = argc == 5 ? std::atoi(argv[4]) : static_cast<int>(std::thread::hardware_concurrency());
        return generate(argv[2], threads);
    }
    if (mode == "--compare" && (argc == 4 || (argc == 6 && std::string(argv[4]) == "--tolerance")))
        return compare(argv[2], argv[3], argc == 6 ? std::atof(argv[5]) : 1.0e-6);
    return usage();
}
