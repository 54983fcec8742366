// Overlay forms through `tavlin print`, as a user makes and uses them in a
// fresh state folder: a new user's first form is kept, registered and laid;
// a form-creation job that keeps nothing fails with the reason; a form made
// at another resolution than the job's lands at its own size; a damaged
// form is left out with one line naming it and why.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "print_decode.h"
#include "tavlin_run.h"
#include "testing/standin_fixture.h"

namespace {

const std::string kSource = TAVLIN_SOURCE_DIR;

bool Has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::string Joined(const std::vector<std::string> &lines) {
  std::string all;
  for (const std::string &line : lines) all += line + "\n";
  return all;
}

// The bounds of the drawing of a form's stream, in the stream's units: the
// boxes of box operators and the points of the cursor and line paths
// (absolute or relative, as attributes or embedded point data).
struct Box {
  double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
  void Add(double x, double y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  bool Empty() const { return x1 < x0; }
};

Box DrawingBounds(const std::vector<XlDecOp> &ops) {
  Box box;
  double cx = 0, cy = 0;
  for (const XlDecOp &op : ops) {
    const std::string name = op.Name();
    const XlDecAttr *a = name.rfind("SetClip", 0) == 0 ? nullptr : op.Find("BoundingBox");  // the clip is no ink
    if (a) {
      box.Add(a->value.Real(0), a->value.Real(1));
      box.Add(a->value.Real(2), a->value.Real(3));
    }
    const XlDecAttr *point = op.Find("Point");
    if (!point) point = op.Find("EndPoint");
    const bool relative = name == "SetCursorRel" || name == "LineRelPath" || name == "BezierRelPath";
    if (name == "SetCursor" || name == "SetCursorRel" || name.find("Path") != std::string::npos) {
      if (point) {
        cx = relative ? cx + point->value.Real(0) : point->value.Real(0);
        cy = relative ? cy + point->value.Real(1) : point->value.Real(1);
        box.Add(cx, cy);
      }
      const XlDecAttr *count = op.Find("NumberOfPoints"), *type = op.Find("PointType");
      if (count && type && op.hasData) {
        const int64_t n = count->value.values.at(0);
        const int64_t t = type->value.values.at(0);  // 0 ubyte, 1 sbyte, 3 sint16
        const size_t size = t == 3 ? 2 : 1;
        for (int64_t i = 0; i < n && (2 * i + 2) * size <= op.data.size(); ++i) {
          double v[2];
          for (int k = 0; k < 2; ++k) {
            const uint8_t *p = op.data.data() + (2 * i + k) * size;
            v[k] = t == 3 ? static_cast<int16_t>(p[0] | p[1] << 8) : t == 1 ? static_cast<int8_t>(p[0]) : p[0];
          }
          cx = relative ? cx + v[0] : v[0];
          cy = relative ? cy + v[1] : v[1];
          box.Add(cx, cy);
        }
      }
    }
  }
  return box;
}

// What a job made of the overlay form "O<n>": the bounds of its drawing on
// the page, in inches (stream units times the page scale in force at its
// execution, over the job's units per inch); empty when it was not laid.
struct Laid {
  bool defined = false, executed = false;
  bool scaled = false;  // a page scale was set for it
  double width = 0, height = 0;
};

Laid FormOnPage(const std::vector<XlDecOp> &ops, const std::string &stream) {
  Laid laid;
  double unitsX = 0, unitsY = 0, scaleX = 1, scaleY = 1;
  bool scaled = false;
  Box box;
  std::string defining;
  std::vector<uint8_t> data;
  for (const XlDecOp &op : ops) {
    const std::string name = op.Name();
    if (name == "BeginSession") {
      const XlDecAttr *u = op.Find("UnitsPerMeasure");
      unitsX = u->value.Real(0);
      unitsY = u->value.Real(1);
    } else if (name == "BeginStream") {
      defining = op.Find("StreamName")->value.Text();
      data.clear();
    } else if (name == "ReadStream") {
      data.insert(data.end(), op.data.begin(), op.data.end());
    } else if (name == "EndStream" && defining == stream) {
      std::vector<XlDecOp> body;
      std::string error;
      EXPECT_TRUE(XlDecodeStream(data, &body, &error)) << error;
      box = DrawingBounds(body);
      laid.defined = true;
    } else if (name == "SetPageDefaultCTM") {
      scaleX = scaleY = 1;
      scaled = false;
    } else if (name == "SetPageScale") {
      const XlDecAttr *s = op.Find("PageScale");
      scaleX *= s->value.Real(0);
      scaleY *= s->value.Real(1);
      scaled = true;
    } else if (name == "ExecStream" && op.Find("StreamName")->value.Text() == stream) {
      laid.executed = true;
      laid.scaled = scaled;
      EXPECT_FALSE(box.Empty());
      laid.width = (box.x1 - box.x0) * scaleX / unitsX;
      laid.height = (box.y1 - box.y0) * scaleY / unitsY;
    }
  }
  return laid;
}

// The PCL XL stream of a spool file, decoded and checked as a printer would.
std::vector<XlDecOp> DecodeSpool(const std::string &file) {
  const std::string spool = ReadAll(file);
  const size_t start = spool.find(") HP-PCL XL;");
  const size_t trailer = spool.rfind("\x1B%-12345X@PJL EOJ");
  std::vector<XlDecOp> ops;
  if (start == std::string::npos || trailer == std::string::npos) {
    ADD_FAILURE() << "no PCL XL stream in " << file;
    return ops;
  }
  std::string error;
  EXPECT_TRUE(XlDecodeStream(std::vector<uint8_t>(spool.begin() + start, spool.begin() + trailer), &ops, &error))
      << error;
  return ops;
}

class TavlinOverlayPrintTest : public StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    // The sample script names its form file relative to the folder the
    // user works in.
    ASSERT_EQ(getcwd(cwd_, sizeof cwd_), cwd_);
    ASSERT_EQ(chdir(HomeDir().c_str()), 0);
    std::filesystem::create_directories(HomeDir() + "/out");
  }
  void TearDown() override {
    EXPECT_EQ(chdir(cwd_), 0);
    StandinTest::TearDown();
  }

