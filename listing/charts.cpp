/*
 * Turns lists of labelled counts into SVG text, and prepares such lists from raw counts. areaBars
 * and lastMonths shape the data; barChartSvg and monthChartSvg draw it. Both drawings open with
 * header, which also writes the figures out as words, and scale their bars against largest.
 * Nothing is kept between calls.
 */
#include "listing/charts.h"

#include <algorithm>

#include "hostdata/dates.h"
#include "listing/html.h"

namespace listing {
namespace {

// Drawn 360 units wide: on a phone the chart is shown at about its own
// size, so its 14 px text stays 14 px.
constexpr int kWidth = 360;
constexpr int kRow = 20;

std::string header(const std::string& id, const std::string& title, const std::vector<ChartBar>& bars, int height) {
  std::string desc;
  // Bars of value 0 are named here too; "no files" stands only for an empty list.
  for (const ChartBar& b : bars) {
    if (!desc.empty()) desc += ", ";
    desc += b.label + ": " + std::to_string(b.value);
  }
  if (desc.empty()) desc = "no files";
  const std::string h = std::to_string(height);
  return "<svg class=\"chart\" id=\"" + id + "\" role=\"img\" aria-label=\"" + escapedHtml(title + ": " + desc) +
         "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + h + "\" width=\"" + std::to_string(kWidth) +
         "\" height=\"" + h + "\" xmlns=\"http://www.w3.org/2000/svg\"><title>" + escapedHtml(title) + "</title><desc>" +
         escapedHtml(desc) + "</desc>";
}

int64_t largest(const std::vector<ChartBar>& bars) {
  // Starting at 1 keeps the divisions by this result valid when there are no bars or all are 0.
  int64_t most = 1;
  for (const ChartBar& b : bars) most = std::max(most, b.value);
  return most;
}

}  // namespace

std::string barChartSvg(const std::string& id, const std::string& title, const std::vector<ChartBar>& bars) {
  constexpr int kLabel = 110;  // the area's name
  constexpr int kBars = 190;   // then the bar, then its figure
  // An empty list still gets the height of one row, so the picture never has height 0.
  const int height = std::max<int>(1, static_cast<int>(bars.size())) * kRow;
  std::string svg = header(id, title, bars, height);
  const int64_t most = largest(bars);
  int y = 0;
  for (const ChartBar& b : bars) {
    // Scaled to at most 190 units: 50 of a largest 200 gives 47. A small count that would round
    // down to 0 is raised to 1, so only a true 0 has no bar.
    const int64_t length = b.value == 0 ? 0 : std::max<int64_t>(1, b.value * kBars / most);
    svg += "<text x=\"0\" y=\"" + std::to_string(y + 15) + "\">" + escapedHtml(b.label) + "</text>";
    svg += "<rect x=\"" + std::to_string(kLabel) + "\" y=\"" + std::to_string(y + 3) + "\" width=\"" +
           std::to_string(length) + "\" height=\"14\"/>";
    svg += "<text x=\"" + std::to_string(kLabel + length + 4) + "\" y=\"" + std::to_string(y + 15) + "\">" +
           std::to_string(b.value) + "</text>";
    y += kRow;
  }
  return svg + "</svg>";
}

std::string monthChartSvg(const std::string& id, const std::string& title, const std::vector<ChartBar>& months) {
  constexpr int kPlot = 110;   // the columns' height
  constexpr int kTop = 20;     // room for the largest figure
  const int height = kTop + kPlot + 22;
  std::string svg = header(id, title, months, height);
  // Must come before the step is worked out, which divides by the number of months.
  if (months.empty()) return svg + "</svg>";
  const int64_t most = largest(months);
  // Units for each column: 24 months give 15, of which the bar fills 13, leaving a gap of one on
  // either side.
  const int step = kWidth / static_cast<int>(months.size());
  svg += "<text x=\"0\" y=\"14\">most: " + std::to_string(most) + "</text>";
  for (size_t i = 0; i < months.size(); ++i) {
    const ChartBar& m = months[i];
    const int64_t length = m.value == 0 ? 0 : std::max<int64_t>(1, m.value * kPlot / most);
    const int x = static_cast<int>(i) * step;
    // SVG's y grows downwards, so a column starts at 130 less its length to stand on the common
    // base line; the longest, 110, starts at 20.
    svg += "<rect x=\"" + std::to_string(x + 1) + "\" y=\"" + std::to_string(kTop + kPlot - length) + "\" width=\"" +
           std::to_string(std::max(1, step - 2)) + "\" height=\"" + std::to_string(length) + "\"/>";
    // The year under its first month shown and under each January.
    if (i == 0 || m.label.compare(5, 2, "01") == 0) {
      // A January needs four columns, its own included, up to the right edge, or its year would
      // run out of the picture. With 24 months the last index labelled is 20.
      if (i + 4 <= months.size() || i == 0) {
        svg += "<text x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(height - 4) + "\">" +
               m.label.substr(0, 4) + "</text>";
      }
    }
  }
  return svg + "</svg>";
}

// A list that fits is returned in its own order, unsorted. Otherwise one of the places goes to the
// sum of the rest, so `most` must be at least 1: with 3, the values 5, 9, 2, 7 become 9, 7 and 7
// for "other areas".
std::vector<ChartBar> areaBars(const std::vector<ChartBar>& areas, size_t most) {
  if (areas.size() <= most) return areas;
  std::vector<ChartBar> sorted = areas;
  // Stable, so areas with equal counts keep the order they came in.
  std::stable_sort(sorted.begin(), sorted.end(), [](const ChartBar& a, const ChartBar& b) { return a.value > b.value; });
  ChartBar rest{"other areas", 0};
  for (size_t i = most - 1; i < sorted.size(); ++i) rest.value += sorted[i].value;
  sorted.resize(most - 1);
  sorted.push_back(rest);
  return sorted;
}

std::vector<ChartBar> lastMonths(const std::map<int32_t, int64_t>& filesByMonth, int months) {
  std::vector<ChartBar> out;
  if (filesByMonth.empty()) return out;
  int year = filesByMonth.rbegin()->first / 100;
  int month = filesByMonth.rbegin()->first % 100;
  // Steps back from the newest month, the map's last key, to the first one shown: 199403 with 24
  // months starts at 199204.
  for (int i = 0; i < months - 1; ++i) {
    if (--month == 0) {
      month = 12;
      --year;
    }
  }
  for (int i = 0; i < months; ++i) {
    const auto found = filesByMonth.find(year * 100 + month);
    // A month without files gets a bar of 0 rather than being left out, so the columns stay evenly
    // spaced in time.
    out.push_back({hostdata::isoDateText(year, month, 1).substr(0, 7), found == filesByMonth.end() ? 0 : found->second});
    if (++month == 13) {
      month = 1;
      ++year;
    }
  }
  return out;
}

}  // namespace listing
