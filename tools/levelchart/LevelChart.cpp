// levelchart: draws the level check (forthold levelcheck --json) as a PNG:
// win rate at each difficulty by level (top, with its mean over ten levels as a
// thick line) and median battle length (bottom).
//
//   levelchart CHECK.json OUT.png [--title TEXT] [--line FROM:WINS,TO:WINS]
//
// --line draws a straight dashed line from (level FROM, WINS of 20) to (TO, WINS):
// the target the levels were tuned toward.
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/render/Png.h"

namespace {

// Reads level check rows from a JSON file and paints them into a pixel buffer as two stacked
// charts, which is then written as a PNG. The rows are first sorted into a map by difficulty and
// level; small functions then turn levels, rates and seconds into pixel positions. Everything is
// painted over what is already there, so the order is shaded bands, grid, series and last the
// target line. Bad arguments or input end with exit code 2, a failed write with 1.
struct Rgb {
  unsigned char r, g, b;
};

// The buffer holds four bytes per pixel, row by row from the top, and starts as opaque white. Dot
// is the one place that writes to it and drops points outside, so the other drawing methods may
// run over the edges.
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4, 255) {}
  void Dot(int x, int y, Rgb c, float a = 1) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    unsigned char* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    // Moves the old value towards the new one by the share a: 200 painted with 100 at 0.5 becomes
    // 150. The fourth byte is left alone, so the picture stays opaque.
    p[0] = static_cast<unsigned char>(p[0] + (c.r - p[0]) * a);
    p[1] = static_cast<unsigned char>(p[1] + (c.g - p[1]) * a);
    p[2] = static_cast<unsigned char>(p[2] + (c.b - p[2]) * a);
  }
  void Rect(int x, int y, int w, int h, Rgb c, float a = 1) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Dot(i, j, c, a);
  }
  void Line(int x0, int y0, int x1, int y1, Rgb c, int width = 2) {
    // Counted along the longer axis, so neighbouring stamps are at most a pixel apart and leave no
    // gaps. The added 1 keeps the divisor above zero when both ends are the same point.
    int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
    for (int s = 0; s <= steps; ++s) {
      int x = x0 + (x1 - x0) * s / steps, y = y0 + (y1 - y0) * s / steps;
      Rect(x - width / 2, y - width / 2, width, width, c);
    }
  }
  void Text(TTF_Font* font, const std::string& text, int x, int y, Rgb c) {
    // A font that failed to open is null here, so the chart is still drawn, just without that
    // text.
    if (!font || text.empty()) return;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{c.r, c.g, c.b, 255});
    if (!s) return;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!rgba) return;
    for (int j = 0; j < rgba->h; ++j)
      for (int i = 0; i < rgba->w; ++i) {
        // Rows are found through pitch, since a surface may pad them beyond four bytes per pixel.
        auto* p = static_cast<unsigned char*>(rgba->pixels) + j * rgba->pitch + i * 4;
        // The glyph's alpha serves as coverage, which blends its smooth edges into the background.
        Dot(x + i, y + j, c, p[3] / 255.f);
      }
    SDL_FreeSurface(rgba);
  }
  const std::vector<unsigned char>& Pixels() const { return px_; }

 private:
  int w_, h_;
  std::vector<unsigned char> px_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: levelchart CHECK.json OUT.png [--title TEXT] [--line FROM:WINS,TO:WINS]\n");
    return 2;
  }
  std::string title = "Level check";
  double line[4] = {};
  bool hasLine = false;
  for (int i = 3; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--title") {
      title = argv[i + 1];
    } else if (a == "--line") {
      char tail = 0;
      // The extra %c catches anything after the last number: 1:18,60:12 reads four values and
      // passes, while 1:18,60:12x reads five and is refused.
      hasLine = std::sscanf(argv[i + 1], "%lf:%lf,%lf:%lf%c", &line[0], &line[1], &line[2], &line[3], &tail) == 4;
      if (!hasLine || line[2] <= line[0]) {
        std::fprintf(stderr, "levelchart: --line wants FROM:WINS,TO:WINS with FROM < TO, got \"%s\"\n", argv[i + 1]);
        return 2;
      }
    } else {
      std::fprintf(stderr, "levelchart: unknown argument \"%s\"\n", a.c_str());
      return 2;
    }
  }
  std::ifstream in(argv[1]);
  nlohmann::json rows;
  try {
    // A file that can't be opened gives an empty stream, which fails to parse and is reported by
    // the same handler.
    rows = nlohmann::json::parse(in);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "levelchart: %s: %s\n", argv[1], e.what());
    return 2;
  }
  // difficulty -> level -> (win rate, median seconds)
  std::map<int, std::map<int, std::pair<double, double>>> series;
  int maxLevel = 1;
  try {
    for (const auto& r : rows) {
      int level = r.at("level"), d = r.at("difficulty"), runs = r.at("runs");
      // A row without runs counts as a rate of 0, which avoids dividing by zero. A later row for
      // the same difficulty and level replaces the earlier one.
      series[d][level] = {runs > 0 ? double(r.at("wins")) / runs : 0, double(r.at("median_seconds"))};
      maxLevel = std::max(maxLevel, level);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "levelchart: %s: %s\n", argv[1], e.what());
    return 2;
  }

  const int W = 1800, H = 1000, left = 90, right = 30, top = 60, mid = 500, bottom = 60;
  Canvas c(W, H);
  TTF_Init();
  TTF_Font* font = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 18);
  TTF_Font* bold = TTF_OpenFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", 22);
  const Rgb ink{40, 40, 40}, grid{220, 220, 220}, band{245, 241, 230};
  const Rgb colours[] = {{40, 110, 200}, {215, 70, 50}, {60, 160, 80}, {150, 90, 180}};
  int plotW = W - left - right;
  // Level 1 sits on the left edge and maxLevel on the right. With 61 levels, level 31 lands at 90
  // + 30 * 1680 / 60 = 930. The lower bound of 1 keeps a chart of a single level from dividing by
  // zero.
  auto X = [&](int level) { return left + (level - 1) * plotW / std::max(1, maxLevel - 1); };
  // Two panels: win rate 0..1 over [top, mid - 30], median seconds 0..200 over [mid + 30, H - bottom].
  int y0a = top, y1a = mid - 30, y0b = mid + 30, y1b = H - bottom;
  // Pixel rows grow downwards, so values are taken off the panel's lower edge: a rate of 0.5 gives
  // 470 - 205 = 265.
  auto Ya = [&](double v) { return y1a - static_cast<int>(v * (y1a - y0a)); };
  // Battles over 200 s are held at the panel's top edge, so they can't run into the chart above.
  auto Yb = [&](double s) { return y1b - static_cast<int>(std::min(s, 200.0) / 200.0 * (y1b - y0b)); };
  // The bars of the bar: 80 % wins, 30-180 s.
  c.Rect(left, Ya(1), plotW, Ya(0.8) - Ya(1), band);
  c.Rect(left, Yb(180), plotW, Yb(30) - Yb(180), band);
  for (int v = 0; v <= 10; v += 2) {
    c.Rect(left, Ya(v / 10.0), plotW, 1, grid);
    c.Text(font, std::to_string(v * 10) + " %", 10, Ya(v / 10.0) - 10, ink);
  }
  for (int s = 0; s <= 200; s += 40) {
    c.Rect(left, Yb(s), plotW, 1, grid);
    c.Text(font, std::to_string(s) + " s", 14, Yb(s) - 10, ink);
  }
  for (int level = 10; level <= maxLevel; level += 10) {
    c.Rect(X(level), y0a, 1, y1a - y0a, grid);
    c.Rect(X(level), y0b, 1, y1b - y0b, grid);
    c.Text(font, std::to_string(level), X(level) - 12, y1b + 8, ink);
  }
  c.Text(bold, title + ": wins by level (shaded: 80 % and up; thick: mean of ten levels)", left, 20, ink);
  c.Text(bold, "median battle length by level (shaded: 30-180 s)", left, mid - 10, ink);
  // The lowest difficulty is drawn last, on top.
  int legend = static_cast<int>(series.size()) - 1;
  for (auto it = series.rbegin(); it != series.rend(); ++it, --legend) {
    auto& [d, levels] = *it;
    Rgb col = colours[legend % 4];
    // -1 means there is no point yet to draw from. Neighbouring entries of the map are joined, so
    // a level without data is bridged by a straight line.
    int px = -1, pa = 0, pb = 0;
    for (auto& [level, v] : levels) {
      int x = X(level), a = Ya(v.first), b = Yb(v.second);
      if (px >= 0) {
        c.Line(px, pa, x, a, col);
        c.Line(px, pb, x, b, col);
      }
      c.Rect(x - 3, a - 3, 7, 7, col);
      c.Rect(x - 3, b - 3, 7, 7, col);
      px = x, pa = a, pb = b;
    }
    // The mean of the ten levels around each one (five before, four after).
    std::vector<std::pair<int, std::pair<double, double>>> pts(levels.begin(), levels.end());
    Rgb dark{static_cast<unsigned char>(col.r * 0.55), static_cast<unsigned char>(col.g * 0.55),
             static_cast<unsigned char>(col.b * 0.55)};
    int mx = -1, ma = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
      // The index is unsigned, so the start is tested before subtracting. The window is cut at
      // both ends: the first entry averages at most entries 0 to 4, and the sum is divided by the
      // number really taken.
      size_t from = i >= 5 ? i - 5 : 0, to = std::min(pts.size(), i + 5);
      double sum = 0;
      for (size_t k = from; k < to; ++k) sum += pts[k].second.first;
      int x = X(pts[i].first), a = Ya(sum / double(to - from));
      if (mx >= 0) c.Line(mx, ma, x, a, dark, 5);
      mx = x, ma = a;
    }
    c.Rect(W - 300 + legend * 140, 24, 24, 6, col);
    c.Text(font, "difficulty " + std::to_string(d), W - 270 + legend * 140, 14, ink);
  }
  if (hasLine) {
    const Rgb grey{110, 110, 110};
    int x0 = X(static_cast<int>(line[0])), x1 = X(static_cast<int>(line[2]));
    // Dashes of 9 pixels start every 16, the last one cut at x1. If both ends fall on the same
    // pixel the loop doesn't run, so the division by x1 - x0 is never by zero.
    for (int x = x0; x < x1; x += 16) {
      // Wins are interpolated along the pixels and divided by 20 to become a rate: halfway from 18
      // to 12 is 15, drawn at 0.75.
      auto y = [&](int px) { return Ya((line[1] + (line[3] - line[1]) * (px - x0) / double(x1 - x0)) / 20); };
      int xe = std::min(x + 9, x1);
      c.Line(x, y(x), xe, y(xe), grey, 3);
    }
    c.Text(font, "target (normal levels)", x1 - 210, Ya(line[3] / 20) + 14, grey);
  }
  c.Text(font, "level", W / 2, H - 26, ink);
  std::string error;
  if (!fh::WritePng(argv[2], W, H, c.Pixels(), &error)) {
    std::fprintf(stderr, "levelchart: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
