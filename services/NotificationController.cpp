/*
 * Keeps a small list of reminders in memory and in a JSON file, and shows those that fall due
 * while the game runs. Awake picks a display and loads the file, then Start acts as a gain of
 * focus and replaces the loaded reminders with three new ones, so the stored permission is what
 * carries over between runs. Update calls CheckDue at intervals, which hands due entries to the
 * display and drops them. Methods that change the list or the permission write the whole file
 * again.
 */
#include "services/NotificationController.h"
#include "engine/resources/JsonText.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "battle/BattleLog.h"
#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "engine/core/Time.h"
#include "services/ServiceSettings.h"

namespace fh {
namespace {

constexpr const char* kTitle = "Forthold";
constexpr const char* kBody = "\xF0\x9F\x91\x91 Let's conquer new lands! \xF0\x9F\x91\x91";
constexpr const char* kSound = "notification.wav";

// Binds libnotify at run time, so the game starts without it. A missing library or symbol leaves a
// null pointer, which Available or the point of use tests.
class LibNotify : public INotificationDisplay {
 public:
  LibNotify() {
    lib_ = dlopen("libnotify.so.4", RTLD_LAZY | RTLD_LOCAL);
    if (!lib_) return;
    init_ = reinterpret_cast<int (*)(const char*)>(dlsym(lib_, "notify_init"));
    make_ = reinterpret_cast<void* (*)(const char*, const char*, const char*)>(dlsym(lib_, "notify_notification_new"));
    show_ = reinterpret_cast<int (*)(void*, void**)>(dlsym(lib_, "notify_notification_show"));
    // This and g_error_free belong to GLib; dlsym finds them because it also searches the
    // libraries that libnotify depends on.
    unref_ = reinterpret_cast<void (*)(void*)>(dlsym(lib_, "g_object_unref"));
    uninit_ = reinterpret_cast<void (*)()>(dlsym(lib_, "notify_uninit"));
    freeErr_ = reinterpret_cast<void (*)(void*)>(dlsym(lib_, "g_error_free"));
  }
  ~LibNotify() override {
    if (started_ && uninit_) uninit_();
    // The library stays loaded: GLib does not support being unloaded.
  }
  // Initialises libnotify on the first call that gets this far and keeps the success in started_;
  // a failed attempt is repeated on the next call.
  bool Available() override {
    if (!lib_ || !init_ || !make_ || !show_ || !unref_) return false;
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) return false;
    if (!started_) started_ = init_(kTitle) != 0;
    return started_;
  }
  // The sound is not passed on. The note is released whether or not it was shown, and the error
  // object exists only after a failure.
  bool Show(const ScheduledNotification& n) override {
    if (!Available()) return false;
    void* note = make_(n.Title.c_str(), n.Body.c_str(), nullptr);
    if (!note) return false;
    void* err = nullptr;
    bool ok = show_(note, &err) != 0;
    if (err && freeErr_) freeErr_(err);
    unref_(note);
    return ok;
  }

 private:
  void* lib_ = nullptr;
  bool started_ = false;
  int (*init_)(const char*) = nullptr;
  void* (*make_)(const char*, const char*, const char*) = nullptr;
  int (*show_)(void*, void**) = nullptr;
  void (*unref_)(void*) = nullptr;
  void (*uninit_)() = nullptr;
  void (*freeErr_)(void*) = nullptr;
};

// Used when the "desktop" setting is off: permission becomes "Denied" and due reminders are logged
// and dropped.
class NoDisplay : public INotificationDisplay {
 public:
  bool Available() override { return false; }
  bool Show(const ScheduledNotification&) override { return false; }
};

}  // namespace

std::unique_ptr<INotificationDisplay> OpenDesktopNotifications() { return std::make_unique<LibNotify>(); }

void NotificationController::Awake() {
  Instance = this;
  // A display given to UseDisplay beforehand is borrowed and kept; otherwise owned_ holds the one
  // made here and display_ points to it.
  if (!display_) {
    if (ServiceSettings::Get("notifications", "desktop", true)) owned_ = OpenDesktopNotifications();
    else owned_ = std::make_unique<NoDisplay>();
    display_ = owned_.get();
  }
  Load();
}

void NotificationController::Start() {
  // A launch counts as the game gaining focus.
  OnApplicationFocus(true);
}

void NotificationController::OnDestroy() {
  // A newer controller may have taken over Instance, and then it must stay.
  if (Instance == this) Instance = nullptr;
}

