/*
 * Randomly damages fuzz inputs. edgeJsonValue picks one of a fixed set of awkward JSON values or a
 * random number. mutateJsonTree applies a few such edits to nodes chosen anywhere in a parsed
 * tree. mutateText overwrites, deletes, inserts or truncates characters of a string. Every choice
 * comes from the caller's dsp::Rng, so the same generator state gives the same damage.
 */
#include "DocumentMutator.h"

#include <iterator>
#include <vector>

namespace fenwip::testing {

namespace {
constexpr char kJsonCharacters[] = "{}[]\",:0123456789.-eE tnfalsru\\\x00\xff";
constexpr char kXmlCharacters[] = "<>/=\"'&;#x0123456789.-+eE naifPARMS \t\n\x00\xff";

// Collects pointers to every value in the tree (the root included).
void collect(nlohmann::json& value, std::vector<nlohmann::json*>& out)
{
    out.push_back(&value);
    if (value.is_structured())
        for (auto& child : value)
            collect(child, out);
}

int pick(dsp::Rng& rng, std::size_t count)
{
    return rng.below(static_cast<int>(count));
}
} // namespace

// The length leaves out only the terminator the literal adds, so escaped characters inside it, the
// zero byte included, stay in the alphabet.
const std::string_view kJsonAlphabet(kJsonCharacters, sizeof(kJsonCharacters) - 1);
const std::string_view kXmlAlphabet(kXmlCharacters, sizeof(kXmlCharacters) - 1);

nlohmann::json edgeJsonValue(dsp::Rng& rng)
{
    switch (rng.below(16))
    {
    case 0: return nullptr;
    case 1: return true;
    case 2: return "x";
    case 3: return nlohmann::json::array();
    case 4: return nlohmann::json::object();
    case 5: return 4294967297LL;
    case 6: return -2147483649LL;
    case 7: return 18446744073709551615ULL;
    case 8: return 1e39;
    case 9: return -1e308;
    case 10: return -0.0;
    case 11: return 2147483647;
    case 12: return 1.5;
    case 13: return -1;
    case 14: return 0;
    // Any draw not matched above gives a number from uniform(), scaled and shifted: a draw of 0.5
    // gives 9000.
    default: return rng.uniform() * 20000.0 - 1000.0;
    }
}

void mutateJsonTree(nlohmann::json& document, dsp::Rng& rng)
{
    const int edits = 1 + rng.below(4);
    for (int e = 0; e < edits; ++e)
    {
        // The node list is rebuilt for each edit because the previous edit may have erased,
        // replaced or wrapped nodes and left old pointers dangling. It is never empty, since the
        // root is always in it.
        std::vector<nlohmann::json*> nodes;
        collect(document, nodes);
        nlohmann::json& target = *nodes[static_cast<std::size_t>(pick(rng, nodes.size()))];
        switch (rng.below(5))
        {
        case 0:
            target = edgeJsonValue(rng);
            break;
        case 1: // drop a member or element
            if (target.is_object() && !target.empty())
                target.erase(std::next(target.begin(), pick(rng, target.size())).key());
            else if (target.is_array() && !target.empty())
                target.erase(static_cast<std::size_t>(pick(rng, target.size())));
            break;
        case 2: // duplicate an element
            if (target.is_array() && !target.empty())
                target.push_back(target[static_cast<std::size_t>(pick(rng, target.size()))]);
            break;
        case 3: // wrap in an array
            target = nlohmann::json::array({target});
            break;
        default:
            // Scaling turns an integer into a double, and the factor can be negative, so the sign
            // may flip.
            if (target.is_number())
                target = target.get<double>() * (rng.uniform() * 4.0 - 2.0);
            else
                target = edgeJsonValue(rng);
            break;
        }
    }
}

void mutateText(std::string& text, dsp::Rng& rng, std::string_view alphabet)
{
    const int edits = 1 + rng.below(6);
    // Stops early once a deletion or truncation has emptied the text, so no position is drawn from
    // an empty string.
    for (int e = 0; e < edits && !text.empty(); ++e)
    {
        const auto at = static_cast<std::size_t>(pick(rng, text.size()));
        switch (rng.below(4))
        {
        case 0: text[at] = alphabet[static_cast<std::size_t>(pick(rng, alphabet.size()))]; break;
        // std::string clamps the count at the end, so a run longer than the rest just removes the
        // tail.
        case 1: text.erase(at, 1 + static_cast<std::size_t>(rng.below(8))); break;
        case 2: text.insert(at, 1, alphabet[static_cast<std::size_t>(pick(rng, alphabet.size()))]); break;
        default: text.resize(at); break;
        }
    }
}

} // namespace fenwip::testing
