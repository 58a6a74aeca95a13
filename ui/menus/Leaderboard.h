#pragma once
// The leaderboard page: a world and a country table from the back-end, the
// top ten and the rows around the player, with the player's own standing
// merged in from the local record. Opens over the main page when the menu
// raises its leaderboard event; shows a no-connection part with a retry
// whose wait doubles while the back-end does not answer.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/Messages.h"
#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/tween/Tween.h"

namespace fh {

class Button;
class GameObject;
class Image;
class MainMenuUI;
class RawImage;
class RectTransform;
class Text;
class UserController;

class LeaderboardItemUI : public Component {
 public:
  Text* RankText = nullptr;
  Text* NicknameText = nullptr;
  Text* LevelText = nullptr;
  RawImage* Flag = nullptr;
  GameObject* RankImage = nullptr;  // the medal of ranks 1-3
  Image* RankMedal = nullptr;
  Text* RankMedalText = nullptr;
  GameObject* OwnRowOverlay = nullptr;

  void SetData(const std::string& id, const std::string& country, int order, const std::string& nickname, int level);
  // What the row shows (for tests and the event log).
  const std::string& Id() const { return _id; }
  const std::string& FlagName() const { return _flag; }
  int Order() const { return _order; }
  bool ShowsMedal() const;
  bool IsOwnRow() const;

 private:
  std::string _id, _flag;
  int _order = 0;
};

class LeaderboardUI : public Component {
 public:
  static inline LeaderboardUI* Instance = nullptr;
  static constexpr int Top10Count = 10;
  static constexpr int UserStandingsCount = 7;
  static constexpr float kSlideSeconds = 0.35f;

  GameObject* Page = nullptr;  // everything that shows; inactive while closed
  std::vector<LeaderboardItemUI*> _topStandings;
  std::vector<LeaderboardItemUI*> _userStandings;
  GameObject* Top10Separator = nullptr;
  GameObject* NoConnection = nullptr;
  GameObject* LoadingText = nullptr;
  Button* RetryButton = nullptr;
  Text* RetryText = nullptr;
  Text* CountryText = nullptr;
  Image* WorldTab = nullptr;
  Image* CountryTab = nullptr;
  Button* BackButton = nullptr;

  // The page-opened event of the menu: the nickname check, then the table.
  void OnLeaderboardPageOpened();
  void ClosePage();
  bool IsOpen() const { return _open; }
  void TabBarClicked(int index);
  void LoadLeaderboard();
  void RetryConnection();
  void CheckNicknamePopup(std::function<void()> onComplete);
  void EnableLeaderboard(bool isEnabled);
  bool IsUserInLeaderboards(const std::vector<PlayerDTO>& top, const std::vector<PlayerDTO>& user) const;
  void SetData(const std::vector<PlayerDTO>& top, const std::vector<PlayerDTO>& user);
  int SelectedTabIndex() const { return _selectedTabIndex; }
  float RequestWaitTime() const { return _requestWaitTime; }
  bool IsLoading() const { return _loading; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ShowCountryName();
  void DrawTabs();

  UserController* _user = nullptr;
  int _selectedTabIndex = 0;
  float _requestWaitTime = 1;
  float _firstWaitTime = 1;
  bool _open = false;
  bool _loading = false;
  bool _retryPending = false;
  int _request = 0;  // only the latest request's answer is shown
  TweenHandle _slide;
  std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
  SubscriptionSet _subs;
};

// Builds the leaderboard page on the menu's canvas (its root is "LeaderboardUI").
LeaderboardUI* BuildLeaderboardPage(GameObject* canvasRoot);

}  // namespace fh
