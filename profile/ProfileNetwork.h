#pragma once
// What the player record asks of the network: the nickname and country
// requests of the back-end and the device's location. The back-end client
// answers them (backend/NetworkProfileNetwork.h); OfflineProfileNetwork
// answers every request with a failure ("no network").
#include <functional>
#include <optional>
#include <string>

namespace fh {

struct GeoLocation {
  std::string status;       // "success" when the lookup worked
  std::string countryCode;  // two letters, any case
  std::string country;      // country name
};

class ProfileNetwork {
 public:
  virtual ~ProfileNetwork() = default;
  virtual void SetNickname(const std::string& nickname, std::function<void(bool success)> done) = 0;
  virtual void SetCountry(const std::string& countryCode, std::function<void(bool success)> done) = 0;
  // Nothing when the lookup did not answer.
  virtual void GetLocation(std::function<void(std::optional<GeoLocation>)> done) = 0;
};

// Every request fails at once.
class OfflineProfileNetwork : public ProfileNetwork {
 public:
  void SetNickname(const std::string&, std::function<void(bool)> done) override { done(false); }
  void SetCountry(const std::string&, std::function<void(bool)> done) override { done(false); }
  void GetLocation(std::function<void(std::optional<GeoLocation>)> done) override { done(std::nullopt); }
  static OfflineProfileNetwork& Shared() {
    static OfflineProfileNetwork net;
    return net;
  }
};

// Which country codes have a flag picture.
class CountryFlags {
 public:
  virtual ~CountryFlags() = default;
  virtual bool HasFlag(const std::string& lowerCaseCode) const = 0;
};

// Knows every code of two lower-case letters (the flag pictures come with the screens).
class AnyCodeCountryFlags : public CountryFlags {
 public:
  bool HasFlag(const std::string& code) const override {
    return code.size() == 2 && code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z';
  }
  static AnyCodeCountryFlags& Shared() {
    static AnyCodeCountryFlags flags;
    return flags;
  }
};

}  // namespace fh
