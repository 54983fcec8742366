// The drawing calls of job files: the sample jobs print streams that the
// PCL XL decoder accepts operator by operator; small jobs give the decoded
// listings kept in golden/ (TAVLIN_UPDATE_GOLDEN=1 writes them anew); bad
// calls give one clear line.
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_decode.h"
#include "tavlin_run.h"
#include "testing/standin_fixture.h"
#include "testing/xl_decoder.h"

namespace {

class TavlinPrintCallsTest : public StandinTest {
 protected:
  // Runs the tavlin program with this test's home folder as its state folder and returns its exit
  // code and output lines.
  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }
  std::string Write(const char *name, const std::string &text) {
    const std::string path = HomeDir() + "/" + name;
    // The temporary stream writes and closes the file by the end of the statement, so the file is
    // complete before the returned path is used; an existing file of that name is replaced.
    std::ofstream(path) << text;
    return path;
  }

  // Prints the job and decodes its PCL XL stream.
  std::vector<XlDecOp> Print(const std::string &jobPath) { return PrintAndDecode(HomeDir(), jobPath); }

  // A job of one A4 page at 600 dpi with these calls, beside the sample images.
  std::string Job(const std::string &calls) {
    // The calls text goes into the pages array verbatim, so it must be one or more JSON call
    // objects separated by commas; every call to Job rewrites the same job.json, so cases run in a
    // loop reuse one path.
    return Write("job.json", "{\"devmode\": {\"dmPaperSize\": 9, \"dmPrintQuality\": 600, \"dmYResolution\": 600, "
                             "\"dmColor\": 2}, \"pages\": [{\"calls\": [" + calls + "]}]}");
  }

  // Copies the two sample PNGs from the source tree into the home folder, where the jobs written
  // by Job name them without a folder.
  void CopyImages() {
    for (const char *name : {"photo.png", "tile.png"}) {
      std::ofstream(HomeDir() + "/" + name, std::ios::binary)
          << ReadAll(std::string(TAVLIN_SOURCE_DIR) + "/examples/" + name);
    }
  }
};

// The sample jobs are printed from the source tree as they stand; only operator counts are
// checked, so their exact listings may change without failing here.
TEST_F(TavlinPrintCallsTest, SampleJobsPrintWellFormedStreams) {
  std::vector<XlDecOp> shapes = Print(std::string(TAVLIN_SOURCE_DIR) + "/examples/shapes.json");
  EXPECT_EQ(2u, Count(shapes, "BeginPage"));
  EXPECT_GE(Count(shapes, "PaintPath"), 10u);
  EXPECT_GE(Count(shapes, "SetClipReplace"), 2u);
  EXPECT_GE(Count(shapes, "BezierRelPath"), 1u);
  EXPECT_GE(Count(shapes, "BeginRastPattern"), 2u);  // the hatch and the tile pattern
  EXPECT_GE(Count(shapes, "BeginImage"), 2u);        // the gradients

  std::vector<XlDecOp> photo = Print(std::string(TAVLIN_SOURCE_DIR) + "/examples/photo.json");
  EXPECT_EQ(1u, Count(photo, "BeginPage"));
  EXPECT_GE(Count(photo, "BeginImage"), 5u);
}

