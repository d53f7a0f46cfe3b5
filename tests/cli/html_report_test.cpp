// The page of --report as bytes: its data cannot end its script element or
// the page, its policy names the hash of its own script, and a page that
// cannot be written is one line and exit 5. What a browser draws of it is
// report/report_browser_test.py's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "hostsim/cli/supervision/child_process.h"
#include "hostsim/cli/writers/content_hash.h"
#include "hostsim/cli/writers/html_report.h"
#include "hostsim/cli/writers/json_text.h"
#include "tests/support/hostsim_tool.h"
#include "tests/support/text_lines.h"

namespace hostsim::cli {
namespace {

using nlohmann::json;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(ContentHash, GivesTheDigestsOfFipsVectorsAndBlockEdges) {
  struct Case {
    std::string bytes;
    const char* base64;
  };
  const Case cases[] = {
      {"", "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU="},
      {"abc", "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE="},
      {std::string(55, 'a'), "n0OQ+NMMLdkuyfCVtl4rmumwqSWlJY4kHJ8ekQ9zQxg="},  // the length still fits the block
      {std::string(64, 'a'), "/+BU/nrgy23GXDr5th1SCfQ5hR20PQulmXM33xVGaOs="},
      {std::string(1000000, 'a'), "zcduXJkU+5KBocfihNc+Z/GAmkiklyAOBG05zMcRLNA="},
  };
  for (const Case& one : cases) EXPECT_EQ(Sha256Base64(one.bytes), one.base64) << one.bytes.size() << " bytes";
}

// Each text is one a plug-in could write; as a value at any depth it comes
// back from the data exactly, and the data holds none of the characters that
// could end the element or the line of a script.
TEST(HtmlReport, DataHoldsAnyTextWithoutMarkupCharacters) {
  const std::vector<std::string> texts = {
      "</script><script>alert(1)</script>", "</SCRIPT >", "<!-- <script>", "</style>", "&amp; &lt;",
      "\"double\" 'single' `back` \\ /", "\xe2\x80\xa8 and \xe2\x80\xa9", "\xff\xfe\xc3( bytes that are no UTF-8",
      std::string("nul \0 inside", 12),
  };
  for (const std::string& text : texts) {
    const json value = {{"line", text}, {"lines", {text, 1, {{"detail", text}}}}};
    const std::string data = ScriptSafeJson(value);
    EXPECT_EQ(data.find_first_of("<>&"), std::string::npos) << data;
    EXPECT_EQ(data.find("\xe2\x80\xa8"), std::string::npos) << data;
    EXPECT_EQ(data.find("\xe2\x80\xa9"), std::string::npos) << data;
    EXPECT_TRUE(ParseDocument(data) == value) << data;  // (gtest would print them with dump(), which needs UTF-8)
  }
}

TEST(HtmlReport, PolicyNamesTheHashOfThePagesOnlyScript) {
  const json document = {{"plugin", "p.so"},
                         {"sweep", {{"findings", {{{"kind", "crash"}, {"detail", "</script><script>x()</script>"}}}}}}};
  const std::string page = HtmlReport(document, {"</title><script>p.so", {{"env", "A=</script>"}}, 1});
  EXPECT_EQ(Count(page, "<script"), 2u);
  EXPECT_EQ(Count(page, "</script>"), 2u);
  const std::string open = "<script>";
  const std::size_t begin = page.rfind(open) + open.size();
  const std::string script = page.substr(begin, page.rfind("</script>") - begin);
  EXPECT_NE(page.find("script-src 'sha256-" + Sha256Base64(script) + "'"), std::string::npos);
  EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(script.find("innerHTML"), std::string::npos);
  EXPECT_EQ(script.find("document.write"), std::string::npos);
}

TEST(HtmlReport, AFileThatCannotBeWrittenIsOneLineAndExitFive) {
  const std::filesystem::path missing = std::filesystem::temp_directory_path() / "hostsim-no-such-folder" / "r.html";
  ChildResult run = support::Hostsim({"--report", missing.string(), DORVANE_PLUGIN});
  EXPECT_EQ(run.exitStatus, kExitOutputFailed);
  EXPECT_EQ(support::Lines(run.standardError).size(), 1u) << run.standardError;
  EXPECT_TRUE(support::Contains(run.standardError, "--report")) << run.standardError;
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

}  // namespace
}  // namespace hostsim::cli
