// The pictures of the board on a site's index.html: inline SVG charts
// (no resource from elsewhere) of the files of each area and of the new
// files of each month, from the counts the walk kept, each with a text
// alternative (its <title> and <desc>, the figures as words).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace listing {

struct ChartBar {
  std::string label;  // UTF-8 text
  int64_t value = 0;
};

// A horizontal bar chart: one row a bar with its label and value.
std::string barChartSvg(const std::string& id, const std::string& title, const std::vector<ChartBar>& bars);
// A column chart of months: one column a month, the year's first month and
// the last one labelled.
std::string monthChartSvg(const std::string& id, const std::string& title, const std::vector<ChartBar>& months);

// The files per area: the areas with the most files first when there are
// more than `most` (the rest as one "other areas" bar).
std::vector<ChartBar> areaBars(const std::vector<ChartBar>& areas, size_t most);
// The 24 months that end with the month of the newest file (YYYYMM keys of
// `filesByMonth`), each with its count ("1994-03"); none without files.
std::vector<ChartBar> lastMonths(const std::map<int32_t, int64_t>& filesByMonth, int months = 24);

}  // namespace listing