TEST_F(TavlinPrintCallsTest, SmallJobsGiveTheirGoldenListings) {
  CopyImages();
  struct Case {
    const char *name;
    const char *calls;
  } cases[] = {
      {"dashed_wide_line",
       R"({"call": "ExtCreatePen", "id": "p", "style": ["PS_GEOMETRIC", "PS_DASH", "PS_ENDCAP_FLAT"], "width": 20,
           "brush": {"color": "#204080"}},
          {"call": "SelectObject", "object": "p"},
          {"call": "MoveToEx", "point": [100, 100]}, {"call": "LineTo", "point": [400, 100]})"},
      {"polygon_fill_modes",
       R"({"call": "SelectObject", "object": "NULL_PEN"}, {"call": "SelectObject", "object": "BLACK_BRUSH"},
          {"call": "Polygon", "points": [[150, 100], [210, 280], [60, 170], [240, 170], [90, 280]]},
          {"call": "SetPolyFillMode", "mode": "WINDING"},
          {"call": "Polygon", "points": [[450, 100], [510, 280], [360, 170], [540, 170], [390, 280]]})"},
      {"clipped_ellipse",
       R"({"call": "CreateEllipticRgn", "id": "r", "rect": [100, 100, 300, 200]},
          {"call": "SelectClipRgn", "region": "r"},
          {"call": "SelectObject", "object": "GRAY_BRUSH"},
          {"call": "Ellipse", "rect": [150, 50, 400, 250]})"},
      {"hatch_and_pattern_brush",
       R"({"call": "CreateHatchBrush", "id": "h", "hatch": "HS_CROSS", "color": "#ff0000"},
          {"call": "CreatePatternBrush", "id": "t", "image": "tile.png"},
          {"call": "FillRect", "rect": [100, 100, 200, 200], "brush": "h"},
          {"call": "FillRect", "rect": [300, 100, 400, 200], "brush": "t"})"},
      {"stretched_image", R"({"call": "StretchDIBits", "image": "photo.png", "dest": [100, 100, 192, 128]})"},
      {"gradient",
       R"({"call": "GradientFill", "vertices": [{"point": [100, 100], "color": "#ff0000"},
                                               {"point": [164, 132], "color": "#0000ff"}], "rects": [[0, 1]]})"},
  };
  // Only the variable's presence is checked, so any value, even an empty one, turns on rewriting.
  const bool update = getenv("TAVLIN_UPDATE_GOLDEN") != nullptr;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<XlDecOp> ops = Print(Job(c.calls));
    std::string listing;
    // Each page line gets a trailing newline, so a golden file ends with one.
    for (const std::string &line : PageListing(ops)) listing += line + "\n";
    const std::string golden = std::string(TAVLIN_SOURCE_DIR) + "/tools/tavlin/tests/golden/" + c.name + ".txt";
    // Writing first and then comparing against the file just written makes an update run pass
    // while still reading the golden file back through the same path.
    if (update) std::ofstream(golden, std::ios::binary) << listing;
    EXPECT_EQ(ReadAll(golden), listing);
  }
}

// An image partly off the page, or inside a clip larger than itself, goes
// to its destination whole, and the page or the clip cuts it there.
TEST_F(TavlinPrintCallsTest, ImagesKeepTheirPlaceWhereTheClipCutsThem) {
  CopyImages();
  struct Case {
    const char *calls;
    // The expected cursor position of the image and its DestinationSize, in page units.
    int64_t x, y, cx, cy;
  } cases[] = {
      {R"({"call": "StretchDIBits", "image": "photo.png", "dest": [-40, -30, 200, 100]})", -40, -30, 200, 100},
      {R"({"call": "StretchDIBits", "image": "photo.png", "dest": [4700, 6790, 192, 128]})", 4700, 6790, 192, 128},
      {R"({"call": "BitBlt", "image": "tile.png", "point": [-3, 6815]})", -3, 6815, 8, 8},
      {R"({"call": "IntersectClipRect", "rect": [0, 0, 1000, 1000]},
          {"call": "StretchDIBits", "image": "photo.png", "dest": [300, 400, 96, 64]})", 300, 400, 96, 64},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.calls);
    std::vector<XlDecOp> ops = Print(Job(c.calls));
    // The cursor counts from 0,0 until the stream's first SetCursor.
    int64_t x = 0, y = 0;
    std::vector<std::vector<int64_t>> images;
    for (const XlDecOp &op : ops) {
      const XlDecAttr *point = op.Find("Point");
      // SetCursor replaces the position and SetCursorRel adds to it, so after SetCursor 4700,6790
      // and SetCursorRel -8,0 the tracked position is 4692,6790.
      if (op.Name() == "SetCursor" && point) x = point->value.values[0], y = point->value.values[1];
      if (op.Name() == "SetCursorRel" && point) x += point->value.values[0], y += point->value.values[1];
      // Each BeginImage records where the cursor stands and the size it is drawn to, so an image
      // split into pieces or moved inside the page would show up as more entries or other numbers.
      if (op.Name() == "BeginImage") images.push_back({x, y, op.Find("DestinationSize")->value.values[0],
                                                       op.Find("DestinationSize")->value.values[1]});
    }
    // Exactly one image is expected per case, at the requested position and size even when part of
    // it lies off the page or outside the clip.
    EXPECT_EQ(images, (std::vector<std::vector<int64_t>>{{c.x, c.y, c.cx, c.cy}}));
  }
}

