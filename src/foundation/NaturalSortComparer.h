#pragma once
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

namespace Mervanta::Utilities {

// Orders names so that embedded numbers compare as numbers: Drawing2 before
// Drawing10. Spaces are ignored; a name with fewer parts orders after one
// with more (so Drawing comes after Drawing2).
class NaturalSortComparer {
public:
    explicit NaturalSortComparer(bool inAscendingOrder = true) : isAscending(inAscendingOrder) {}
    int Compare(const std::string& x, const std::string& y);
    bool operator()(const std::string& x, const std::string& y) { return Compare(x, y) < 0; }
    void Dispose() { table.clear(); }

    // The culture-aware comparison used for text parts (ICU collation):
    // letters by their base, then accents, then case, lower case first;
    // "Élan" sorts between "Apple" and "Zoo".
    static int CompareText(const std::string& a, const std::string& b);
    static std::vector<std::string> Split(const std::string& s);

private:
    bool isAscending;
    std::unordered_map<std::string, std::vector<std::string>> table;
};

}  // namespace Mervanta::Utilities
