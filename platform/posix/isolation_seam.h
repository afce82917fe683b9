// The isolated child's link to its parent, and what the isolation lets tests and fuzzers reach.
#pragma once

namespace torvel::posix {

// Tells the parent, once, that the isolated work's window is on the screen; nothing outside an
// isolated child.
void ReportWindowShown();

// From now on every isolated run ends at once as having no window system, without a child:
// for fuzzers, which must reach the decision thousands of times a second.
void AnswerNoWindowSystem();

}  // namespace torvel::posix
