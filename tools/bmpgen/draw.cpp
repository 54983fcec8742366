// The drawing primitives of `draw` pictures: rectangles, lines, polygons,
// ellipses, a small letter font, grids, pages of text lines, and region
// turns, mirrors, copies and colour tones.
#include "draw.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <map>

namespace bmpgen {
namespace {

constexpr struct {
  char letter;
  int32_t rgb;
} kLetters[] = {
    {'k', 0x000000}, {'m', 0x800000}, {'g', 0x008000}, {'o', 0x808000}, {'n', 0x000080}, {'p', 0x800080},
    {'t', 0x008080}, {'s', 0xC0C0C0}, {'d', 0x808080}, {'r', 0xFF0000}, {'l', 0x00FF00}, {'y', 0xFFFF00},
    {'b', 0x0000FF}, {'f', 0xFF00FF}, {'c', 0x00FFFF}, {'w', 0xFFFFFF},
};

// 3 x 5 letters, rows top first, '#' set.
constexpr struct {
  char c;
  const char* rows;
} kFont[] = {
    {'0', "###" "#.#" "#.#" "#.#" "###"}, {'1', ".#." "##." ".#." ".#." "###"},
    {'2', "###" "..#" "###" "#.." "###"}, {'3', "###" "..#" "###" "..#" "###"},
    {'4', "#.#" "#.#" "###" "..#" "..#"}, {'5', "###" "#.." "###" "..#" "###"},
    {'6', "###" "#.." "###" "#.#" "###"}, {'7', "###" "..#" "..#" ".#." ".#."},
    {'8', "###" "#.#" "###" "#.#" "###"}, {'9', "###" "#.#" "###" "..#" "###"},
    {'A', ".#." "#.#" "###" "#.#" "#.#"}, {'B', "##." "#.#" "##." "#.#" "##."},
    {'C', ".##" "#.." "#.." "#.." ".##"}, {'D', "##." "#.#" "#.#" "#.#" "##."},
    {'E', "###" "#.." "##." "#.." "###"}, {'F', "###" "#.." "##." "#.." "#.."},
    {'G', ".##" "#.." "#.#" "#.#" ".##"}, {'H', "#.#" "#.#" "###" "#.#" "#.#"},
    {'I', "###" ".#." ".#." ".#." "###"}, {'J', "..#" "..#" "..#" "#.#" ".#."},
    {'K', "#.#" "#.#" "##." "#.#" "#.#"}, {'L', "#.." "#.." "#.." "#.." "###"},
    {'M', "#.#" "###" "###" "#.#" "#.#"}, {'N', "##." "#.#" "#.#" "#.#" "#.#"},
    {'O', ".#." "#.#" "#.#" "#.#" ".#."}, {'P', "##." "#.#" "##." "#.." "#.."},
    {'Q', ".#." "#.#" "#.#" "##." ".##"}, {'R', "##." "#.#" "##." "#.#" "#.#"},
    {'S', ".##" "#.." ".#." "..#" "##."}, {'T', "###" ".#." ".#." ".#." ".#."},
    {'U', "#.#" "#.#" "#.#" "#.#" "###"}, {'V', "#.#" "#.#" "#.#" "#.#" ".#."},
    {'W', "#.#" "#.#" "###" "###" "#.#"}, {'X', "#.#" "#.#" ".#." "#.#" "#.#"},
    {'Y', "#.#" "#.#" ".#." ".#." ".#."}, {'Z', "###" "..#" ".#." "#.." "###"},
    {'-', "..." "..." "###" "..." "..."}, {'+', "..." ".#." "###" ".#." "..."},
    {'.', "..." "..." "..." "..." ".#."}, {'/', "..#" "..#" ".#." "#.." "#.."},
    {'*', "#.#" ".#." "###" ".#." "#.#"}, {'_', "..." "..." "..." "..." "..."},
};

bool Int(const std::string& s, int* v) {
  size_t i = (s[0] == '-') ? 1 : 0;
  if (i == s.size() || s.size() > 7) return false;
  for (size_t j = i; j < s.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(s[j]))) return false;
  *v = std::stoi(s);
  return *v >= -100000 && *v <= 100000;
}

void Rect(Canvas* c, int x, int y, int w, int h, int32_t colour) {
  for (int j = std::max(0, y); j < std::min(c->height, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(c->width, x + w); ++i) c->Set(i, j, colour);
}

// Bresenham from (x0, y0) to (x1, y1); `on`/`off` > 0 dash it.
void Line(Canvas* c, int x0, int y0, int x1, int y1, int32_t colour, int on = 0, int off = 0) {
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy, step = 0;
  for (;;) {
    if (on <= 0 || step % (on + off) < on) c->Set(x0, y0, colour);
    ++step;
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

// Pixel centres inside the ellipse of the box {x, y, w, h} shrunk by `in`.
bool InEllipse(int px, int py, int x, int y, int w, int h, double in) {
  const double rx = w / 2.0 - in, ry = h / 2.0 - in;
  if (rx <= 0 || ry <= 0) return false;
  const double dx = (px + 0.5 - (x + w / 2.0)) / rx, dy = (py + 0.5 - (y + h / 2.0)) / ry;
  return dx * dx + dy * dy <= 1.0;
}

void Polygon(Canvas* c, const std::vector<int>& xy, int32_t colour) {
  const size_t n = xy.size() / 2;
  for (int y = 0; y < c->height; ++y) {
    const double cy = y + 0.5;
    std::vector<double> xs;
    for (size_t i = 0; i < n; ++i) {
      const double x0 = xy[2 * i], y0 = xy[2 * i + 1], x1 = xy[2 * ((i + 1) % n)], y1 = xy[2 * ((i + 1) % n) + 1];
      if ((y0 <= cy) != (y1 <= cy)) xs.push_back(x0 + (cy - y0) * (x1 - x0) / (y1 - y0));
    }
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
      for (int x = std::max(0, int(std::ceil(xs[i] - 0.5))); x < c->width && x + 0.5 <= xs[i + 1]; ++x)
        c->Set(x, y, colour);
  }
  for (size_t i = 0; i < n; ++i)
    Line(c, xy[2 * i], xy[2 * i + 1], xy[2 * ((i + 1) % n)], xy[2 * ((i + 1) % n) + 1], colour);
}

void Text(Canvas* c, int x, int y, int scale, int32_t colour, const std::string& text, std::string* bad) {
  for (char ch : text) {
    const char u = char(std::toupper(static_cast<unsigned char>(ch)));
    const char* rows = nullptr;
    for (const auto& g : kFont)
      if (g.c == u) rows = g.rows;
    if (!rows) {
      *bad = std::string(1, ch);
      return;
    }
    for (int j = 0; j < 5; ++j)
      for (int i = 0; i < 3; ++i)
        if (rows[j * 3 + i] == '#') Rect(c, x + i * scale, y + j * scale, scale, scale, colour);
    x += 4 * scale;
  }
}

// A printed page shrunk into the cell {x, y, w, h} (one pixel kept free on
// each side): a heading, lines of text and a picture, drawn `zoom` percent
// of the cell's size from its top-left corner and cut at its edges.
void Page(Canvas* c, int x, int y, int w, int h, bool grey, int zoom) {
  Canvas page(std::max(1, w - 2), std::max(1, h - 2));
  const int vw = std::max(1, page.width * zoom / 100), vh = std::max(1, page.height * zoom / 100);
  const int mx = std::max(1, vw / 8), my = std::max(1, vh / 10);
  const int32_t heading = grey ? 0x000000 : 0x000080, text = 0x808080;
  const int32_t sky = grey ? 0xC0C0C0 : 0x00FFFF, land = grey ? 0x808080 : 0x008000, sun = grey ? 0xFFFFFF : 0xFF0000;
  const int bar = std::max(1, vh / 12);
  Rect(&page, mx, my, std::max(1, (vw - 2 * mx) * 2 / 3), bar, heading);
  const int step = vh >= 40 ? 3 : 2;
  const int picLeft = vw / 2 + 1, picTop = my + bar + vh / 6, picBottom = picTop + std::max(2, vh / 4);
  const bool picture = vw >= 12 && vh >= 12;
  int line = 0;
  for (int ly = my + bar + std::max(1, vh / 16) + 1; ly < vh - my; ly += step, ++line) {
    int right = vw - mx;
    if (picture && ly >= picTop - 1 && ly <= picBottom) right = picLeft - 2;
    if (line % 5 == 4) right = mx + (right - mx) * 2 / 3;  // a paragraph's last line
    Rect(&page, mx, ly, right - mx, 1, text);
  }
  if (picture) {
    const int pw = vw - mx - picLeft, ph = picBottom - picTop;
    Rect(&page, picLeft, picTop, pw, ph, sky);
    Rect(&page, picLeft, picTop + ph * 2 / 3, pw, ph - ph * 2 / 3, land);
    Rect(&page, picLeft + pw * 2 / 3, picTop + 1, std::max(1, pw / 6), std::max(1, ph / 4), sun);
  }
  for (int j = 0; j < page.height; ++j)
    for (int i = 0; i < page.width; ++i)
      if (page.At(i, j) != kClear) c->Set(x + 1 + i, y + 1 + j, page.At(i, j));
}

struct Args {
  const std::vector<std::string>& words;
  std::string* error;
  bool Ints(size_t from, size_t count, int* out) {
    for (size_t i = 0; i < count; ++i)
      if (!Int(words[from + i], &out[i])) {
        *error = "'" + words[from + i] + "' is not a whole number";
        return false;
      }
    return true;
  }
  bool Colour(size_t at, int32_t* out) {
    if (ParseColour(words[at], out)) return true;
    *error = "'" + words[at] + "' is not a colour (a palette letter, '.' or @RRGGBB)";
    return false;
  }
};

struct Operation {
  const char* name;
  const char* usage;
  size_t min_words, max_words;  // the name included
};

constexpr Operation kOperations[] = {
    {"fill", "fill COLOUR", 2, 2},
    {"rect", "rect X Y W H COLOUR", 6, 6},
    {"box", "box X Y W H COLOUR", 6, 6},
    {"line", "line X1 Y1 X2 Y2 [X Y]... COLOUR", 6, 200},
    {"dash", "dash X1 Y1 X2 Y2 ON OFF COLOUR", 8, 8},
    {"poly", "poly X1 Y1 X2 Y2 X3 Y3 [X Y]... COLOUR", 8, 200},
    {"disc", "disc X Y W H COLOUR", 6, 6},
    {"ring", "ring X Y W H COLOUR", 6, 6},
    {"shade", "shade X Y W H COLOUR", 6, 6},
    {"text", "text X Y SCALE COLOUR LETTERS", 6, 6},
    {"grid", "grid X Y W H COLUMNS ROWS COLOUR", 8, 8},
    {"pages", "pages X Y W H COLUMNS ROWS GREY ZOOM", 9, 9},
    {"turn", "turn X Y W H", 5, 5},
    {"transpose", "transpose X Y SIDE", 4, 4},
    {"mirror", "mirror X Y W H h|v", 6, 6},
    {"copy", "copy X Y W H TO_X TO_Y", 7, 7},
    {"gradient", "gradient X Y W H TOP_COLOUR BOTTOM_COLOUR", 7, 7},
    {"tone", "tone SATURATION CONTRAST BRIGHTNESS", 4, 4},
};

// The part of {x, y, w, h} inside the canvas.
void Clip(const Canvas& c, int* x, int* y, int* w, int* h) {
  const int x1 = std::min(c.width, *x + *w), y1 = std::min(c.height, *y + *h);
  *x = std::max(0, *x), *y = std::max(0, *y);
  *w = std::max(0, x1 - *x), *h = std::max(0, y1 - *y);
}

}  // namespace

bool ParseColour(const std::string& word, int32_t* colour) {
  if (word == ".") {
    *colour = kClear;
    return true;
  }
  if (word.size() == 1) {
    for (const auto& l : kLetters)
      if (l.letter == word[0]) {
        *colour = l.rgb;
        return true;
      }
    return false;
  }
  if (word.size() != 7 || word[0] != '@') return false;
  for (size_t i = 1; i < 7; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(word[i]))) return false;
  *colour = int32_t(std::stoul(word.substr(1), nullptr, 16));
  return true;
}

bool DrawOperation(const std::vector<std::string>& w, Canvas* c, std::string* error) {
  const Operation* op = nullptr;
  for (const auto& o : kOperations)
    if (w[0] == o.name) op = &o;
  if (!op) {
    *error = "'" + w[0] + "' is not a drawing operation";
    return false;
  }
  if (w.size() < op->min_words || w.size() > op->max_words) {
    *error = std::string("usage: ") + op->usage;
    return false;
  }
  Args a{w, error};
  int v[8] = {};
  int32_t colour = 0, colour2 = 0;
  const std::string name = w[0];
  if (name == "fill") {
    if (!a.Colour(1, &colour)) return false;
    std::fill(c->px.begin(), c->px.end(), colour);
  } else if (name == "rect" || name == "box" || name == "disc" || name == "ring" || name == "shade") {
    if (!a.Ints(1, 4, v) || !a.Colour(5, &colour)) return false;
    const int x = v[0], y = v[1], wd = v[2], ht = v[3];
    if (name == "rect") {
      Rect(c, x, y, wd, ht, colour);
    } else if (name == "box") {
      Rect(c, x, y, wd, 1, colour), Rect(c, x, y + ht - 1, wd, 1, colour);
      Rect(c, x, y, 1, ht, colour), Rect(c, x + wd - 1, y, 1, ht, colour);
    } else {
      for (int j = std::max(0, y); j < std::min(c->height, y + ht); ++j)
        for (int i = std::max(0, x); i < std::min(c->width, x + wd); ++i) {
          const bool set = name == "shade" ? (i + j) % 2 == 0
                           : name == "disc" ? InEllipse(i, j, x, y, wd, ht, 0)
                                            : InEllipse(i, j, x, y, wd, ht, 0) && !InEllipse(i, j, x, y, wd, ht, 1);
          if (set) c->Set(i, j, colour);
        }
    }
  } else if (name == "line" || name == "poly") {
    if (w.size() % 2 != 0) {
      *error = std::string("usage: ") + op->usage;
      return false;
    }
    std::vector<int> xy(w.size() - 2);
    if (!a.Ints(1, xy.size(), xy.data()) || !a.Colour(w.size() - 1, &colour)) return false;
    if (name == "poly") {
      Polygon(c, xy, colour);
    } else {
      for (size_t i = 0; i + 3 < xy.size(); i += 2) Line(c, xy[i], xy[i + 1], xy[i + 2], xy[i + 3], colour);
    }
  } else if (name == "dash") {
    if (!a.Ints(1, 6, v) || !a.Colour(7, &colour)) return false;
    if (v[4] < 1 || v[5] < 0) {
      *error = "a dash is at least 1 pixel on and 0 off";
      return false;
    }
    Line(c, v[0], v[1], v[2], v[3], colour, v[4], v[5]);
  } else if (name == "text") {
    if (!a.Ints(1, 3, v) || !a.Colour(4, &colour)) return false;
    if (v[2] < 1 || v[2] > 16) {
      *error = "a letter scale is 1 to 16";
      return false;
    }
    std::string bad;
    Text(c, v[0], v[1], v[2], colour, w[5], &bad);
    if (!bad.empty()) {
      *error = "'" + bad + "' is not a letter of the font (0-9, A-Z, - + . / * and _ for a space)";
      return false;
    }
  } else if (name == "grid" || name == "pages") {
    if (!a.Ints(1, name == "grid" ? 6 : 8, v)) return false;
    if (name == "grid" && !a.Colour(7, &colour)) return false;
    const int x = v[0], y = v[1], wd = v[2], ht = v[3], cols = v[4], rows = v[5];
    if (cols < 1 || rows < 1 || cols > 64 || rows > 64) {
      *error = "a grid has 1 to 64 columns and rows";
      return false;
    }
    if (name == "grid") {
      for (int j = 1; j < cols; ++j) Rect(c, x + wd * j / cols, y, 1, ht, colour);
      for (int i = 1; i < rows; ++i) Rect(c, x, y + ht * i / rows, wd, 1, colour);
    } else {
      if ((v[6] != 0 && v[6] != 1) || v[7] < 10 || v[7] > 400) {
        *error = "pages take GREY 0 or 1 and a ZOOM of 10 to 400 percent";
        return false;
      }
      for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) {
          const int left = x + wd * j / cols, top = y + ht * i / rows;
          Page(c, left, top, x + wd * (j + 1) / cols - left, y + ht * (i + 1) / rows - top, v[6] == 1, v[7]);
        }
    }
  } else if (name == "transpose") {
    // The square box mirrored about its diagonal: rows become columns.
    if (!a.Ints(1, 3, v)) return false;
    const Canvas from = *c;
    for (int j = 0; j < v[2]; ++j)
      for (int i = 0; i < v[2]; ++i)
        if (v[0] + j >= 0 && v[1] + i >= 0 && v[0] + j < c->width && v[1] + i < c->height)
          c->Set(v[0] + i, v[1] + j, from.At(v[0] + j, v[1] + i));
  } else if (name == "turn" || name == "mirror" || name == "copy") {
    if (!a.Ints(1, name == "copy" ? 6 : 4, v)) return false;
    if (name == "mirror" && w[5] != "h" && w[5] != "v") {
      *error = "a mirror is h (left to right) or v (top to bottom)";
      return false;
    }
    int x = v[0], y = v[1], wd = v[2], ht = v[3];
    if (name == "copy") {
      const Canvas from = *c;
      for (int j = 0; j < ht; ++j)
        for (int i = 0; i < wd; ++i)
          if (x + i >= 0 && y + j >= 0 && x + i < c->width && y + j < c->height)
            c->Set(v[4] + i, v[5] + j, from.At(x + i, y + j));
      return true;
    }
    Clip(*c, &x, &y, &wd, &ht);
    const Canvas from = *c;
    const bool h = name == "turn" || w[5] == "h", vert = name == "turn" || w[5] == "v";
    for (int j = 0; j < ht; ++j)
      for (int i = 0; i < wd; ++i)
        c->Set(x + i, y + j, from.At(h ? x + wd - 1 - i : x + i, vert ? y + ht - 1 - j : y + j));
  } else if (name == "gradient") {
    if (!a.Ints(1, 4, v) || !a.Colour(5, &colour) || !a.Colour(6, &colour2)) return false;
    if (colour == kClear || colour2 == kClear) {
      *error = "a gradient runs between two colours";
      return false;
    }
    for (int j = 0; j < v[3]; ++j) {
      const int d = std::max(1, v[3] - 1);
      int32_t mixed = 0;
      for (int shift : {16, 8, 0}) {
        const int a0 = (colour >> shift) & 0xFF, a1 = (colour2 >> shift) & 0xFF;
        mixed |= int32_t((a0 + (a1 - a0) * j / d) & 0xFF) << shift;
      }
      Rect(c, v[0], v[1] + j, v[2], 1, mixed);
    }
  } else if (name == "tone") {
    // Saturation and contrast in percent (100 keeps them), brightness added.
    if (!a.Ints(1, 3, v)) return false;
    for (int32_t& p : c->px) {
      if (p == kClear) continue;
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      const int grey = (r * 30 + g * 59 + b * 11) / 100;
      int32_t out = 0;
      for (int ch : {r, g, b}) {
        int x = grey + (ch - grey) * v[0] / 100;
        x = 128 + (x - 128) * v[1] / 100 + v[2];
        out = out << 8 | std::clamp(x, 0, 255);
      }
      p = out;
    }
  }
  return true;
}

}  // namespace bmpgen
