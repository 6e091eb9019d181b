/*
 * Asks the codecs plugin for the duration; without a backend the answer is 0.
 */
#include "Mp3Info.h"

#include "CodecBackend.h"
#include "CodecsPlugin.h"

unsigned int GetMp3FileDuration(const char *path)
{
    CodecBackend *codecs = CodecsPlugin::backend();
    return codecs ? codecs->mp3Duration(path) : 0;
}