  TavlinResult Run(const std::string &args) { return RunTavlin(HomeDir(), args); }

  // A form-creation job at dpi whose page is one rectangle of 1 x 0.5
  // inch, one inch from the page's corner, answered by a script that names
  // the file out/<file>.
  TavlinResult MakeForm(int dpi, const std::string &file, const std::string &name = "Letterhead") {
    const std::string job = HomeDir() + "/make" + std::to_string(dpi) + ".json";
    std::ofstream(job) << R"({"document": "Form", "devmode": {"dmPaperSize": 9, "dmPrintQuality": )" << dpi
                       << R"(, "dmYResolution": )" << dpi << R"(}, "oemdev": {"bCreateForm": 1}, "pages": [{"calls": [
      {"call": "CreateSolidBrush", "id": "b", "color": "#1f4e9c"}, {"call": "SelectObject", "object": "b"},
      {"call": "Rectangle", "rect": [)"
                       << dpi << ", " << dpi << ", " << 2 * dpi << ", " << dpi * 3 / 2 << "]}]}]}";
    const std::string script = HomeDir() + "/" + file + ".ui";
    std::ofstream(script) << "file \"out/" << file << "\"\ntype 1281 \"" << name << "\"\nok\n";
    return Run("print '" + job + "' --ui-script '" + script + "' --ui-out '" + HomeDir() + "/pictures'");
  }

  // A two-page job at dpi that lays form n (from 0) under its first page.
  std::string UseJob(int dpi, int form) {
    const std::string job = HomeDir() + "/use" + std::to_string(dpi) + "_" + std::to_string(form) + ".json";
    std::ofstream(job) << R"({"devmode": {"dmPaperSize": 9, "dmPrintQuality": )" << dpi << R"(, "dmYResolution": )"
                       << dpi << R"(}, "oemdev": {"bOverlay": 1, "nOverlay": 3, "nFormListPos": )" << form
                       << R"(}, "pages": [{"calls": []}, {"calls": []}]})";
    return job;
  }

  char cwd_[4096] = {};
};

// A user whose form list was never opened makes a first form with the
// sample job and script: the form is written and registered, tavlin says
// where it went, and the sample job that uses it lays it.
TEST_F(TavlinOverlayPrintTest, ANewUsersFirstFormIsKeptRegisteredAndLaid) {
  const TavlinResult made = Run("print '" + kSource + "/examples/overlay_create.json' --ui-script '" + kSource +
                                "/examples/ui/name_form.ui' --ui-out '" + HomeDir() + "/pictures'");
  ASSERT_EQ(made.exitCode, 0) << Joined(made.err);
  ASSERT_EQ(made.err.size(), 1u) << Joined(made.err);
  EXPECT_TRUE(Has(made.err[0], "tavlin: the form's page went to the overlay form file ")) << made.err[0];
  EXPECT_TRUE(Has(made.err[0], "\\out\\Form1.wfd")) << made.err[0];

  const std::string form = ReadAll(HomeDir() + "/out/Form1.wfd");
  ASSERT_GT(form.size(), 224u);
  EXPECT_EQ(form.substr(0, 4), "WFD1");
  EXPECT_EQ(static_cast<uint8_t>(form[92]) | static_cast<uint8_t>(form[93]) << 8, 600);
  std::vector<XlDecOp> body;
  std::string error;
  EXPECT_TRUE(XlDecode(std::vector<uint8_t>(form.begin() + 224, form.end()), &body, &error)) << error;

  const TavlinResult stores = Run("stores ZT7210");
  ASSERT_EQ(stores.exitCode, 0) << Joined(stores.err);
  const std::string listed = Joined(stores.out);
  EXPECT_TRUE(Has(listed, "form files = 1\n")) << listed;
  EXPECT_TRUE(Has(listed, "\\out\\Form1.wfd\" name \"Letterhead\"")) << listed;

  const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), kSource + "/examples/overlay_use.json");
  const Laid laid = FormOnPage(ops, "O0");
  EXPECT_TRUE(laid.defined);
  EXPECT_TRUE(laid.executed);
  EXPECT_EQ(Count(ops, "ExecStream"), 1u);
}

