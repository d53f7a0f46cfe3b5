// The declaration parser on the shapes the host language writes.
#include <gtest/gtest.h>

#include "hostsim/declaration.h"

namespace hostsim {
namespace {

struct DeclarationCase {
  std::string description;
  std::string text;
  bool parses = true;
  std::string name = "";
  std::size_t parameters = 0;
  std::size_t required = 0;
  std::string resultType = "";
};

void PrintTo(const DeclarationCase& c, std::ostream* out) { *out << c.description; }

class DeclarationTest : public testing::TestWithParam<DeclarationCase> {};

TEST_P(DeclarationTest, TakesApart) {
  const DeclarationCase& c = GetParam();
  std::optional<Declaration> declaration = ParseDeclaration(c.text);
  ASSERT_EQ(declaration.has_value(), c.parses) << c.text;
  if (!c.parses) return;
  EXPECT_EQ(declaration->name, c.name);
  EXPECT_EQ(declaration->parameters.size(), c.parameters);
  EXPECT_EQ(declaration->RequiredCount(), c.required);
  EXPECT_EQ(declaration->resultType, c.resultType);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DeclarationTest,
    testing::ValuesIn(std::vector<DeclarationCase>{
        {"BareName", "Print", true, "Print"},
        {"NameAndType", "copy as NSTimeZoneZVK", true, "copy", 0, 0, "NSTimeZoneZVK"},
        {"ArrayResult", "knownTimeZoneNames as string()", true, "knownTimeZoneNames", 0, 0, "string()"},
        {"ParametersNoResult", "Constructor(name as string)", true, "Constructor", 1, 1},
        {"DefaultedParameter",
         "dateByAddingComponents(components as NSDateComponentsZVK, toDate as Date, Options as Integer = 0) as Date",
         true, "dateByAddingComponents", 3, 2, "Date"},
        {"QuotedDefaultWithComma", "f(a as String = \"x, y\") as Integer", true, "f", 1, 0, "Integer"},
        {"EmptyParentheses", "Now() as Double", true, "Now", 0, 0, "Double"},
        {"KeywordCase", "Answer AS Integer", true, "Answer", 0, 0, "Integer"},
        {"DottedType", "d as Xojo.Core.Date", true, "d", 0, 0, "Xojo.Core.Date"},
        {"ByRefParameter", "g(ByRef count as Integer)", true, "g", 1, 1},
        {"Empty", "", false},
        {"NoName", "(a as Integer)", false},
        {"UnclosedParameters", "f(a as Integer", false},
        {"ParameterWithoutType", "f(a)", false},
        {"TrailingWords", "f as Integer please", false},
        {"DefaultWithoutValue", "f(a as Integer =)", false},
    }),
    [](const auto& test) { return test.param.description; });

TEST(KindOfType, ComparesWithoutCaseAndSortsTheRestIntoHandles) {
  EXPECT_EQ(KindOfType("integer"), ValueKind::kInteger);
  EXPECT_EQ(KindOfType("DOUBLE"), ValueKind::kDouble);
  EXPECT_EQ(KindOfType("boolean"), ValueKind::kBoolean);
  EXPECT_EQ(KindOfType("string"), ValueKind::kString);
  EXPECT_EQ(KindOfType("string()"), ValueKind::kArray);
  EXPECT_EQ(KindOfType("DateTime"), ValueKind::kObject);
  EXPECT_EQ(KindOfType("NSLocaleZVK"), ValueKind::kObject);
  EXPECT_EQ(KindOfType(""), ValueKind::kNone);
}

TEST(MemberName, IsTheIdentifierBeforeParenthesesOrAs) {
  EXPECT_EQ(MemberName("componentsInTimeZone(timezone as NSTimeZoneZVK, date as Date) as NSDateComponentsZVK"),
            "componentsInTimeZone");
  EXPECT_EQ(MemberName("AMSymbol as string"), "AMSymbol");
  EXPECT_EQ(MemberName("Print"), "Print");
}

}  // namespace
}  // namespace hostsim
