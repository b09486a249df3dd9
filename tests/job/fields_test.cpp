// The field table as both front ends walk it: which field is refused, how,
// and what the accepted texts become.
#include "job/fields.h"

#include <gtest/gtest.h>

#include <string>

namespace hillcast {
namespace {

FieldTexts GoodTexts() { return {"x*z", "-1", "-2", "1", "2", "$10", "70000", "scene.pov"}; }

TEST(Fields, AcceptedTextsBecomeTheRunParameters) {
  RunParameters p;
  ASSERT_FALSE(ReadFields(GoodTexts(), &p).has_value());
  EXPECT_EQ(p.Formula, "x*z");
  EXPECT_EQ(p.x1, -1.0L);
  EXPECT_EQ(p.z2, 2.0L);
  EXPECT_EQ(p.Xsteps, 16);
  EXPECT_EQ(p.Zsteps, 4464);  // the low 16 bits
  EXPECT_EQ(p.SceneName, "scene");
}

TEST(Fields, TheFirstFieldAtFaultIsRefused) {
  const std::string too_long = "1" + std::string(126, '0');  // 127 characters
  struct Case {
    Field field;
    const char* text;  // nullptr: too_long
    bool unreadable;
    int column;
    const char* words;
  } cases[] = {
      {Field::kFormula, "2+*x", false, 3, ""},
      {Field::kFormula, nullptr, false, 127, "a formula has at most 126 characters"},
      {Field::kX1, "1,5", true, 0, ""},
      {Field::kZ2, "1e39", false, 0, "too large"},
      // Beyond the extended range: unreadable, so the form asks again
      // silently, with the words the batch tool shows.
      {Field::kX2, "1e999999", true, 0, "too large"},
      {Field::kXsteps, "$100000000", true, 0, "too large"},
      {Field::kXsteps, "2.5", true, 0, ""},
      {Field::kZsteps, "65536", false, 0, "at least 1"},
      {Field::kZ1, nullptr, false, 127, "a number has at most 126 characters"},
      {Field::kName, ".pov", false, 0, ""},
      {Field::kName, nullptr, false, 127, "a name has at most 126 characters"},
  };
  for (const Case& c : cases) {
    FieldTexts texts = GoodTexts();
    std::string& text = texts[static_cast<std::size_t>(c.field)];
    text = c.text != nullptr ? c.text : too_long;
    SCOPED_TRACE(text);
    // A fault in a later field must not hide this one.
    if (c.field != Field::kName) texts[static_cast<std::size_t>(Field::kName)] = "a b";
    RunParameters p;
    const std::optional<JobRefusal> refusal = ReadFields(texts, &p);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->field, c.field);
    EXPECT_EQ(refusal->unreadable, c.unreadable);
    EXPECT_EQ(refusal->column, c.column);
    EXPECT_NE(refusal->message.find(c.words), std::string::npos) << refusal->message;
  }
}

TEST(Fields, EveryTextUpToTheLimitIsTaken) {
  FieldTexts texts = GoodTexts();
  texts[static_cast<std::size_t>(Field::kX1)] = std::string(125, '0') + "1";
  RunParameters p;
  EXPECT_FALSE(ReadFields(texts, &p).has_value());
  EXPECT_EQ(p.x1, 1.0L);
}

}  // namespace
}  // namespace hillcast
