#pragma once
// The picture of a chain: an SVG of the decimal digits of each term against its index.
#include <string>

#include "interchange/chain_end.h"
#include "interchange/listed_chain.h"

constexpr int PlotWidth = 800;
constexpr int PlotHeight = 500;

// A self-contained SVG of PlotWidth x PlotHeight (scalable: it has a viewBox): the digits of
// each term against its index, coloured by the guide of its stretch (term_guide.h), a
// marker where the power of 2 changes, a legend of the guides and drivers, and a title with
// the start number, the peak and `end`. No script, no external font or image.
// `chain` must not be empty. Cost: linear in the chain, one GuideOf per term.
std::string ChainPlotSvg(const ListedChain& chain, const ChainEnd& end);
