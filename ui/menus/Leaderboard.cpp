/*
 * Runs the leaderboard page: slides it in and out, requests the standings for the chosen tab and
 * fills a fixed set of reused rows. Opening goes through the nickname offer to LoadLeaderboard,
 * whose answer either reaches the rows through SetData or ends in the no-connection panel with its
 * retry button. Popup callbacks and answers can arrive late, so they are checked against a shared
 * alive flag, and answers also against a request number. A player whom the answer leaves out is
 * fitted in locally by level.
 */
#include "ui/menus/Leaderboard.h"

#include <map>

#include "backend/CountryFlagController.h"
#include "backend/NetworkController.h"
#include "battle/BattleLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Ui.h"
#include "profile/UserController.h"
#include "services/AudioController.h"
#include "ui/menus/MenuScene.h"
#include "ui/menus/NicknamePopup.h"
#include "ui/menus/SocialSettings.h"
#include "ui/shell/ControllerManager.h"
#include "ui/shell/MenuLook.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

namespace {


constexpr Color kTabActive = PopupStyle::Ribbon();
constexpr Color kTabDefault = Color::Hex(0x6d7f9e);
// Gold, silver and bronze, indexed by rank minus one.
constexpr Color kMedals[3] = {Color::Hex(0xffc934), Color::Hex(0xc9d1d9), Color::Hex(0xd98c4a)};

// The flag of a code as a picture the UI draws; made once per code.
PictureRef FlagFor(const std::string& country, std::string* name) {
  // The flag's name is written through the pointer on every path, even when no picture comes back,
  // so the pointer must not be null.
  auto* flags = CountryFlagController::Instance;
  if (!flags) {
    *name = "unknown";
    return nullptr;
  }
  const FlagPicture& f = flags->GetCountryFlag(country);
  *name = f.name;
  static std::map<std::string, PictureRef> made;
  auto it = made.find(f.name);
  // A cached picture counts only while its size still matches; if the controller now returns
  // another size for the same name, a new picture replaces it.
  if (it != made.end() && it->second->width == f.width && it->second->height == f.height) return it->second;
  auto p = std::make_shared<Picture>();
  p->name = f.name;
  p->width = f.width;
  p->height = f.height;
  p->rgba = f.rgba;
  // An invalid picture is not cached, so the next call tries again.
  if (!p->Valid()) return nullptr;
  made[f.name] = p;
  return p;
}

}  // namespace

// ---- LeaderboardItemUI

void LeaderboardItemUI::SetData(const std::string& id, const std::string& country, int order,
                                const std::string& nickname, int level) {
  _id = id;
  _order = order;
  // This check also guards the index into kMedals: rank 3 reads entry 2, and rank 0 or 4 must not
  // get there.
  bool medal = order >= 1 && order <= 3;
  if (RankText) {
    // Number and medal are switched both ways on each call, because a reused row may have held
    // another kind of rank before.
    RankText->text = std::to_string(order);
    RankText->gameObject()->SetActive(!medal);
  }
  if (RankImage) RankImage->SetActive(medal);
  if (medal && RankMedal) {
    RankMedal->color = kMedals[order - 1];
    RankMedal->colorTop = Lerp(kMedals[order - 1], Color::White(), 0.45f);
  }
  if (medal && RankMedalText) RankMedalText->text = std::to_string(order);
  if (NicknameText) NicknameText->text = nickname;
  if (LevelText) LevelText->text = std::to_string(level);
  PictureRef flag = FlagFor(country, &_flag);
  if (Flag) Flag->picture = flag;
  if (OwnRowOverlay) OwnRowOverlay->SetActive(IsOwnRow());
}

bool LeaderboardItemUI::ShowsMedal() const { return RankImage && RankImage->activeSelf(); }

bool LeaderboardItemUI::IsOwnRow() const {
  // Without a player record no row counts as the player's own.
  UserController* u = ControllerManager::User();
  return u && _id == u->GetUserId();
}