// What is in force at each painting operator of the page: the brush
// ("null", the colour's values, or "pattern" with the palette it was
// defined with), the ROP3 and the pattern transparency mode.
struct PaintState {
  std::string op, brush;
  int64_t rop, patternTx;
  // Default equality compares all four fields, which is what EXPECT_EQ on vectors of these uses.
  bool operator==(const PaintState &) const = default;
};
// GoogleTest finds this overload by argument-dependent lookup and uses it to show mismatching
// states in a readable form.
void PrintTo(const PaintState &p, std::ostream *os) {
  *os << p.op << " brush " << p.brush << " rop " << p.rop << " tx " << p.patternTx;
}
// Walks the operators in stream order, keeping the brush, ROP and pattern mode last set, and
// snapshots them at each painting operator.
std::vector<PaintState> PaintStates(const std::vector<XlDecOp> &ops) {
  const auto values = [](const XlDecAttr *a) {
    std::string text;
    for (int64_t v : a->value.values) text += (text.empty() ? "" : ",") + std::to_string(v);
    return text;
  };
  std::vector<PaintState> out;
  // Maps each pattern ID to the palette in force when the pattern was defined; an ID never defined
  // reads as an empty palette through operator[].
  std::map<int64_t, std::string> patterns;
  std::string brush, palette;
  // Starting values used until the stream sets its own ROP or pattern mode; the brush stays empty
  // until the first SetBrushSource.
  int64_t rop = 252, patternTx = 0;
  for (const XlDecOp &op : ops) {
    const std::string name = op.Name();
    // A SetColorSpace without PaletteData clears the palette, so a pattern defined after it
    // records none.
    if (name == "SetColorSpace") palette = op.Find("PaletteData") ? values(op.Find("PaletteData")) : "";
    if (name == "BeginRastPattern") patterns[op.Find("PatternDefineID")->value.values[0]] = palette;
    // A null brush is checked first, then a pattern, then an RGB colour, and otherwise a grey
    // level.
    if (name == "SetBrushSource") {
      if (op.Find("NullBrush")) brush = "null";
      else if (op.Find("PatternSelectID")) brush = "pattern " + patterns[op.Find("PatternSelectID")->value.values[0]];
      else brush = values(op.Find("RGBColor") ? op.Find("RGBColor") : op.Find("GrayLevel"));
    }
    // The ROP3 value is read as a plain number, so a later SetROP overrides the earlier one for
    // every following paint.
    if (name == "SetROP") rop = op.Find("ROP3")->value.values[0];
    if (name == "SetPatternTxMode") patternTx = op.Find("TxMode")->value.values[0];
    // Only Rectangle and PaintPath are counted as painting, so image operators add no entry.
    if (name == "Rectangle" || name == "PaintPath") out.push_back({name, brush, rop, patternTx});
  }
  return out;
}

