#include "ops/operation_list.h"

#include <gtest/gtest.h>

#include "ops/bitmap.h"
#include "ops/optimize.h"
#include "support/test_files.h"

namespace kelmarin {
namespace {

using testing::PatternScreen;

TEST(OperationList, ParsesNamesAndOperandsAsTheFieldsDo) {
  std::vector<OperationStep> steps;
  std::string error;
  ASSERT_TRUE(ParseOperationList("optimize-old,optimize-vortak,invert,contour,mask,mirror-h,mirror-v", steps, error))
      << error;
  const OperationKind kinds[] = {OperationKind::OptimizeOld,   OperationKind::OptimizeVortak,
                                 OperationKind::Invert,        OperationKind::Contour,
                                 OperationKind::Mask,          OperationKind::MirrorHorizontal,
                                 OperationKind::MirrorVertical};
  ASSERT_EQ(steps.size(), 7u);
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].kind, kinds[i]) << i;

  struct Case {
    const char* text;
    ByteOperation op;
    const char* b1;  // the operand texts as typed; nullptr for none
    const char* b2;
  };
  const Case cases[] = {
      {"replace:$38:7", ByteOperation::Replace, "$38", "7"},
      {"and:%111", ByteOperation::And, nullptr, "%111"},
      {"or:64", ByteOperation::Or, nullptr, "64"},
      {"xor:-1", ByteOperation::Xor, nullptr, "-1"},
      {"ink:1:6", ByteOperation::ChangeInk, "1", "6"},
      {"paper:2:$FF", ByteOperation::ChangePaper, "2", "$FF"},
      {"both:+64:%111000", ByteOperation::ChangeBoth, "+64", "%111000"},
      {"xor:-255", ByteOperation::Xor, nullptr, "-255"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ParseOperationList(c.text, steps, error)) << c.text << ": " << error;
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, OperationKind::Byte) << c.text;
    EXPECT_EQ(steps[0].byteOperation, c.op) << c.text;
    EXPECT_EQ(steps[0].b1, c.b1 ? ParseByteOperand(c.b1) : 0) << c.text;
    EXPECT_EQ(steps[0].b2, ParseByteOperand(c.b2)) << c.text;
  }
}

TEST(OperationList, RejectsUnknownNamesAndWrongOperandCounts) {
  struct Case {
    const char* text;
    const char* reason;
  };
  const Case cases[] = {
      {"flip", "unknown operation \"flip\""},
      {"Invert", "unknown operation \"Invert\""},
      {"invert,", "an empty operation"},
      {"", "an empty operation"},
      {"invert,,mask", "an empty operation"},
      {"invert:1", "write it as invert"},
      {"xor", "write it as xor:B2"},
      {"xor:1:2", "write it as xor:B2"},
      {"replace:1", "write it as replace:B1:B2"},
      {"both:1:2:3", "write it as both:B1:B2"},
      // Operands the b1/b2 fields would quietly read as some number.
      {"xor:zz", "the operand \"zz\" is not a number"},
      {"xor:12abc", "the operand \"12abc\" is not a number"},
      {"xor:", "the operand \"\" is not a number"},
      {"xor:$", "the operand \"$\" is not a number"},
      {"xor:-", "the operand \"-\" is not a number"},
      {"xor:300", "the operand \"300\" is not a number"},
      {"xor:$100", "the operand \"$100\" is not a number"},
      {"and:%2", "the operand \"%2\" is not a number"},
      {"and:$-1", "the operand \"$-1\" is not a number"},
      {"paper: 2:1", "the operand \" 2\" is not a number"},
      {"both:1:b1", "the operand \"b1\" is not a number"},
  };
  for (const Case& c : cases) {
    std::vector<OperationStep> steps{OperationStep{}};
    std::string error;
    EXPECT_FALSE(ParseOperationList(c.text, steps, error)) << c.text;
    EXPECT_TRUE(steps.empty()) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
  }
}

TEST(OperationList, RunsTheEditorsOperationsInTheOrderGiven) {
  ScreenTables tables;
  BuildScreenTables(tables);
  const ScreenImage start = PatternScreen(21);

  std::vector<OperationStep> steps;
  std::string error;
  ASSERT_TRUE(ParseOperationList("mask,mirror-h,xor:$47,optimize-old,contour,ink:1:6,mirror-v,invert,optimize-vortak",
                                 steps, error));
  ScreenImage listed = start;
  ScreenImage scratch{};
  ApplyOperationSteps(steps, listed, scratch, tables);

  ScreenImage direct = start;
  ScreenImage directScratch{};
  CreateMask(direct, directScratch, tables);
  MirrorHorizontal(direct, tables);
  ApplyByteOperation(direct, static_cast<int>(ByteOperation::Xor), 0, 0x47);
  OptimizeOld(direct);
  FindContour(direct, directScratch);
  ApplyByteOperation(direct, static_cast<int>(ByteOperation::ChangeInk), 1, 6);
  MirrorVertical(direct, tables);
  InvertScreen(direct);
  OptimizeVortak(direct);
  EXPECT_EQ(listed, direct);
}

}  // namespace
}  // namespace kelmarin