int64_t NotificationController::Now() const {
  if (clock_) return clock_();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::filesystem::path NotificationController::File() const { return Paths::DataDir() / "notifications.json"; }

void NotificationController::Load() {
  scheduled_.clear();
  std::string text, err;
  std::error_code ec;
  // No file is the normal first run, so it passes without a warning.
  if (!std::filesystem::exists(File(), ec)) return;
  if (!ReadFile(File(), text, &err)) {
    Log::Warning("notifications: ", err);
    return;
  }
  nlohmann::json j = ParseJsonOrDiscarded(text);
  if (!j.is_object() || !j.contains("scheduled") || !j["scheduled"].is_array()) {
    Log::Warning("notifications: ", File().string(), " is not a schedule; it is rebuilt");
    return;
  }
  permission_ = j.value("permission", std::string());
  // Any stored answer, "Denied" included, counts as asked, so later runs do not ask again.
  _registerCompleted = !permission_.empty();
  for (const auto& n : j["scheduled"]) {
    // A faulty entry is skipped by itself and the rest still load. Only id and fireAt are
    // required; the texts and sound have defaults.
    if (!n.is_object() || !n.contains("id") || !n["id"].is_string() || !n.contains("fireAt") ||
        !n["fireAt"].is_number_integer())
      continue;
    scheduled_.push_back({n["id"], n.value("title", std::string(kTitle)), n.value("body", std::string(kBody)),
                          n.value("sound", std::string(kSound)), n["fireAt"].get<int64_t>()});
  }
}

// A failed write is only a warning: the schedule in memory stays in force for this run.
void NotificationController::Save() {
  nlohmann::ordered_json j;
  j["permission"] = permission_;
  j["scheduled"] = nlohmann::ordered_json::array();
  for (const auto& n : scheduled_)
    j["scheduled"].push_back({{"id", n.Id}, {"title", n.Title}, {"body", n.Body}, {"sound", n.Sound},
                              {"fireAt", n.FireAt}});
  std::string err;
  if (!Paths::Ensure(Paths::DataDir(), &err) || !WriteFileAtomic(File(), j.dump(2) + "\n", &err))
    Log::Warning("notifications: ", err);
}

void NotificationController::RegisterNotification() {
  if (_registerCompleted) return;
  // Set before the display is asked, so a further call returns at once whatever the answer.
  _registerCompleted = true;
  permission_ = display_ && display_->Available() ? "Authorized" : "Denied";
  Log::Info("Notification access status: ", permission_);
  if (BattleLog::Enabled()) BattleLog::Emit("notification_permission", {{"status", permission_}});
  Save();
}

void NotificationController::CancelAllNotifications() {
  scheduled_.clear();
  Save();
}

// An id occurs at most once, since scheduling it again replaces the old entry. With the clock at
// 1000, a delay of 86400 gives a FireAt of 87400.
void NotificationController::ScheduleNotification(const std::string& id, int64_t afterSeconds) {
  std::erase_if(scheduled_, [&](const ScheduledNotification& n) { return n.Id == id; });
  ScheduledNotification n{id, kTitle, kBody, kSound, Now() + afterSeconds};
  scheduled_.push_back(n);
  if (BattleLog::Enabled()) BattleLog::Emit("notification_scheduled", {{"id", id}, {"fireAt", n.FireAt}});
  Save();
}

// Each gain of focus restarts all three delays from now, so a reminder falls due only after that
// long without another. Loss of focus changes nothing.
void NotificationController::OnApplicationFocus(bool focus) {
  if (!focus) return;
  CancelAllNotifications();
  ScheduleNotification(Day1NotificationKey, 86400);
  ScheduleNotification(Day7NotificationKey, 604800);
  ScheduleNotification(Day30NotificationKey, 2592000);
}

void NotificationController::CheckDue() {
  int64_t now = Now();
  bool changed = false;
  for (auto it = scheduled_.begin(); it != scheduled_.end();) {
    // An entry whose time equals now is already due.
    if (it->FireAt > now) {
      ++it;
      continue;
    }
    bool shown = display_ && display_->Show(*it);
    Log::Info("Notification ", it->Id, shown ? " shown" : " due; no notification service to show it");
    if (BattleLog::Enabled()) BattleLog::Emit("notification_shown", {{"id", it->Id}, {"shown", shown}});
    // Removed even when it could not be shown, so there is no second attempt. erase returns the
    // next entry, which keeps the loop valid.
    it = scheduled_.erase(it);
    changed = true;
  }
  if (changed) Save();
}

// nextCheck_ starts at 0, so the first frame checks at once. With the default of 30, a check at
// 100 seconds sets the next for 130, and a reminder can appear about that much late.
void NotificationController::Update() {
  double now = Time::RealTime();
  if (now < nextCheck_) return;
  nextCheck_ = now + ServiceSettings::Get("notifications", "checkSeconds", 30.0);
  CheckDue();
}

}  // namespace fh