// BLACKNESS, DSTINVERT and WHITENESS paint their rectangle with a brush the
// operation ignores: a null brush would leave the page untouched.
TEST_F(TavlinPrintCallsTest, PatBltWithoutBrushPaints) {
  std::vector<XlDecOp> ops = Print(Job(R"({"call": "PatBlt", "dest": [100, 100, 50, 50], "rop": "BLACKNESS"},
                                          {"call": "PatBlt", "dest": [200, 100, 50, 50], "rop": "DSTINVERT"},
                                          {"call": "PatBlt", "dest": [300, 100, 50, 50], "rop": "WHITENESS"})"));
  // Each PatBlt becomes one Rectangle with a solid black or white brush rather than a null one,
  // with the ROP3 codes of BLACKNESS, DSTINVERT and WHITENESS: 0, 85 and 255.
  EXPECT_EQ(PaintStates(ops), (std::vector<PaintState>{{"Rectangle", "0,0,0", 0, 0},
                                                       {"Rectangle", "0,0,0", 85, 0},
                                                       {"Rectangle", "255,255,255", 255, 0}}));
}

// A hatch drawn in TRANSPARENT background mode paints its lines only: its
// pattern goes with a white background that pattern transparency leaves
// out (white lines in the nearest colour that is not white); an outline
// drawn with it is stroked after the fill, opaque. OPAQUE paints the
// background colour.
TEST_F(TavlinPrintCallsTest, TransparentHatchLeavesItsBackground) {
  // The setup ends in a comma so each case's calls follow it directly; it leaves hatch h selected
  // and a green background colour in force.
  const std::string setup = R"({"call": "CreateHatchBrush", "id": "h", "hatch": "HS_CROSS", "color": "#ff0000"},
      {"call": "CreateHatchBrush", "id": "w", "hatch": "HS_BDIAGONAL", "color": "#ffffff"},
      {"call": "CreateRectRgn", "id": "r", "rect": [100, 300, 200, 400]},
      {"call": "SetBkColor", "color": "#00ff00"}, {"call": "SelectObject", "object": "h"}, )";
  // The outline that follows a filled Rectangle: no brush, ROP 240, pattern transparency off.
  const PaintState stroke{"PaintPath", "null", 240, 0};
  // Palettes traced from the setup: red lines over white, which transparency drops, against red
  // lines over the green background colour in OPAQUE mode.
  const std::string clear = "pattern 255,0,0,255,255,255", opaque = "pattern 255,0,0,0,255,0";
  struct Case {
    const char *calls;
    std::vector<PaintState> paints;
  } cases[] = {
      {R"({"call": "SetBkMode", "mode": "TRANSPARENT"}, {"call": "Rectangle", "rect": [100, 100, 200, 200]})",
       {{"PaintPath", clear, 240, 1}, stroke}},
      {R"({"call": "SetBkMode", "mode": "TRANSPARENT"}, {"call": "SelectObject", "object": "NULL_PEN"},
          {"call": "Ellipse", "rect": [100, 100, 200, 200]})",
       {{"PaintPath", clear, 240, 1}}},
      {R"({"call": "SetBkMode", "mode": "TRANSPARENT"}, {"call": "FillRgn", "region": "r", "brush": "h"})",
       {{"Rectangle", clear, 240, 1}}},
      {R"({"call": "SetBkMode", "mode": "TRANSPARENT"}, {"call": "FillRgn", "region": "r", "brush": "w"})",
       {{"Rectangle", "pattern 254,254,254,255,255,255", 240, 1}}},
      {R"({"call": "SetBkMode", "mode": "TRANSPARENT"}, {"call": "FillRgn", "region": "r", "brush": "h"},
          {"call": "SetBkMode", "mode": "OPAQUE"}, {"call": "FillRgn", "region": "r", "brush": "h"})",
       {{"Rectangle", clear, 240, 1}, {"Rectangle", opaque, 240, 0}}},
      {R"({"call": "Rectangle", "rect": [100, 100, 200, 200]})", {{"PaintPath", opaque, 240, 0}}},
      // FillRect and PatBlt take the background mode as the other fills do.
      {R"({"call": "SetBkMode", "mode": "TRANSPARENT"}, {"call": "FillRect", "rect": [100, 300, 200, 400], "brush": "h"})",
       {{"Rectangle", clear, 240, 1}}},
      {R"({"call": "SetBkMode", "mode": "TRANSPARENT"}, {"call": "PatBlt", "dest": [100, 300, 100, 100]})",
       {{"Rectangle", clear, 240, 1}}},
      {R"({"call": "SetBkMode", "mode": "TRANSPARENT"}, {"call": "PatBlt", "dest": [100, 300, 100, 100], "rop": "PATINVERT"})",
       {{"Rectangle", clear, 90, 1}}},
      {R"({"call": "FillRect", "rect": [100, 300, 200, 400], "brush": "h"})", {{"Rectangle", opaque, 240, 0}}},
      {R"({"call": "PatBlt", "dest": [100, 300, 100, 100]})", {{"Rectangle", opaque, 240, 0}}},
  };
  // Each case becomes a fresh job of the setup plus its own calls, so no state carries over
  // between cases.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.calls);
    EXPECT_EQ(PaintStates(Print(Job(setup + c.calls))), c.paints);
  }
}

