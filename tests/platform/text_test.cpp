/*
 * Pins down the text helpers of the platform library: natural ordering and its sort keys, ASCII
 * case folding and search, conversions between UTF-8, UTF-16 and a legacy code page, and cutting
 * text at character boundaries. Most tests walk a table of inputs and expected results, or compare
 * two routes to the same answer, such as comparing texts directly and comparing their keys.
 * LogicalRanks feeds two of the ordering tests, and Sign reduces comparison results before they
 * are checked. Non-ASCII text is written as byte escapes, so the expectations are exact bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "test_support.h"

namespace {

using platform::CompareLogical;
using test_support::Repeat;

// Comparisons promise a sign, not a magnitude, so results are reduced to -1, 0 or 1 before they
// are checked for equality.
int Sign(int v) { return (v > 0) - (v < 0); }

// U+FFFD in UTF-8: three bytes that stand for one replaced piece of bad input.
const std::string kReplacement = "\xEF\xBF\xBD";

// Groups in ascending natural order; the texts inside one group compare equal.
const std::vector<std::vector<std::string>>& LogicalRanks() {
  // A group's index is its rank, so a new group must go exactly where it sorts. The long runs rule
  // out comparing through a machine integer: 18446744073709551615 is the largest 64-bit value and
  // the next group is one more. "1" with 300 zeros, "2" with 300 zeros and "1" with 301 zeros show
  // that the length of a run, leading zeros aside, decides before its digits do.
  static const std::vector<std::vector<std::string>> ranks = {
      {""},
      {" "},
      {"-"},
      {"0", "00", "000"},
      {"1", "01", "001"},
      {"1-"},
      {"1a", "01A"},
      {"2", "02"},
      {"5", Repeat("0", 200) + "5"},
      {"10", "010"},
      {"18446744073709551615"},
      {"18446744073709551616", "0018446744073709551616"},
      {"99999999999999999999999"},
      {"1" + Repeat("0", 100)},
      {"1" + Repeat("0", 300), "01" + Repeat("0", 300)},
      {"2" + Repeat("0", 300)},
      {"1" + Repeat("0", 301)},
      {"_"},
      {"a", "A"},
      {"a1", "A01"},
      {"a1b2"},
      {"a1b10"},
      {"a2b1"},
      {"aa"},
      {"B"},
      {"Signal", "SIGNAL"},
      {"Signal1", "signal01"},
      {"Signal2", "signal002"},
      {"Signal10", "SIGNAL10"},
      {"Signal10a"},
      {"Signal11"},
      {"z"},
      {"\xC3\x89"},  // É: bytes above ASCII are not folded
      {"\xC3\xA9"},  // é
      {"\xE4\xBF\xA1\xE5\x8F\xB7" "2"},
      {"\xE4\xBF\xA1\xE5\x8F\xB7" "10"},
  };
  return ranks;
}

TEST(TextLogical, FollowsTheRankTableForEveryPair) {
  struct Entry {
    std::string text;
    int rank;
  };
  // The table is flattened so that each text meets itself, its equals and all the others, in both
  // orders.
  std::vector<Entry> entries;
  for (std::size_t r = 0; r < LogicalRanks().size(); ++r) {
    for (const auto& text : LogicalRanks()[r]) entries.push_back({text, static_cast<int>(r)});
  }
  for (const auto& x : entries) {
    for (const auto& y : entries) {
      // For example "2" has rank 7 and "10" has rank 9, so the expected sign is that of -2,
      // although "2" is the greater as plain bytes.
      EXPECT_EQ(Sign(CompareLogical(x.text, y.text)), Sign(x.rank - y.rank)) << '"' << x.text << "\" vs \"" << y.text << '"';
      EXPECT_EQ(platform::LogicalLess{}(x.text, y.text), x.rank < y.rank);
      // Keys are compared as plain byte strings, so a caller can sort by them without knowing the
      // natural order rules.
      EXPECT_EQ(Sign(platform::LogicalSortKey(x.text).compare(platform::LogicalSortKey(y.text))), Sign(x.rank - y.rank))
          << "keys of \"" << x.text << "\" vs \"" << y.text << '"';
    }
  }
}

// A listing's keys share one buffer: each key appended there is the key made alone.
TEST(TextLogical, KeysAppendedToABufferAreTheKeysMadeAlone) {
  // Starting with text already in the buffer exposes an append that overwrites earlier content or
  // lets it influence the new key.
  std::string buffer = "Item7";
  for (const auto& rank : LogicalRanks()) {
    for (const auto& text : rank) {
      const std::string before = buffer;
      platform::AppendLogicalSortKey(buffer, text);
      EXPECT_EQ(buffer, before + platform::LogicalSortKey(text)) << text;
    }
  }
}

// Every text of up to two pieces over an alphabet of digit runs, letters of both cases, punctuation and
// non-ASCII; checks the laws of a strict weak order over all triples.
TEST(TextLogical, IsAStrictWeakOrderOverAllTriples) {
  // Eleven pieces give 1 + 11 + 121 = 133 texts. Some arise twice, such as "00" as a piece and as
  // "0" + "0"; these must simply compare equal.
  const std::vector<std::string> pieces = {"0", "00", "1", "10", "9", "a", "A", "b", "_", "-", "\xC3\xA9"};
  std::vector<std::string> texts = {""};
  for (const auto& p : pieces) {
    texts.push_back(p);
    for (const auto& q : pieces) texts.push_back(p + q);
  }
  const std::size_t n = texts.size();
  // Results are kept in an n by n table, row i against column j, so the loop over some 2.35
  // million triples reads integers instead of comparing strings again.
  std::vector<int> cmp(n * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      cmp[i * n + j] = Sign(CompareLogical(texts[i], texts[j]));
      // The sort keys order every pair as the comparison does.
      if (Sign(platform::LogicalSortKey(texts[i]).compare(platform::LogicalSortKey(texts[j]))) != cmp[i * n + j])
        ADD_FAILURE() << "keys differ from the comparison: " << texts[i] << " / " << texts[j];
    }
  }
  int failures = 0;
  // The limit is tested only between values of i, so one bad text can still report more than five
  // failures before the loop ends.
  for (std::size_t i = 0; i < n && failures < 5; ++i) {
    if (cmp[i * n + i] != 0) ++failures, ADD_FAILURE() << "irreflexive: " << texts[i];
    for (std::size_t j = 0; j < n; ++j) {
      // Swapping the arguments must flip the sign; a pair that is equal one way must be equal the
      // other way too.
      if (cmp[i * n + j] != -cmp[j * n + i]) ++failures, ADD_FAILURE() << "asymmetric: " << texts[i] << " / " << texts[j];
      for (std::size_t k = 0; k < n; ++k) {
        const int ij = cmp[i * n + j], jk = cmp[j * n + k], ik = cmp[i * n + k];
        // Both "less" and "equivalent" must be transitive.
        if (ij < 0 && jk < 0 && ik >= 0) ++failures, ADD_FAILURE() << "less not transitive: " << texts[i] << " " << texts[j] << " " << texts[k];
        if (ij == 0 && jk == 0 && ik != 0) ++failures, ADD_FAILURE() << "equivalence not transitive: " << texts[i] << " " << texts[j] << " " << texts[k];
      }
    }
  }
}

// Long names that share their start, as stored names do ("Signal10234"): where the shared bytes end in a
// digit run, or the names differ only in case or leading zeros further on, the runs still compare by
// value and the letters without case.
TEST(TextLogical, NamesSharingTheirStartCompareByTheWholeRun) {
  struct Case {
    std::string a, b;
    int expected;
  };
  // "Item129" follows "Item13" because 129 exceeds 13, though the first differing byte says
  // otherwise. "Item0012x" precedes "Item12y" because both runs are worth 12 and the letters then
  // decide.
  const std::vector<Case> cases = {
      {"Item12", "Item123", -1},     {"Item129", "Item13", 1},        {"Item0012x", "Item12y", -1},
      {"Item12x", "Item0012x", 0},   {"Item1x", "Item10", -1},        {"Item10", "Item10", 0},
      {"Item10a", "Item10B", -1},    {"Signal7Cam", "SIGNAL7cam", 0}, {"Signal7", "Signal7 ", -1},
      {"Wall 2 left", "Wall 2 Left", 0}, {"Wall 2 left", "Wall 10 left", -1}, {"a00", "a0", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareLogical(c.a, c.b)), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(CompareLogical(c.b, c.a)), -c.expected) << c.b << " / " << c.a;
    EXPECT_EQ(Sign(platform::LogicalSortKey(c.a).compare(platform::LogicalSortKey(c.b))), c.expected) << c.a << " / " << c.b;
  }
}

// Keys of at most the first kilobyte of names of any length: texts around the cut (digit runs across it,
// starts shared beyond it, a whole key against a cut one) order as the texts themselves do.
TEST(TextLogical, KeysOfTheFirstKilobyteOrderTextsOfAnyLength) {
  const std::size_t cut = platform::kLogicalKeyPrefixBytes;
  // Three bytes short of the cut, so short tails land on both sides of it: with the tail "12" the
  // texts built from the full head are cut - 1, cut and cut + 1 bytes long.
  const std::string head = Repeat("a", cut - 3);
  std::vector<std::string> texts;
  for (const std::string& tail : {std::string(), std::string("b"), std::string("B"), std::string("12"),
                                  std::string("012"), std::string("9"), std::string("100000"), std::string("0x"),
                                  std::string("zz"), std::string("b1"), Repeat("7", 2000), Repeat("x", 40000)}) {
    texts.push_back(head + tail);
    texts.push_back(head + "5" + tail);
    texts.push_back(head + "55" + tail);
    texts.push_back(head.substr(0, head.size() - 1) + tail);
    // Here the cut falls inside a digit run that began at the first byte, so the run's full length
    // lies beyond the prefix.
    texts.push_back(Repeat("9", cut + 1) + tail);
  }
  // Equal in value, but the leading zero shifts which digits fall within the first bytes.
  texts.push_back(Repeat("1", 5000));
  texts.push_back("0" + Repeat("1", 5000));
  struct Keyed {
    std::string key;
    bool whole;
  };
  std::vector<Keyed> keys;
  for (const std::string& text : texts) {
    Keyed keyed;
    keyed.whole = platform::AppendLogicalKeyPrefix(keyed.key, text);
    // The returned flag says whether the key covers the whole text; a text of exactly the cut
    // length still counts as whole.
    EXPECT_EQ(keyed.whole, text.size() <= cut);
    // A key may outgrow the bytes it covers, but by no more than ten.
    EXPECT_LE(keyed.key.size(), cut + 10);
    // A cut key must be a true prefix of the full key; otherwise a difference between two cut keys
    // could order the texts wrongly.
    EXPECT_TRUE(platform::LogicalSortKey(text).starts_with(keyed.key)) << text.substr(0, 40);
    keys.push_back(std::move(keyed));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = 0; j < texts.size(); ++j) {
      // Each side passes its key, its flag and the text. The head with "55b" and with "55b1" share
      // all bytes up to the cut, where one key is whole and the other is not, yet the shorter text
      // must still come first.
      const int keyed = platform::CompareLogicalKeyed({keys[i].key, keys[i].whole, texts[i]}, {keys[j].key, keys[j].whole, texts[j]});
      EXPECT_EQ(Sign(keyed), Sign(CompareLogical(texts[i], texts[j]))) << i << " / " << j;
    }
  }
}

TEST(TextNoCase, CompareFoldsAsciiOnly) {
  struct Case {
    std::string a, b;
    int expected;
  };
  // "Z" after "_" fixes the folding direction: as "z" (0x7A) it is above "_" (0x5F), while as "Z"
  // (0x5A) it would be below. The last row requires bytes to compare as unsigned, 0x80 above 0x7F.
  const std::vector<Case> cases = {
      {"", "", 0},          {"abc", "ABC", 0},   {"abc", "abd", -1},         {"ab", "ABC", -1},
      {"Z", "_", 1},        {"_", "a", -1},      {"\xC3\x89", "\xC3\xA9", -1},  // É, é stay apart
      {"OID.1", "oid.1", 0}, {"a\x80", "A\x7F", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(platform::CompareNoCase(c.a, c.b)), c.expected) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(platform::CompareNoCase(c.b, c.a)), -c.expected) << c.b << " / " << c.a;
    EXPECT_EQ(platform::EqualsNoCase(c.a, c.b), c.expected == 0) << c.a << " / " << c.b;
  }
  EXPECT_EQ(platform::ToLowerAscii("AbC-\xC3\x89"), "abc-\xC3\x89");
  EXPECT_EQ(platform::ToUpperAscii("aBc-\xC3\xA9"), "ABC-\xC3\xA9");
}

TEST(TextNoCase, FindReturnsFirstCaseBlindMatch) {
  constexpr auto npos = std::string_view::npos;
  struct Case {
    std::string haystack, needle;
    std::size_t from, expected;
  };
  // An empty needle matches at the start offset up to and including the end of the text, so offset
  // 3 in "abc" gives 3 and offset 4 gives npos. Offsets past the end are allowed and find nothing.
  const std::vector<Case> cases = {
      {"Morvane Signal", "signal", 0, 8}, {"abcABC", "ABC", 0, 0},   {"abcABC", "abc", 1, 3},
      {"abc", "C", 2, 2},                 {"abc", "c", 3, npos},     {"abc", "", 1, 1},
      {"abc", "", 3, 3},                  {"abc", "", 4, npos},      {"abc", "abcd", 0, npos},
      {"ab", "b", 99, npos},              {"x@APP@M-APP", "@app@m-app", 0, 1},
      {"\xC3\x89" "CRAN", "\xC3\xA9" "cran", 0, npos},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FindNoCase(c.haystack, c.needle, c.from), c.expected) << c.haystack << " / " << c.needle;
  }
}

// A model of megabytes: the needle's first letter in both cases all over the text, the match at its very end.
TEST(TextNoCase, FindInATextOfMegabytes) {
  // Each repeat matches "morvane " in full and fails only on the next letter, so the search must
  // recover from 131,072 near matches. The closing text is 15 bytes long, hence size() - 15 below.
  const std::string text = Repeat("mMorvanE ", 1 << 17) + "MORVANE Zav5000";
  EXPECT_EQ(platform::FindNoCase(text, "morvane zav"), text.size() - 15);
  EXPECT_EQ(platform::FindNoCase(text, "Morvane Zav5000", text.size() - 15), text.size() - 15);
  EXPECT_EQ(platform::FindNoCase(text, "morvane yuvo"), std::string_view::npos);
  EXPECT_EQ(platform::FindNoCase(text, "5000"), text.size() - 4);
  EXPECT_EQ(platform::FindNoCase(text, "e m"), 7u);
}

TEST(TextUtf, ValidTextRoundTrips) {
  // The text with a zero byte is built with an explicit length, since the literal alone would end
  // at "a".
  const std::vector<std::string> texts = {
      "",
      "abc",
      std::string("a\0b", 3),
      "\xC3\xA9",                      // é
      "\xE4\xBF\xA1\xE5\x8F\xB7",      // 信号
      "\xF0\x9F\x98\x80",              // U+1F600, a surrogate pair in UTF-16
      "\xEE\x80\x80\xEF\xBF\xBF",      // U+E000, U+FFFF
      "\xF4\x8F\xBF\xBF",              // U+10FFFF
      "\xEF\xBF\xBD",                  // U+FFFD itself
  };
  for (const auto& text : texts) {
    EXPECT_TRUE(platform::IsValidUtf8(text)) << text;
    EXPECT_EQ(platform::Utf16ToUtf8(platform::Utf8ToUtf16(text)), text);
    EXPECT_EQ(platform::Utf16LeBytesToUtf8(platform::Utf8ToUtf16LeBytes(text)), text);
  }
  // U+1F600 less 0x10000 is 0xF600: its upper ten bits, 0x3D, give 0xD83D and its lower ten,
  // 0x200, give 0xDE00.
  EXPECT_EQ(platform::Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\xD83D\xDE00"));
  EXPECT_EQ(platform::Utf8ToUtf16LeBytes("A\xE4\xBF\xA1"), std::string("A\0\xE1\x4F", 4));
}

TEST(TextUtf, InvalidUtf8BecomesOneReplacementPerBadSubsequence) {
  const std::string R = kReplacement;
  struct Case {
    std::string input, expected;
  };
  // A sequence that starts well and breaks off yields one replacement however many bytes it had,
  // so F0 9F 98 gives one. In E0 80 AF the 80 may not follow E0, so each byte is bad by itself and
  // gives three. The literal is split after \xFF because the escape would otherwise take in the
  // "b" as another hex digit.
  const std::vector<Case> cases = {
      {"\x80", R},
      {"a\xFF" "b", "a" + R + "b"},
      {"\xC0\xAF", R + R},                  // overlong "/"
      {"\xE0\x80\xAF", R + R + R},          // overlong "/"
      {"\xED\xA0\x80", R + R + R},          // encoded surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xF5\x80", R + R},
      {"\xC3", R},                          // truncated at the end
      {"\xE4\xBF", R},
      {"\xE4\xBF" "x", R + "x"},
      {"\xF0\x9F\x98", R},
      {"\xF0\x9F\x98\xC3\xA9", R + "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(platform::IsValidUtf8(c.input)) << c.input;
    EXPECT_EQ(platform::Utf16ToUtf8(platform::Utf8ToUtf16(c.input)), c.expected) << c.input;
    EXPECT_EQ(platform::Utf16LeBytesToUtf8(platform::Utf8ToUtf16LeBytes(c.input)), c.expected) << c.input;
  }
}

TEST(TextUtf, LoneSurrogatesAndOddBytesBecomeReplacements) {
  const std::string R = kReplacement;
  struct Case {
    std::u16string input;
    std::string expected;
  };
  // In the last row the first high surrogate is followed by another high one, so it alone is
  // replaced and the second still pairs with 0xDE00.
  const std::vector<Case> cases = {
      {u"\xD800", R},
      {u"a\xDC00" "b", "a" + R + "b"},
      {u"\xDC00\xD800", R + R},
      {u"\xD83D" "x", R + "x"},
      {u"\xD83D\xD83D\xDE00", R + "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::Utf16ToUtf8(c.input), c.expected);
  // Three bytes hold one whole unit, "A", and half of another; the leftover byte becomes a
  // replacement instead of being dropped.
  EXPECT_EQ(platform::Utf16LeBytesToUtf8(std::string("A\0B", 3)), "A" + R);
  EXPECT_EQ(platform::Utf16LeBytesToUtf8(std::string("\x3D\xD8", 2)), R);
}

TEST(TextLegacy, ConvertsThroughTheCodePage) {
  const std::string chinese = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文
  const std::string gbk = "\xD6\xD0\xCE\xC4";
  // Without a code page argument the conversion uses GBK. The result is optional, so equality with
  // a string also asserts that the conversion succeeded.
  EXPECT_EQ(platform::Utf8ToLegacy(chinese), gbk);
  EXPECT_EQ(platform::LegacyToUtf8(gbk), chinese);
  const std::string sentence = "\xE4\xBF\xA1\xE5\x8F\xB7\xE6\xBA\x90 Signal 10";  // 信号源 Signal 10
  // A failed first step turns into an empty string, which cannot equal the sentence, so the check
  // fails without reading an empty optional.
  EXPECT_EQ(platform::LegacyToUtf8(platform::Utf8ToLegacy(sentence).value_or("")), sentence);
  EXPECT_EQ(platform::Utf8ToLegacy("\xC3\xA9", "CP1252"), "\xE9");
  EXPECT_EQ(platform::LegacyToUtf8("\xE9", "CP1252"), "\xC3\xA9");
  EXPECT_EQ(platform::Utf8ToLegacy(""), "");
}

TEST(TextLegacy, RefusesWhatCannotBeConverted) {
  struct Case {
    const char* label;
    std::optional<std::string> result;
  };
  // Unlike the UTF conversions above, these give no result at all instead of inserting
  // replacements. In "a\xD6" the last byte opens a two-byte character that never ends.
  const std::vector<Case> cases = {
      {"emoji has no GBK form", platform::Utf8ToLegacy("a\xF0\x9F\x98\x80")},
      {"invalid UTF-8", platform::Utf8ToLegacy("a\xFF")},
      {"encoded surrogate", platform::Utf8ToLegacy("\xED\xA0\x80")},
      {"truncated GBK", platform::LegacyToUtf8("a\xD6")},
      {"invalid GBK", platform::LegacyToUtf8("\xFF\xFF")},
      {"unknown code page", platform::LegacyToUtf8("abc", "NO-SUCH-CODE-PAGE")},
      {"unknown code page back", platform::Utf8ToLegacy("abc", "NO-SUCH-CODE-PAGE")},
      {"no code page", platform::Utf8ToLegacy("abc", nullptr)},
  };
  for (const auto& c : cases) EXPECT_FALSE(c.result.has_value()) << c.label;
}

TEST(TextCodePoints, CountAndCutOnBoundaries) {
  const std::string xin = "\xE4\xBF\xA1", hao = "\xE5\x8F\xB7", smile = "\xF0\x9F\x98\x80";
  struct CountCase {
    std::string text;
    std::size_t count;
  };
  // Malformed input is counted as it would be replaced: two stray continuation bytes count as two,
  // a truncated sequence as one.
  const std::vector<CountCase> counts = {
      {"", 0}, {"abc", 3}, {xin + hao, 2}, {"a" + smile + "b", 3}, {"\x80\x80", 2}, {"\xE4\xBF", 1},
  };
  for (const auto& c : counts) EXPECT_EQ(platform::CodePointCount(c.text), c.count) << c.text;

  struct CutCase {
    std::string text;
    std::size_t limit;
    std::string byCodePoints, byBytes;
  };
  // One limit is read both as code points and as bytes. With limit 4 the two three-byte characters
  // both fit as code points, but as bytes only the first does, and the second is dropped whole
  // rather than split.
  const std::vector<CutCase> cuts = {
      {"abc", 0, "", ""},
      {"abc", 2, "ab", "ab"},
      {"abc", 10, "abc", "abc"},
      {xin + hao, 1, xin, ""},
      {xin + hao, 2, xin + hao, ""},
      {xin + hao, 4, xin + hao, xin},
      {xin + hao, 6, xin + hao, xin + hao},
      {"a" + smile + "b", 2, "a" + smile, "a"},
      {"a" + smile + "b", 5, "a" + smile + "b", "a" + smile},
  };
  for (const auto& c : cuts) {
    EXPECT_EQ(platform::CutToCodePoints(c.text, c.limit), c.byCodePoints) << c.text << " " << c.limit;
    EXPECT_EQ(platform::CutToBytes(c.text, c.limit), c.byBytes) << c.text << " " << c.limit;
  }
}

}  // namespace
