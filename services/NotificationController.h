#pragma once
// Local notifications: asks for permission once, and on every launch (and
// whenever the game regains focus) cancels every pending reminder and
// schedules the three return reminders 1, 7 and 30 days ahead. The
// schedule is a file, <data dir>/notifications.json; a reminder that falls
// due while the game runs is shown through the desktop's notification
// service (libnotify, loaded at run time; without it the reminder is
// dropped with a log line).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/Services.h"
#include "engine/core/Component.h"

namespace fh {

struct ScheduledNotification {
  std::string Id, Title, Body, Sound;
  int64_t FireAt = 0;  // epoch seconds
};

// The desktop's notification service.
class INotificationDisplay {
 public:
  virtual ~INotificationDisplay() = default;
  virtual bool Available() = 0;
  // False when it could not be shown.
  virtual bool Show(const ScheduledNotification& n) = 0;
};

// libnotify through dlopen; Available() false where the library or a
// session bus is missing.
std::unique_ptr<INotificationDisplay> OpenDesktopNotifications();

class NotificationController : public Component, public INotificationService {
 public:
  static inline NotificationController* Instance = nullptr;
  static constexpr const char* Day1NotificationKey = "Day1NotificationId";
  static constexpr const char* Day7NotificationKey = "Day7NotificationId";
  static constexpr const char* Day30NotificationKey = "Day30NotificationId";
  static constexpr const char* Min1NotificationKey = "Min1NotificationId";

  // Before the first frame.
  void UseDisplay(INotificationDisplay* display) { display_ = display; }
  void SetClock(std::function<int64_t()> epochSeconds) { clock_ = std::move(epochSeconds); }

  void RegisterNotification() override;
  void OnApplicationFocus(bool focus);
  void CancelAllNotifications();
  void ScheduleNotification(const std::string& id, int64_t afterSeconds);
  // Shows and removes the reminders that are due.
  void CheckDue();

  const std::vector<ScheduledNotification>& Scheduled() const { return scheduled_; }
  const std::string& Permission() const { return permission_; }
  std::filesystem::path File() const;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Load();
  void Save();
  int64_t Now() const;

  std::unique_ptr<INotificationDisplay> owned_;
  INotificationDisplay* display_ = nullptr;
  std::function<int64_t()> clock_;
  bool _registerCompleted = false;
  std::string permission_;
  std::vector<ScheduledNotification> scheduled_;
  double nextCheck_ = 0;
};

}  // namespace fh
