/*
 * Turns the JSON resource "ui/menu" into the colours and splash aspect of the menu screens, and
 * builds the title label. Load starts from the defaults in the header and passes the text to
 * LoadFromJson, which commits its result at the very end, so one bad value leaves the whole look
 * as it was.
 */
#include "ui/shell/MenuLook.h"

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Ui.h"
#include "ui/shell/PopupWidgets.h"

namespace fh {

bool ParseColour(const nlohmann::json& v, Color& out) { return v.is_string() && ParseColourText(v.get<std::string>(), out); }

// The length and digit checks come before std::stoul, which throws on text without digits and
// would accept a sign or leading blanks. For example "#3fbf4a80" gives rgb 0x3fbf4a and alpha
// 128/255, about 0.5; seven characters mean alpha 1.
bool ParseColourText(const std::string& s, Color& out) {
  if (s.size() != 7 && s.size() != 9) return false;
  if (s[0] != '#') return false;
  for (size_t i = 1; i < s.size(); ++i)
    if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
  uint32_t rgb = static_cast<uint32_t>(std::stoul(s.substr(1, 6), nullptr, 16));
  float a = s.size() == 9 ? static_cast<float>(std::stoul(s.substr(7, 2), nullptr, 16)) / 255.0f : 1.0f;
  out = Color::Hex(rgb, a);
  return true;
}

bool MenuLook::LoadFromJson(const std::string& text, std::string* error) {
  // With exceptions switched off, a syntax error yields a discarded value, which fails the object
  // test below.
  auto j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) {
    if (error) *error = "not a JSON object";
    return false;
  }
  // The table's pointers lead into this copy, so an early return drops half-read values.
  MenuLook next = *this;
  std::pair<const char*, Color*> colours[] = {
      {"splashTop", &next.SplashTop},       {"splashBottom", &next.SplashBottom}, {"backgroundTop", &next.BackgroundTop},
      {"backgroundBottom", &next.BackgroundBottom}, {"barBack", &next.BarBack}, {"barFill", &next.BarFill},
      {"barFillTop", &next.BarFillTop},     {"outline", &next.Outline},           {"pale", &next.Pale},
      {"bottomBar", &next.BottomBar},       {"bottomBarTop", &next.BottomBarTop}, {"highlight", &next.Highlight},
      {"panel", &next.Panel},               {"lifeHeart", &next.LifeHeart}};
  for (auto& [key, dst] : colours) {
    // An absent key keeps its present value.
    if (!j.contains(key)) continue;
    if (!ParseColour(j[key], *dst)) {
      if (error) *error = std::string("\"") + key + "\" is not a colour like \"#rrggbb\"";
      return false;
    }
  }
  if (j.contains("splashAspect")) {
    // The type test must come first, because get<double> throws on a string.
    if (!j["splashAspect"].is_number() || !(j["splashAspect"].get<double>() > 0)) {
      if (error) *error = "\"splashAspect\" must be a positive number";
      return false;
    }
    next.SplashAspect = j["splashAspect"].get<float>();
  }
  if (j.contains("arenaColours")) {
    const auto& a = j["arenaColours"];
    // Equal sizes let the loop index both arrays with i.
    if (!a.is_array() || a.size() != next.ArenaColours.size()) {
      if (error) *error = "\"arenaColours\" must list 5 colours";
      return false;
    }
    for (size_t i = 0; i < a.size(); ++i)
      if (!ParseColour(a[i], next.ArenaColours[i])) {
        if (error) *error = "\"arenaColours\" entry " + std::to_string(i + 1) + " is not a colour";
        return false;
      }
  }
  *this = next;
  return true;
}

MenuLook MenuLook::Load() {
  MenuLook look;
  std::string err;
  auto text = Resources::LoadText("ui/menu", &err);
  if (!text) {
    Log::Warning("menu look: ", err, "; using the defaults");
    return look;
  }
  if (!look.LoadFromJson(*text, &err)) Log::Warning("menu look: ui/menu: ", err, "; using the defaults");
  return look;
}

void MakeGameTitle(GameObject* parent, Vec2 anchor, Vec2 pos) {
  Text* t = UiFactory::Label("GameTitle", parent, anchor, pos, {1000, 200}, "FORTHOLD", 160, PopupStyle::Gold());
  t->outlineColor = Color::Hex(0x5a2a08, 0.95f);
  t->outlineWidth = 12;
}

}  // namespace fh
