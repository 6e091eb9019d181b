#include "NetworkPlugin.h"

#include "NetworkBackend.h"
#include "ProgramPlugin.h"

namespace NetworkPlugin {

NetworkBackend *backend()
{
    // Made once, by whichever thread asks first.
    static NetworkBackend *const loaded = qobject_cast<NetworkBackend *>(
        ProgramPlugin::load(QStringLiteral("omvo_network"), QStringLiteral("The network")));
    return loaded;
}

} // namespace NetworkPlugin
