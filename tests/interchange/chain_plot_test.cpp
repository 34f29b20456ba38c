// The SVG picture of a chain: self-contained, its title, markers and legend.
#include "interchange/chain_plot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bignum/decimal.h"
#include "tests/interchange/listed_chains.h"

namespace {

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) {
    ++count;
  }
  return count;
}

int TwoAdic(uint64_t n) {
  int k = 0;
  for (; n % 2 == 0; n /= 2) ++k;
  return k;
}

TEST(ChainPlot, PictureOf138) {
  const std::vector<uint64_t> terms = small_aliquot::Chain(138, 200);
  const ListedChain chain = Listed(terms);
  const std::string svg = ChainPlotSvg(chain, FindChainEnd(chain));

  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  EXPECT_NE(svg.find("width=\"800\" height=\"500\" viewBox=\"0 0 800 500\""), std::string::npos);
  EXPECT_EQ(svg.substr(svg.size() - 7), "</svg>\n");
  // Self-contained: nothing to run, nothing to fetch, only a generic font.
  for (const char* outside : {"<script", "href", "url(", "@font-face", "<image", "<style"}) {
    EXPECT_EQ(svg.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(svg.find("font-family=\"sans-serif\""), std::string::npos);

  EXPECT_NE(svg.find(">Aliquot chain of 138<"), std::string::npos);
  EXPECT_NE(svg.find("177 terms, peak 179931895322 (12 digits) at index 117, ends in the prime 59"),
            std::string::npos)
      << svg.substr(0, 600);
  // The 2 * 3 driver holds 138 itself and its start.
  EXPECT_NE(svg.find("2^1\xC2\xB7"
                     "3 driver, "),
            std::string::npos);

  size_t changes = 0;
  for (size_t i = 1; i < terms.size(); ++i) changes += TwoAdic(terms[i]) != TwoAdic(terms[i - 1]);
  // One marker per change, and the one in the legend.
  EXPECT_EQ(Count(svg, "<circle"), changes + 1);
}

TEST(ChainPlot, OneTermAndAnUnfinishedTermStillDraw) {
  for (const ListedChain& chain : {Listed({6}), Listed({12}, true), Listed({12, 16}, true)}) {
    const std::string svg = ChainPlotSvg(chain, FindChainEnd(chain));
    EXPECT_NE(svg.find("<polyline"), std::string::npos);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
  }
}

// The peak's digit count stands once in the title, in the singular for one digit, also when
// the peak itself is shown shortened.
TEST(ChainPlot, TitleCountsThePeaksDigitsOnce) {
  ListedChain big;
  ListedTerm term;
  term.text = "123456789012345678901234567890";
  ASSERT_TRUE(DecimalToBig(term.text, term.value));
  term.label = "0";
  big.push_back(term);
  const struct {
    ListedChain chain;
    std::string peak;
  } cases[] = {
      {Listed({7}), "1 term, peak 7 (1 digit) at index 0, "},
      {Listed({12, 16}, true), "2 terms, peak 16 (2 digits) at index 1, "},
      {big, "1 term, peak 123456789012...(30 digits) at index 0, "},
  };
  for (const auto& c : cases) {
    const std::string svg = ChainPlotSvg(c.chain, FindChainEnd(c.chain));
    EXPECT_NE(svg.find(c.peak), std::string::npos) << c.peak << "\n" << svg.substr(0, 400);
  }
}

}  // namespace
