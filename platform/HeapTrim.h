#pragma once

namespace velmora::platform {

// Gives the heap's free pages back to the system once the program has been
// quiet for a moment. After work that frees much at once (the temporary
// copies of a file's text while its editor is filled) the allocator keeps
// those pages resident; a trim right after the work finds them still in use
// by what the first paint and the idle pass do. Each call starts the wait
// anew; the trim runs once at its end.
void trimHeapWhenIdle();

} // namespace velmora::platform
