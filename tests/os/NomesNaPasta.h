#pragma once
// The names in a folder, sorted and each followed by a blank: a temporary
// file left behind shows in the text.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

inline std::string nomesNaPasta(const std::string& pasta) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(pasta))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    std::string s;
    for (const auto& n : v)
        s += n + " ";
    return s;
}
