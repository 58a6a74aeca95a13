#pragma once
// Small helpers of the meta-game screens: opening a popup of a known type
// with its arguments, and reading a screen's look file.
#include <functional>
#include <optional>

#include <nlohmann/json.hpp>

#include "ui/shell/Popup.h"

namespace fh {

// Opens `kind` through the popup controller and hands the new popup, as P, to
// `init`; false (nothing opens) without a controller or a template.
template <typename P>
bool ShowPopupAs(PopupKind kind, std::function<void(P&)> init) {
  PopupController* popups = PopupController::Instance;
  if (!popups) return false;
  return popups->ShowPopup(kind, [init = std::move(init)](Popup& popup) {
    if (auto* p = dynamic_cast<P*>(&popup)) init(*p);
  });
}

// The JSON object of the resource `resource` ("ui/Chests"); nothing, with the
// reason in the log ("...; `fallback`"), when it is missing, broken or not an object.
std::optional<nlohmann::json> LoadLookJson(const char* resource, const char* fallback);

}  // namespace fh
