#include "server/AdminPage.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <vector>

#include "server/Database.h"

namespace fhs {

namespace {

constexpr long long kDay = 86400000;

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Num(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

struct Bar {
  std::string label;
  double value;
  std::string text;  // shown above the bar
};

// A bar chart of one or two series (the second drawn narrower, on top).
std::string Chart(const std::string& title, const std::vector<Bar>& bars, const std::vector<Bar>& overlay,
                  const std::string& legendA, const std::string& legendB) {
  const int w = 760, h = 260, left = 40, bottom = 40, top = 30;
  double max = 0;
  for (auto& b : bars) max = std::max(max, b.value);
  for (auto& b : overlay) max = std::max(max, b.value);
  if (max <= 0) max = 1;
  std::string svg = "<figure><figcaption>" + Escape(title) + "</figcaption><svg viewBox=\"0 0 " + std::to_string(w) +
                    " " + std::to_string(h) + "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) +
                    "\" role=\"img\">";
  svg += "<line x1=\"" + std::to_string(left) + "\" y1=\"" + std::to_string(h - bottom) + "\" x2=\"" +
         std::to_string(w - 10) + "\" y2=\"" + std::to_string(h - bottom) + "\" class=\"axis\"/>";
  if (bars.empty()) {
    svg += "<text x=\"" + std::to_string(w / 2) + "\" y=\"" + std::to_string(h / 2) +
           "\" text-anchor=\"middle\" class=\"empty\">no data yet</text>";
  }
  double slot = bars.empty() ? 0 : double(w - left - 20) / bars.size();
  for (size_t i = 0; i < bars.size(); ++i) {
    double x = left + 10 + i * slot;
    double bw = std::max(2.0, slot * 0.7);
    double bh = (h - bottom - top) * bars[i].value / max;
    svg += "<rect class=\"a\" x=\"" + Num(x, 1) + "\" y=\"" + Num(h - bottom - bh, 1) + "\" width=\"" + Num(bw, 1) +
           "\" height=\"" + Num(bh, 1) + "\"><title>" + Escape(bars[i].label + ": " + bars[i].text) + "</title></rect>";
    if (i < overlay.size()) {
      double oh = (h - bottom - top) * overlay[i].value / max;
      svg += "<rect class=\"b\" x=\"" + Num(x + bw * 0.25, 1) + "\" y=\"" + Num(h - bottom - oh, 1) + "\" width=\"" +
             Num(bw * 0.5, 1) + "\" height=\"" + Num(oh, 1) + "\"><title>" +
             Escape(overlay[i].label + ": " + overlay[i].text) + "</title></rect>";
    }
    if (bars.size() <= 31 || i % (bars.size() / 20 + 1) == 0) {
      svg += "<text x=\"" + Num(x + bw / 2, 1) + "\" y=\"" + std::to_string(h - bottom + 16) +
             "\" text-anchor=\"middle\">" + Escape(bars[i].label) + "</text>";
      svg += "<text x=\"" + Num(x + bw / 2, 1) + "\" y=\"" + Num(h - bottom - bh - 5, 1) +
             "\" text-anchor=\"middle\" class=\"v\">" + Escape(bars[i].text) + "</text>";
    }
  }
  svg += "</svg>";
  if (!legendA.empty()) {
    svg += "<div class=\"legend\"><span class=\"ka\"></span>" + Escape(legendA);
    if (!legendB.empty()) svg += " <span class=\"kb\"></span>" + Escape(legendB);
    svg += "</div>";
  }
  return svg + "</figure>";
}

std::string Day(long long dayIndex) {
  std::time_t t = dayIndex * 86400;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m-%d", &tm);
  return buf;
}

long long I(const Value& v) { return v ? std::atoll(v->c_str()) : 0; }
double D(const Value& v) { return v ? std::atof(v->c_str()) : 0; }

}  // namespace

std::string RenderAdminPage(Database& db, const std::string& gameId, long long nowMs) {
  long long users = ScalarInt(db.Exec("SELECT COUNT(*) FROM users WHERE game_id = $1", {gameId}));
  long long events = ScalarInt(db.Exec("SELECT COUNT(*) FROM events WHERE game_id = $1", {gameId}));

  // Level funnel: players who played and who won each level.
  std::vector<Bar> played, won;
  auto funnel = db.Exec(
      "SELECT level, COUNT(DISTINCT user_id), COUNT(DISTINCT CASE WHEN success = 1 THEN user_id END) FROM events "
      "WHERE game_id = $1 AND kind = 'level' AND level IS NOT NULL GROUP BY level ORDER BY level",
      {gameId});
  for (auto& r : funnel) {
    if (played.size() >= 60) break;
    std::string label = std::to_string(I(r[0]));
    played.push_back({label, double(I(r[1])), std::to_string(I(r[1]))});
    won.push_back({label, double(I(r[2])), std::to_string(I(r[2])) + " won"});
  }

  // Retention: of the players who joined at least d days ago, the share
  // active on their day d.
  std::map<long long, long long> active;
  for (auto& r : db.Exec("SELECT (e.received_at - u.created_at) / " + std::to_string(kDay) +
                             " AS d, COUNT(DISTINCT e.user_id) FROM events e JOIN users u ON u.id = e.user_id WHERE "
                             "u.game_id = $1 AND e.received_at >= u.created_at GROUP BY d ORDER BY d",
                         {gameId}))
    active[I(r[0])] = I(r[1]);
  std::vector<Bar> retention;
  for (long long d = 0; d <= 14; ++d) {
    long long cohort = ScalarInt(db.Exec("SELECT COUNT(*) FROM users WHERE game_id = $1 AND created_at <= CAST($2 AS BIGINT)",
                                         {gameId, std::to_string(nowMs - d * kDay)}));
    if (cohort == 0) break;
    double share = 100.0 * active[d] / cohort;
    retention.push_back({"D" + std::to_string(d), share, Num(share, 0) + "%"});
  }

  // Revenue by day over the last 30 days.
  std::vector<Bar> revenue, purchases;
  long long today = nowMs / kDay;
  std::map<long long, std::pair<double, long long>> byDay;
  for (auto& r : db.Exec("SELECT received_at / " + std::to_string(kDay) +
                             " AS day, SUM(COALESCE(revenue, 0)), SUM(CASE WHEN kind = 'purchase' THEN 1 ELSE 0 END) "
                             "FROM events WHERE game_id = $1 AND received_at >= CAST($2 AS BIGINT) GROUP BY day ORDER BY day",
                         {gameId, std::to_string((today - 29) * kDay)}))
    byDay[I(r[0])] = {D(r[1]), I(r[2])};
  double totalRevenue = 0;
  long long first = byDay.empty() ? today : std::min(byDay.begin()->first, today);
  for (long long d = first; d <= today; ++d) {
    auto [money, count] = byDay.count(d) ? byDay[d] : std::pair<double, long long>{0, 0};
    totalRevenue += money;
    revenue.push_back({Day(d), money, "$" + Num(money, 2)});
    purchases.push_back({Day(d), double(count), std::to_string(count)});
  }

  std::string html =
      "<!doctype html><html><head><meta charset=\"utf-8\"><title>Forthold admin</title><style>"
      "body{font-family:DejaVu Sans,sans-serif;background:#f4efe6;color:#2d2a26;margin:24px}"
      "h1{font-size:22px;margin:0 0 4px}p.sum{margin:0 0 16px;color:#5b554c}"
      "figure{background:#fff;border-radius:12px;padding:12px 16px;margin:0 0 16px;box-shadow:0 1px 3px #0002}"
      "figcaption{font-weight:bold;margin-bottom:6px}svg text{font-size:11px;fill:#4a4540}svg text.v{fill:#2d2a26}"
      "svg text.empty{font-size:14px;fill:#999}.axis{stroke:#aaa}rect.a{fill:#3f7fbf}rect.b{fill:#e3a33b}"
      ".legend{font-size:12px;color:#5b554c}.legend span{display:inline-block;width:10px;height:10px;margin:0 4px 0 "
      "8px}.ka{background:#3f7fbf}.kb{background:#e3a33b}"
      "</style></head><body><h1>Forthold &mdash; " +
      Escape(gameId) + "</h1><p class=\"sum\">" + std::to_string(users) + " players &middot; " +
      std::to_string(events) + " events &middot; $" + Num(totalRevenue, 2) + " advertising revenue in 30 days</p>";
  html += Chart("Level funnel (players per level)", played, won, "played", "won");
  html += Chart("Retention by day since first request", retention, {}, "share of players active", "");
  html += Chart("Advertising revenue by day (US$)", revenue, {}, "revenue", "");
  html += Chart("Purchases by day", purchases, {}, "purchases", "");
  html += "</body></html>";
  return html;
}

}  // namespace fhs