// A form-creation job that keeps no form ends with the reason and exit 1,
// and leaves no job behind: here the user closes the file dialog.
TEST_F(TavlinOverlayPrintTest, AFormCreationJobThatKeepsNoFormFailsWithTheReason) {
  const TavlinResult r = Run("print '" + kSource + "/examples/overlay_create.json' -o '" + HomeDir() + "/x.prn'");
  EXPECT_EQ(r.exitCode, 1);
  ASSERT_EQ(r.err.size(), 1u) << Joined(r.err);
  EXPECT_EQ(r.err[0], "tavlin: no overlay form file was chosen: the form's page was not kept");
  EXPECT_FALSE(std::filesystem::exists(HomeDir() + "/x.prn"));
  EXPECT_TRUE(std::filesystem::is_empty(HomeDir() + "/out"));
}

// Forms made at 600 and 1200 dpi, each laid in jobs of both resolutions:
// the form's drawing has the same size on the page as in a job at the
// form's own resolution (1 x 0.5 inch), through a page scale of job / form
// that only a form of another resolution gets, dropped again by the PopGS
// right after the form.
TEST_F(TavlinOverlayPrintTest, AFormOfAnotherResolutionIsLaidAtItsOwnSize) {
  ASSERT_EQ(MakeForm(600, "F600.wfd").exitCode, 0);
  ASSERT_EQ(MakeForm(1200, "F1200.wfd").exitCode, 0);
  struct Case {
    int formDpi, form, jobDpi;
  } cases[] = {{600, 0, 600}, {600, 0, 1200}, {1200, 1, 1200}, {1200, 1, 600}};
  for (const Case &c : cases) {
    SCOPED_TRACE("form at " + std::to_string(c.formDpi) + " dpi in a job at " + std::to_string(c.jobDpi));
    const std::vector<XlDecOp> ops = PrintAndDecode(HomeDir(), UseJob(c.jobDpi, c.form));
    const Laid laid = FormOnPage(ops, "O" + std::to_string(c.form));
    ASSERT_TRUE(laid.executed);
    EXPECT_NEAR(laid.width, 1.0, 0.01);
    EXPECT_NEAR(laid.height, 0.5, 0.01);
    EXPECT_EQ(laid.scaled, c.formDpi != c.jobDpi);
    for (size_t i = 0; i + 1 < ops.size(); ++i) {
      if (ops[i].Name() == "ExecStream" && ops[i].Find("StreamName")->value.Text()[0] == 'O') {
        EXPECT_EQ(ops[i + 1].Name(), "PopGS");
      }
    }
  }
}