// ---- LeaderboardUI

void LeaderboardUI::Awake() {
  Instance = this;
  _user = ControllerManager::User();
  _firstWaitTime = static_cast<float>(SocialSettings::Load().LeaderboardFirstRetrySeconds);
  // The wait grows with each retry and goes back to the first value after a successful answer.
  _requestWaitTime = _firstWaitTime;
  _subs += UserController::CountryUpdated.Subscribe([this] { ShowCountryName(); });
  ShowCountryName();
  // This hides the rows but also turns the no-connection panel on, so the panel has to be switched
  // off after it. A page that has not loaded yet then shows neither.
  EnableLeaderboard(false);
  if (NoConnection) NoConnection->SetActive(false);
  if (LoadingText) LoadingText->SetActive(false);
  DrawTabs();
}

void LeaderboardUI::Start() {
  if (MainMenuUI* menu = MainMenuUI::Instance)
    _subs += menu->LeaderboardPageOpened.Subscribe([this] { OnLeaderboardPageOpened(); });
}

// Callbacks still on their way hold a weak pointer to the flag; lowering it makes them return
// before they touch this object. Instance is cleared only if it is still this page, so another
// page's entry survives.
void LeaderboardUI::OnDestroy() {
  *_alive = false;
  _subs.Clear();
  if (Instance == this) Instance = nullptr;
}

void LeaderboardUI::ShowCountryName() {
  // An empty country name falls back to the plain caption, so the tab is not left blank.
  if (CountryText && _user) CountryText->text = _user->GetCountryName().empty() ? "COUNTRY" : _user->GetCountryName();
}

void LeaderboardUI::OnLeaderboardPageOpened() {
  // A repeated open event is ignored, so the slide and the request do not start twice.
  if (_open) return;
  _open = true;
  if (MainMenuUI* menu = MainMenuUI::Instance) menu->IsDragDisabled = true;
  if (Page) {
    Page->SetActive(true);
    if (auto* rt = Page->GetComponent<RectTransform>()) {
      // The page starts one canvas width to the right; 1080 stands in when there is no canvas to
      // ask.
      float w = 1080;
      if (auto* c = rt->GetCanvas()) w = c->Size().x;
      rt->anchoredPosition = {w, 0};
      // A closing slide may still be running; it is stopped so that two tweens do not pull the
      // page in opposite directions.
      _slide.Kill();
      _slide = Tween::AnchorMove(rt, Vec2{0, 0}, kSlideSeconds).SetEase(Ease::OutCubic);
    }
  }
  BattleLog::Emit("leaderboard_opened", {{"tab", _selectedTabIndex}});
  std::weak_ptr<bool> alive = _alive;
  CheckNicknamePopup([this, alive] {
    // The list loads after the nickname step, which may end long after the page was closed or
    // destroyed. The alive test comes first, since _open belongs to this object.
    if (auto on = alive.lock(); on && *on && _open) LoadLeaderboard();
  });
}

void LeaderboardUI::ClosePage() {
  if (!_open) return;
  AudioController::Click();
  // Lowered before the slide starts, because the slide's end handler reads it.
  _open = false;
  if (MainMenuUI* menu = MainMenuUI::Instance) menu->IsDragDisabled = false;
  if (!Page) return;
  auto* rt = Page->GetComponent<RectTransform>();
  float w = 1080;
  if (rt && rt->GetCanvas()) w = rt->GetCanvas()->Size().x;
  _slide.Kill();
  if (!rt) return Page->SetActive(false);
  GameObject* page = Page;
  _slide = Tween::AnchorMove(rt, Vec2{w, 0}, kSlideSeconds).SetEase(Ease::OutCubic).OnComplete([this, page] {
    // If the page was opened again in the meantime, it must stay visible.
    if (!_open) page->SetActive(false);
  });
}

