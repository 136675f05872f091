// The HTML page as a form of the walk: the text listing's steps
// (textsink.h) with the place in the body where each area's text begins
// noted, and the page around the body (its frame): the head with the
// areas' links, or room for it, the anchors put in as the body is written,
// the page's end.
#pragma once

#include "listing/html.h"
#include "listing/output.h"
#include "listing/pass.h"
#include "listing/walk.h"

namespace listing {

ListingSink pageSink(const Pass& pass);
const ListingFrame& pageFrame();

// The page's areas as the walk will note them (those that put text into
// the body, with their counts), counted ahead of the walk: for a page
// whose head must go out before its body. A host that changes meanwhile
// can make the walk find other counts; the head keeps these.
HtmlPage pageAreasAhead(Pass& pass);

}  // namespace listing
