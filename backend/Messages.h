#pragma once
// The back-end's answers as the game reads them. Absent or mistyped keys keep
// their defaults (false, 0, empty); extra keys are ignored. What is read is
// bounded: rows with over-long texts are dropped, tables are cut at
// kMaxAnswerRows rows, and a conversion result must be a finite amount.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>


namespace fh {

inline constexpr size_t kMaxAnswerRows = 100;
inline constexpr size_t kMaxAnswerText = 256;

struct BaseResponseDTO {
  bool success = false;
  bool isUserRegistered = false;
  std::string userId;
};

struct PlayerDTO {
  std::string _id;
  int order = 0;
  std::string nickname;
  int level = 0;
  std::string country;
};

struct GetLeaderboardResponseDTO : BaseResponseDTO {
  std::vector<PlayerDTO> topLeaderboard;
  std::vector<PlayerDTO> userLeaderboard;
};

// The remote configuration answer: its identity fields, and the body itself
// for the remote-configuration reader.
struct RemoteConfigResponseDTO : BaseResponseDTO {
  std::string body;  // empty when the request failed
};

struct SetNicknameResponseDTO {
  std::string salt, gameId, userId;
  bool success = false;
};

struct SetCountryResponseDTO {
  std::string salt, gameId, userId;
  bool success = false;
  std::string country;
};

struct FindCountryResponseDTO {
  std::string status;
  std::string countryCode;
  std::string country;
};

struct ConvertCurrencyResponseDTO {
  bool success = false;
  float result = 0;
};

void FromJson(const nlohmann::json& j, BaseResponseDTO& out);
void FromJson(const nlohmann::json& j, PlayerDTO& out);
void FromJson(const nlohmann::json& j, GetLeaderboardResponseDTO& out);
void FromJson(const nlohmann::json& j, RemoteConfigResponseDTO& out);
void FromJson(const nlohmann::json& j, SetNicknameResponseDTO& out);
void FromJson(const nlohmann::json& j, SetCountryResponseDTO& out);
void FromJson(const nlohmann::json& j, FindCountryResponseDTO& out);
void FromJson(const nlohmann::json& j, ConvertCurrencyResponseDTO& out);

// Reads an answer body into `out`: false, with `why` set and `out` untouched,
// when it is not a JSON object, nests deeper than `maxDepth` or cannot be read.
template <typename T>
bool ReadAnswer(const std::string& body, int maxDepth, T& out, std::string* why);

}  // namespace fh