void LeaderboardUI::CheckNicknamePopup(std::function<void()> onComplete) { NicknamePopup::OfferOnce(std::move(onComplete)); }

void LeaderboardUI::DrawTabs() {
  for (int i = 0; i < 2; ++i) {
    Image* tab = i == 0 ? WorldTab : CountryTab;
    if (!tab) continue;
    Color c = i == _selectedTabIndex ? kTabActive : kTabDefault;
    tab->color = c;
    tab->colorTop = Lerp(c, Color::White(), 0.3f);
  }
}

void LeaderboardUI::TabBarClicked(int index) {
  // Index 0 is the world and 1 the country; anything else is dropped before it can become the
  // selected tab.
  if (index < 0 || index > 1) return;
  AudioController::Click();
  int was = _selectedTabIndex;
  _selectedTabIndex = index;
  DrawTabs();
  // A tap on the tab already chosen plays the click but sends no new request.
  if (index != was) LoadLeaderboard();
}

void LeaderboardUI::LoadLeaderboard() {
  // The retry state is cleared before the early return below, so the retry button works again even
  // if no request can be sent.
  _retryPending = false;
  if (RetryButton) RetryButton->interactable = true;
  NetworkController* net = NetworkController::Instance;
  if (!_user || !net) return EnableLeaderboard(false);
  // An empty country code asks for the world list.
  std::string country = _selectedTabIndex == 1 ? _user->GetCountryCode() : std::string();
  // Each request takes the next number. If the world tab sent 4 and the country tab then sends 5,
  // answer 4 no longer matches and is dropped, so it cannot overwrite the newer list.
  int request = ++_request;
  _loading = true;
  if (LoadingText) LoadingText->SetActive(true);
  if (NoConnection) NoConnection->SetActive(false);
  std::weak_ptr<bool> alive = _alive;
  net->GetLeaderboardRequest(country, _user->GetLevel(), [this, alive, request](GetLeaderboardResponseDTO answer) {
    auto on = alive.lock();
    // The flag is tested before _request, which can be read only while the page exists. _loading
    // is left alone here, because a newer request may still be running.
    if (!on || !*on || request != _request) return;  // the page went, or a newer request is on its way
    _loading = false;
    if (LoadingText) LoadingText->SetActive(false);
    BattleLog::Emit("leaderboard_answer", {{"success", answer.success},
                                           {"tab", _selectedTabIndex},
                                           {"top", answer.topLeaderboard.size()},
                                           {"user", answer.userLeaderboard.size()}});
    if (!answer.success) return EnableLeaderboard(false);
    _requestWaitTime = _firstWaitTime;
    // Has to come before SetData, which may switch the list off again when the answer is too
    // short.
    EnableLeaderboard(true);
    SetData(answer.topLeaderboard, answer.userLeaderboard);
  });
}

void LeaderboardUI::RetryConnection() {
  // One retry at a time; LoadLeaderboard lowers the flag when the wait is over.
  if (_retryPending) return;
  AudioController::Click();
  _retryPending = true;
  if (RetryButton) RetryButton->interactable = false;
  // The current wait is used first and then doubled: a first wait of 5 seconds is followed by 10
  // and 20 while the attempts keep failing.
  float wait = _requestWaitTime;
  _requestWaitTime *= 2;
  if (RetryText) RetryText->text = "Retrying...";
  BattleLog::Emit("leaderboard_retry", {{"seconds", wait}});
  Delay(wait, [this] { LoadLeaderboard(); });
}

void LeaderboardUI::EnableLeaderboard(bool isEnabled) {
  if (NoConnection) NoConnection->SetActive(!isEnabled);
  // Puts the caption back after "Retrying...", whichever way the load ended.
  if (RetryText) RetryText->text = "RETRY";
  if (Top10Separator) Top10Separator->SetActive(isEnabled);
  // Switching on leaves the rows alone, since SetData decides row by row which ones have an entry;
  // switching off hides them all.
  if (isEnabled) return;
  for (auto* row : _topStandings) row->gameObject()->SetActive(false);
  for (auto* row : _userStandings) row->gameObject()->SetActive(false);
}

