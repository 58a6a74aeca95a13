#pragma once
// JSON side of the level record, for readers that already hold a parsed
// document (the remote configuration's "levels" array).
#include <nlohmann/json.hpp>

#include "leveldata/LevelDTO.h"

namespace fh {

// `where` prefixes key paths in messages, e.g. "levels[3]".
std::optional<LevelDTO> LevelDTOFromJson(const nlohmann::json& j, const std::string& source, const std::string& where,
                                         std::string* error);
nlohmann::ordered_json LevelDTOToJson(const LevelDTO& level);

// The text as JSON, or nothing with `error` = "source: not JSON (byte N)".
std::optional<nlohmann::json> ParseJsonText(const std::string& text, const std::string& source, std::string* error);
// A whole file, or nothing with `error` = "path: cannot be read".
std::optional<std::string> ReadTextFile(const std::string& path, std::string* error);

// A float as the shortest decimal that reads back to the same float, so 0.1f
// is written 0.1 and not 0.10000000149011612.
double FloatForJson(float f);

}  // namespace fh
