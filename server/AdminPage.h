#pragma once
// The admin page: level funnel, retention by day and revenue, as inline SVG.
#include <string>

namespace fhs {

class Database;

std::string RenderAdminPage(Database& db, const std::string& gameId, long long nowMs);

}  // namespace fhs
