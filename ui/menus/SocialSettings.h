#pragma once
// Limits and timings of the leaderboard, nickname and support screens
// (assets/ui/Social.json; the values below when it is missing or wrong).
#include <string>

namespace fh {

struct SocialSettings {
  int NicknameCharacterLimit = 16;
  int EmailCharacterLimit = 254;
  int MessageCharacterLimit = 1000;
  int MessageVisibleCharacters = 34;  // the message box shows the end of a long message
  double SupportCloseSeconds = 2.0;
  double LeaderboardFirstRetrySeconds = 1.0;

  static SocialSettings Load();
  // False with `error` naming the key when the text is not a valid settings object.
  bool LoadFromJson(const std::string& text, std::string* error);
};

}  // namespace fh