// Uses Run rather than Print, since PrintAndDecode expects the command to succeed and a stream to
// decode.
TEST_F(TavlinPrintCallsTest, BadCallsGiveOneLine) {
  struct Case {
    const char *calls;
    const char *message;
  } cases[] = {
      {R"({"call": "LineTo"})", "call 1 (LineTo): missing \"point\""},
      {R"({"call": "LineTo", "point": [1, "2"]})", "\"point\" must be an integer"},
      {R"({"call": "CreatePen", "id": "p", "style": "PS_WAVY", "color": "#000000"})", "unknown pen style"},
      {R"({"call": "CreateSolidBrush", "id": "b", "color": "red"})", "a colour is"},
      {R"({"call": "SelectObject", "object": "nothing"})", "unknown object"},
      {R"({"call": "StretchDIBits", "image": "none.png", "dest": [0, 0, 1, 1]})", "cannot open image"},
      {R"({"call": "StretchDIBits", "image": "job.json", "dest": [0, 0, 1, 1]})", "is not a PNG image"},
      {R"({"call": "Polyline", "points": [[0, 0]]})", "call 1 (Polyline): failed"},
      {R"({"call": "GradientFill", "vertices": [{"point": [0, 0], "color": "#000000"}], "rects": [[0, 5]]})",
       "call 1 (GradientFill): failed"},
      // Names are matched exactly: calls, arguments.
      {R"(5)", "call 1 (?): a call is an object with \"call\""},
      {R"({"call": 5})", "call 1 (?): a call is an object with \"call\""},
      {R"({"call": "lineto", "point": [1, 2]})", "call 1 (lineto): unknown call lineto"},
      {R"({"call": "LineT", "point": [1, 2]})", "call 1 (LineT): unknown call LineT"},
      {R"({"call": "LineTo", "Point": [1, 2], "points": [1, 2]})", "call 1 (LineTo): missing \"point\""},
      {R"({"call": "text", "at": [0, 0], "string": "x", "italic": 1})",
       "call 1 (text): [json.exception.type_error.302] type must be boolean, but is number"},
      {R"({"call": "text", "at": [0, 0], "string": "x", "face": 7})", "call 1 (text): \"face\" must be a string"},
      {R"({"call": "text", "at": [0, 0], "string": "x", "charset": "KOI8"})",
       "call 1 (text): unknown character set \"KOI8\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.calls);
    // The paths are quoted for the shell; the output file is never checked, only the exit code and
    // error lines.
    TavlinResult r = Run("print '" + Job(c.calls) + "' -o '" + HomeDir() + "/x.prn'");
    EXPECT_EQ(r.exitCode, 1);
    // Exactly one error line is allowed, so a failure that also printed warnings or a second
    // message would fail here.
    ASSERT_EQ(r.err.size(), 1u);
    // The message is matched as a substring, so the line may carry more context, such as the call
    // number, around it; the whole line is shown on a mismatch.
    EXPECT_NE(r.err[0].find(c.message), std::string::npos) << r.err[0];
  }
}

}  // namespace
