/*
 * Checks that the matrix script text and its editable fields convert into each other without loss.
 * BuildMatrixScriptText puts trimmed fields into a fixed frame, and ReadMatrixScriptFields finds
 * them again by constant names and block markers. The seed scripts must survive the round trip
 * unchanged, and damaged text must yield defaults.
 */
#include <gtest/gtest.h>

#include "devctrl/matrix_script_template.h"
#include "devctrl_fixtures.h"

namespace {

TEST(MatrixScriptTemplate, EverySeedScriptIsTheFrameAroundItsOwnFields) {
  const auto seeds = devctrl_test::SeedMatrixScripts();
  ASSERT_EQ(seeds.size(), 25u);
  for (const auto& [model, script] : seeds) {
    const MATRIX_SCRIPT_FIELDS fields = ReadMatrixScriptFields(script);
    // The fields do not carry the bMore flag, so it is taken from the text; it must be true
    // exactly when the one-to-more block has content.
    const bool more = script.find("const bool bMore = true;\r\n") != std::string::npos;
    EXPECT_EQ(more, !fields.oneToMore.empty()) << model;
    EXPECT_EQ(BuildMatrixScriptText(fields, more), script) << model;
  }
}

TEST(MatrixScriptTemplate, FieldsAreTrimmedAndEmptyDelaysAreZero) {
  const std::string script = BuildMatrixScriptText({" ", "\t12 ", "\r\n code += 'A';\r\n", ""}, false);
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(script.rfind("const string sp = '^-^';\r\nconst bool bMore = false;\r\nconst uint nCmdDelay = 0;\r\n"
                         "const uint nSwitchDelay = 12;\r\n\r\nvoid make_code(",
                         0),
            0u);
  EXPECT_NE(script.find("{//begin_one_to_one\r\ncode += 'A';\r\n}//end_one_to_one"), std::string::npos);
  EXPECT_NE(script.find("{//begin_one_to_more\r\n\r\n}//end_one_to_more\r\ncode += sp;\t\t\t}\t\t}\t}\r\n"),
            std::string::npos);
  const auto fields = ReadMatrixScriptFields(script);
  EXPECT_EQ(fields.cmdDelay, "0");
  EXPECT_EQ(fields.switchDelay, "12");
  EXPECT_EQ(fields.oneToOne, "code += 'A';");
  EXPECT_EQ(fields.oneToMore, "");
}

TEST(MatrixScriptTemplate, ReadersFallBackWhenMarkersAreMissing) {
  EXPECT_EQ(ReadScriptConst("const uint NCMDDELAY = 7 ;", "nCmdDelay"), "7");
  // A constant needs both its '=' and its ';' to be read; without either the result is "0".
  EXPECT_EQ(ReadScriptConst("nCmdDelay 7;", "nCmdDelay"), "0");
  EXPECT_EQ(ReadScriptConst("nCmdDelay = 7", "nCmdDelay"), "0");
  EXPECT_EQ(ReadScriptConst("", "nSwitchDelay"), "0");
  EXPECT_EQ(ReadScriptBlock("{//BEGIN_ONE_TO_ONE\r\nx\r\n}//End_One_To_One", "{//begin_one_to_one",
                            "}//end_one_to_one"),
            "x");
  EXPECT_EQ(ReadScriptBlock("{//begin_one_to_one\r\nx", "{//begin_one_to_one", "}//end_one_to_one"), "");
  EXPECT_EQ(ReadScriptBlock("x}//end_one_to_one", "{//begin_one_to_one", "}//end_one_to_one"), "");
}

}  // namespace
