#pragma once
// The names in a folder, sorted and each followed by a blank: a temporary
// file left behind shows in the text.

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

inline std::string namesInFolder(const std::string& folder) {
    std::vector<std::string> v;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    std::string s;
    for (const auto& n : v)
        s += n + " ";
    return s;
}
