#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace fh {

// Writes 8-bit RGBA rows (top row first) as a PNG, atomically.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<unsigned char>& rgba,
              std::string* error = nullptr);
// Reads a PNG as 8-bit RGBA rows (top row first).
bool ReadPng(const std::filesystem::path& file, int& width, int& height, std::vector<unsigned char>& rgba,
             std::string* error = nullptr);

}  // namespace fh
