#pragma once

#include "PreviewWindow.h"

#include <QObject>

// The plugin that makes web preview windows (OmvoWebController).
class OmvoPreviewPlugin : public QObject, public PreviewPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PreviewPlugin_iid)
    Q_INTERFACES(PreviewPlugin)

public:
    std::unique_ptr<PreviewWindow> createWindow(Dialogs &dialogs) override;
};
