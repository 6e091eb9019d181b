/*
 * Gives each caller its own new OmvoWebController as preview window.
 */
#include "OmvoPreviewPlugin.h"

#include "OmvoWebController.h"

std::unique_ptr<PreviewWindow> OmvoPreviewPlugin::createWindow(Dialogs &dialogs)
{
    return std::make_unique<OmvoWebController>(dialogs);
}
