#pragma once
// The player record's network requests, answered by the back-end client.
#include "profile/ProfileNetwork.h"

namespace fh {

class NetworkController;

class NetworkProfileNetwork : public ProfileNetwork {
 public:
  explicit NetworkProfileNetwork(NetworkController& network) : network_(network) {}
  void SetNickname(const std::string& nickname, std::function<void(bool success)> done) override;
  void SetCountry(const std::string& countryCode, std::function<void(bool success)> done) override;
  void GetLocation(std::function<void(std::optional<GeoLocation>)> done) override;

 private:
  NetworkController& network_;
};

}  // namespace fh
