#include "files/data_export.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace kelmarin {
namespace {

// A screen built from a picture held line by line: linear[y][c] is byte c
// of pixel line y. The interleave is written out here from the layout
// (thirds of 2048 bytes, then the line inside the cell in steps of 256,
// then the cell row inside the third in steps of 32), apart from the
// model's offset functions the exporter uses.
struct LinearPicture {
  std::uint8_t linear[kScreenHeight][kScreenColumns];
  std::uint8_t attributes[kScreenRows][kScreenColumns];
  ScreenImage screen{};
};

LinearPicture RandomPicture(unsigned seed) {
  std::mt19937 gen(seed);
  LinearPicture p{};
  for (int y = 0; y < kScreenHeight; ++y)
    for (int c = 0; c < kScreenColumns; ++c) {
      p.linear[y][c] = static_cast<std::uint8_t>(gen());
      const int third = y / 64, lineInCell = y % 8, rowInThird = (y / 8) % 8;
      p.screen[static_cast<std::size_t>(third * 2048 + lineInCell * 256 + rowInThird * 32 + c)] = p.linear[y][c];
    }
  for (int r = 0; r < kScreenRows; ++r)
    for (int c = 0; c < kScreenColumns; ++c) {
      p.attributes[r][c] = static_cast<std::uint8_t>(gen());
      p.screen[static_cast<std::size_t>(6144 + r * 32 + c)] = p.attributes[r][c];
    }
  return p;
}

std::vector<std::uint8_t> ExpectedLinear(const LinearPicture& p, const CellRect& r, ExportData data) {
  std::vector<std::uint8_t> bytes;
  if (data != ExportData::Attributes)
    for (int y = r.row * 8; y < (r.row + r.height) * 8; ++y)
      for (int c = r.col; c < r.col + r.width; ++c) bytes.push_back(p.linear[y][c]);
  if (data != ExportData::Pixels)
    for (int row = r.row; row < r.row + r.height; ++row)
      for (int c = r.col; c < r.col + r.width; ++c) bytes.push_back(p.attributes[row][c]);
  return bytes;
}

TEST(ExportedBytes, RectanglesGoOutLineByLineAndTheWholeScreenInEitherOrder) {
  const LinearPicture p = RandomPicture(7);
  const CellRect rects[] = {
      kWholeScreen,   {0, 0, 1, 1},  {31, 23, 1, 1},
      {0, 5, 32, 3},  {3, 6, 5, 4},  // rows 6-9 cross from the first third into the second
      {28, 20, 4, 4}, {0, 0, 32, 1}, {10, 0, 1, 24},
  };
  for (const CellRect& r : rects)
    for (ExportData data : {ExportData::Pixels, ExportData::Attributes, ExportData::Both}) {
      const std::vector<std::uint8_t> got = ExportedBytes(p.screen, r, data, ExportOrder::Linear);
      EXPECT_EQ(got, ExpectedLinear(p, r, data)) << r.col << "," << r.row << "," << r.width << "," << r.height;
      EXPECT_EQ(got.size(), ExportedSize(r, data));
    }
  // The display order is the screen's own bytes.
  const std::vector<std::uint8_t> whole = ExportedBytes(p.screen, kWholeScreen, ExportData::Both, ExportOrder::Display);
  EXPECT_EQ(whole, std::vector<std::uint8_t>(p.screen.begin(), p.screen.end()));
  EXPECT_EQ(ExportedBytes(p.screen, kWholeScreen, ExportData::Pixels, ExportOrder::Display),
            std::vector<std::uint8_t>(p.screen.begin(), p.screen.begin() + 6144));
  EXPECT_EQ(ExportedBytes(p.screen, kWholeScreen, ExportData::Attributes, ExportOrder::Display),
            std::vector<std::uint8_t>(p.screen.begin() + 6144, p.screen.end()));
}

TEST(ParseCellRect, TakesFourNumbersInsideTheCellsAndRefusesTheRest) {
  struct Good {
    const char* text;
    CellRect rect;
  };
  for (const Good& g : {Good{"0,0,32,24", kWholeScreen}, Good{"31,23,1,1", {31, 23, 1, 1}},
                        Good{"0,5,32,3", {0, 5, 32, 3}}, Good{"007,1,2,3", {7, 1, 2, 3}}}) {
    CellRect rect{};
    std::string error;
    EXPECT_TRUE(ParseCellRect(g.text, rect, error)) << g.text << ": " << error;
    EXPECT_EQ(rect, g.rect) << g.text;
  }
  struct Bad {
    const char* text;
    const char* says;
  };
  for (const Bad& b :
       {Bad{"", "four whole numbers"}, Bad{"1,2,3", "four whole numbers"}, Bad{"1,2,3,4,5", "four whole numbers"},
        Bad{"1,2,3,4,", "four whole numbers"}, Bad{"-1,0,1,1", "four whole numbers"},
        Bad{"+1,0,1,1", "four whole numbers"}, Bad{" 1,0,1,1", "four whole numbers"},
        Bad{"1,0,1,1x", "four whole numbers"}, Bad{"0x1,0,1,1", "four whole numbers"},
        Bad{"99999999999,0,1,1", "four whole numbers"}, Bad{"0,0,0,1", "at least one"}, Bad{"0,0,1,0", "at least one"},
        Bad{"32,0,1,1", "right edge"}, Bad{"31,0,2,1", "right edge"}, Bad{"0,24,1,1", "bottom edge"},
        Bad{"0,20,1,5", "bottom edge"}, Bad{"9999,9999,9999,9999", "right edge"}}) {
    CellRect rect{1, 2, 3, 4};
    std::string error;
    EXPECT_FALSE(ParseCellRect(b.text, rect, error)) << b.text;
    EXPECT_NE(error.find(b.says), std::string::npos) << b.text << ": " << error;
    EXPECT_EQ(rect, (CellRect{1, 2, 3, 4})) << "a refused text changed the rectangle: " << b.text;
  }
}

TEST(CheckExportSymbol, TakesIdentifiersThatAreNoReservedWordOfTheForm) {
  struct Case {
    const char* name;
    ExportForm form;
    bool ok;
  };
  const std::string longest(kMaxSymbolLength, 'x');
  const std::string tooLong(kMaxSymbolLength + 1, 'x');
  const Case cases[] = {
      {"screen", ExportForm::Assembler, true},
      {"Title_2", ExportForm::Assembler, true},
      {"_x", ExportForm::Assembler, true},
      {"int", ExportForm::Assembler, true},
      {"ld", ExportForm::Assembler, false},
      {"HL", ExportForm::Assembler, false},
      {"Defb", ExportForm::Assembler, false},
      {"a", ExportForm::Assembler, false},
      {"nz", ExportForm::Assembler, false},
      {"high", ExportForm::Assembler, false},
      {"ld", ExportForm::C, true},
      {"screen", ExportForm::C, true},
      {"_x", ExportForm::C, false},
      {"Int", ExportForm::C, true},
      {"int", ExportForm::C, false},
      {"class", ExportForm::C, false},
      {"_Bool", ExportForm::C, false},
      {"__x", ExportForm::C, false},
      {"", ExportForm::C, false},
      {"9lives", ExportForm::C, false},
      {"my-pic", ExportForm::Assembler, false},
      {"pic.scr", ExportForm::C, false},
      {"caf\xC3\xA9", ExportForm::C, false},
      {"a b", ExportForm::Assembler, false},
      {longest.c_str(), ExportForm::C, true},
      {tooLong.c_str(), ExportForm::C, false},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(CheckExportSymbol(c.name, c.form, error), c.ok) << c.name << " " << int(c.form);
    EXPECT_EQ(error.empty(), c.ok) << c.name << ": " << error;
  }
}

TEST(CheckExportLayout, BasicLineNumbersStayWithinTheSpectrumsAndLinesHoldOneToSixtyFourValues) {
  struct Case {
    std::size_t bytes;
    ExportForm form;
    int perLine, start, step;
    bool ok;
  };
  const Case cases[] = {
      {6912, ExportForm::Basic, 16, 10, 10, true},    // 432 lines: 10 to 4320
      {6912, ExportForm::Basic, 8, 10, 10, true},     // 864 lines: 10 to 8640
      {6912, ExportForm::Basic, 4, 10, 10, false},    // 1728 lines would end at 17280
      {6912, ExportForm::Basic, 16, 9999, 1, false},  // the second line would be 10000
      {16, ExportForm::Basic, 16, 9999, 1, true},     // one line, numbered 9999
      {32, ExportForm::Basic, 16, 9989, 10, true},    // 9989 and 9999
      {1, ExportForm::Basic, 16, 0, 10, false},      {1, ExportForm::Basic, 16, 10, 0, false},
      {1, ExportForm::Assembler, 0, 10, 10, false},  {1, ExportForm::C, 65, 10, 10, false},
      {1, ExportForm::C, 64, 10, 10, true},          {1, ExportForm::Binary, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    ExportLayout layout;
    layout.perLine = c.perLine;
    layout.basicStart = c.start;
    layout.basicStep = c.step;
    std::string error;
    EXPECT_EQ(CheckExportLayout(c.bytes, c.form, layout, error), c.ok)
        << c.bytes << " bytes, " << c.perLine << " a line, from " << c.start << " by " << c.step << ": " << error;
  }
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(FormatExport, EachFormLaysOutTheValuesAsItsHelpShows) {
  const std::vector<std::uint8_t> bytes{0x00, 0x1F, 0xA5, 0xFF, 0x07};
  ExportLayout layout;
  layout.symbol = "pic";
  layout.perLine = 2;
  layout.basicStart = 100;
  layout.basicStep = 5;
  layout.comment = "5 bytes";
  EXPECT_EQ(Text(FormatExport(bytes, ExportForm::Assembler, layout)),
            "; 5 bytes\npic:\n        db $00,$1F\n        db $A5,$FF\n        db $07\n");
  EXPECT_EQ(Text(FormatExport(bytes, ExportForm::C, layout)),
            "/* 5 bytes */\nconst unsigned char pic[5] = {\n    0x00, 0x1F,\n    0xA5, 0xFF,\n    0x07,\n};\n");
  EXPECT_EQ(Text(FormatExport(bytes, ExportForm::Basic, layout)), "100 DATA 0,31\n105 DATA 165,255\n110 DATA 7\n");
  EXPECT_EQ(FormatExport(bytes, ExportForm::Binary, layout), bytes);
  layout.directive = "defb";
  layout.comment.clear();
  EXPECT_EQ(Text(FormatExport({bytes.data(), 1}, ExportForm::Assembler, layout)), "pic:\n        defb $00\n");
}

}  // namespace
}  // namespace kelmarin
