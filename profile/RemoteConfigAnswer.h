#pragma once
// Takes the back-end's remote-configuration answer into the holder the
// balance tables and the level loader read.
#include <string>

namespace fh {

class RemoteConfigHolder;

// `answer` is the answer's body, or nullptr when the request failed. Picks
// "remoteConfigB" for players in the A/B test and "remoteConfigA" for the
// others. A refused or unreadable answer clears the holder (built-in values
// stay in force) and says why in `error`. True when a configuration with
// levels is now in force.
bool ApplyRemoteConfigAnswer(const std::string* answer, bool abTestEnabled, RemoteConfigHolder& holder,
                             std::string* error = nullptr);

}  // namespace fh
