#pragma once

// The program's global objects, created in start-up order when the program
// starts and freed in reverse order when it ends. Each is reached through
// its unit's accessor (IDETheme(), IDESettings(), ProjectGroup(), ...),
// which this context sets and clears.

#include <memory>

namespace velmora::core {
class TIDEProjectGroup;
class TSettings;
class TTovalekTheme;
} // namespace velmora::core

namespace velmora::toolchain {
class TBreakpointStore;
} // namespace velmora::toolchain

namespace velmora::shell {

class TApplicationContext
{
public:
    TApplicationContext();
    ~TApplicationContext();
    TApplicationContext(const TApplicationContext &) = delete;
    TApplicationContext &operator=(const TApplicationContext &) = delete;

private:
    std::unique_ptr<core::TTovalekTheme> m_theme;
    std::unique_ptr<core::TSettings> m_settings;
    std::unique_ptr<core::TIDEProjectGroup> m_projectGroup;
    std::unique_ptr<class TDocumentManager> m_documentManager;
    std::unique_ptr<toolchain::TBreakpointStore> m_breakpointStore;
};

} // namespace velmora::shell
