#include "app/Launcher.h"

#include "engine/Log.h"

namespace bb {

int Launcher::Main(int, char**)
{
    Log::Info("Launcher starting");
    return 0;
}

} // namespace bb
