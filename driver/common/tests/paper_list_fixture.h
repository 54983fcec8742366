// A small device model of three papers and the custom paper entries, for
// the tests of the paper lists.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "custom_paper.h"
#include "device_model.h"
#include "ui_queries.h"

inline void SetText(WCHAR *pField, size_t cch, const char16_t *pszText) {
  std::u16string text(pszText);
  ASSERT_LT(text.size(), cch);
  memcpy(pField, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
}

// A model of three papers (A4, Letter and the user-defined size, whose text is
// "Letter Small" so that the spooler's second form is refused), user paper
// 90..320 x 148..450 mm, two media types and three resolution rows.
class ListModel {
 public:
  ListModel() {
    AddPaper("A4", u"A4 (210 x 297 mm)", 9, 2100, 2970, 42);
    AddPaper("Letter", u"Letter Small", 1, 2159, 2794, 42);
    AddPaper("UserPaper", u"User Defined Size", 256, 900, 1480, 50);
    model_.PaperSizeList = papers_;
    model_.UserPaperWidthMin = 900;
    model_.UserPaperWidthMax = 3200;
    model_.UserPaperLengthMin = 1480;
    model_.UserPaperLengthMax = 4500;
    for (int i = 0; i < 4; ++i) model_.UserPaperRowMargins[i] = 50;
    AddMedia(0, "Plain", u"Plain Paper", 258);
    AddMedia(1, "Thick", u"Thick Paper", 260);
    model_.MediaTypeList = media_;
    AddResolution(0, "600dpi", 600, 600);
    AddResolution(1, "600dpi_2", 600, 600);
    AddResolution(2, "1200dpi", 1200, 600);
    model_.ResolutionList = resolutions_;
    model_.PrintRatePPM = 40;
    model_.PrintRate = 42;
    model_.PrintRateUnit = 1;
    g_pDeviceModel = &model_;
  }
  ~ListModel() { g_pDeviceModel = nullptr; }
  DeviceModel &model() { return model_; }

 private:
  void AddPaper(const char *key, const char16_t *text, int32_t id, int32_t w, int32_t l, int32_t margin) {
    PaperSizeRow &row = papers_[nPapers_++];
    strcpy(row.szKey, key);
    SetText(row.szText, 48, text);
    row.nValue = id;
    row.nWidth = w;
    row.nLength = l;
    for (int32_t &m : row.Margins) m = margin;
  }
  void AddMedia(int i, const char *key, const char16_t *text, int32_t value) {
    strcpy(media_[i].szKey, key);
    SetText(media_[i].szText, 32, text);
    media_[i].nValue = value;
  }
  void AddResolution(int i, const char *key, int16_t h, int16_t v) {
    strcpy(resolutions_[i].szKey, key);
    resolutions_[i].ResoH = h;
    resolutions_[i].ResoV = v;
  }
  PaperSizeRow papers_[4] = {};
  int nPapers_ = 0;
  OptionTextRow media_[3] = {};
  ResolutionRow resolutions_[4] = {};
  DeviceModel model_ = {};
};

// A stored custom paper entry.
inline CustomPaperEntry Custom(const char16_t *name, int32_t width, int32_t length, int16_t id) {
  CustomPaperEntry entry = {};
  std::u16string text(name);
  memcpy(entry.szName, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
  entry.nWidth = width;
  entry.nLength = length;
  entry.nPaperId = id;
  return entry;
}
