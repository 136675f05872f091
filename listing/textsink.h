// The text listing (CP437 or UTF-8) as a form of the walk: each area's
// header (the directory mask or the built-in one), then its files' lines,
// moved on into the body as they come, so no area is held whole however
// many files it has. The HTML page (page.h) is these steps with the areas'
// places in the body noted.
#pragma once

#include "hostdata/areadb.h"
#include "hostdata/fileareas.h"
#include "listing/pass.h"
#include "listing/walk.h"

namespace listing {

ListingSink textSink(const Pass& pass);
// What the text layout needs of the walk for the pass (its plan made).
SinkNeeds textNeeds(const Pass& pass);

// The steps, for a form that wraps them.
void textAreaBegin(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header);
void textFile(Pass& pass, const hostdata::FileArea& area, const PreparedFile& file);
bool textAreaEnd(Pass& pass, const hostdata::FileArea& area, const hostdata::AreaDbHeader& header);

}  // namespace listing
