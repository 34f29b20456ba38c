// Drawing a chain as SVG.
#include "interchange/chain_plot.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "interchange/term_guide.h"

namespace {

// The plot area inside the picture, and the legend column to its right.
constexpr double AreaLeft = 64;
constexpr double AreaRight = 584;
constexpr double AreaTop = 60;
constexpr double AreaBottom = 446;
constexpr double LegendLeft = 604;

// Colours of the guides by their share of the chain; the rest share OtherColour.
const char* const GuideColours[] = {"#d62728", "#1f77b4", "#2ca02c", "#ff7f0e", "#9467bd",
                                    "#8c564b", "#e377c2", "#17becf", "#bcbd22"};
constexpr int GuideColourCount = sizeof GuideColours / sizeof GuideColours[0];
const char OtherColour[] = "#999999";

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&')
      out += "&amp;";
    else if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else
      out += c;
  }
  return out;
}

// Appends each part to `out`; building the text by appending keeps no temporaries.
template <typename... Parts>
void Put(std::string& out, const Parts&... parts) {
  (out.append(std::string_view(parts)), ...);
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

// A tick step of 1, 2 or 5 times a power of ten giving at most about eight steps over `range`.
long TickStep(long range) {
  long step = 1;
  for (;;) {
    for (long factor : {1L, 2L, 5L}) {
      if (range / (step * factor) <= 8) return step * factor;
    }
    step *= 10;
  }
}

struct GuideShare {
  std::string label;
  bool driver = false;
  size_t terms = 0;
  size_t first = 0;  // index of its first term, for a stable order
  std::string colour = OtherColour;
};

}  // namespace

