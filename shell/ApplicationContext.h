#pragma once

// The program's global objects, created in start-up order when the program
// starts and freed in reverse order when it ends. Each is reached through
// its unit's accessor, which this context sets and clears.

namespace velmora::shell {

class TApplicationContext
{
public:
    TApplicationContext();
    ~TApplicationContext();
    TApplicationContext(const TApplicationContext &) = delete;
    TApplicationContext &operator=(const TApplicationContext &) = delete;
};

} // namespace velmora::shell