bool LeaderboardUI::IsUserInLeaderboards(const std::vector<PlayerDTO>& top, const std::vector<PlayerDTO>& user) const {
  if (!_user) return false;
  const std::string& me = _user->GetUserId();
  // Both lists are searched, because the player may stand in the top list or in the one around
  // their own rank.
  for (const auto* list : {&top, &user})
    for (const PlayerDTO& p : *list)
      if (p._id == me) return true;
  return false;
}

void LeaderboardUI::SetData(const std::vector<PlayerDTO>& top, const std::vector<PlayerDTO>& user) {
  if (!_user) return;
  bool placed = IsUserInLeaderboards(top, user);
  // A top list shorter than Top10Count is treated like a failed load. Past this check, top[i]
  // stays in range in the loop below.
  if (top.size() < static_cast<size_t>(Top10Count)) return EnableLeaderboard(false);
  const int myLevel = _user->GetLevel();
  // Fills a row from the local profile and marks the player as placed, so this happens at most
  // once per answer.
  auto showMe = [&](LeaderboardItemUI* row, int order) {
    row->SetData(_user->GetUserId(), _user->GetCountryCode(), order, _user->GetNickname(), myLevel);
    placed = true;
  };
  for (int i = 0; i < Top10Count && i < static_cast<int>(_topStandings.size()); ++i) {
    LeaderboardItemUI* row = _topStandings[i];
    row->gameObject()->SetActive(true);
    const PlayerDTO& e = top[i];
    // If the answer lacks the player, the first entry whose level is not higher gives up its row.
    // With levels 30, 25 and 20 and a player at 22, row 3 shows the player at rank 3; row 4 goes
    // on with its own entry. On equal levels the player takes the row.
    if (placed || myLevel < e.level) row->SetData(e._id, e.country, i + 1, e.nickname, e.level);
    else showMe(row, i + 1);
  }
  for (int j = 0; j < static_cast<int>(_userStandings.size()); ++j) {
    LeaderboardItemUI* row = _userStandings[j];
    // Rows beyond the answer are hidden, otherwise they would keep entries from an earlier load.
    if (j >= static_cast<int>(user.size()) || j >= UserStandingsCount) {
      row->gameObject()->SetActive(false);
      continue;
    }
    row->gameObject()->SetActive(true);
    const PlayerDTO& e = user[j];
    // The same rule as for the top rows, but the rank comes from the entry's own order, as this
    // list need not start at 1.
    if (!placed && myLevel >= e.level) showMe(row, e.order);
    else row->SetData(e._id, e.country, e.order, e.nickname, e.level);
  }
}

// ---- the page

