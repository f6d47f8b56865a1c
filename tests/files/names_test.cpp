#include "files/names.h"

#include <gtest/gtest.h>

namespace kelmarin {
namespace {

TEST(EnsureExtension, AppendsUnlessTheNameEndsWithTheExtensionInAnyCase) {
  struct Case {
    const char* name;
    const char* ext;
    const char* result;
  };
  const Case cases[] = {
      {"pic", "scr", "pic.scr"},
      {"pic.SCR", "scr", "pic.SCR"},
      {"pic.Scr", "scr", "pic.Scr"},
      {"pic.scr.bak", "scr", "pic.scr.bak.scr"},
      {"scr", "scr", "scr.scr"},
      {".scr", "scr", ".scr"},
      {"picscr", "scr", "picscr.scr"},
      {"", "scr", ".scr"},
      {"x.$C", "$c", "x.$C"},
      {"pic.scr", "$c", "pic.scr.$c"},
      {"/tmp/my pics.d/title", "$c", "/tmp/my pics.d/title.$c"},
      {"/tmp/\xC3\xA9t\xC3\xA9.SCR", "scr", "/tmp/\xC3\xA9t\xC3\xA9.SCR"},
      {"/tmp/\xC3\xA9t\xC3\xA9", "scr", "/tmp/\xC3\xA9t\xC3\xA9.scr"},
  };
  for (const Case& c : cases) EXPECT_EQ(EnsureExtension(c.name, c.ext), c.result) << c.name;
}

TEST(ExtensionPart, FindsTheFinalDotOfTheLastComponentOnly) {
  struct Case {
    const char* name;
    bool has;
    const char* ext;
    const char* base;  // the split export's base name
  };
  const Case cases[] = {
      {"/pics/title.scr", true, "scr", "/pics/title"},
      {"/pics/title", false, "", "/pics/title"},
      {"/pics/title.", true, "", "/pics/title"},
      {"/my.pics/title", false, "", "/my.pics/title"},
      {"/pics/my title.scr", true, "scr", "/pics/my title"},
      {"/pics/a.b c", false, "", "/pics/a.b c"},
      {"C:\\pics\\title.$c", true, "$c", "C:\\pics\\title"},
      {"C:\\my.pics\\title", false, "", "C:\\my.pics\\title"},
      {"/pics/.hidden", false, "", "/pics/.hidden"},
      {"/pics/.hidden.scr", true, "scr", "/pics/.hidden"},
      {".scr", false, "", ".scr"},  // the first character is never the dot
      {"a.b.c", true, "c", "a.b"},
      {"x", false, "", "x"},
      {"", false, "", ""},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> ext = ExtensionPart(c.name);
    ASSERT_EQ(ext.has_value(), c.has) << c.name;
    if (c.has) {
      EXPECT_EQ(*ext, c.ext) << c.name;
    }
    EXPECT_EQ(WithoutExtension(c.name), c.base) << c.name;
  }
}

}  // namespace
}  // namespace kelmarin
