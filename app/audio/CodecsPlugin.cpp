#include "CodecsPlugin.h"

#include "CodecBackend.h"
#include "ProgramPlugin.h"

namespace CodecsPlugin {

CodecBackend *backend()
{
    // Made once, by whichever thread asks first.
    static CodecBackend *const loaded = qobject_cast<CodecBackend *>(
        ProgramPlugin::load(QStringLiteral("omvo_codecs"), QStringLiteral("The codecs")));
    return loaded;
}

} // namespace CodecsPlugin
