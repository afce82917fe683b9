// The priority of the calling thread among the process's threads.
#pragma once

namespace torvel {

// Lets the calling thread give way to the process's other threads whenever they want the
// processor: for work in the background of a window, whose thread must answer at once.
void LowerThisThreadsPriority();

}  // namespace torvel
