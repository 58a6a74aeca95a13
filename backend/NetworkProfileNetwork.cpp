/*
 * Adapts the controller's answer structs to the plain results of the ProfileNetwork interface: a
 * success flag for the two setters and an optional location for the lookup.
 */
#include "backend/NetworkProfileNetwork.h"

#include "backend/NetworkController.h"

namespace fh {

void NetworkProfileNetwork::SetNickname(const std::string& nickname, std::function<void(bool)> done) {
  network_.SetNicknameRequest(nickname, [done = std::move(done)](SetNicknameResponseDTO r) {
    if (done) done(r.success);
  });
}

void NetworkProfileNetwork::SetCountry(const std::string& countryCode, std::function<void(bool)> done) {
  network_.SetCountryRequest(countryCode, [done = std::move(done)](SetCountryResponseDTO r) {
    if (done) done(r.success);
  });
}

void NetworkProfileNetwork::GetLocation(std::function<void(std::optional<GeoLocation>)> done) {
  network_.FindCountryCode([done = std::move(done)](FindCountryResponseDTO r) {
    if (!done) return;
    // A failed request arrives as a default struct, so both fields empty means no location.
    if (r.status.empty() && r.countryCode.empty()) done(std::nullopt);
    else done(GeoLocation{r.status, r.countryCode, r.country});
  });
}

}  // namespace fh