namespace {

// Builds one empty, hidden row, with y measured down from the top of the list. SetData fills it
// later and shows it.
LeaderboardItemUI* MakeRow(const std::string& name, GameObject* parent, float y, const MenuLook& look) {
  GameObject* go = UiFactory::Panel(name, parent, {0.5f, 1}, {0, y}, {960, 74}, Color::Hex(0xffffff, 0.92f), 22);
  go->GetComponent<Image>()->raycastTarget = false;
  auto* row = go->AddComponent<LeaderboardItemUI>();
  GameObject* own = UiFactory::Panel("OwnRowOverlay", go, {0.5f, 0.5f}, {0, 0}, {960, 74}, Color::Hex(0xffd54a, 0.55f), 22);
  own->GetComponent<Image>()->borderColor = Color::Hex(0xe89a10);
  own->GetComponent<Image>()->borderWidth = 5;
  own->GetComponent<Image>()->raycastTarget = false;
  own->SetActive(false);
  row->OwnRowOverlay = own;
  row->RankText = UiFactory::Label("RankText", go, {0, 0.5f}, {70, 0}, {110, 70}, "", 44, PopupStyle::Ink());
  // The medal shares its place with the rank number; SetData shows one or the other.
  GameObject* medal = UiFactory::Panel("RankImage", go, {0, 0.5f}, {70, 0}, {64, 64}, kMedals[0], 32);
  medal->GetComponent<Image>()->borderColor = Color::Hex(0x9a5a08, 0.6f);
  medal->GetComponent<Image>()->borderWidth = 4;
  medal->GetComponent<Image>()->raycastTarget = false;
  row->RankImage = medal;
  row->RankMedal = medal->GetComponent<Image>();
  row->RankMedalText = UiFactory::Label("MedalText", medal, {0.5f, 0.5f}, {0, 0}, {64, 60}, "1", 40);
  row->RankMedalText->outlineColor = look.Outline;
  row->RankMedalText->outlineWidth = 3;
  medal->SetActive(false);
  GameObject* flag = UiFactory::Node("Flag", go, {0, 0.5f}, {175, 0}, {64, 44});
  row->Flag = flag->AddComponent<RawImage>();
  row->Flag->raycastTarget = false;
  row->NicknameText = UiFactory::Label("NicknameText", go, {0, 0.5f}, {485, 0}, {480, 70}, "", 44, PopupStyle::Ink());
  // The box is 480 wide and centred at 485, so names start at 245, clear of the flag that ends at
  // 207.
  row->NicknameText->alignment = TextAlign::Left;
  UiFactory::Label("LevelCaption", go, {1, 0.5f}, {-170, 0}, {110, 60}, "LEVEL", 30,
                   Lerp(PopupStyle::Ink(), Color::White(), 0.35f));
  row->LevelText = UiFactory::Label("LevelText", go, {1, 0.5f}, {-70, 0}, {120, 70}, "", 46, PopupStyle::Ribbon());
  go->SetActive(false);
  return row;
}

Image* MakeTab(const char* name, GameObject* parent, float x, const std::string& label, Text** text,
               std::function<void()> onClick) {
  Button* b = UiFactory::MakeButton(name, parent, {0.5f, 1}, {x, -330}, {440, 110}, kTabDefault, label, 52,
                                    std::move(onClick));
  // Relies on the caption being the button's first child. The world tab passes null, since its
  // caption does not change.
  if (text) *text = b->gameObject()->transform().Children()[0]->gameObject()->GetComponent<Text>();
  return b->gameObject()->GetComponent<Image>();
}

}  // namespace

