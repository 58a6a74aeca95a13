#pragma once
// The engine log. Start-up may switch it off; errors are still printed.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace fh {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  static void SetEnabled(bool on) { enabled_ = on; }
  static bool Enabled() { return enabled_; }
  // Replaces the default stderr sink (tests capture lines with this).
  static void SetSink(std::function<void(LogLevel, std::string_view)> sink) { sink_ = std::move(sink); }

  // A switched-off log drops these: their lines are not even made.
  template <typename... T>
  static void Info(const T&... parts) {
    if (enabled_) Write(LogLevel::Info, Join(parts...));
  }
  template <typename... T>
  static void Warning(const T&... parts) {
    if (enabled_) Write(LogLevel::Warning, Join(parts...));
  }
  template <typename... T>
  static void Error(const T&... parts) { Write(LogLevel::Error, Join(parts...)); }

  static void Write(LogLevel level, std::string_view line);

 private:
  // One literal or string is the line itself (no stream, no copy); anything
  // else is joined by a stream (a null char pointer among them prints nothing).
  template <typename T>
  static constexpr bool kText = std::is_array_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view>;
  template <typename... T>
  static auto Join(const T&... parts) {
    if constexpr (sizeof...(T) == 1 && (kText<T> && ...))
      return std::string_view(parts...);
    else
      return Joined(parts...);
  }
  template <typename... T>
  static std::string Joined(const T&... parts) {
    std::ostringstream os;
    (os << ... << parts);
    return os.str();
  }
  static inline bool enabled_ = true;
  static inline std::function<void(LogLevel, std::string_view)> sink_;
};

}  // namespace fh