std::string ChainPlotSvg(const ListedChain& chain, const ChainEnd& end) {
  const size_t count = chain.size();
  std::vector<TermGuide> guides;
  guides.reserve(count);
  size_t peak = 0;
  size_t maxDigits = 1;
  for (size_t i = 0; i < count; ++i) {
    guides.push_back(GuideOf(chain[i]));
    if (CompareBig(chain[i].value, chain[peak].value) == BigLarger) peak = i;
    maxDigits = std::max(maxDigits, chain[i].text.size());
  }

  // Guides ordered by the terms they hold; the largest shares get their own colour.
  std::map<std::string, GuideShare> byLabel;
  for (size_t i = 0; i < count; ++i) {
    if (!guides[i].known) continue;
    GuideShare& share = byLabel[guides[i].label];
    if (share.terms == 0) {
      share.label = guides[i].label;
      share.driver = guides[i].driver;
      share.first = i;
    }
    ++share.terms;
  }
  std::vector<GuideShare*> shares;
  for (auto& [label, share] : byLabel) shares.push_back(&share);
  std::sort(shares.begin(), shares.end(), [](const GuideShare* a, const GuideShare* b) {
    return a->terms != b->terms ? a->terms > b->terms : a->first < b->first;
  });
  for (size_t i = 0; i < shares.size() && i < static_cast<size_t>(GuideColourCount); ++i) {
    shares[i]->colour = GuideColours[i];
  }
  auto colourOf = [&](size_t i) -> std::string {
    return guides[i].known ? byLabel[guides[i].label].colour : OtherColour;
  };

  // Terms are numbered as their source numbers them: a chain file from startCounting.
  const uint64_t first = chain.front().number;
  const long xRange = std::max<long>(static_cast<long>(count) - 1, 1);
  const long xStep = TickStep(xRange);
  // The first tick on a multiple of the step at or after the first term's number.
  const long firstTick =
      static_cast<long>((xStep - static_cast<long>(first % static_cast<uint64_t>(xStep))) % xStep);
  const long yStep = TickStep(static_cast<long>(maxDigits));
  // The tick above the largest term, so the curve never runs along the frame.
  const long yRange = (static_cast<long>(maxDigits) / yStep + 1) * yStep;
  const double xSpan = static_cast<double>(xRange);
  const double ySpan = static_cast<double>(yRange);
  auto x = [&](double index) { return AreaLeft + (AreaRight - AreaLeft) * index / xSpan; };
  auto y = [&](double digits) { return AreaBottom - (AreaBottom - AreaTop) * digits / ySpan; };

  std::string svg;
  const std::string width = std::to_string(PlotWidth);
  const std::string height = std::to_string(PlotHeight);
  Put(svg, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  Put(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"", width, "\" height=\"", height,
      "\" viewBox=\"0 0 ", width, " ", height, "\" font-family=\"sans-serif\">\n");
  Put(svg, "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n");

  // Title: the start number, then the length, the peak and the end.
  const ListedTerm& peakTerm = chain[peak];
  // A shortened peak already ends in its count of digits.
  std::string peakText = ShortNumber(peakTerm.text);
  if (peakText == peakTerm.text)
    peakText +=
        " (" + std::to_string(peakTerm.text.size()) + (peakTerm.text.size() == 1 ? " digit)" : " digits)");
  Put(svg, "<text x=\"16\" y=\"26\" font-size=\"17\" font-weight=\"bold\">Aliquot chain of ",
      Escaped(ShortNumber(chain.front().text)), "</text>\n");
  Put(svg, "<text x=\"16\" y=\"46\" font-size=\"12\">", std::to_string(count),
      count == 1 ? " term" : " terms", ", peak ", Escaped(peakText), " at index ",
      std::to_string(first + peak), ", ", Escaped(ChainEndText(end, chain.back().text)), "</text>\n");

  // Grid, ticks and axis names.
  const std::string left = Number(AreaLeft);
  const std::string right = Number(AreaRight);
  const std::string top = Number(AreaTop);
  const std::string bottom = Number(AreaBottom);
  Put(svg, "<g stroke=\"#dddddd\" stroke-width=\"1\">\n");
  for (long t = firstTick; t <= xRange; t += xStep) {
    const std::string at = Number(x(static_cast<double>(t)));
    Put(svg, "<line x1=\"", at, "\" y1=\"", top, "\" x2=\"", at, "\" y2=\"", bottom, "\"/>\n");
  }
  for (long t = 0; t <= yRange; t += yStep) {
    const std::string at = Number(y(static_cast<double>(t)));
    Put(svg, "<line x1=\"", left, "\" y1=\"", at, "\" x2=\"", right, "\" y2=\"", at, "\"/>\n");
  }
  Put(svg, "</g>\n");
  Put(svg, "<rect x=\"", left, "\" y=\"", top, "\" width=\"", Number(AreaRight - AreaLeft), "\" height=\"",
      Number(AreaBottom - AreaTop), "\" fill=\"none\" stroke=\"#333333\"/>\n");
  Put(svg, "<g font-size=\"11\" fill=\"#333333\">\n");
  for (long t = firstTick; t <= xRange; t += xStep) {
    Put(svg, "<text x=\"", Number(x(static_cast<double>(t))), "\" y=\"", Number(AreaBottom + 15),
        "\" text-anchor=\"middle\">", std::to_string(first + static_cast<uint64_t>(t)), "</text>\n");
  }
  for (long t = 0; t <= yRange; t += yStep) {
    Put(svg, "<text x=\"", Number(AreaLeft - 6), "\" y=\"", Number(y(static_cast<double>(t)) + 4),
        "\" text-anchor=\"end\">", std::to_string(t), "</text>\n");
  }
  Put(svg, "</g>\n");
  const std::string middle = Number((AreaTop + AreaBottom) / 2);
  Put(svg, "<text x=\"", Number((AreaLeft + AreaRight) / 2), "\" y=\"", Number(AreaBottom + 36),
      "\" font-size=\"12\" text-anchor=\"middle\">index</text>\n");
  Put(svg, "<text x=\"18\" y=\"", middle,
      "\" font-size=\"12\" text-anchor=\"middle\" transform=\"rotate(-90 18 ", middle,
      ")\">decimal digits</text>\n");

  // The curve: one polyline per stretch of one guide, joined to the stretch after it.
  auto point = [&](size_t i) {
    return Number(x(static_cast<double>(i))) + "," + Number(y(static_cast<double>(chain[i].text.size())));
  };
  Put(svg, "<g fill=\"none\" stroke-width=\"2\" stroke-linejoin=\"round\">\n");
  for (size_t a = 0; a < count;) {
    size_t b = a;
    while (b + 1 < count && guides[b + 1].known == guides[a].known &&
           guides[b + 1].label == guides[a].label) {
      ++b;
    }
    std::string points = point(a);
    for (size_t i = a + 1; i <= std::min(b + 1, count - 1); ++i) Put(points, " ", point(i));
    if (count == 1) Put(points, " ", point(0));
    Put(svg, "<polyline stroke=\"", colourOf(a), "\" points=\"", points, "\"/>\n");
    a = b + 1;
  }
  Put(svg, "</g>\n");

  // Markers where the power of 2 changes.
  Put(svg, "<g fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"1.2\">\n");
  for (size_t i = 1; i < count; ++i) {
    if (guides[i].powerOfTwo == guides[i - 1].powerOfTwo) continue;
    Put(svg, "<circle cx=\"", Number(x(static_cast<double>(i))), "\" cy=\"",
        Number(y(static_cast<double>(chain[i].text.size()))), "\" r=\"3\"/>\n");
  }
  Put(svg, "</g>\n");

  // Legend: the guides with their colour and share, then the marker.
  const std::string legend = Number(LegendLeft);
  const std::string legendText = Number(LegendLeft + 22);
  double row = AreaTop + 4;
  Put(svg, "<g font-size=\"11\" fill=\"#222222\">\n");
  Put(svg, "<text x=\"", legend, "\" y=\"", Number(row + 8),
      "\" font-size=\"12\" font-weight=\"bold\">Guides and drivers</text>\n");
  row += 26;
  auto entry = [&](const std::string& colour, const std::string& text) {
    Put(svg, "<rect x=\"", legend, "\" y=\"", Number(row - 7), "\" width=\"16\" height=\"5\" fill=\"", colour,
        "\"/>\n");
    Put(svg, "<text x=\"", legendText, "\" y=\"", Number(row), "\">", Escaped(text), "</text>\n");
    row += 18;
  };
  size_t others = 0;
  for (size_t i = 0; i < shares.size(); ++i) {
    const GuideShare& share = *shares[i];
    if (i >= static_cast<size_t>(GuideColourCount)) {
      others += share.terms;
      continue;
    }
    entry(share.colour, share.label + (share.driver ? " driver, " : ", ") + std::to_string(share.terms) +
                            (share.terms == 1 ? " term" : " terms"));
  }
  if (others > 0) entry(OtherColour, "others, " + std::to_string(others) + " terms");
  row += 6;
  Put(svg, "<circle cx=\"", Number(LegendLeft + 8), "\" cy=\"", Number(row - 4),
      "\" r=\"3\" fill=\"#ffffff\" stroke=\"#000000\" stroke-width=\"1.2\"/>\n");
  Put(svg, "<text x=\"", legendText, "\" y=\"", Number(row), "\">the power of 2 changes</text>\n");
  Put(svg, "</g>\n");
  Put(svg, "</svg>\n");
  return svg;
}