// Damaged forms, and forms whose header lies, are left out of the job with
// one line naming the form and why; the job prints, its stream is one a
// printer takes. A good form in the same file is laid.
TEST_F(TavlinOverlayPrintTest, ADamagedFormIsLeftOutWithOneLineNamingItAndWhy) {
  ASSERT_EQ(MakeForm(600, "Form1.wfd").exitCode, 0);
  const std::string path = HomeDir() + "/out/Form1.wfd";
  const std::string good = ReadAll(path);
  ASSERT_GT(good.size(), 224u);
  const std::string header = good.substr(0, 224);
  std::string random(1 << 20, '\0');
  std::mt19937 generator(79);
  for (char &c : random) c = static_cast<char>(generator());
  std::string lying = header;  // a version-2 header that says it is a version-1 one of 96 bytes
  lying[4] = 1;
  lying[6] = 96;
  lying += good.substr(224);
  struct Case {
    const char *name;
    std::string bytes;    // the whole file; empty: 64 MB of zeros after the header, made sparse
    const char *reason;   // null: laid
  } cases[] = {
      {"random bytes", header + random, "left out: "},
      {"zeros", "", "left out: byte 0x00 is no PCL XL tag (body byte 0)"},
      {"header lying about its size", lying, "left out: byte 0x00 is no PCL XL tag (body byte 0)"},
      {"EndSession", good + "\x42", "left out: it holds EndSession, which a form may not hold"},
      {"BeginPage", header + std::string("\xC0\x00\xF8\x28\x43", 5), "left out: it holds BeginPage"},
      {"header only", header, "left out: its body is empty"},
      {"damaged header", "WFD2" + good.substr(4), "left out: its header is damaged"},
      {"good", good, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bytes.empty()) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << header;
      ASSERT_EQ(truncate(path.c_str(), 224 + (64 << 20)), 0);
    } else {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    }
    const TavlinResult r = Run("print '" + UseJob(600, 0) + "' -o '" + HomeDir() + "/out.prn'");
    EXPECT_EQ(r.exitCode, 0);
    const Laid laid = FormOnPage(DecodeSpool(HomeDir() + "/out.prn"), "O0");
    if (!c.reason) {
      EXPECT_TRUE(r.err.empty()) << Joined(r.err);
      EXPECT_TRUE(laid.executed);
      continue;
    }
    EXPECT_FALSE(laid.defined);
    EXPECT_FALSE(laid.executed);
    ASSERT_EQ(r.err.size(), 1u) << Joined(r.err);
    // A header that is refused gives no name: the path alone names the form.
    const bool named = !Has(c.reason, "its header");
    EXPECT_TRUE(Has(r.err[0], named ? "tavlin: overlay form \"Letterhead\" (Z:" : "tavlin: overlay form (Z:"))
        << r.err[0];
    EXPECT_TRUE(Has(r.err[0], "\\out\\Form1.wfd) ")) << r.err[0];
    EXPECT_TRUE(Has(r.err[0], c.reason)) << r.err[0];
  }
}

}  // namespace
