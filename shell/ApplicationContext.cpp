#include "shell/ApplicationContext.h"

namespace velmora::shell {

TApplicationContext::TApplicationContext()
{
}

TApplicationContext::~TApplicationContext()
{
}

} // namespace velmora::shell