LeaderboardUI* BuildLeaderboardPage(GameObject* canvasRoot) {
  MenuLook look = MenuLook::Load();
  GameObject* root = UiFactory::Node("LeaderboardUI", canvasRoot, {0.5f, 0.5f}, {0, 0}, {0, 0});
  root->GetComponent<RectTransform>()->Stretch();
  auto* ui = root->AddComponent<LeaderboardUI>();

  // The page is a child of the object that carries LeaderboardUI, so hiding the page leaves the
  // component itself active and able to open it again.
  GameObject* page = UiFactory::Node("Page", root, {0.5f, 0.5f}, {0, 0}, {0, 0});
  page->GetComponent<RectTransform>()->Stretch();
  auto* back = page->AddComponent<Image>();  // takes every tap that misses a button
  back->color = look.BackgroundBottom;
  back->colorTop = look.BackgroundTop;
  ui->Page = page;

  GameObject* ribbon = UiFactory::Panel("Ribbon", page, {0.5f, 1}, {0, -150}, {700, 150}, PopupStyle::Ribbon(), 45);
  ribbon->GetComponent<Image>()->colorTop = Lerp(PopupStyle::Ribbon(), Color::White(), 0.3f);
  Text* title = UiFactory::Label("Title", ribbon, {0.5f, 0.5f}, {0, 0}, {680, 140}, "LEADERBOARD", 84);
  title->outlineColor = look.Outline;
  title->outlineWidth = 6;
  ui->BackButton = UiFactory::MakeButton("BackButton", page, {0, 1}, {100, -150}, {130, 130}, PopupStyle::Orange(), "<",
                                         80, [ui] { ui->ClosePage(); });
  ui->BackButton->gameObject()->GetComponent<Image>()->cornerRadius = 65;

  ui->WorldTab = MakeTab("WorldTab", page, -235, "WORLD", nullptr, [ui] { ui->TabBarClicked(0); });
  ui->CountryTab = MakeTab("CountryTab", page, 235, "COUNTRY", &ui->CountryText, [ui] { ui->TabBarClicked(1); });

  GameObject* list = UiFactory::Panel("List", page, {0.5f, 1}, {0, -1125}, {1010, 1470}, look.Panel, 40);
  list->GetComponent<Image>()->raycastTarget = false;
  // Rows are stored in rank order, which SetData counts on when it writes i + 1. A step of 80
  // leaves 6 between rows 74 high; for ten rows the last is centred at -775, just above the
  // separator at -850.
  for (int i = 0; i < LeaderboardUI::Top10Count; ++i)
    ui->_topStandings.push_back(MakeRow("TopRow" + std::to_string(i + 1), list, -55.0f - 80.0f * i, look));
  GameObject* sep = UiFactory::Node("Top10Separator", list, {0.5f, 1}, {0, -850}, {900, 40});
  for (int d = 0; d < 3; ++d) {
    GameObject* dot = UiFactory::Panel("Dot", sep, {0.5f, 0.5f}, {(d - 1) * 40.0f, 0}, {16, 16}, look.Pale, 8);
    dot->GetComponent<Image>()->raycastTarget = false;
  }
  ui->Top10Separator = sep;
  for (int j = 0; j < LeaderboardUI::UserStandingsCount; ++j)
    ui->_userStandings.push_back(MakeRow("UserRow" + std::to_string(j + 1), list, -915.0f - 80.0f * j, look));

  // The loading text and the no-connection panel are not switched off here; Awake does that
  // through the pointers set on ui.
  Text* loading = UiFactory::Label("LoadingText", list, {0.5f, 0.5f}, {0, 0}, {800, 90}, "Loading...", 60, look.Pale);
  ui->LoadingText = loading->gameObject();

  // Added after the rows, so it draws over them in the middle of the list.
  GameObject* none = UiFactory::Panel("NoConnection", list, {0.5f, 0.5f}, {0, 60}, {820, 560}, PopupStyle::Card(), 50);
  ui->NoConnection = none;
  none->GetComponent<Image>()->colorTop = PopupStyle::CardTop();
  none->GetComponent<Image>()->borderColor = Color::Hex(0xd8b98a);
  none->GetComponent<Image>()->borderWidth = 8;
  UiFactory::Label("Title", none, {0.5f, 1}, {0, -110}, {760, 90}, "No connection", 70, PopupStyle::Ink());
  UiFactory::Label("Line", none, {0.5f, 1}, {0, -210}, {760, 70}, "The leaderboard could not be loaded.", 42,
                   Lerp(PopupStyle::Ink(), Color::White(), 0.25f));
  ui->RetryButton = UiFactory::MakeButton("RetryButton", none, {0.5f, 0}, {0, 120}, {440, 140}, PopupStyle::Green(),
                                          "RETRY", 66, [ui] { ui->RetryConnection(); });
  // As with the tabs, the caption is taken as the button's first child; RetryConnection and
  // EnableLeaderboard rewrite it.
  ui->RetryText = ui->RetryButton->gameObject()->transform().Children()[0]->gameObject()->GetComponent<Text>();
  // The page stays hidden until OnLeaderboardPageOpened switches it on and slides it in.
  page->SetActive(false);
  return ui;
}

}  // namespace fh
